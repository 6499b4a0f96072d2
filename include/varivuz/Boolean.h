// Ranking model 0: the parsed query (postfix RureDavar nodes) evaluated
// over the posting lists of the requested tables with the unweighted list
// operations; every matching document, weight 1.0.
//
// Before the walk, stop-word operands are dropped with the operator that
// joins them, and (memory filtering on) operands on memory-resident
// sections whose every ancestor is an AND become filter conditions applied
// to the result. LIKE operands are scanned in the memory store.
//
// Result layout: one group per table id, at position id - 1, for every id
// up to the largest registered one (tables not requested stay empty).
//
// The model owns the posting buffers of its stack and releases them once.
// One object serves one retrieval in one thread: construct, Evaluate,
// Result, destroy. It only reads the process's table set.
#pragma once

#include <string>
#include <vector>

#include "query/RureDavar.h"
#include "varivuz/REDOBool_t.h"
#include "varivuz/RedoOperation.h"
#include "varivuz/model_common.h"
#include "varivuz/result_records.h"

class Boolean : public RedoOperation {
public:
    Boolean(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info);
    ~Boolean();
    Boolean(const Boolean&) = delete;
    Boolean& operator=(const Boolean&) = delete;

    int Evaluate();
    int Result(const unsigned int& limitedSetSize, ZEZORerevoVuri_v& resultIR, const bool& recentlyDID);

    int GetSectionInfo(const std::string& SectionName, const std::string& Key, const QOPERAND_TYPE& op,
                       REDOBool_t& oneTerm);
    int GetSectionInfo(const std::string& SectionName, const std::string& fromKey, const std::string& toKey,
                       const QOPERAND_TYPE& op, REDOBool_t& oneTerm);
    int AndMidMergeHash();

    std::vector<RureDavar> Info;
    std::vector<REDOBool_t> boolPostInfoList;
    std::vector<std::string> m_tableList;
    bool m_bWithinNear = false;
    bool m_bMemoryFiltering = false;
    std::vector<RureDavar> m_filteringQuery;

private:
    // Reads an operand's postings onto the stack.
    int push(const RureDavar& node);
    int combine(int operation, int distance);
    int read(const std::string& SectionName, const std::string& key, int mode, bool pruning, rel_op_t rel,
             const std::string& key2, REDOBool_t& oneTerm);
};
