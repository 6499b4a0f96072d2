// The bulk index builder's in-memory postings: two flat arrays (a rank slot
// per posting, naming its term, and a location slot per occurrence), the
// term map with each term's posting counts, and the budget rule that
// decides between growing the arrays and spilling them to a file
// (dm_bulk_postings.cpp, dm_bulk_spill.cpp).
//
// The arrays belong to one section pass of one process (BulkPostings owns
// them); nothing here is shared between threads or processes. Terms are
// ordered by unsigned bytes, the order the index store and the spill files
// keep.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qsm/qsm_define.h"

// A posting slot. `next` holds the number of the slot's term in the term
// map (index_map::add_posting): the postings of a term are gathered by one
// pass over the slots when the map is written, rather than by following a
// chain from slot to slot.
struct RankInfoData {
    q_rec_t DID;
    std::uint32_t tf;
    std::uint32_t stf;
    std::int32_t next;
};
static_assert(sizeof(RankInfoData) == 16, "rank slots are 16 bytes");

// An occurrence slot. The occurrences of one posting are consecutive, and
// the postings' occurrences follow one another in slot order, so the slots
// need no link (`next` is the following slot, -1 after a posting's last).
struct LocInfoData {
    std::int16_t passNum;
    std::int16_t wordNum;
    std::int32_t next;
};
static_assert(sizeof(LocInfoData) == 8, "location slots are 8 bytes");

// Asks for 2 MB pages over [p, p + bytes) where the system gives them (a
// hint): fewer address-translation misses on a table that is read and
// written at random. Arrays written in order do not gain (making a 2 MB page
// ready costs more there than the small pages' faults).
void bulk_advise_huge(void* p, std::size_t bytes);

// An uninitialised array of trivially copyable entries for the bulk
// builder's tables, with the huge-page hint when asked; reset() replaces
// the contents.
template <class T>
class BulkArray {
public:
    BulkArray() = default;
    ~BulkArray() { std::free(p_); }
    BulkArray(const BulkArray&) = delete;
    BulkArray& operator=(const BulkArray&) = delete;
    // False (array emptied) when the memory is not there.
    bool reset(std::size_t n, bool huge = false) {
        std::free(p_);
        p_ = n == 0 ? nullptr : static_cast<T*>(std::malloc(n * sizeof(T)));
        n_ = p_ != nullptr ? n : 0;
        if (p_ != nullptr && huge) bulk_advise_huge(p_, n * sizeof(T));
        return p_ != nullptr || n == 0;
    }
    void swap(BulkArray& o) {
        std::swap(p_, o.p_);
        std::swap(n_, o.n_);
    }
    T* data() { return p_; }
    const T* data() const { return p_; }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }

private:
    T* p_ = nullptr;
    std::size_t n_ = 0;
};

// The term map of a section pass: each distinct term with the count of its
// postings. Terms are found by hash and their bytes kept in large blocks,
// so recording a posting allocates nothing per term; the ascending unsigned
// byte order that the store and the spill files need is made once, by
// sorted(), when the map is written.
//
// A hash slot carries the term's first 8 bytes, its length and the posting
// counts, so a term of up to 8 bytes is found and counted in its slot
// alone (terms hold no NUL byte, which makes the zero-padded prefix and the
// length the whole term); longer terms compare their remaining bytes.
class index_map {
public:
    struct Entry {
        std::string_view term;
        std::uint32_t df = 0;   // postings recorded
        std::uint32_t ttf = 0;  // their tf sum
    };

    index_map() = default;
    index_map(const index_map&) = delete;
    index_map& operator=(const index_map&) = delete;

    // The term's first 8 bytes, big-endian, zero-padded: unequal prefixes
    // order two terms as their unsigned bytes do.
    static std::uint64_t prefix_of(std::string_view term);
    // The hash that add_posting and prefetch take; prefix is prefix_of(term).
    static std::uint64_t hash_of(std::string_view term, std::uint64_t prefix);
    // Asks for the slot where a lookup of hash h starts (a hint only).
    void prefetch(std::uint64_t h) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[h & (slots_.size() - 1)], 1);
    }
    // Records one posting of tf occurrences of the term (prefix and hash as
    // above): the number of its entry, which counts from 0 in the order the
    // terms were first recorded.
    std::uint32_t add_posting(std::string_view term, std::uint64_t prefix, std::uint64_t h, std::uint32_t tf);
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::uint32_t number_of(const Entry* e) const { return static_cast<std::uint32_t>(e - entries_.data()); }
    void clear();
    // The entries in ascending unsigned byte order of their terms, with
    // their counts, valid until the next change of the map.
    const std::vector<const Entry*>& sorted();

private:
    struct Slot {
        std::uint64_t prefix;
        std::uint32_t tag;     // the hash's upper half with the length in its low 9 bits
        std::uint32_t number;  // entry number + 1; 0 for a free slot
        std::uint32_t df;
        std::uint32_t ttf;
    };
    void rehash(std::size_t slots);
    std::vector<Entry> entries_;
    BulkArray<Slot> slots_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t block_used_ = 0, block_size_ = 0;
    std::vector<const Entry*> sorted_;
    bool sorted_valid_ = false;
};

// Initial capacities, which are also the growth steps.
constexpr std::uint32_t kBulkRankSlots = 24000000;
constexpr std::uint32_t kBulkLocSlots = 40000000;

// The two arrays of a bulk run, reserved with their initial capacity but
// not touched (the pages are mapped as they are written), released by the
// destructor at their current address after any growth.
struct BulkPostings {
    RankInfoData* rank = nullptr;
    LocInfoData* loc = nullptr;
    std::uint32_t rank_index = 0, rank_size = 0, org_rank_size = 0;
    std::uint32_t loc_index = 0, loc_size = 0, org_loc_size = 0;

    BulkPostings() = default;
    ~BulkPostings();
    BulkPostings(const BulkPostings&) = delete;
    BulkPostings& operator=(const BulkPostings&) = delete;
    // False when either array cannot be reserved (nothing is kept then).
    bool reserve(std::uint32_t rankSlots = kBulkRankSlots, std::uint32_t locSlots = kBulkLocSlots);
    // Grows one array by its step; false (array unchanged) when it cannot.
    bool growRank();
    bool growLoc();
};

// The budget decision for one document of termCnt occurrences and ttf
// locations (counted only when withLoc), in units of 1,000 bytes. With a budget at or
// above the initial arrays, an array short of room grows by its step while
// the sized estimate (16 bytes per rank slot, 8 per location slot of the
// capacity after growth, plus the term-map allowance) stays within the
// budget, and is full otherwise. With a smaller budget the arrays never grow
// and are full as soon as the slots in use would pass the budget; an empty
// pair of arrays always takes the document.
struct BulkCapacity {
    bool growRank = false, growLoc = false;
    bool full = false;  // spill before the document is recorded
};
BulkCapacity bulk_capacity(std::int64_t budget, std::uint32_t termCnt, std::uint32_t ttf, bool withLoc,
                           const BulkPostings& p);
