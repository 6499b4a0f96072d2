// Memory filtering: conditions on memory-resident sections that the ranking
// models take out of a query (when the memory-filtering switch is on) and
// apply to its result instead of reading the sections' indexes.
//
// A condition is a RureDavar with the section, the operand type and its
// value (two terms, lower and upper bound, for a range). A hit is kept when
// its document's value of every condition's section passes that
// condition's test. Values come from the memory store `mem_m`, or from the
// document store through `rm` when the store has none or holds "@" (too
// long for its slot); `tablesInfo` gives the tables and section types.
//
// No state; one thread of one process at a time (the stores are not
// guarded). The result lists are the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/RureDavar.h"
#include "varivuz/result_records.h"

class RedoMemoryFiltering {
public:
    // True when every table of the list holds the section in the memory
    // store (also for an empty list).
    bool CheckingMemoryDB(const std::vector<std::string>& tableList, const std::string& secName);
    // One group per group of resultIR, in order, holding the hits that pass
    // every condition (hits keep their order and weight); totalDF counts
    // them. 0, -2800 when there are conditions but no groups, or the table
    // lookup's code.
    int MemoryFiltering(const std::vector<RureDavar>& filteringQuery, const std::vector<RUVEVezideViriv_e>& resultIR,
                        std::uint32_t& totalDF, std::vector<RUVEVezideViriv_e>& newResultIR);

    // The test of one condition on a value, by the section's data type
    // (both sides compared in lower case).
    static bool Passes(const RureDavar& condition, const std::string& dataType, const std::string& value);
};
