// The multi-term posting merge of a right-truncated, relation or range
// operand (one posting list per matched term, all of one table, become one
// list: each document once, ascending id, its counts and positions from the
// first term that holds it), with the pruning check, the term-frequency
// scan and the release of posting lists that the posting reader uses.
//
// No state. The caller keeps ownership of the lists it hands in; the
// merged record receives new buffers that pass to the caller. The merge
// reads the process's table set (`tablesInfo`) for the section count; any
// thread may call it while nothing changes the table set.
#pragma once

#include <cstdint>
#include <vector>

#include "varivuz/RedoPostRecord.h"
#include "varivuz/post_records.h"

class RedoSort : public RedoPostRecord {
public:
    // Documents a limited merge keeps at most.
    static constexpr std::uint32_t MergeLimit = 400000;
    // Postings per term when no pruning size is configured.
    static constexpr std::uint32_t DefaultPruningSize = 200000;

    // outSize = min(inSize, limit); true when the list is cut.
    static bool CheckingPruning(std::uint32_t inSize, std::uint32_t& outSize);
    // Sum of the tf fields of the first df rank records.
    static std::uint32_t ScanningTTF(std::uint32_t df, const char* rankInfo);
    // Releases both buffers and the id list of every record; empties the list.
    static int DeleteMemoryPost(std::vector<REDOPostInfo_t>& posts);
    // 0, or -2907 (allocation, or no table registered), or -2906 when a
    // record's positions run past its location list. Without a cap the
    // ascending lists are walked side by side; with one, or over a list
    // out of order, the document hash and a sort make the result.
    static int MergeHashSort(const std::vector<REDOPostInfo_t>& multiTerm, const bool& bLocInfo,
                             REDOPostInfo_t& postInfo, const bool& bLimitedResult);
};
