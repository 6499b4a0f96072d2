/*
 * Holds the WHERE clause as a tree whose leaves are normal or join conditions and whose inner
 * nodes combine two subtrees with AND. process builds the tree from the syntax nodes. The queries
 * then read it in two ways: as a flat list of condition units, merged per table and cached in
 * m_units, or as one text that keeps the tree's grouping. The unit list decides whether the clause
 * contains a join, and getCondition picks its form by that.
 */
#include "imql/SearchCondition.h"

#include <algorithm>

#include "revo_convert.h"
#include "revo_trace.h"

SearchCondition::SearchCondition(ASTSearchCondition node) : m_ASTSearchCondition(node) {
    RevoTrace trace("SearchCondition::constructor");
}

SearchCondition::~SearchCondition() {
    RevoTrace trace("SearchCondition::destructor");
    delete m_leftSearchCondition;
    delete m_rightSearchCondition;
    delete m_normalCondition;
    delete m_joinCondition;
}

bool SearchCondition::process() {
    RevoTrace trace("SearchCondition::process");
    // The cached units describe the old content, so they are dropped before anything is rebuilt.
    m_units.reset();
    const ASTSearchCondition node = m_ASTSearchCondition;
    if (node == nullptr) {
        return false;
    }
    m_ASTSearchCondition = nullptr;
    // Both sides are needed for a concatenation; a node with one side alone is judged by its
    // normal or join condition.
    if (node->leftSearchCondition != nullptr && node->rightSearchCondition != nullptr) {
        m_ASTConditionType = ASTConcatenate;
        m_leftSearchCondition = convertedObject<SearchCondition>(node->leftSearchCondition);
        m_rightSearchCondition = convertedObject<SearchCondition>(node->rightSearchCondition);
    } else if (node->normalCondition != nullptr) {
        m_ASTConditionType = ASTNormal;
        m_normalCondition = convertedObject<NormalCondition>(node->normalCondition);
    } else if (node->joinCondition != nullptr) {
        m_ASTConditionType = ASTJoin;
        m_joinCondition = convertedObject<JoinCondition>(node->joinCondition);
    } else {
        return false;
    }
    return true;
}

// Flattens the tree on the first call and answers later calls from the cache. Callers get a copy,
// so changing their list does not touch the cache.
std::vector<ConditionUnit> SearchCondition::getVectorSearchCondition() const {
    if (!m_units) {
        m_units = units();
    }
    return *m_units;
}

std::vector<ConditionUnit> SearchCondition::units() const {
    switch (m_ASTConditionType) {
        case ASTNormal:
            return m_normalCondition != nullptr ? m_normalCondition->getVectorNormalCondition()
                                                : std::vector<ConditionUnit>{};
        case ASTJoin:
            return m_joinCondition != nullptr ? m_joinCondition->getVectorJoinCondition()
                                              : std::vector<ConditionUnit>{};
        case ASTConcatenate: break;
    }
    if (m_leftSearchCondition == nullptr || m_rightSearchCondition == nullptr) {
        return {};
    }
    std::vector<ConditionUnit> left = m_leftSearchCondition->getVectorSearchCondition();
    // These are copies of the children's lists, so the merging and removing below leaves the
    // children's own caches intact.
    std::vector<ConditionUnit> right = m_rightSearchCondition->getVectorSearchCondition();
    // Conditions on one table, on both sides, become one unit joined by AND.
    for (ConditionUnit& unit : left) {
        ConditionUnit work = unit;
        for (ConditionUnit& other : right) {
            // Join units are never merged, as they belong to two tables. With A: a1 and B: b1 on
            // the left and A: a2 and C: c1 on the right, the result is A: a1 AND a2, B: b1, C: c1.
            if (!work.isJoinCondition() && !other.isJoinCondition() && work.getTableName() == other.getTableName()) {
                work.add(other, ASTAndLogicOp);
                other.remove();
                unit = work;
            }
        }
    }
    // Units merged into the left side are marked as removed and skipped here, or their conditions
    // would appear twice.
    for (const ConditionUnit& other : right) {
        if (!other.isRemoved()) {
            left.push_back(other);
        }
    }
    return left;
}

// Without a join the text comes from the tree itself. With one, the units' texts are strung
// together with "&", so two units u1 and u2 give "u1&u2".
std::string SearchCondition::getCondition() const {
    const std::vector<ConditionUnit> units = getVectorSearchCondition();
    const bool join =
        std::any_of(units.begin(), units.end(), [](const ConditionUnit& u) { return u.isJoinCondition(); });
    if (!join) {
        return wholeCondition();
    }
    std::string text;
    for (const ConditionUnit& unit : units) {
        text += (text.empty() ? "" : "&") + unit.getCondition();
    }
    return text;
}

std::string SearchCondition::wholeCondition() const {
    switch (m_ASTConditionType) {
        case ASTNormal: return m_normalCondition != nullptr ? m_normalCondition->getWholeCondition() : "";
        // A join condition adds no text, and an empty text tells the parent node to leave this
        // side out.
        case ASTJoin: return "";
        case ASTConcatenate: break;
    }
    const std::string left = m_leftSearchCondition != nullptr ? m_leftSearchCondition->wholeCondition() : "";
    const std::string right = m_rightSearchCondition != nullptr ? m_rightSearchCondition->wholeCondition() : "";
    if (left.empty() || right.empty()) {
        // At most one side has text here, so the sum is that side alone, without a dangling
        // operator or needless brackets.
        return left + right;
    }
    // The brackets keep this pair together when a parent node adds its own operator around it.
    return "(" + left + getLogicOperator(ASTAndLogicOp) + right + ")";
}

bool SearchCondition::hasJoinCondition() const {
    const std::vector<ConditionUnit> units = getVectorSearchCondition();
    return std::any_of(units.begin(), units.end(), [](const ConditionUnit& u) { return u.isJoinCondition(); });
}

bool SearchCondition::hasNormalCondition() const {
    const std::vector<ConditionUnit> units = getVectorSearchCondition();
    return std::any_of(units.begin(), units.end(), [](const ConditionUnit& u) { return !u.isJoinCondition(); });
}

// Searches depth first, left before right, and returns the first hit or null. The pointer still
// belongs to the tree, so it must not be deleted or outlive it.
const NormalCondition* SearchCondition::findSplitOr() const {
    if (m_normalCondition != nullptr) {
        return m_normalCondition->findSplitOr();
    }
    for (const SearchCondition* child : {m_leftSearchCondition, m_rightSearchCondition}) {
        if (child != nullptr) {
            if (const NormalCondition* found = child->findSplitOr()) {
                return found;
            }
        }
    }
    return nullptr;
}

// Appends to out without clearing it, in left to right order. Join conditions contribute nothing.
void SearchCondition::collectStringLiterals(std::vector<std::string>& out) const {
    if (m_normalCondition != nullptr) {
        m_normalCondition->collectStringLiterals(out);
    }
    for (const SearchCondition* child : {m_leftSearchCondition, m_rightSearchCondition}) {
        if (child != nullptr) {
            child->collectStringLiterals(out);
        }
    }
}
