// Posting-store throughput: exact reads of one term with 1,000,000 postings
// (with and without locations, one link or links of 1,000 postings), a
// pruned read of its first 200,000 postings, and online appends of
// documents of 200 terms. A plain memcpy of a rank block of the same size is
// the reference for the exact read.
//
// Counters: items = postings (or term postings appended) per second, bytes
// = rank and location bytes read. The volume lives in a temporary directory
// (concurrent-store mode) removed at the end.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "qsm/qsm.h"

namespace {

constexpr std::uint32_t kPostings = 1000000;
constexpr std::uint32_t kPruned = 200000;
constexpr std::uint32_t kTf = 2;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

// A volume with one indexed text section.
class BenchVolume {
public:
    // cacheMB > 0 adds a buffer cache of that size to the volume's
    // DB_CONFIG; 0 opens the volume with Berkeley DB's own default cache
    // (256 KB) through QUARVEL_DB_CACHE_MB=0, in place of the 64 MB the
    // storage manager gives a volume by default.
    explicit BenchVolume(int cacheMB = 0) {
        char tmpl[] = "/tmp/qsm_posting_bench_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        schema.BS.emplace_back("TEXT", "QSTRING", "INDEX_BY_TOKEN", "");
        table.TBLName = "B";
        if (q.CreateDatabase("bench", dir) != 0) return;
        if (cacheMB > 0) {
            FILE* f = std::fopen((dir + "/DB_CONFIG").c_str(), "a");
            if (f == nullptr) return;
            std::fprintf(f, "set_cachesize 0 %d 1\n", cacheMB << 20);
            std::fclose(f);
        }
        const char* saved = std::getenv("QUARVEL_DB_CACHE_MB");
        const std::string keep = saved != nullptr ? saved : "";
        if (cacheMB == 0) ::setenv("QUARVEL_DB_CACHE_MB", "0", 1);
        ok = q.OpenDatabase("bench", dir, false) == 0;
        if (saved != nullptr)
            ::setenv("QUARVEL_DB_CACHE_MB", keep.c_str(), 1);
        else
            ::unsetenv("QUARVEL_DB_CACHE_MB");
    }
    ~BenchVolume() {
        for (Q_IDXHandler& i : opened) q.CloseIndex(i);
        if (ok) q.CloseDatabase(dir);
        if (!dir.empty()) ::nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    bool open(const std::string& table_name, std::uint32_t segment, Q_IDXHandler& idx) {
        Q_TABLEHandler t = table;
        t.TBLName = table_name;
        t.df_in_segment = segment;
        if (q.OpenIndex(t, schema, "TEXT", bt_compare_t(3), idx) != 0) return false;
        opened.push_back(idx);
        return true;
    }

    std::string dir;
    qsm_m q;
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    std::vector<Q_IDXHandler> opened;
    bool ok = false;
};

// Writes one term of kPostings postings as the bulk builder does: whole
// blocks of linkSize postings and a header listing them.
bool buildTerm(BenchVolume& v, const Q_IDXHandler& idx, const std::string& term, std::uint32_t linkSize,
               bool locations) {
    postsize_t ps;
    std::vector<rankinfo_t> ranks;
    std::vector<locinfo_t> locs;
    for (std::uint32_t first = 1; first <= kPostings; first += linkSize) {
        std::uint32_t n = std::min(linkSize, kPostings - first + 1);
        ranks.clear();
        locs.clear();
        for (std::uint32_t i = 0; i < n; ++i) {
            ranks.emplace_back(first + i, kTf, 100);
            for (std::uint32_t k = 0; k < kTf; ++k) locs.emplace_back(0, static_cast<std::int16_t>(k));
        }
        q_rec_t r = 0, l = 0;
        if (v.q.createRankInfo(nullptr, idx, ranks, r) != 0) return false;
        if (locations && v.q.createLocInfo(nullptr, idx, locs, l) != 0) return false;
        ps.linkList.emplace_back(r, l, n, n * kTf, first);
        ps.df += n;
        ps.ttf += n * kTf;
    }
    ps.lf = static_cast<std::int16_t>(ps.linkList.size());
    return v.q.createPostSize(nullptr, idx, term, ps) == 0;
}

struct ReadFixture {
    BenchVolume v;
    Q_IDXHandler idx;
    bool ok = false;
    ReadFixture(std::uint32_t linkSize, bool locations, int cacheMB) : v(cacheMB) {
        ok = v.ok && v.open("R" + std::to_string(linkSize) + (locations ? "L" : "N"), 2000000000u, idx) &&
             buildTerm(v, idx, "term", linkSize, locations);
    }
};

// Built once per kind, closed in main before the process exits (the storage
// manager's own statics are gone by the time static destructors run).
std::unique_ptr<ReadFixture> fixtures[2][2][2];

ReadFixture& fixture(std::uint32_t linkSize, bool locations, bool bigCache) {
    auto& slot = fixtures[linkSize == kPostings][locations][bigCache];
    if (!slot) slot = std::make_unique<ReadFixture>(linkSize, locations, bigCache ? 64 : 0);
    return *slot;
}

// Args: link size, locations (0/1), cache (0: Berkeley DB's default, 1: 64 MB).
void BM_ExactRead(benchmark::State& state) {
    ReadFixture& f = fixture(static_cast<std::uint32_t>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    if (!f.ok) return state.SkipWithError("cannot build the posting list");
    std::vector<char> rank(std::size_t(kPostings) * 12), loc(std::size_t(kPostings) * kTf * 4);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        postsize_t ps;
        if (f.v.q.Exact_ResultLength(f.idx, "term", ps) != 0 || ps.df != kPostings)
            return state.SkipWithError("header read failed");
        int rc = state.range(1) ? f.v.q.Exact_Result(f.idx, "term", ps, rank.data(), loc.data())
                                : f.v.q.Exact_Result(f.idx, "term", ps, rank.data());
        if (rc != 0) return state.SkipWithError("read failed");
        bytes += std::int64_t(ps.df) * 12 + (state.range(1) ? std::int64_t(ps.ttf) * 4 : 0);
        benchmark::DoNotOptimize(rank.data());
    }
    state.SetItemsProcessed(state.iterations() * kPostings);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ExactRead)
    ->ArgNames({"link", "loc", "cache64M"})
    ->ArgsProduct({{kPostings, 1000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_PrunedRead(benchmark::State& state) {
    ReadFixture& f = fixture(static_cast<std::uint32_t>(state.range(0)), false, state.range(1) != 0);
    if (!f.ok) return state.SkipWithError("cannot build the posting list");
    std::vector<char> rank(std::size_t(kPruned) * 12);
    for (auto _ : state) {
        postsize_t ps;
        if (f.v.q.Exact_ResultLength(f.idx, "term", ps) != 0) return state.SkipWithError("header read failed");
        if (f.v.q.Exact_Result(f.idx, "term", ps, kPruned, rank.data()) != 0) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(rank.data());
    }
    state.SetItemsProcessed(state.iterations() * kPruned);
    state.SetBytesProcessed(state.iterations() * std::int64_t(kPruned) * 12);
}
BENCHMARK(BM_PrunedRead)
    ->ArgNames({"link", "cache64M"})
    ->ArgsProduct({{kPostings, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Reference: copying a rank block of 1,000,000 entries in memory.
void BM_MemcpyRankBlock(benchmark::State& state) {
    std::vector<char> src(std::size_t(kPostings) * 12, 1), dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPostings);
    state.SetBytesProcessed(state.iterations() * std::int64_t(src.size()));
}
BENCHMARK(BM_MemcpyRankBlock)->Unit(benchmark::kMillisecond);

// Args: documents, documents per link, cache (0/1 as above). Each document has 200 distinct terms
// drawn from a skewed vocabulary of 20,000, with one location each.
void BM_AppendDocuments(benchmark::State& state) {
    const int docs = static_cast<int>(state.range(0));
    std::int64_t appended = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto v = std::make_unique<BenchVolume>(state.range(2) ? 64 : 0);
        Q_IDXHandler idx;
        if (!v->ok || !v->open("A" + std::to_string(round++), static_cast<std::uint32_t>(state.range(1)), idx))
            return state.SkipWithError("cannot open the index");
        std::mt19937 rng(7);
        std::geometric_distribution<int> skew(0.0005);
        std::vector<mapContainer> batch(static_cast<std::size_t>(docs));
        for (int d = 0; d < docs; ++d) {
            mapContainer& m = batch[static_cast<std::size_t>(d)];
            m.did = static_cast<q_rec_t>(d + 1);
            m.loc_flag = true;
            std::int16_t w = 0;
            while (m.locMap.size() < 200) m.locMap["t" + std::to_string(skew(rng) % 20000)].emplace_back(0, w++);
            m.stf = static_cast<std::uint32_t>(w);
        }
        state.ResumeTiming();
        for (const mapContainer& m : batch) {
            if (v->q.AppendIndex(nullptr, idx, m) != 0) return state.SkipWithError("append failed");
            appended += static_cast<std::int64_t>(m.locMap.size());
        }
        state.PauseTiming();
        v.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(appended);
}
BENCHMARK(BM_AppendDocuments)
    ->ArgNames({"docs", "segment", "cache64M"})
    ->Args({10000, 1000, 0})
    ->Args({10000, 1000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& a : fixtures)
        for (auto& b : a)
            for (auto& f : b) f.reset();
    return 0;
}
