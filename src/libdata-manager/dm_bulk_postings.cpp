// In-memory postings of a bulk section pass (dm/bulk_index.h): recording a
// document's terms into the chained arrays, the budget decision between
// growing and spilling, and the direct store of the term map into the
// section's index.
#include "dm/bulk_index.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "dm_bulk_records.h"
#include "dm/data_manager.h"
#include "dm/term_extraction.h"
#include "share/diagnostics.h"
#include "share/print_count.h"

namespace {

constexpr int kOpenIndexError = -5140;
constexpr int kCloseIndexError = -5141;

template <class T>
bool grow(T*& array, std::uint32_t& size, std::uint32_t step) {
    if (step == 0 || size > UINT32_MAX - step) return false;
    void* p = std::realloc(array, (std::size_t(size) + step) * sizeof(T));
    if (p == nullptr) return false;
    array = static_cast<T*>(p);
    size += step;
    return true;
}

// Bytes of the term map that the estimate allows for.
double map_allowance(std::uint32_t termCnt) { return termCnt * 0.0673846 + 307.692; }

std::int64_t units(double bytes) { return static_cast<std::int64_t>(bytes) / 1000; }

}  // namespace

namespace {

constexpr std::size_t kTermBlock = 1 << 20;

}  // namespace

std::uint64_t index_map::prefix_of(std::string_view term) {
    // The first eight bytes (zeros past a shorter term) read as one word,
    // the first byte the most significant.
    unsigned char b[8] = {};
    if (!term.empty()) std::memcpy(b, term.data(), term.size() < 8 ? term.size() : 8);
    std::uint64_t p;
    std::memcpy(&p, b, 8);
    if constexpr (std::endian::native == std::endian::little) p = __builtin_bswap64(p);
    return p;
}

namespace {

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The slot's tag: the hash's upper half, the term's length in the low 9
// bits (a term is at most a 256-byte key field).
std::uint32_t tag_of(std::uint64_t h, std::size_t len) {
    return (static_cast<std::uint32_t>(h >> 32) & ~0x1FFu) | static_cast<std::uint32_t>(len & 0x1FF);
}

}  // namespace

namespace {

// The n bytes (at most 8) at p as one native word, zeros past them. With
// kReadable the 8 bytes at p may all be read: one load, the bytes past n
// masked off (the same word on a little-endian machine).
template <bool kReadable>
std::uint64_t word_at(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    if constexpr (kReadable && std::endian::native == std::endian::little) {
        std::memcpy(&w, p, 8);
        if (n < 8) w &= ~std::uint64_t(0) >> (64 - 8 * n);
    } else {
        std::memcpy(&w, p, n < 8 ? n : 8);
    }
    return w;
}

// hash_of, reading whole words where kReadable allows it for every word.
template <bool kReadable>
std::uint64_t term_hash(const char* term, std::size_t size, std::uint64_t prefix) {
    std::uint64_t h = mix(prefix ^ (std::uint64_t(size) * 0x9e3779b97f4a7c15ull));
    for (std::size_t at = 8; at < size; at += 8) h = mix(h ^ word_at<kReadable>(term + at, size - at));
    return h;
}

// The prefix and hash of a term in an indexer record's key field: the
// field's bytes past the term may be read (it is IDX_KEY_SIZE bytes, whole
// words up to the last word that ends inside it).
std::uint64_t key_prefix(const char* key, std::size_t len) {
    if (len == 0) return 0;
    std::uint64_t p = word_at<true>(key, len);
    if constexpr (std::endian::native == std::endian::little) p = __builtin_bswap64(p);
    return p;
}

// The length of the term in an indexer record's key field (its bytes up to
// the first NUL, the whole field without one), a word at a time: the field
// is IDX_KEY_SIZE bytes, whole words, all of them readable.
std::size_t key_length(const char* key) {
    static_assert(IDX_KEY_SIZE % 8 == 0);
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
        for (std::size_t at = 0; at < static_cast<std::size_t>(IDX_KEY_SIZE); at += 8) {
            std::uint64_t w;
            std::memcpy(&w, key + at, 8);
            // The lowest flagged byte is the first NUL (a flag above it may
            // be a borrow's).
            if (const std::uint64_t zero = (w - kOnes) & ~w & kHighs; zero != 0)
                return at + (static_cast<std::size_t>(std::countr_zero(zero)) >> 3);
        }
        return IDX_KEY_SIZE;
    } else {
        return ::strnlen(key, IDX_KEY_SIZE);
    }
}

