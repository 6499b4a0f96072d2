// The term walk of the vector-space and vector-AND models.
#include "varivuz/VectorTerms.h"

#include <cmath>

#include "varivuz/RedoOperation.h"
#include "varivuz/RedoThread.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/model_common.h"
#include "varivuz/query_tree.h"

// Orders by ascending m_docSize, which readPostings fills with the document frequency. The
// comparison has to stay strict, because the sort that uses it needs a strict weak ordering.
bool vector_RevQuick(const REDOVector_t& c1, const REDOVector_t& c2) { return c1.m_docSize < c2.m_docSize; }

VectorTerms::VectorTerms(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info,
                         const unsigned& TotalDBSize, const bool& bPruning)
    : Info(info), m_tableList(tableList), DBSize(TotalDBSize), m_bPruning(bPruning) {
    m_bUsingMemoryDB = tablesInfo && tablesInfo->GetMemoryFiltering();
}

// Frees the postings still on the stack when a walk stopped with an error before its accumulate
// step.
VectorTerms::~VectorTerms() { DeleteMemoryPost(m_midVectorPostingStack); }

// Error codes thrown as int pass through unchanged; whatever else is thrown, such as a failed
// allocation, becomes -2907, so callers see an int in both cases.
std::unique_ptr<DidiZorHash> VectorTerms::MakeAccumulator() {
    try {
        return std::make_unique<DidiZorHash>(tablesInfo ? tablesInfo->GetIDSize() : 0u, 0);
    } catch (int) {
        throw;
    } catch (...) {
        throw -2907;
    }
}

rel_op_t VectorTerms::CnvtOp(const QOPERAND_TYPE& op) { return RedoOperation::CnvtOp(op); }

int VectorTerms::DeleteMemoryPost(REDOVector_t& Post) { return RedoOperation::DeleteMemoryPost(Post); }

int VectorTerms::DeleteMemoryPost(std::vector<REDOVector_t>& Posting) {
    return RedoOperation::DeleteMemoryPost(Posting);
}

// Moves the operands that can serve as plain filters into m_relationQuery and returns the
// remaining query. Without memory filtering, or with a single node, the query comes back as it
// stands. The size taken beforehand lets onCondition run once per newly added entry and not for
// older ones.
std::vector<RureDavar> VectorTerms::liftConditions(int& rc, const std::function<void()>& onCondition) {
    rc = 0;
    if (!m_bUsingMemoryDB || Info.size() <= 1) return Info;
    const std::size_t before = m_relationQuery.size();
    std::vector<RureDavar> q = LiftFilterConditions(
        Info, m_tableList,
        [&](std::size_t i) {
            const RureDavar& n = Info[i];
            if (n.OperandType == QOPERAND_RANGE) return n.Terms.size() == 2;
            if (n.Terms.size() != 1 || n.OperandType == QOPERAND_LIKE || n.OperandType == QOPERAND_CONTAIN)
                return false;
            if (!n.Stopword.empty() && n.Stopword[0]) return false;
            // The empty test has to come first, since back() on an empty string is undefined. A
            // trailing star marks a prefix search, which is not lifted.
            return n.Terms[0].empty() || n.Terms[0].back() != '*';
        },
        m_relationQuery, rc);
    for (std::size_t i = before; i < m_relationQuery.size(); ++i) onCondition();
    return q;
}

