// Ranking model 3, vector-AND: terms weighted as in the vector-space model,
// but a document is returned only when, within one operand node and one
// section, at least the query's term count of the section's postings hit
// it (the rarest term of a section opens the candidates, DidiZorAndHash).
// The term count is the largest number of terms of an operand node, stop
// words, filter conditions and terms under the right operand of a NOT not
// counted; a query of one term returns that term's documents.
//
// Weights are the accumulated ones (base 10000 per hit), not normalised.
// Result layout: see varivuz/model_common.h. The constructor throws its
// codes as ints. One accumulator-based model per process at a time.
#pragma once

#include <map>
#include <memory>

#include "varivuz/DidiZorAndHash.h"
#include "varivuz/DidiZorHash.h"
#include "varivuz/VectorTerms.h"
#include "varivuz/result_records.h"

class VectorAnd : public VectorTerms {
public:
    VectorAnd(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info,
              const unsigned& TotalDBSize, const bool& bPruning);
    ~VectorAnd();

    int Evaluate();
    int Result(ZEZORerevoVuri_v& resultIR, const double& simValue, const short& _tid, const unsigned& _did);
    void CheckingTermCnt(short& termCnt);
    int EvaluateSimilarity(const VECTOR_OPTION& vop);

    std::map<short, DidiZorAndHash*> m_midHashInfo;
    std::unique_ptr<DidiZorHash> m_lastHashInfo;
    short m_termCnt = 0;

private:
    void dropSectionHashes();
};
