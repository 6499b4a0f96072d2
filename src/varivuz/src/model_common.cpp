// What the ranking models share.
#include "varivuz/model_common.h"

#include <algorithm>
#include <iostream>

#include "varivuz/RedoMemoryFiltering.h"
#include "varivuz/RedoOperation.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/query_tree.h"
#include "share/diagnostics.h"

// Runs before a query is walked, so that later steps may read the first term and its stop-word
// flag of an operand, and the second pair of a range, without testing the sizes again. Operators
// are not looked at.
int CheckingOperands(const std::vector<RureDavar>& q) {
    for (const RureDavar& n : q) {
        if (n.NodeType != QNODE_OPERAND) continue;
        if (n.Terms.empty() || n.Stopword.empty()) return -2401;
        if (n.OperandType == QOPERAND_RANGE && (n.Terms.size() < 2 || n.Stopword.size() < 2)) return -2401;
    }
    return 0;
}

// Moves operands that can be tested in memory out of the query and into `conditions`, to be
// applied to the finished result. Just operands joined by AND from the root qualify: a condition
// under OR would wrongly reject documents that the other branch accepts. For `A AND range`, A
// stays to be walked and the range becomes a condition. The caller must test rc first, since on
// -2910 the query comes back whole while `conditions` may already hold earlier entries.
std::vector<RureDavar> LiftFilterConditions(const std::vector<RureDavar>& q, const std::vector<std::string>& tableList,
                                            const std::function<bool(std::size_t)>& eligible,
                                            std::vector<RureDavar>& conditions, int& rc) {
    rc = 0;
    const std::vector<bool> conj = query_tree::Conjuncts(q);
    RedoMemoryFiltering filter;
    std::vector<bool> lifted(q.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < q.size(); ++i) {
        const RureDavar& n = q[i];
        if (!conj[i] || n.NodeType != QNODE_OPERAND || n.Terms.empty() || !eligible(i)) continue;
        // A range needs both its bounds; other operand types use their first term alone.
        const std::size_t terms = n.OperandType == QOPERAND_RANGE ? 2 : 1;
        if (n.Terms.size() < terms) continue;
        if (!filter.CheckingMemoryDB(tableList, n.SectionName)) continue;
        RureDavar c;
        c.SectionName = n.SectionName;
        c.OperandType = n.OperandType;
        for (std::size_t t = 0; t < terms; ++t) {
            if (ShortTruncation(n.Terms[t])) {
                rc = -2910;
                return q;
            }
            c.Terms.push_back(n.Terms[t]);
            // Keeps Stopword as long as Terms, with no term of a condition treated as a stop word.
            c.Stopword.push_back(false);
        }
        conditions.push_back(c);
        lifted[i] = any = true;
    }
    if (!any) return q;
    return query_tree::Without(q, [&](std::size_t i) { return lifted[i]; });
}

namespace {

// The query a boolean model walks (see WalkBooleanQuery); 0 or the first
// code in `rc`. The walked query is `info` itself unless something is taken
// out of it: a copy is made in `owned` only then (a removal that removes
// nothing gives back the postfix order it was given).
const std::vector<RureDavar>& BooleanWalkQuery(const std::vector<RureDavar>& info,
                                               const std::vector<std::string>& tableList, bool memoryFiltering,
                                               std::vector<RureDavar>& conditions, std::vector<RureDavar>& owned,
                                               int& rc) {
    // On failure `owned` is returned merely to have something to refer to; the caller looks at rc
    // before using it.
    rc = CheckingOperands(info);
    if (rc != 0) return owned;
    const std::vector<RureDavar>* q = &info;
    // Stop words go first, so that none of them is lifted into a filter condition below.
    if (std::any_of(info.begin(), info.end(), query_tree::FirstTermIsStopword)) {
        owned = query_tree::Without(info, [&](std::size_t i) { return query_tree::FirstTermIsStopword(info[i]); });
        q = &owned;
    }
    if (!memoryFiltering) return *q;
    const std::vector<RureDavar>& walked = *q;
    // `walked` may refer to `owned` itself. That works because the new query is built completely
    // before it is assigned, and the lambda reads `walked` during the call alone. Its index counts
    // in `walked`, not in `info`.
    owned = LiftFilterConditions(
        walked, tableList,
        [&](std::size_t i) {
            return walked[i].OperandType != QOPERAND_CONTAIN && walked[i].OperandType != QOPERAND_LIKE;
        },
        conditions, rc);
    return owned;
}

// The posting-list operation of a query operator; -1 for another operator.
int OperationOf(QOPERATOR_TYPE op) {
    switch (op) {
        case QOPERATOR_AND: return RedoOperation::OP_AND;
        case QOPERATOR_OR: return RedoOperation::OP_OR;
        case QOPERATOR_NOT: return RedoOperation::OP_NOT;
        case QOPERATOR_WITHIN: return RedoOperation::OP_WITHIN;
        case QOPERATOR_NEAR: return RedoOperation::OP_NEAR;
        default: return -1;
    }
}

}  // namespace