std::uint64_t key_hash(const char* key, std::size_t len, std::uint64_t prefix) {
    return len + 8 <= static_cast<std::size_t>(IDX_KEY_SIZE) ? term_hash<true>(key, len, prefix)
                                                            : term_hash<false>(key, len, prefix);
}

}  // namespace

std::uint64_t index_map::hash_of(std::string_view term, std::uint64_t prefix) {
    return term_hash<false>(term.data(), term.size(), prefix);
}

std::uint32_t index_map::add_posting(std::string_view term, std::uint64_t prefix, std::uint64_t h, std::uint32_t tf) {
    if ((entries_.size() + 1) * 2 > slots_.size()) rehash(slots_.empty() ? 1 << 16 : slots_.size() * 2);
    sorted_valid_ = false;
    const std::uint32_t tag = tag_of(h, term.size());
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(h) & mask;
    for (;; at = (at + 1) & mask) {
        Slot& s = slots_[at];
        if (s.number == 0) break;
        if (s.prefix != prefix || s.tag != tag) continue;
        // Same prefix and length: a term of up to 8 bytes is the same term.
        if (term.size() > 8 &&
            std::memcmp(entries_[s.number - 1].term.data() + 8, term.data() + 8, term.size() - 8) != 0)
            continue;
        ++s.df;
        s.ttf += tf;
        return s.number - 1;
    }
    // Terms are at most a key field long; a block always holds one.
    if (block_used_ + term.size() > block_size_) {
        block_size_ = term.size() > kTermBlock ? term.size() : kTermBlock;
        blocks_.push_back(std::make_unique<char[]>(block_size_));
        block_used_ = 0;
    }
    char* bytes = blocks_.back().get() + block_used_;
    if (!term.empty()) std::memcpy(bytes, term.data(), term.size());
    block_used_ += term.size();
    entries_.push_back(Entry{std::string_view(bytes, term.size())});
    slots_[at] = Slot{prefix, tag, static_cast<std::uint32_t>(entries_.size()), 1, tf};
    return static_cast<std::uint32_t>(entries_.size() - 1);
}

void index_map::rehash(std::size_t slots) {
    BulkArray<Slot> old;
    if (!old.reset(slots, true)) throw std::bad_alloc();
    std::memset(static_cast<void*>(old.data()), 0, slots * sizeof(Slot));
    old.swap(slots_);
    const std::size_t mask = slots - 1;
    for (std::size_t i = 0; i < old.size(); ++i) {
        const Slot& s = old[i];
        if (s.number == 0) continue;
        const Entry& e = entries_[s.number - 1];
        std::size_t at = static_cast<std::size_t>(hash_of(e.term, s.prefix)) & mask;
        while (slots_[at].number != 0) at = (at + 1) & mask;
        slots_[at] = s;
    }
}

void index_map::clear() {
    entries_.clear();
    slots_.reset(0);
    blocks_.clear();
    block_used_ = block_size_ = 0;
    sorted_.clear();
    sorted_valid_ = false;
}

const std::vector<const index_map::Entry*>& index_map::sorted() {
    if (sorted_valid_) return sorted_;
    // The slots hold the counts and the prefixes: the sort compares the
    // prefixes beside the entries and reads a term's bytes only when they
    // are equal (unequal prefixes order terms as their unsigned bytes do).
    struct Keyed {
        std::uint64_t prefix;
        const Entry* entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(entries_.size());
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (const Slot& s = slots_[i]; s.number != 0) {
            Entry& e = entries_[s.number - 1];
            e.df = s.df;
            e.ttf = s.ttf;
            keyed.push_back(Keyed{s.prefix, &e});
        }
    // string_view compares bytes as unsigned char, a proper prefix first.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix : a.entry->term < b.entry->term;
    });
    sorted_.clear();
    sorted_.reserve(keyed.size());
    for (const Keyed& k : keyed) sorted_.push_back(k.entry);
    sorted_valid_ = true;
    return sorted_;
}

