// The posting-list operations of the boolean models: AND, OR, NOT, WITHIN
// and NEAR of two operands' posting lists, table by table, with term
// frequencies, weights and positions; the one-operand weighting of the
// vector-boolean model; empty results of proximity operators without
// positions; the intersection of two stored result lists; the relation of
// an operand type; and the release of posting buffers.
//
// Records: ranking type 0 reads and writes rank records (12 bytes),
// ranking types 1 and 2 weighted rank records (20 bytes); see
// varivuz/post_records.h. Output records receive new buffers that pass to
// the caller with the output list; inputs are never changed.
// A RedoOperation belongs to one model evaluation in one thread.
#pragma once

#include <cstdint>
#include <vector>

#include "qsm/rel_op_t.h"
#include "stores/set_post_t.h"
#include "varivuz/RedoPostRecord.h"
#include "varivuz/post_records.h"

class RureDavar;
enum QOPERAND_TYPE : std::int32_t;

class RedoOperation : public RedoPostRecord {
public:
    enum { OP_AND = 0, OP_OR = 1, OP_NOT = 2, OP_WITHIN = 3, OP_NEAR = 4 };

    RedoOperation() = default;

    // 0, -2104 (different table ids), -2906 (operands that do not hold
    // tableSize records each, or positions past the capacity) or -2907.
    int Operation(const unsigned& tableSize, const int& operation, const int& distance,
                  const REDOPostInfoList_t& oneTerm, const REDOPostInfoList_t& anotherTerm,
                  REDOPostInfoList_t& postInfoList, const short& sRankingType, const bool& bLocInfo);
    // Rank records become weighted rank records of VectorSim(tf, idf, stf,
    // 10000); the old rank buffers are released, and a kept location buffer
    // passes to the weighted list as it is.
    int Operation(const unsigned& tableSize, REDOVector_t& PostInfo, const bool& bLocInfo, const short& nRankingType);
    // The OR of two operands' lists (ranking type 2, without positions)
    // where either operand may still hold rank records: `oneIdf` or
    // `anotherIdf` points to that operand's inverse document frequency, and
    // its records are weighed as the merge reads them, with the weights the
    // one-operand weighting would give them, so no weighted copy is made;
    // null marks weighted rank records. Stored-weight records are not taken.
    // Codes and output as the list operation gives them.
    int OrWeighing(const unsigned& tableSize, const REDOPostInfoList_t& oneTerm, const double* oneIdf,
                   const REDOPostInfoList_t& anotherTerm, const double* anotherIdf, REDOPostInfoList_t& postInfoList);
    // The weight that the one-operand weighting gives each record of S (rank
    // records, or the summary store's stored-weight records when
    // m_postingType is 2) under normalisation `mode`: f(did, weight, tf, stf)
    // in record order. A walk that needs the weights once takes them from
    // here instead of from a weighted copy of the list.
    template <class F>
    static void EachWeighted(const REDOPostInfo_t& S, double idf, int mode, F&& f);
    // That weighting's weight of one rank record.
    static double OperandWeight(int mode, unsigned tf, double idf, unsigned stf) {
        return VectorSim(mode, tf, idf, stf, 10000.0);
    }
    int NullOperation(const unsigned& tableSize, const REDOPostInfoList_t& oneTerm,
                      const REDOPostInfoList_t& anotherTerm, REDOPostInfoList_t& postInfoList);
    static int Intersection(const std::vector<set_post_t>& t1, const std::vector<set_post_t>& t2,
                            std::vector<set_post_t>& result);
    static rel_op_t CnvtOp(const QOPERAND_TYPE& op);
    static int CheckingWithinNear(const std::vector<RureDavar>& fQuery, bool& bWNear);
    void SetUserSimWeightMode(const bool& bUserSimMode, const double& userWeight);

    // Keeps of P (rank records, with its positions when it holds them) the
    // documents that O (rank records, or weighted ones when oWeighted) holds
    // too; P's buffers are replaced. 0, -2906 (a kept document's positions
    // lie past P's location list) or -2907.
    static int KeepCommon(REDOPostInfo_t& P, const REDOPostInfo_t& O, bool oWeighted);
    // KeepCommon(P, Q, false) and then KeepCommon(Q, P, false) in one walk
    // over both lists (rank records both): each keeps the documents the
    // other holds, with its positions. The second walk would pair the very
    // records the first one paired, so one walk serves both.
    static int KeepCommonBoth(REDOPostInfo_t& P, REDOPostInfo_t& Q);

    static int DeleteMemoryPost(REDOPostInfoList_t& Post);
    static int DeleteMemoryPost(REDOVector_t& Post);
    static int DeleteMemoryPost(std::vector<REDOVector_t>& Posting);

    bool m_userSimWeightMode = false;
    double m_userWeight = 0.0;

private:
    int tableOperation(int operation, int distance, const REDOPostInfo_t& L, const REDOPostInfo_t& R,
                       REDOPostInfo_t& out, short rankingType, bool bLocInfo);
};

template <class F>
void RedoOperation::EachWeighted(const REDOPostInfo_t& S, double idf, int mode, F&& f) {
    unsigned pos = 0;
    for (std::uint32_t i = 0; i < S.m_totalDF; ++i) {
        unsigned did, tf = 1, stf = 0;
        if (S.m_postingType == 2) {
            // Stored-weight records of the summary store carry their weight
            // already.
            double stored;
            ReadPostRecord(S.m_postInfo, pos, did, stored);
            f(did, 10000.0 + stored, tf, stf);
        } else {
            ReadPostRecord(S.m_postInfo, pos, did, tf, stf);
            f(did, OperandWeight(mode, tf, idf, stf), tf, stf);
        }
    }
}

