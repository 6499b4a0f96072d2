// Per-term records of the bulk builder, shared by the direct store and the
// merge of spill files: the terms' postings gathered in term order, and the
// write of one term.
// Private to the data manager; the vectors belong to the caller.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dm/bulk_index.h"
#include "qsm/qsm.h"

namespace bulk_records {

// The postings of a map's terms in ascending term order, gathered from the
// slots into the 12-byte rank and 4-byte location entries the index store
// takes: a pass over the slots fills the entries of as many terms as fit a
// fixed number of bytes, the next pass the following ones. The map must not
// change while this lives.
class SortedPostings {
public:
    SortedPostings(index_map& map, const BulkPostings& p, bool withLoc);
    std::size_t size() const { return order_.size(); }
    // Term k in order with its entries, valid until the next call; k
    // ascending from 0 reads each slot pass once.
    void get(std::size_t k, std::string_view& term, const rankinfo_t*& ranks, std::uint32_t& df,
             const locinfo_t*& locs, std::uint32_t& ttf);

private:
    void fill(std::size_t from);
    const std::vector<const index_map::Entry*>& order_;
    const BulkPostings& p_;
    bool withLoc_;
    index_map& map_;
    // By term number: where the pass writes the term's next rank and
    // location entries; kSkip for a term outside the pass.
    struct Cursor {
        std::uint32_t rank, loc;
    };
    static constexpr std::uint32_t kSkip = ~std::uint32_t(0);
    std::vector<Cursor> cur_;
    std::size_t first_ = 0, last_ = 0;  // the terms gathered
    std::vector<std::uint64_t> rankAt_, locAt_;
    // Grown to the largest pass, every entry written by the pass that uses it.
    BulkArray<rankinfo_t> ranks_;
    BulkArray<locinfo_t> locs_;
};

// Calls fn(term, ranks, df, locs, ttf) for every term of the map in order,
// drawing the per-cent counter `progress` (0, every hundredth term, 100);
// stops at fn's first non-zero result.
int walk(index_map& map, const BulkPostings& p, bool withLoc, void (*progress)(int, int),
         const std::function<int(const std::string&, const rankinfo_t*, std::uint32_t, const locinfo_t*,
                                 std::uint32_t)>& fn);

// The bulk build around the writes of one store (qsm_m::BeginBulkBuild,
// EndBulkBuild); a failure is printed with its text and returned. End is
// called on every way out once begin succeeded.
int begin_build(qsm_m& q, const Q_IDXHandler& idx);
int end_build(qsm_m& q);

// BuildIndex of one term; a failure is printed with its text and returned.
int write_term(qsm_m& q, const Q_IDXHandler& idx, const std::string& term, const rankinfo_t* ranks, std::uint32_t df,
               const locinfo_t* locs, std::uint32_t ttf, bool withLoc);

}  // namespace bulk_records
