// Ranking model 2, vector-boolean: the query walked with an evaluation
// stack as the boolean model does, but every operand's postings carry the
// term weight VectorSim(tf, idf, stf, 10000) and the operators add weights;
// each hit's weight is relative to the best hit, optionally cut by a
// threshold. With user keyword weights in the table set, each keyword
// becomes the right operand of a boosting AND that raises the documents
// holding it.
//
// Weights: under the long and middle normalisations a sum of weights holds
// the number of matched operands in its multiples of 10000; Result takes
// pure = (sum mod 10000) + matched operands.
//
// Stop-word operands go with their operator; memory-filter conditions are
// lifted as in the boolean model; LIKE operands are scanned in the memory
// store. Result layout: see varivuz/model_common.h.
// One object serves one retrieval in one thread.
#pragma once

#include <string>
#include <vector>

#include "query/RureDavar.h"
#include "varivuz/RedoOperation.h"
#include "varivuz/result_records.h"

// Higher weight first.
bool Sim_quick(const set_post_t& c1, const set_post_t& c2);

class VectorBoolean : public RedoOperation {
public:
    VectorBoolean(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info,
                  const unsigned int& TotalDBSize, const bool& bPruning);
    ~VectorBoolean();
    VectorBoolean(const VectorBoolean&) = delete;
    VectorBoolean& operator=(const VectorBoolean&) = delete;

    // Appends the user keywords' nodes to Info (boosting mode).
    void CheckingUserSim();
    int Evaluate();
    int Result(ZEZORerevoVuri_v& resultIR, const double& simValue);

    int GetSectionInfoList(const std::string& secName, const std::string& Key, const QOPERAND_TYPE& op,
                           REDOVector_t& oneTerm);
    int GetSectionInfoList(const std::string& SectionName, const std::string& fromKey, const std::string& toKey,
                           const QOPERAND_TYPE& op, REDOVector_t& oneTerm);
    int EvaluateSimilarity(const VECTOR_OPTION& vop);

    std::vector<RureDavar> Info;
    std::vector<REDOVector_t> m_midVectorBooleanPostingInfo;
    std::vector<REDOVector_t> m_lastVectorBooleanPostingInfo;
    unsigned DBSize = 0;
    std::vector<std::string> m_tableList;
    // Positions are read: the query holds WITHIN or NEAR, or exact reads
    // are pruned.
    bool m_bWithinNear = true;
    bool m_bPruning = false;
    bool m_bMemoryFiltering = false;
    std::vector<RureDavar> m_filteringQuery;

private:
    // Reads an operand's postings onto the stack, to be weighted when an
    // operator or Result needs their weights.
    int push(const RureDavar& node);
    // Weighs the stack entry i in place when it is still unweighted.
    int weigh(std::size_t i);
    // Drops from the unweighted entry i the documents that entry j lacks,
    // with their positions: an AND, WITHIN or NEAR keeps none of them, and
    // the weights of the rest stay as they were.
    int narrow(std::size_t i, std::size_t j);
    // narrow(i, j) and then narrow(j, i), both entries unweighted, table by
    // table; in one walk of a table's two lists where both hold positions.
    int narrowBoth(std::size_t i, std::size_t j);
    int combine(int operation, int distance, short ranking, bool needPositions);
    // The entry i can go into an OR that weighs as it merges: weighted, or
    // rank records of every table of the set.
    bool weighable(std::size_t i) const;
    // The two top entries give way to `result` (their buffers released),
    // with the right entry's section and the location flag `loc`.
    void replaceTop(const REDOPostInfoList_t& result, bool loc);
    void setIDF(REDOVector_t& oneTerm) const;
    // The fields of a term read with code rc (released on failure).
    int finish(int rc, bool loc, short sid, REDOVector_t& oneTerm);
    // Per entry of m_lastVectorBooleanPostingInfo: its postings are rank
    // records still, not weighted yet.
    std::vector<bool> m_unweighted;
};
