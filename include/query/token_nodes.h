// What the query-node builders (QueryParser's RureDavar nodes, DQueryParser's
// DistQueryNode) read alike from a postfix token: the comparison of an
// operand and the fields of operator and set-reference nodes.
//
// Stateless helpers over plain values.
#pragma once

#include <string>

#include "query/NToken.h"
#include "query/RureDavar.h"
#include "share/Conversion.h"

// QOPERAND_LESSTHAN .. QOPERAND_EQUAL for "<", "<=", ">", ">=", "=";
// QOPERAND_UNDEF for any other qualifier (a range's "~" included).
inline QOPERAND_TYPE ComparisonOperand(const std::string& q) {
    if (q == "<") return QOPERAND_LESSTHAN;
    if (q == "<=") return QOPERAND_LESSEQUAL;
    if (q == ">") return QOPERAND_GREATERTHAN;
    if (q == ">=") return QOPERAND_GREATEREQUAL;
    if (q == "=") return QOPERAND_EQUAL;
    return QOPERAND_UNDEF;
}

// Sets the node type, operator, distance or set number of an operator or
// set-reference token; false (node untouched) for any other token.
template <class Node>
bool OperatorNodeFromToken(const NToken& t, Node& node) {
    switch (t.tokenType) {
        case TY_AND:
            node.NodeType = QNODE_OPERATOR;
            node.OperatorType = QOPERATOR_AND;
            return true;
        case TY_OR:
            node.NodeType = QNODE_OPERATOR;
            node.OperatorType = QOPERATOR_OR;
            return true;
        case TY_NOT:
            node.NodeType = QNODE_OPERATOR;
            node.OperatorType = QOPERATOR_NOT;
            return true;
        case TY_WITHIN:
        case TY_NEAR:
            node.NodeType = QNODE_OPERATOR;
            node.OperatorType = t.tokenType == TY_WITHIN ? QOPERATOR_WITHIN : QOPERATOR_NEAR;
            node.Distance = Conversion::StrToInt(t.tokenValue);
            return true;
        case TY_SET:
            node.NodeType = QNODE_SET;
            node.SetNum = Conversion::StrToInt(t.tokenValue);
            return true;
        default: return false;
    }
}
