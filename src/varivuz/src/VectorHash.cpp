// Ranking model 1: the vector-space model.
#include "varivuz/VectorHash.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "varivuz/RedoMemoryFiltering.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/model_common.h"
#include "varivuz/query_tree.h"

// The term count has to be known before the model can run: when no operand outside a NOT branch
// carries a term, construction ends with the int -2401. The base part is complete by then, so its
// destructor still runs.
VectorHash::VectorHash(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info,
                       const unsigned& TotalDBSize, const bool& bPruning)
    : VectorTerms(tableList, info, TotalDBSize, bPruning) {
    m_lastHashInfo = MakeAccumulator();
    CheckingTermCnt(m_termCnt);
    if (m_termCnt == 0) throw -2401;
    CheckingUserSim();
}

// Takes the largest operand, not the sum: operands of 2 and 3 terms beside a range give 3.
// Operands flagged by UnderNotRight are passed over here just as Walk passes over them.
void VectorHash::CheckingTermCnt(unsigned& termCnt) {
    termCnt = 0;
    const std::vector<bool> notRight = query_tree::UnderNotRight(Info);
    for (std::size_t i = 0; i < Info.size(); ++i) {
        const RureDavar& n = Info[i];
        if (n.NodeType != QNODE_OPERAND || notRight[i]) continue;
        unsigned c;
        if (n.OperandType >= QOPERAND_LESSTHAN && n.OperandType <= QOPERAND_GREATEREQUAL)
            c = 1;
        else if (n.OperandType == QOPERAND_RANGE)
            c = 2;
        else
            c = static_cast<unsigned>(n.Terms.size());
        termCnt = std::max(termCnt, c);
    }
}

// Walk hands over the postings operand by operand. A condition lifted out of the query no longer
// scores, so it takes one off m_termCnt; the guard keeps the unsigned count from wrapping below 0.
int VectorHash::Evaluate() {
    return Walk(
        true, [this]() { return EvaluateSimilarity(VECTOR_UNDEF); },
        [this]() {
            if (m_termCnt > 0) --m_termCnt;
        });
}

int VectorHash::EvaluateSimilarity(const VECTOR_OPTION& /*vop*/) {
    if (m_midVectorPostingStack.empty()) return 0;
    // Rarest terms first: they claim entries first when the table fills.
    std::stable_sort(m_midVectorPostingStack.begin(), m_midVectorPostingStack.end(), vector_RevQuick);
    // The code is held back until the postings are released, so they are freed when hashing fails
    // too.
    const int rc = m_lastHashInfo->MakeVectorHash(m_midVectorPostingStack, false);
    DeleteMemoryPost(m_midVectorPostingStack);
    return rc;
}

int VectorHash::Result(ZEZORerevoVuri_v& resultIR, const double& simValue, const short& _tid, const unsigned& _did) {
    const DidiZorHash& acc = *m_lastHashInfo;
    const std::uint32_t count = acc._hashcnt;
    if (count == 0) return 0;
    short maxTid = 0;
    int rc = MakeTableGroups(resultIR, maxTid);
    if (rc != 0) return rc;

    // The score part of a weight, in single precision: the weight modulo
    // 10000, which takes off the hit multiples (and whatever user section
    // weights fill up to a multiple).
    std::vector<float> pure(count);
    float best = 0.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        const HASH_TABLE& e = acc.entry(i);
        const float f = static_cast<float>(e.weight);
        const float hits = std::trunc(f / 10000.0f);
        // A weight of 20350 holds 2 multiples and leaves 350.
        pure[i] = f - hits * 10000.0f;
        best = std::max(best, pure[i]);
    }
    // A best of 350 sets the floor at 105; a one-term query has no floor.
    const float floor = m_termCnt == 1 ? 0.0f : best * 0.3f;

    std::uint32_t H = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const HASH_TABLE& e = acc.entry(i);
        if (e.tid == 0 || e.did == 0) continue;
        if (e.tid == _tid && e.did == _did) continue;
        // Against a best of 350, a score of 175 becomes 0.5 and still passes a simValue of 0.5.
        // The test on best avoids a division by zero.
        const float norm = best > 0.0f ? pure[i] / best : 0.0f;
        if (simValue > norm) continue;
        if (count > FloorFrom && pure[i] < floor) continue;
        AddHit(resultIR, e.tid, e.did, norm, H);
    }
    // Must come before H is stored, so that the total is taken after the lifted conditions.
    if (!m_relationQuery.empty()) {
        rc = ApplyFilterConditions(m_relationQuery, resultIR, H);
        if (rc != 0) return rc;
    }
    resultIR.m_totalDF = H;
    // The accumulator's own count tells whether it overflowed.
    if (count < DidiZorHash::Capacity) {
        resultIR.m_guessingTotalDF = H;
        return 0;
    }
    std::uint64_t S = 0;
    for (std::uint32_t df : m_guessingList) S += df;
    if (m_termCnt > 1 && S != 0) S = static_cast<std::uint64_t>(S * 0.75);
    // Several terms with frequencies 1000 and 3000 give 3000. If DBSize is larger, an S of 300
    // against 500 hits is raised to 800, so the estimate does not fall below the hits found.
    std::uint64_t estimate = S;
    if (DBSize > S) estimate = S > H ? S : S + H;
    m_guessingTotalDF = static_cast<std::uint32_t>(std::min<std::uint64_t>(estimate, UINT32_MAX));
    resultIR.m_guessingTotalDF = m_guessingTotalDF;
    return 0;
}