BulkPostings::~BulkPostings() {
    std::free(rank);
    std::free(loc);
}

void bulk_advise_huge(void* p, std::size_t bytes) {
    constexpr std::uintptr_t kHuge = 2u << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

bool BulkPostings::reserve(std::uint32_t rankSlots, std::uint32_t locSlots) {
    // malloc of this size maps fresh pages; nothing is written to them here.
    rank = static_cast<RankInfoData*>(std::malloc(std::size_t(rankSlots) * sizeof(RankInfoData)));
    loc = static_cast<LocInfoData*>(std::malloc(std::size_t(locSlots) * sizeof(LocInfoData)));
    if (rank == nullptr || loc == nullptr) {
        std::free(rank);
        std::free(loc);
        rank = nullptr;
        loc = nullptr;
        return false;
    }
    // Written front to back: huge pages where the system gives them save a
    // fault for every 4 kB the postings reach.
    bulk_advise_huge(rank, std::size_t(rankSlots) * sizeof(RankInfoData));
    bulk_advise_huge(loc, std::size_t(locSlots) * sizeof(LocInfoData));
    rank_size = org_rank_size = rankSlots;
    loc_size = org_loc_size = locSlots;
    rank_index = loc_index = 0;
    return true;
}

bool BulkPostings::growRank() { return grow(rank, rank_size, org_rank_size); }
bool BulkPostings::growLoc() { return grow(loc, loc_size, org_loc_size); }

BulkCapacity bulk_capacity(std::int64_t budget, std::uint32_t termCnt, std::uint32_t ttf, bool withLoc,
                           const BulkPostings& p) {
    BulkCapacity c;
    const bool rankShort = p.rank_size - p.rank_index < termCnt;
    const bool locShort = withLoc && p.loc_size - p.loc_index < ttf;
    const double initial = 16.0 * p.org_rank_size + 8.0 * p.org_loc_size;
    if (double(budget) * 1000.0 < initial) {
        // A budget below the initial arrays: no growth, and the slots in use
        // may not pass it. Empty arrays always take one document.
        const double used = 16.0 * (double(p.rank_index) + termCnt) +
                            (withLoc ? 8.0 * (double(p.loc_index) + ttf) : 0.0) + map_allowance(termCnt);
        const bool empty = p.rank_index == 0 && p.loc_index == 0;
        c.full = rankShort || locShort || (!empty && used > double(budget) * 1000.0);
        return c;
    }
    std::uint64_t rankSize = p.rank_size;
    if (rankShort) {
        const double need = 16.0 * (double(p.rank_size) + p.org_rank_size) + 8.0 * p.loc_size + map_allowance(termCnt);
        if (budget < units(need))
            c.full = true;
        else {
            c.growRank = true;
            rankSize += p.org_rank_size;
        }
    }
    if (locShort) {
        const double need =
            16.0 * double(rankSize) + 8.0 * (double(p.loc_size) + p.org_loc_size) + map_allowance(termCnt);
        if (budget < units(need))
            c.full = true;
        else
            c.growLoc = true;
    }
    return c;
}

namespace bulk_records {

namespace {

// Bytes of gathered postings held at once while a map is written.
constexpr std::uint64_t kGatherBytes = 256u << 20;

}  // namespace

SortedPostings::SortedPostings(index_map& map, const BulkPostings& p, bool withLoc)
    : order_(map.sorted()), p_(p), withLoc_(withLoc), map_(map) {}

void SortedPostings::fill(std::size_t from) {
    // The terms from `from` on whose postings fit the gather bytes (one at least).
    std::size_t to = from;
    std::uint64_t bytes = 0, nr = 0, nl = 0;
    while (to < order_.size()) {
        const index_map::Entry& e = *order_[to];
        const std::uint64_t b = 12ull * e.df + (withLoc_ ? 4ull * e.ttf : 0);
        if (to > from && bytes + b > kGatherBytes) break;
        bytes += b;
        nr += e.df;
        nl += withLoc_ ? e.ttf : 0;
        ++to;
    }
    first_ = from;
    last_ = to;
    rankAt_.assign(to - from + 1, 0);
    locAt_.assign(to - from + 1, 0);
    for (std::size_t k = from; k < to; ++k) {
        rankAt_[k - from + 1] = rankAt_[k - from] + order_[k]->df;
        locAt_[k - from + 1] = locAt_[k - from] + (withLoc_ ? order_[k]->ttf : 0);
    }
    if (nr > ranks_.size() && !ranks_.reset(nr)) throw std::bad_alloc();
    if (nl > locs_.size() && !locs_.reset(nl)) throw std::bad_alloc();
    // Entry counts fit 32 bits: the arrays' slots are counted so.
    cur_.assign(order_.size(), Cursor{kSkip, kSkip});
    for (std::size_t k = from; k < to; ++k)
        cur_[map_.number_of(order_[k])] =
            Cursor{static_cast<std::uint32_t>(rankAt_[k - from]), static_cast<std::uint32_t>(locAt_[k - from])};
    // Slots in order keep each term's postings ascending by document; a
    // posting's occurrences are the tf slots after the previous posting's.
    constexpr std::uint32_t kAhead = 16;
    std::uint64_t loc = 0;
    for (std::uint32_t s = 0; s < p_.rank_index; ++s) {
        if (s + kAhead < p_.rank_index)
            __builtin_prefetch(&cur_[static_cast<std::uint32_t>(p_.rank[s + kAhead].next)], 1);
        const RankInfoData& slot = p_.rank[s];
        Cursor& c = cur_[static_cast<std::uint32_t>(slot.next)];
        if (c.rank != kSkip) {
            ranks_[c.rank++] = rankinfo_t(slot.DID, slot.tf, slot.stf);
            if (withLoc_) {
                for (std::uint32_t i = 0; i < slot.tf; ++i)
                    locs_[c.loc++] = locinfo_t(p_.loc[loc + i].passNum, p_.loc[loc + i].wordNum);
            }
        }
        if (withLoc_) loc += slot.tf;
    }
}

void SortedPostings::get(std::size_t k, std::string_view& term, const rankinfo_t*& ranks, std::uint32_t& df,
                         const locinfo_t*& locs, std::uint32_t& ttf) {
    if (k < first_ || k >= last_) fill(k);
    const std::size_t i = k - first_;
    term = order_[k]->term;
    ranks = ranks_.data() + rankAt_[i];
    df = static_cast<std::uint32_t>(rankAt_[i + 1] - rankAt_[i]);
    locs = locs_.data() + locAt_[i];
    ttf = order_[k]->ttf;
}

int walk(index_map& map, const BulkPostings& p, bool withLoc, void (*progress)(int, int),
         const std::function<int(const std::string&, const rankinfo_t*, std::uint32_t, const locinfo_t*,
                                 std::uint32_t)>& fn) {
    progress(0, 8);
    const std::size_t total = map.size();
    std::size_t n = 1;
    SortedPostings sorted(map, p, withLoc);
    std::string term;
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        std::string_view t;
        const rankinfo_t* ranks = nullptr;
        const locinfo_t* locs = nullptr;
        std::uint32_t df = 0, ttf = 0;
        sorted.get(k, t, ranks, df, locs, ttf);
        term.assign(t);
        if (int rc = fn(term, ranks, df, locs, ttf); rc != 0) return rc;
        if (++n % 100 == 0) progress(static_cast<int>(n * 100 / total), 8);
    }
    progress(100, 8);
    return 0;
}

int begin_build(qsm_m& q, const Q_IDXHandler& idx) {
    const int rc = q.BeginBulkBuild(idx);
    if (rc != 0) DiagnoseLine(DiagStream::Out, "Appending Index error .. :" + qsm_m::err_msg(rc));
    return rc;
}

int end_build(qsm_m& q) {
    const int rc = q.EndBulkBuild();
    if (rc != 0) DiagnoseLine(DiagStream::Out, "Appending Index error .. :" + qsm_m::err_msg(rc));
    return rc;
}

int write_term(qsm_m& q, const Q_IDXHandler& idx, const std::string& term, const rankinfo_t* ranks, std::uint32_t df,
               const locinfo_t* locs, std::uint32_t ttf, bool withLoc) {
    int rc = q.BuildIndex(nullptr, idx, term, df, ttf, reinterpret_cast<const char*>(ranks),
                          reinterpret_cast<const char*>(locs), withLoc);
    if (rc != 0) DiagnoseLine(DiagStream::Out, "Appending Index error .. :" + qsm_m::err_msg(rc));
    return rc;
}

}  // namespace bulk_records

