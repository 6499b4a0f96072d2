// Ranking model 3: the vector-AND model.
#include "varivuz/VectorAnd.h"

#include <algorithm>

#include "varivuz/RedoMemoryFiltering.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/model_common.h"
#include "varivuz/query_tree.h"

// Ranks the documents that hit enough of the query's terms. Evaluate gives Walk a callback to
// EvaluateSimilarity, which folds the gathered postings into one hash per section and merges those
// into m_lastHashInfo. Result then turns the accumulator entries with at least m_termCnt hits into
// the answer, so Evaluate has to come first. The constructor sets m_termCnt and throws -2401 when
// no term is left to count.
VectorAnd::VectorAnd(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info,
                     const unsigned& TotalDBSize, const bool& bPruning)
    : VectorTerms(tableList, info, TotalDBSize, bPruning) {
    m_lastHashInfo = MakeAccumulator();
    CheckingTermCnt(m_termCnt);
    if (m_termCnt <= 0) throw -2401;
}

VectorAnd::~VectorAnd() { dropSectionHashes(); }

void VectorAnd::dropSectionHashes() {
    for (auto& [sid, hash] : m_midHashInfo) delete hash;
    m_midHashInfo.clear();
}

void VectorAnd::CheckingTermCnt(short& termCnt) {
    termCnt = 0;
    const std::vector<bool> notRight = query_tree::UnderNotRight(Info);
    for (std::size_t i = 0; i < Info.size(); ++i) {
        const RureDavar& n = Info[i];
        if (n.NodeType != QNODE_OPERAND || notRight[i]) continue;
        int c = 0;
        if ((n.OperandType >= QOPERAND_LESSTHAN && n.OperandType <= QOPERAND_GREATEREQUAL) ||
            n.OperandType == QOPERAND_RANGE) {
            // one posting list, whatever its bounds
            c = n.Stopword.empty() || !n.Stopword[0] ? 1 : 0;
        } else {
            // A term with no matching Stopword entry counts as an ordinary term.
            for (std::size_t j = 0; j < n.Terms.size(); ++j)
                if (j >= n.Stopword.size() || !n.Stopword[j]) ++c;
        }
        // The count is that of the largest operand, not a sum: operands with 2 and 3 countable
        // terms give 3. The cap keeps it within a short.
        termCnt = static_cast<short>(std::max<int>(termCnt, std::min(c, 32767)));
    }
}

int VectorAnd::Evaluate() {
    return Walk(
        false, [this]() { return EvaluateSimilarity(VECTOR_UNDEF); },
        [this]() {
            if (m_termCnt > 0) --m_termCnt;
        });
}

int VectorAnd::EvaluateSimilarity(const VECTOR_OPTION& /*vop*/) {
    if (m_midVectorPostingStack.empty()) return 0;
    // Sorted first because the order decides which term creates a section's hash, and that term's
    // document count sets the hash size.
    std::stable_sort(m_midVectorPostingStack.begin(), m_midVectorPostingStack.end(), vector_RevQuick);
    for (const REDOVector_t& term : m_midVectorPostingStack) {
        auto found = m_midHashInfo.find(term.m_SID);
        if (found != m_midHashInfo.end()) {
            found->second->MakeVectorAnd(term);
            continue;
        }
        const std::uint32_t D = VadeZuvido::TotalDocSize(term.m_postInfoList);
        if (D == 0) continue;
        DidiZorAndHash* hash = nullptr;
        try {
            hash = new DidiZorAndHash(tablesInfo ? tablesInfo->GetIDSize() : 0u,
                                      static_cast<int>(std::min<std::uint32_t>(D, DidiZorHash::Capacity)));
        } catch (...) {
            DeleteMemoryPost(m_midVectorPostingStack);
            return -2907;
        }
        hash->MakeVectorAnd(term);
        m_midHashInfo[term.m_SID] = hash;
    }
    DeleteMemoryPost(m_midVectorPostingStack);
    // The merge reads the section hashes, so they can be dropped only afterwards.
    m_lastHashInfo->MakeHashSections(m_midHashInfo, m_termCnt);
    dropSectionHashes();
    return 0;
}

int VectorAnd::Result(ZEZORerevoVuri_v& resultIR, const double&, const short&, const unsigned&) {
    short maxTid = 0;
    int rc = MakeTableGroups(resultIR, maxTid);
    if (rc != 0) return rc;
    const DidiZorHash& acc = *m_lastHashInfo;
    std::uint32_t H = 0;
    for (std::uint32_t i = 0; i < acc._hashcnt; ++i) {
        const HASH_TABLE& e = acc.entry(i);
        // Leaves out documents with too few term hits, and entries whose table or document id is
        // 0.
        if (e.hitting < m_termCnt || e.tid == 0 || e.did == 0) continue;
        AddHit(resultIR, e.tid, e.did, static_cast<float>(e.weight), H);
    }
    if (!m_relationQuery.empty()) {
        rc = ApplyFilterConditions(m_relationQuery, resultIR, H);
        if (rc != 0) return rc;
    }
    resultIR.m_totalDF = H;
    // Below the accumulator's capacity the hit count is taken as the total; from there on the
    // smallest guess comes in.
    if (H < DidiZorHash::Capacity) {
        resultIR.m_guessingTotalDF = H;
        return 0;
    }
    std::uint32_t G = 0;
    if (!m_guessingList.empty()) G = *std::min_element(m_guessingList.begin(), m_guessingList.end());
    // G replaces H when it is larger; otherwise the two are added, which leaves H alone when G is
    // 0.
    m_guessingTotalDF = G != 0 && G > H ? G : H + G;
    resultIR.m_guessingTotalDF = m_guessingTotalDF;
    return 0;
}
