// The posting reader: the postings of one query operand in one table's
// section index (an exact term, a right-truncated stem, or a relation or
// range over the section's terms), optionally with term positions,
// optionally pruned to the configured number of postings per term, and in
// pruning mode for exact terms optionally from the summary store.
//
// Ownership: the read-only section indexes are the table registry's,
// kept open across calls as far as the descriptor limit allows
// (VadeZuvido::KeptIndex; opened and closed per call beyond that and when
// there is no registry); every cursor opened is closed before a call
// returns; on success the buffers of the caller's REDOPostInfo_t are new
// and belong to the caller, on failure it holds none of them.
// Sharing: reads go through the process's storage object `rm`, table set
// `tablesInfo` and summary store `sum_m`; RedoThread calls GetPostInfo
// under the process-wide mutex `r_lock` (RedoThread.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qsm/idx_handler.h"
#include "qsm/rel_op_t.h"
#include "qsm/result_t.h"
#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"
#include "varivuz/RedoSort.h"

// The section name a union section may list in place of a section.
#define QUARVEL_NULL_SECTION "_NULL_SECTION_"

class RedoPostInfo : public RedoSort {
public:
    // A truncation or relation operand reads no further term once more
    // than this many postings were read for it (pruning mode).
    static constexpr std::uint64_t FetchLimit = 400000;

    RedoPostInfo() = default;
    explicit RedoPostInfo(const bool& bPruning) : m_bPruning(bPruning) {}

    // cType 0 exact, 1 right truncation (key without the mark), 2 relation
    // (relop 1-4) or range (relop 5, key lower and key2 upper bound).
    int GetPostInfo(const Q_TABLEHandler& qTable, const Q_TABLE_SCHEMA& qSchema, const int& cType,
                    const std::string& sectionName, const std::string& key, REDOPostInfo_t& postInfo,
                    const rel_op_t& relop, const bool& bLocInfo, const std::string& key2);
    // The stored document frequency of the term; 0 when absent.
    int GetTermDF(const Q_TABLEHandler& qTable, const Q_TABLE_SCHEMA& qSchema, const int& cType,
                  const std::string& sectionName, const std::string& key, unsigned& docFreq);
    // The sum over the named tables of the table set.
    int GetTermDF(const std::vector<std::string>& tblList, const int& cType, const std::string& secName,
                  const std::string& key, unsigned& df);

    bool m_bPruning = false;

private:
    int ExactMatch(const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const std::string& key,
                   REDOPostInfo_t& postInfo, const bool& bLocInfo);
    int ExactMatchSummaryDB(const Q_TABLEHandler& qTable, const std::string& sectionName, const std::string& key,
                            REDOPostInfo_t& postInfo);
    int RightTrunc(DBC* cursor, const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const std::string& key,
                   REDOPostInfo_t& postInfo, const bool& bLocInfo);
    int RangeMatch(DBC* cursor, const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const Q_TABLE_SCHEMA& qSchema,
                   const std::string& sectionName, const std::string& key, const std::string& key2,
                   const rel_op_t& relop, REDOPostInfo_t& postInfo, const bool& bLocInfo);
    int FetchResult(const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const std::vector<result_t>& terms,
                    const bool& bLocInfo, std::vector<REDOPostInfo_t>& postList, std::uint32_t& unprunedDF);
    int MergeTerms(const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const std::vector<result_t>& terms,
                   REDOPostInfo_t& postInfo, const bool& bLocInfo);
};
