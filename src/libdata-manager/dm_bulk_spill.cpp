// Spill files of a bulk section pass and their merge into the index store
// (format in dm/bulk_spill.h).
#include "dm/bulk_spill.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "dm/bulk_index.h"
#include "dm/data_manager.h"
#include "dm_bulk_records.h"
#include "share/diagnostics.h"
#include "share/print_count.h"

namespace {

// Writes the postings of an in-memory map to a gzip file, one record per term in ascending order,
// and later merges these files with the map still in memory into the index store.
// storeBulkIndices2TempFile adds each file's name to gFileNames; mergeBulkIndicesFromTempFiles
// opens a SpillCursor on each name and repeatedly writes the smallest term left. As files and map
// are all sorted, one forward pass is enough. Postings of a shared term are joined in spill order,
// memory last.
constexpr int kOpenIndexError = -5140;
constexpr int kCloseIndexError = -5141;
constexpr int kSpillDamaged = -5312;
constexpr int kFileOpenError = -5600;

template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

namespace {

// Lays out one record: term length, term, df, ttf, rank bytes, ranks, location flag and, if the
// flag is 1, location bytes and locations. SpillCursor::read takes the fields in this order, so
// both must change together.
void spill_record_into(std::string& out, const std::string& term, const rankinfo_t* ranks, std::uint32_t df,
                       const locinfo_t* locs, std::uint32_t nlocs, std::uint32_t ttf, bool withLoc) {
    out.clear();
    // The 24 are the six 4-byte fields. Term "abc" with 2 ranks of 12 bytes and 3 locations of 4
    // takes 24 + 3 + 24 + 12 = 63 bytes.
    out.reserve(24 + term.size() + std::size_t(df) * sizeof(rankinfo_t) + std::size_t(nlocs) * sizeof(locinfo_t));
    put<std::int32_t>(out, static_cast<std::int32_t>(term.size()));
    out += term;
    put<std::uint32_t>(out, df);
    put<std::uint32_t>(out, ttf);
    put<std::uint32_t>(out, static_cast<std::uint32_t>(df * sizeof(rankinfo_t)));
    out.append(reinterpret_cast<const char*>(ranks), std::size_t(df) * sizeof(rankinfo_t));
    put<std::int32_t>(out, withLoc ? 1 : 0);
    if (withLoc) {
        put<std::uint32_t>(out, static_cast<std::uint32_t>(nlocs * sizeof(locinfo_t)));
        out.append(reinterpret_cast<const char*>(locs), std::size_t(nlocs) * sizeof(locinfo_t));
    }
}

}  // namespace

// With locations, locs must hold exactly ttf entries, or SpillCursor::read refuses the record.
std::string spill_record(const std::string& term, const std::vector<rankinfo_t>& ranks,
                         const std::vector<locinfo_t>& locs, std::uint32_t ttf, bool withLoc) {
    std::string out;
    spill_record_into(out, term, ranks.data(), static_cast<std::uint32_t>(ranks.size()), locs.data(),
                      static_cast<std::uint32_t>(locs.size()), ttf, withLoc);
    return out;
}

// No separator is added after dir, so it must end in one: "/v/idx_cache/", "t", "s", 42 and 1 give
// "/v/idx_cache/t.s.42_1.gz". The pid keeps processes working on the same section apart.
std::string spill_file_name(const std::string& dir, const std::string& table, const std::string& section, int pid,
                            unsigned n) {
    return dir + table + "." + section + "." + std::to_string(pid) + "_" + std::to_string(n) + ".gz";
}

SpillCursor::~SpillCursor() {
    if (gz_ != nullptr) gzclose(gz_);
}

int SpillCursor::open(const std::string& path, bool withLoc, std::uint32_t maxDf) {
    gz_ = gzopen(path.c_str(), "rb");
    if (gz_ == nullptr) return kFileOpenError;
    gzbuffer(gz_, 1 << 17);
    withLoc_ = withLoc;
    maxDf_ = maxDf;
    // Nothing is loaded yet, so the first read() must fetch a record instead of keeping the
    // current one.
    merged_ = true;
    done_ = false;
    return 0;
}

// Fills n bytes or fails. clean_end is set only when the data ends before the first byte without a
// zlib error; 2 bytes of a wanted 4 are a cut record, not an end.
bool SpillCursor::bytes(void* out, std::size_t n, bool& clean_end) {
    clean_end = false;
    char* p = static_cast<char*>(out);
    std::size_t got = 0;
    while (got < n) {
        const int r = gzread(gz_, p + got, static_cast<unsigned>(n - got));
        if (r < 0) return false;
        if (r == 0) {
            int err = Z_OK;
            gzerror(gz_, &err);
            clean_end = got == 0 && gzeof(gz_) && err == Z_OK;
            return false;
        }
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// Loads the next record, but does nothing while the current one is unmerged or the file is done,
// so the merge can call it on each file in each round.
int SpillCursor::read() {
    if (!merged_ || done_) return 0;
    ranks.clear();
    locs.clear();
    std::int32_t len = 0;
    bool end = false;
    // Only here, between records, may the file end; an end at any later field is damage.
    if (!bytes(&len, sizeof len, end)) {
        if (!end) return kSpillDamaged;
        done_ = true;
        term.clear();
        df = ttf = 0;
        return 0;
    }
    // Checked before the string is made, as a negative length would turn into a huge size.
    if (len < 1 || len > 255) return kSpillDamaged;
    std::string t(static_cast<std::size_t>(len), '\0');
    std::uint32_t head[3];
    if (!bytes(t.data(), t.size(), end) || !bytes(head, sizeof head, end)) return kSpillDamaged;
    // Terms ascend strictly within a file.
    if (!term.empty() && !(term < t)) return kSpillDamaged;
    df = head[0];
    ttf = head[1];
    // Bounding df before the resize keeps a damaged count from asking for a huge array. For df 2
    // the byte count must be 24.
    if (df == 0 || df > maxDf_ || head[2] != df * sizeof(rankinfo_t)) return kSpillDamaged;
    ranks.resize(df);
    if (!bytes(ranks.data(), head[2], end)) return kSpillDamaged;
    // Summed in 64 bits, so that a total past 32 bits cannot wrap round to match ttf.
    std::uint64_t sum = 0;
    for (const rankinfo_t& r : ranks) sum += r.tf;
    std::int32_t flag = -1;
    if (sum != ttf || !bytes(&flag, sizeof flag, end) || flag != (withLoc_ ? 1 : 0)) return kSpillDamaged;
    if (withLoc_) {
        std::uint32_t size = 0;
        if (!bytes(&size, sizeof size, end) || size != std::uint64_t(ttf) * sizeof(locinfo_t)) return kSpillDamaged;
        locs.resize(ttf);
        if (!bytes(locs.data(), size, end)) return kSpillDamaged;
    }
    // The term changes only after the whole record has passed; it then serves as the lower bound
    // for the next one.
    term.swap(t);
    merged_ = false;
    return 0;
}

int DataManager::storeBulkIndices2TempFile(const std::string& secname, const std::string& tblname, index_map& map,
                                           bool loc_info, const BulkPostings& p) {
    // The directory is set at the first spill; the counter goes up before naming, so file numbers
    // start at 1.
    if (gFlushingCnt == 0) m_volume_temp_dir = m_volume_dir + "/idx_cache/";
    ++gFlushingCnt;
    const std::string name =
        spill_file_name(m_volume_temp_dir, tblname, secname, static_cast<int>(::getpid()), gFlushingCnt);
    gFileNames.push_back(name);
    // Keeps the smallest term of the spills: files starting with "b", "a" and "c" leave "a". The
    // first spill sets it without comparing.
    if (const auto& order = map.sorted();
        !order.empty() && (gFlushingCnt == 1 || order.front()->term < std::string_view(gFirstSpilledTerm)))
        gFirstSpilledTerm.assign(order.front()->term);
    gzFile gz = gzopen(name.c_str(), "wb6");
    if (gz == nullptr) {
        DiagnoseLine(DiagStream::Out, "we can't create '" + name + "'");
        return -1;
    }
    gzbuffer(gz, 1 << 17);
    std::string rec;
    int rc = bulk_records::walk(
        map, p, loc_info, print_count3,
        [&](const std::string& term, const rankinfo_t* ranks, std::uint32_t df, const locinfo_t* locs,
            std::uint32_t ttf) {
            // There is one location per occurrence, so ttf is also the location count.
            spill_record_into(rec, term, ranks, df, locs, loc_info ? ttf : 0, ttf, loc_info);
            if (gzwrite(gz, rec.data(), static_cast<unsigned>(rec.size())) == static_cast<int>(rec.size())) return 0;
            DiagnoseLine(DiagStream::Out, "disk quota is not enough ");
            return -1;
        });
    if (rc != 0) {
        gzclose(gz);
        return rc;
    }
    // Pushes out what zlib still buffers, so that a full disk shows up here as a flush error.
    rc = gzflush(gz, Z_SYNC_FLUSH);
    if (rc != Z_OK) {
        DiagnoseLine(DiagStream::Out, "file on " + secname + " flush error: " + std::to_string(rc));
        gzclose(gz);
        // A positive zlib code becomes -1, so a failure is always negative.
        return rc < 0 ? rc : -1;
    }
    rc = gzclose(gz);
    if (rc != Z_OK) {
        DiagnoseLine(DiagStream::Out, "file on " + secname + " close error: " + std::to_string(rc));
        return rc < 0 ? rc : -1;
    }
    return 0;
}

int DataManager::mergeBulkIndicesFromTempFiles(const std::string& secname, index_map& map, bool loc_info,
                                               const BulkPostings& p) {
    Q_IDXHandler idx;
    if (rm->OpenIndex(m_table_handler, m_table_schema, secname, bt_compare_t(3), idx) != 0) {
        DiagnoseLine(DiagStream::Out, "-- [dm_merge_index:367]storeIndex");
        return kOpenIndexError;
    }
    bool building = false;
    // Common way out on failure: ends the build if it was begun, closes the index and returns the
    // first error.
    auto fail = [&](int rc) {
        if (building) bulk_records::end_build(*rm);
        rm->CloseIndex(idx);
        return rc;
    };
    std::vector<std::unique_ptr<SpillCursor>> files;
    for (const std::string& name : gFileNames) {
        files.push_back(std::make_unique<SpillCursor>());
        // No term of a spill can have more postings than the arrays held.
        if (int rc = files.back()->open(name, loc_info, p.rank_size); rc != 0) {
            DiagnoseLine(DiagStream::Out, "we can't open '" + name + "'");
            return fail(rc);
        }
    }
    if (int rc = bulk_records::begin_build(*rm, idx); rc != 0) return fail(rc);
    building = true;
    // Counts memory terms only, and 1 for an empty map avoids a division by zero. With 250 terms
    // the counter shows 40 after 100 and 80 after 200.
    const std::size_t total = map.size() == 0 ? 1 : map.size();
    std::size_t written = 0;
    auto progress = [&] {
        if (++written % 100 == 0) print_count4(static_cast<int>(written * 100 / total), 8);
    };
    print_count4(0, 8);
    bulk_records::SortedPostings sorted(map, p, loc_info);
    std::size_t mem = 0;
    // The memory term at `mem`, gathered when first asked for.
    std::string_view memTerm;
    const rankinfo_t* memRanks = nullptr;
    const locinfo_t* memLocs = nullptr;
    std::uint32_t memDf = 0, memTtf = 0;
    // No index has this value, so the first call always gathers; later calls for the same mem
    // reuse the entries.
    std::size_t gathered = ~std::size_t(0);
    auto memory_term = [&]() {
        if (gathered != mem) sorted.get(mem, memTerm, memRanks, memDf, memLocs, memTtf);
        gathered = mem;
        return memTerm;
    };
    std::vector<rankinfo_t> ranks;
    std::vector<locinfo_t> locs;
    std::string termText;
    auto write_memory_term = [&]() {
        // Must come before the write, as memory_term() also sets memRanks, memLocs and the counts
        // passed below.
        termText.assign(memory_term());
        return bulk_records::write_term(*rm, idx, termText, memRanks, memDf, memLocs, memTtf, loc_info);
    };
    // Each round writes one spilled term, after the memory terms below it. With files {a, c} and
    // {c} and memory {b, c}, the writes are a, then b, then c joined from all three.
    for (;;) {
        const std::string* smallest = nullptr;
        for (auto& f : files) {
            if (int rc = f->read(); rc != 0) {
                DiagnoseLine(DiagStream::Out, "spill file of " + secname + " is damaged");
                return fail(rc);
            }
            if (!f->exhausted() && (smallest == nullptr || f->term < *smallest)) smallest = &f->term;
        }
        if (smallest == nullptr) break;
        // A copy, since smallest points into a cursor that is consumed further down.
        const std::string term = *smallest;
        while (mem < sorted.size() && memory_term() < term) {
            if (int rc = write_memory_term(); rc != 0) return fail(rc);
            ++mem;
            progress();
        }
        ranks.clear();
        locs.clear();
        std::uint32_t ttf = 0;
        // Files are visited in the order they were spilled, which sets the order of the joined
        // postings.
        for (auto& f : files) {
            if (f->exhausted() || f->term != term) continue;
            ranks.insert(ranks.end(), f->ranks.begin(), f->ranks.end());
            locs.insert(locs.end(), f->locs.begin(), f->locs.end());
            ttf += f->ttf;
            f->consume();
        }
        // The loop above stopped at the first memory term not below this one, so one comparison
        // finds a match.
        const bool joined = mem < sorted.size() && memory_term() == term;
        if (joined) {
            ranks.insert(ranks.end(), memRanks, memRanks + memDf);
            if (loc_info) locs.insert(locs.end(), memLocs, memLocs + memTtf);
            ttf += memTtf;
        }
        if (int rc = bulk_records::write_term(*rm, idx, term, ranks.data(), static_cast<std::uint32_t>(ranks.size()),
                                              locs.data(), ttf, loc_info);
            rc != 0)
            return fail(rc);
        if (joined) {
            ++mem;
            progress();
        }
    }
    // What remains sorts after the last spilled term; without spill files this is the whole map.
    for (; mem < sorted.size(); ++mem) {
        if (int rc = write_memory_term(); rc != 0) return fail(rc);
        progress();
    }
    // Cleared first, so that fail() does not end the build a second time.
    building = false;
    if (int rc = bulk_records::end_build(*rm); rc != 0) return fail(-1);
    // Closes the files before they are unlinked. They are deleted only once the build has ended
    // well, and a failed deletion is printed without failing the merge.
    files.clear();
    for (const std::string& name : gFileNames)
        if (::unlink(name.c_str()) != 0) DiagnoseLine(DiagStream::Out, "IDX cache file deletion error: -1");
    gFileNames.clear();
    if (rm->CloseIndex(idx) != 0) return kCloseIndexError;
    print_count4(100, 8);
    return 0;
}
