/*
 * Represents a whole query: one select part plus an optional list of ordering columns. process()
 * converts both from the parse tree, and the getters may be called after that. Most of them pass
 * the question on to the select part and answer with an empty or null value when there is none.
 * The ordering getters work on the list held here.
 */
#include "imql/ManipulativeStatement.h"

#include "revo_convert.h"
#include "revo_trace.h"

ManipulativeStatement::ManipulativeStatement(ASTManipulativeStatement node) : m_ASTManipulativeStatement(node) {
    RevoTrace trace("ManipulativeStatement::constructor");
}

// The ordering specs and the select part are owned by this object and die with it, so pointers to
// them must not be kept longer.
ManipulativeStatement::~ManipulativeStatement() {
    RevoTrace trace("ManipulativeStatement::destructor");
    for (OrderingSpec* o : m_vectorOrderingSpec) {
        delete o;
    }
    delete m_selectStatement;
}

// Converts the select part first and stops with false if that fails, leaving the ordering list
// empty. The failed select part stays in place until the destructor frees it. A statement without
// an ORDER BY is still a success.
bool ManipulativeStatement::process() {
    RevoTrace trace("ManipulativeStatement::process");
    const ASTManipulativeStatement node = m_ASTManipulativeStatement;
    if (node == nullptr) {
        return false;
    }
    // The node belongs to the parse tree, which does not outlive parseREVO, so the member is
    // cleared before anything can return. A repeated call returns false.
    m_ASTManipulativeStatement = nullptr;
    if (node->selectStatement != nullptr) {
        m_selectStatement = new SelectStatement(node->selectStatement);
        if (!m_selectStatement->process()) {
            return false;
        }
    }
    if (node->order != nullptr && node->order->orderingSpecList != nullptr) {
        // Follows the linked list from its head, so the first column written is the first sort
        // key.
        for (ASTOrderingSpecList n = node->order->orderingSpecList->head; n != nullptr; n = n->next) {
            appendConverted(m_vectorOrderingSpec, n->orderingSpec);
        }
    }
    return true;
}

// Without a select part the answer is ASTNullDistOp.
ASTDistOp ManipulativeStatement::getDistinctionOp() const {
    return m_selectStatement != nullptr ? m_selectStatement->getDistinctionOp() : ASTNullDistOp;
}

bool ManipulativeStatement::isSelectionWildcard() const {
    return m_selectStatement != nullptr && m_selectStatement->isSelectionWildcard();
}

std::vector<ScalarExp*> ManipulativeStatement::getSelectionList() const {
    return m_selectStatement != nullptr ? m_selectStatement->getSelectionList() : std::vector<ScalarExp*>{};
}

std::vector<TableRef*> ManipulativeStatement::getFromTableList() const {
    return m_selectStatement != nullptr ? m_selectStatement->getFromTableList() : std::vector<TableRef*>{};
}

std::vector<ColumnRef*> ManipulativeStatement::getGroupByList() const {
    return m_selectStatement != nullptr ? m_selectStatement->getGroupByList() : std::vector<ColumnRef*>{};
}

std::vector<std::string> ManipulativeStatement::getSelectionStringList() const {
    return m_selectStatement != nullptr ? m_selectStatement->getSelectionStringList() : std::vector<std::string>{};
}

std::vector<std::string> ManipulativeStatement::getSelectionStringList2() const {
    return m_selectStatement != nullptr ? m_selectStatement->getSelectionStringList2() : std::vector<std::string>{};
}

std::vector<std::string> ManipulativeStatement::getSelectionSectionNamesOnly() const {
    return m_selectStatement != nullptr ? m_selectStatement->getSelectionSectionNamesOnly()
                                        : std::vector<std::string>{};
}

std::vector<std::string> ManipulativeStatement::getFromTableStringList() const {
    return m_selectStatement != nullptr ? m_selectStatement->getFromTableStringList() : std::vector<std::string>{};
}

std::vector<std::string> ManipulativeStatement::getGroupByStringList() const {
    return m_selectStatement != nullptr ? m_selectStatement->getGroupByStringList() : std::vector<std::string>{};
}

// The join flag is passed to getKey(), the same argument that JoinCondition sets to true for its
// column texts. Join queries thus get ordering keys in the form used by the join conditions.
std::vector<std::string> ManipulativeStatement::getOrderingStringList() const {
    const bool qualified = hasJoinCondition();
    std::vector<std::string> list;
    for (const OrderingSpec* o : m_vectorOrderingSpec) {
        if (o->getColumnRef() != nullptr) {
            list.push_back(o->getColumnRef()->getKey(qualified));
        }
    }
    return list;
}

// True stands for ascending. Only an explicit DESC gives false, so a column with no direction
// counts as ascending: "a, b DESC" gives true, false.
std::vector<bool> ManipulativeStatement::getOrderingTypeList() const {
    std::vector<bool> list;
    for (const OrderingSpec* o : m_vectorOrderingSpec) {
        list.push_back(o->getOrderingMethod() != ASTDescOrderOp);
    }
    return list;
}

// Null when there is no select part, so the caller has to check before use.
SearchCondition* ManipulativeStatement::getSearchCondition() const {
    return m_selectStatement != nullptr ? m_selectStatement->getSearchCondition() : nullptr;
}

bool ManipulativeStatement::hasJoinCondition() const {
    return m_selectStatement != nullptr && m_selectStatement->hasJoinCondition();
}

bool ManipulativeStatement::hasAggregation() const {
    return m_selectStatement != nullptr && m_selectStatement->hasAggregation();
}
