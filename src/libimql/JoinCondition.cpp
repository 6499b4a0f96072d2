/*
 * Turns the parsed join part of a statement into a tree whose inner nodes are ANDs and whose
 * leaves compare two columns. process() builds the tree and the text of each leaf.
 * getVectorJoinCondition() then flattens it into one ConditionUnit per comparison, so it is of use
 * only after process().
 */
#include "imql/JoinCondition.h"

#include "revo_convert.h"
#include "revo_trace.h"

JoinCondition::JoinCondition(ASTJoinCondition node) : m_ASTJoinCondition(node) {
    RevoTrace trace("JoinCondition::constructor");
}

JoinCondition::~JoinCondition() {
    RevoTrace trace("JoinCondition::destructor");
    delete m_firstJoinCondition;
    delete m_secondJoinCondition;
    delete m_firstColumnRef;
    delete m_secondColumnRef;
}

namespace {

std::string side(const ColumnRef* column) { return column != nullptr ? column->getKey(true) : ""; }

std::string tableOf(const ColumnRef* column) { return column != nullptr ? column->getTableName() : ""; }

}  // namespace

bool JoinCondition::process() {
    RevoTrace trace("JoinCondition::process");
    const ASTJoinCondition node = m_ASTJoinCondition;
    if (node == nullptr) {
        return false;
    }
    // The parse tree is released when REVOParser::parseREVO returns, so the node is dropped here
    // and read only through the local copy. A second call finds null and returns false.
    m_ASTJoinCondition = nullptr;
    if (node->condition == ASTAndLogicOp) {
        m_ASTConditionType = ASTLogic;
        m_ASTLogicOp = ASTAndLogicOp;
        m_firstJoinCondition = convertedObject<JoinCondition>(node->leftJoinCondition);
        m_secondJoinCondition = convertedObject<JoinCondition>(node->rightJoinCondition);
    } else if (node->joinPredicate != nullptr && node->joinPredicate->joinComparisonPredicate != nullptr) {
        const ASTJoinComparisonPredicate p = node->joinPredicate->joinComparisonPredicate;
        m_ASTConditionType = ASTComparison;
        m_ASTCompOp = p->comparison;
        m_firstColumnRef = convertedObject<ColumnRef>(p->leftColumn);
        m_secondColumnRef = convertedObject<ColumnRef>(p->rightColumn);
        // Both columns must be converted before this line, since the text is put together from
        // their keys. A missing column adds an empty text.
        m_strCondition = side(m_firstColumnRef) + getCompOperator(m_ASTCompOp) + side(m_secondColumnRef);
    }
    return true;
}

// Walks the left child before the right, so the units come out in written order: (a AND b) AND c
// gives a, b, c. The units stay separate because the link between them is an AND in each case.
std::vector<ConditionUnit> JoinCondition::getVectorJoinCondition() const {
    if (m_ASTConditionType == ASTComparison) {
        return {ConditionUnit(tableOf(m_firstColumnRef), tableOf(m_secondColumnRef), m_strCondition)};
    }
    std::vector<ConditionUnit> result;
    for (const JoinCondition* child : {m_firstJoinCondition, m_secondJoinCondition}) {
        if (child != nullptr) {
            const std::vector<ConditionUnit> units = child->getVectorJoinCondition();
            result.insert(result.end(), units.begin(), units.end());
        }
    }
    return result;
}
