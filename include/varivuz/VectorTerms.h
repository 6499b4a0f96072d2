// What the two accumulator models (vector-space and vector-AND) share: the
// query nodes, the terms fetched for the operand node in hand, the
// estimate's document frequencies, the memory-filter conditions, and the
// walk that fetches every term of every operand node.
//
// The walk skips stop-word terms and every node inside the right operand
// of a NOT (those terms add no weight and open no entry); LIKE operands are
// refused with -2050 (these models have no pattern scan). Operands on
// memory-resident sections that are conjuncts of the whole query become
// filter conditions (memory filtering on, more than one node).
//
// The object owns the posting buffers of its stack; one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qsm/rel_op_t.h"
#include "query/RureDavar.h"
#include "varivuz/DidiZorHash.h"
#include "varivuz/RedoPostRecord.h"
#include "varivuz/post_records.h"

// Smaller document frequency first.
bool vector_RevQuick(const REDOVector_t& c1, const REDOVector_t& c2);

class VectorTerms : public RedoPostRecord {
public:
    VectorTerms(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info,
                const unsigned& TotalDBSize, const bool& bPruning);
    ~VectorTerms();
    VectorTerms(const VectorTerms&) = delete;
    VectorTerms& operator=(const VectorTerms&) = delete;

    // Fetches one term into oneTerm (a filter condition leaves it empty).
    int GetSectionVectorHashInfoList(const std::string& secName, const std::string& Key, const QOPERAND_TYPE& op,
                                     REDOVector_t& oneTerm);
    int GetSectionVectorHashInfoList(const std::string& secName, const std::string& from_key, const std::string& to_key,
                                     const QOPERAND_TYPE& op, REDOVector_t& oneTerm);
    static int DeleteMemoryPost(REDOVector_t& Post);
    static int DeleteMemoryPost(std::vector<REDOVector_t>& Posting);
    static rel_op_t CnvtOp(const QOPERAND_TYPE& op);
    // A new process-wide accumulator: throws -2208 when no table is open,
    // -2907 for any other failure.
    static std::unique_ptr<DidiZorHash> MakeAccumulator();

    std::vector<RureDavar> Info;
    std::vector<REDOVector_t> m_midVectorPostingStack;
    std::vector<std::string> m_tableList;
    unsigned DBSize = 0;
    std::uint32_t m_guessingTotalDF = 0;
    std::vector<std::uint32_t> m_guessingList;
    bool m_bPruning = false;
    bool m_bUsingMemoryDB = false;
    std::vector<RureDavar> m_relationQuery;

protected:
    // Fetches the terms of every operand node onto the stack and calls
    // accumulate() after each node; markUser marks the terms of user
    // keyword nodes. Conditions taken out of the query call onCondition().
    int Walk(bool markUser, const std::function<int()>& accumulate, const std::function<void()>& onCondition);
    // The nodes the walk reads: the query without its filter conditions.
    std::vector<RureDavar> liftConditions(int& rc, const std::function<void()>& onCondition);
    int readPostings(const std::string& secName, const std::string& key, int mode, rel_op_t rel,
                     const std::string& key2, short sid, REDOVector_t& oneTerm);
};
