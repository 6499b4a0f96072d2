// Ranking model 1, vector-space: every term of every operand node adds its
// weight to the documents of its postings in the process-wide accumulator
// (DidiZorHash); operators only decide which terms count (none under the
// right operand of a NOT). Hits come out normalised to the best pure
// weight; above 10,000 accumulated documents those below 30% of the best
// are left out unless the query has one term. With user keyword weights
// in the table set, each keyword's terms raise the documents holding them.
//
// Result layout: see varivuz/model_common.h; hits in accumulation order.
// The constructor throws its codes as ints. One accumulator-based model
// per process at a time, in one thread.
#pragma once

#include <memory>

#include "varivuz/DidiZorHash.h"
#include "varivuz/VectorTerms.h"
#include "varivuz/result_records.h"

class VectorHash : public VectorTerms {
public:
    // Above this many accumulated documents the selection floor applies.
    static constexpr std::uint32_t FloorFrom = 10000;

    VectorHash(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info,
               const unsigned& TotalDBSize, const bool& bPruning);

    int Evaluate();
    int Result(ZEZORerevoVuri_v& resultIR, const double& simValue, const short& _tid, const unsigned& _did);
    void CheckingTermCnt(unsigned& termCnt);
    void CheckingUserSim();
    int EvaluateSimilarity(const VECTOR_OPTION& vop);

    std::unique_ptr<DidiZorHash> m_lastHashInfo;
    unsigned m_termCnt = 0;
};