// Drives a boolean model through the query in postfix order, so both sides of an operator have
// been handed to `operand` before `apply` is called. For `A B AND` the calls are operand(A),
// operand(B), apply(OP_AND), which suits a model that keeps its intermediate results on a stack.
// The first non-zero code from either step ends the walk and is returned. An empty query calls
// neither step and gives 0.
int WalkBooleanQuery(const std::vector<RureDavar>& info, const std::vector<std::string>& tableList,
                     bool memoryFiltering, std::vector<RureDavar>& conditions, const OperandStep& operand,
                     const OperatorStep& apply) {
    if (info.empty()) return 0;
    int rc = 0;
    std::vector<RureDavar> owned;
    const std::vector<RureDavar>& q = BooleanWalkQuery(info, tableList, memoryFiltering, conditions, owned, rc);
    if (rc != 0) return rc;
    for (const RureDavar& node : q) {
        if (node.NodeType == QNODE_OPERAND) {
            rc = operand(node);
        } else if (node.NodeType == QNODE_OPERATOR) {
            const int operation = OperationOf(node.OperatorType);
            if (operation < 0) return -2901;
            rc = apply(operation, node);
        } else {
            return -2400;
        }
        if (rc != 0) return rc;
    }
    return 0;
}

// Applies what LiftFilterConditions took out of the query, so it belongs after the walk. The
// groups are replaced only when filtering succeeds.
int ApplyFilterConditions(const std::vector<RureDavar>& conditions, ZEZORerevoVuri_v& resultIR, std::uint32_t& total) {
    RedoMemoryFiltering filter;
    std::vector<RUVEVezideViriv_e> filtered;
    int rc = filter.MemoryFiltering(conditions, resultIR.m_groupList, total, filtered);
    if (rc != 0) return rc;
    resultIR.m_groupList = filtered;
    return 0;
}

// Sets up the layout GroupOf relies on: the group of table id t stands at index t - 1. The groups
// are appended, so the list must be empty beforehand; a highest id of 3 then gives indexes 0 to 2.
// Ids without a table get a group too, which keeps the positions right.
int MakeTableGroups(ZEZORerevoVuri_v& resultIR, short& maxTid) {
    maxTid = 0;
    int rc = tablesInfo ? tablesInfo->GetMaxTableID(maxTid) : -2100;
    if (rc != 0) return rc;
    for (short id = 1; id <= maxTid; ++id) {
        RUVEVezideViriv_e g;
        g.m_limitedTableSize = resultIR.m_limitedTableSize;
        resultIR.m_groupList.push_back(g);
    }
    return 0;
}

// Null for an id outside the groups, so callers must test it. The pointer is good until
// m_groupList grows or is replaced.
RUVEVezideViriv_e* GroupOf(ZEZORerevoVuri_v& resultIR, short tid) {
    if (tid < 1 || static_cast<std::size_t>(tid) > resultIR.m_groupList.size()) {
        DiagText(DiagStream::Out) << "Warning : max_table_id=" << resultIR.m_groupList.size() << " < tid:" << tid << '\n';
        return nullptr;
    }
    return &resultIR.m_groupList[static_cast<std::size_t>(tid) - 1];
}

// CONTAIN is always read as a truncated term, with or without the asterisk: "abc*" and "abc" both
// give the key "abc". Just one trailing asterisk is removed. EQUAL keeps the term as written, and
// the other operand types carry their relation in `rel`.
OperandRead HowToRead(const QOPERAND_TYPE& op, const std::string& term) {
    OperandRead r;
    r.key = term;
    if (op == QOPERAND_CONTAIN) {
        if (!r.key.empty() && r.key.back() == '*') r.key.pop_back();
        r.mode = 1;
        r.truncation = true;
    } else if (op == QOPERAND_EQUAL) {
        r.mode = 0;
    } else {
        r.rel = RedoOperation::CnvtOp(op);
    }
    return r;
}

bool ShortTruncation(const std::string& term) { return tablesInfo && tablesInfo->GetMaxAsteriskQueryLength(term); }

short SectionId(const std::string& section) {
    short sid = 0;
    if (tablesInfo) tablesInfo->FindSID(section, sid);
    return sid;
}

// Pruning is on unless the registry turns it off, and so also when there is no registry.
bool TruncationPruning() { return !(tablesInfo && tablesInfo->GetDoNotUseRightTruncPruning()); }

// A hit for an unknown table is refused before any counter changes, so the group's list and its
// m_totalDF grow together. resultIR.m_totalDF is not touched here.
bool AddHit(ZEZORerevoVuri_v& resultIR, short tid, unsigned did, float weight, std::uint32_t& hits) {
    RUVEVezideViriv_e* g = GroupOf(resultIR, tid);
    if (!g) return false;
    g->m_didList.emplace_back(tid, did, weight);
    ++g->m_totalDF;
    ++hits;
    return true;
}