int DataManager::SetMaxBulkMemory(const std::int64_t& size) {
    m_max_bulk_memory = size;
    return 0;
}

namespace {

// One extracted occurrence; occurrences of one term are linked in
// extraction order.
struct Occurrence {
    std::uint64_t prefix;  // index_map::prefix_of(term)
    std::string_view term;
    std::uint32_t next;  // the term's next occurrence, kNoOccurrence after its last
};

constexpr std::uint32_t kNoOccurrence = ~std::uint32_t(0);

// Equal prefixes of two terms of at most 8 bytes mean equal terms (no term
// holds a NUL byte); only longer terms need their remaining bytes compared.
bool same_term(const Occurrence& a, const Occurrence& b) {
    return a.prefix == b.prefix && a.term.size() == b.term.size() &&
           (a.term.size() <= 8 || std::memcmp(a.term.data() + 8, b.term.data() + 8, a.term.size() - 8) == 0);
}

// One distinct term of a document: its first and last occurrence, their
// number and the hash the map takes.
struct TermGroup {
    std::uint32_t first, last, count;
    std::uint32_t slot;  // its place in the grouping table
    std::uint64_t hash;
};

// The document's occurrences grouped by term, in the order the terms first
// occur, each term's occurrences in extraction order: through a table of
// its own rather than a sort. The order of the groups is no part of what
// is stored: the stores are written term by term in term order, a term's
// postings in document order. The vectors are reused from document to
// document.
void group_terms(const POSTINFO* terms, int n, std::vector<Occurrence>& occ, std::vector<TermGroup>& groups,
                 std::vector<std::uint32_t>& table) {
    occ.resize(static_cast<std::size_t>(n));
    groups.clear();
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(n)) size <<= 1;
    // Every entry is empty between documents (the slots a document took
    // are emptied after it), so the table is filled only when it grows.
    if (table.size() < size) table.assign(size, kNoOccurrence);
    const std::size_t mask = size - 1;
    for (int i = 0; i < n; ++i) {
        const std::string_view term(terms[i].key, key_length(terms[i].key));
        const std::uint32_t at_occ = static_cast<std::uint32_t>(i);
        occ[at_occ] = Occurrence{key_prefix(terms[i].key, term.size()), term, kNoOccurrence};
        const std::uint64_t h = key_hash(terms[i].key, term.size(), occ[at_occ].prefix);
        for (std::size_t at = static_cast<std::size_t>(h) & mask;; at = (at + 1) & mask) {
            const std::uint32_t g = table[at];
            if (g == kNoOccurrence) {
                table[at] = static_cast<std::uint32_t>(groups.size());
                groups.push_back(TermGroup{at_occ, at_occ, 1, static_cast<std::uint32_t>(at), h});
                break;
            }
            TermGroup& grp = groups[g];
            if (grp.hash == h && same_term(occ[grp.first], occ[at_occ])) {
                occ[grp.last].next = at_occ;
                grp.last = at_occ;
                ++grp.count;
                break;
            }
        }
    }
    for (const TermGroup& grp : groups) table[grp.slot] = kNoOccurrence;
}