// Checks the operands, lifts conditions, then reads the terms of one operand at a time onto the
// stack and calls accumulate, so an operand's terms are scored together. The first nonzero code
// ends the walk and is returned to the caller.
int VectorTerms::Walk(bool markUser, const std::function<int()>& accumulate, const std::function<void()>& onCondition) {
    int rc = CheckingOperands(Info);
    if (rc != 0) return rc;
    const std::vector<RureDavar> q = liftConditions(rc, onCondition);
    if (rc != 0) return rc;
    // Computed on q and not on Info, because lifting can remove nodes and shift the indexes.
    const std::vector<bool> notRight = query_tree::UnderNotRight(q);
    for (std::size_t i = 0; i < q.size(); ++i) {
        const RureDavar& node = q[i];
        if (node.NodeType != QNODE_OPERAND || notRight[i]) continue;
        if (node.OperandType == QOPERAND_LIKE) return -2050;
        // Stopword may be shorter than Terms; a term without a flag counts as not stopped.
        auto stop = [&](std::size_t j) { return j < node.Stopword.size() && node.Stopword[j]; };
        for (std::size_t j = 0; j < node.Terms.size(); ++j) {
            REDOVector_t term;
            if (node.OperandType == QOPERAND_RANGE) {
                // Bounds are taken in pairs: terms a, b, c, d form (a, b) and (c, d), as j is set
                // to the upper bound and the loop steps past it. A last bound without a partner is
                // ignored.
                if (j + 1 >= node.Terms.size()) break;
                const std::size_t upper = j + 1;
                if (stop(j)) {  // a flagged lower bound: the pair is skipped
                    j = upper;
                    continue;
                }
                if (!stop(upper))
                    rc = GetSectionVectorHashInfoList(node.SectionName, node.Terms[j], node.Terms[upper],
                                                      node.OperandType, term);
                j = upper;
            } else {
                if (stop(j)) continue;
                if (markUser && node.bUserQuery) {
                    term.m_userWeightSec = true;
                    term.m_userWeight = node.bUserWeight;
                }
                rc = GetSectionVectorHashInfoList(node.SectionName, node.Terms[j], node.OperandType, term);
            }
            if (rc != 0) return rc;
            m_midVectorPostingStack.push_back(term);
        }
        rc = accumulate();
        if (rc != 0) return rc;
    }
    return 0;
}

// Reads one term and fills its IDF, section id and document frequency; if the read fails, the
// postings are released before the code is returned. The callers pass mode 0 for a whole key, 1
// for a prefix and 2 for a comparison or range, where key2 is the upper bound.
int VectorTerms::readPostings(const std::string& secName, const std::string& key, int mode, rel_op_t rel,
                              const std::string& key2, short sid, REDOVector_t& oneTerm) {
    RedoThread th;
    bool loc = false;
    int rc = th.Run(m_tableList, secName, key, mode, m_bPruning, oneTerm.m_postInfoList, loc, false, rel, key2);
    if (rc != 0) {
        DeleteMemoryPost(oneTerm);
        return rc;
    }
    // The document frequency before pruning; without pruning, what was read.
    std::uint32_t df = VadeZuvido::UnPruningTotalDocSize(oneTerm.m_postInfoList);
    if (df == 0) df = VadeZuvido::TotalDocSize(oneTerm.m_postInfoList);
    // Result sums this list to estimate the total when the accumulator is full.
    if (df != 0) m_guessingList.push_back(df);
    if (oneTerm.m_postInfoList.empty() || df == 0) {
        oneTerm.m_IDF = 1.0;
    } else {
        // Natural logarithm: 1000 documents with a frequency of 10 give about 4.6. A term found in
        // as many documents as DBSize or more would give 0 or less and gets 1.0 instead, so it
        // still contributes. The cast keeps the division from truncating.
        const double x = std::log(static_cast<double>(DBSize) / df);
        oneTerm.m_IDF = x > 0 ? x : 1.0;
    }
    oneTerm.m_SID = sid;
    oneTerm.m_bLocInfo = loc;
    oneTerm.m_docSize = df;
    return 0;
}

// Comparisons are tested before the star, so a key ending in a star is compared literally there.
// Otherwise "abc*" is read as the prefix "abc", and a key without a star as a whole key.
int VectorTerms::GetSectionVectorHashInfoList(const std::string& secName, const std::string& Key,
                                              const QOPERAND_TYPE& op, REDOVector_t& oneTerm) {
    if (ShortTruncation(Key)) return -2910;
    const short sid = SectionId(secName);
    if (op >= QOPERAND_LESSTHAN && op <= QOPERAND_GREATEREQUAL)
        return readPostings(secName, Key, 2, CnvtOp(op), "", sid, oneTerm);
    if (!Key.empty() && Key.back() == '*')
        return readPostings(secName, Key.substr(0, Key.size() - 1), 1, rel_op_t(9), "", sid, oneTerm);
    return readPostings(secName, Key, 0, rel_op_t(9), "", sid, oneTerm);
}

// The range form: both bounds must pass the truncation test before anything is read.
int VectorTerms::GetSectionVectorHashInfoList(const std::string& secName, const std::string& from_key,
                                              const std::string& to_key, const QOPERAND_TYPE& op,
                                              REDOVector_t& oneTerm) {
    if (ShortTruncation(from_key) || ShortTruncation(to_key)) return -2910;
    const short sid = SectionId(secName);
    return readPostings(secName, from_key, 2, CnvtOp(op), to_key, sid, oneTerm);
}
