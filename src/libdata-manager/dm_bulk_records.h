// Per-term records of the bulk builder, shared by the direct store and the
// merge of spill files: a term's chains gathered into the 12-byte rank and
// 4-byte location entries the index store takes, and the write of one term.
// Private to the data manager; the vectors belong to the caller.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dm/bulk_index.h"
#include "qsm/qsm.h"

namespace bulk_records {

// Appends the postings (and, withLoc, the locations) of the term's chains;
// adds their tf to ttf.
void chain(const Rank_Loc_Index& e, const BulkPostings& p, bool withLoc, std::vector<rankinfo_t>& ranks,
           std::vector<locinfo_t>& locs, std::uint32_t& ttf);

// Calls fn(term, ranks, locs, ttf) for every term of the map in order with
// its chains gathered, drawing the per-cent counter `progress` (0, every
// hundredth term, 100); stops at fn's first non-zero result.
int walk(index_map& map, const BulkPostings& p, bool withLoc, void (*progress)(int, int),
         const std::function<int(const std::string&, const std::vector<rankinfo_t>&, const std::vector<locinfo_t>&,
                                 std::uint32_t)>& fn);

// The bulk build around the writes of one store (qsm_m::BeginBulkBuild,
// EndBulkBuild); a failure is printed with its text and returned. End is
// called on every way out once begin succeeded.
int begin_build(qsm_m& q, const Q_IDXHandler& idx);
int end_build(qsm_m& q);

// BuildIndex of one term; a failure is printed with its text and returned.
int write_term(qsm_m& q, const Q_IDXHandler& idx, const std::string& term, const std::vector<rankinfo_t>& ranks,
               const std::vector<locinfo_t>& locs, std::uint32_t ttf, bool withLoc);

}  // namespace bulk_records