// How many terms ahead the map's slots are asked for.
constexpr std::size_t kPrefetchAhead = 8;

}  // namespace

int DataManager::recordBulkTerms(q_rec_t docid, const POSTINFO* terms, int termCnt, const std::string& secname,
                                 const std::string& tblname, bool basic, index_map& map, BulkPostings& p,
                                 bool loc_info) {
    if (termCnt <= 0) return 0;
    static thread_local std::vector<Occurrence> occ;
    static thread_local std::vector<TermGroup> groups;
    static thread_local std::vector<std::uint32_t> table;
    group_terms(terms, termCnt, occ, groups, table);
    const std::uint32_t stf = static_cast<std::uint32_t>(termCnt);
    const BulkCapacity c = bulk_capacity(m_max_bulk_memory, stf, stf, loc_info, p);
    bool full = c.full;
    // A failed growth is no error: the array counts as full.
    if (c.growRank && !p.growRank()) full = true;
    if (c.growLoc && !p.growLoc()) full = true;
    if (full) {
        m_log_msg += std::string(basic ? "" : "\n") + " flushing occured during indexing on '" + secname + "' in '" +
                     tblname + "' \n";
        int rc = storeBulkIndices2TempFile(secname, tblname, map, loc_info, p);
        if (rc != 0) {
            DiagnoseLine(DiagStream::Out, std::string(basic ? "we can't store - basic section: "
                                                            : "we can't store - virtual section: ") +
                                              rm->err_msg(rc));
            return rc;
        }
        map.clear();
        p.rank_index = 0;
        p.loc_index = 0;
    }
    for (std::size_t g = 0; g < groups.size() && g < kPrefetchAhead; ++g) map.prefetch(groups[g].hash);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g + kPrefetchAhead < groups.size()) map.prefetch(groups[g + kPrefetchAhead].hash);
        const TermGroup& grp = groups[g];
        const Occurrence& first = occ[grp.first];
        const std::uint32_t tf = grp.count;
        const std::uint32_t number = map.add_posting(first.term, first.prefix, grp.hash, tf);
        p.rank[p.rank_index++] = RankInfoData{docid, tf, stf, static_cast<std::int32_t>(number)};
        if (loc_info) {
            for (std::uint32_t k = grp.first; k != kNoOccurrence; k = occ[k].next) {
                const POSTINFO& t = terms[k];
                const locinfo_t l = locinfo_t::fromTerm(t.psgNum, t.wordNum);
                const std::int32_t at = static_cast<std::int32_t>(p.loc_index++);
                p.loc[at] = LocInfoData{l.psgNum, l.wordNum, at + 1};
            }
            p.loc[p.loc_index - 1].next = -1;
        }
    }
    return 0;
}

int DataManager::storeBulkIndices(const std::string& secname, index_map& map, bool loc_info, const BulkPostings& p) {
    Q_IDXHandler idx;
    if (rm->OpenIndex(m_table_handler, m_table_schema, secname, bt_compare_t(3), idx) != 0) {
        DiagnoseLine(DiagStream::Out, "-- [dm_bulk_index_opr:82]storeIndex");
        return kOpenIndexError;
    }
    int rc = bulk_records::begin_build(*rm, idx);
    if (rc == 0)
        rc = bulk_records::walk(
            map, p, loc_info, print_count2,
            [&](const std::string& term, const rankinfo_t* ranks, std::uint32_t df, const locinfo_t* locs,
                std::uint32_t ttf) { return bulk_records::write_term(*rm, idx, term, ranks, df, locs, ttf, loc_info); });
    if (int end = bulk_records::end_build(*rm); rc == 0) rc = end;
    if (rc != 0) {
        rm->CloseIndex(idx);
        return rc;
    }
    return rm->CloseIndex(idx) == 0 ? 0 : kCloseIndexError;
}
