// The operations of RedoOperation that read query nodes.
#include "query/RureDavar.h"
#include "varivuz/RedoOperation.h"

// Translates operand types into relation codes, with 0 for anything that is not a comparison or
// range, and tells whether a query uses a distance operator.
rel_op_t RedoOperation::CnvtOp(const QOPERAND_TYPE& op) {
    switch (op) {
        case QOPERAND_LESSTHAN: return rel_op_t(3);
        case QOPERAND_LESSEQUAL: return rel_op_t(4);
        case QOPERAND_GREATERTHAN: return rel_op_t(1);
        case QOPERAND_GREATEREQUAL: return rel_op_t(2);
        case QOPERAND_RANGE: return rel_op_t(5);
        default: return rel_op_t(0);
    }
}

// The operator type counts only on operator nodes. An empty query leaves the flag false.
int RedoOperation::CheckingWithinNear(const std::vector<RureDavar>& fQuery, bool& bWNear) {
    bWNear = false;
    for (const RureDavar& n : fQuery)
        if (n.NodeType == QNODE_OPERATOR && (n.OperatorType == QOPERATOR_WITHIN || n.OperatorType == QOPERATOR_NEAR))
            bWNear = true;
    return 0;
}
