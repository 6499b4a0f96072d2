// Document insert and read-back of 1 KB documents in both environment
// modes (logging mode commits every document on its own). Reports
// documents per second.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qsm/qsm.h"

namespace {

// A nonzero return stops the nftw walk, so the first entry that cannot be removed ends the
// cleanup.
int removeEntry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

struct Volume {
    explicit Volume(bool logging) : logging(logging) {
        // mkdtemp writes the generated name over the X's, so this has to be a writable array.
        char tmpl[] = "/tmp/qsm_bench_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        Q_TABLE_SCHEMA s;
        s.BS.emplace_back("SYS.CDATE", "QDATE", "DO_NOT_INDEX", "_QUARVEL_DATE_");
        s.BS.emplace_back("NO", "QINT", "DO_NOT_INDEX", "");
        s.BS.emplace_back("CODE", "QCHAR[16]", "DO_NOT_INDEX", "");
        s.BS.emplace_back("BODY", "QSTRING", "DO_NOT_INDEX", "");
        // The chain stops at the first failing step and leaves ok false; the schema must exist
        // before the table that names it.
        ok = q.CreateDatabase("bench", dir) == 0 && q.OpenDatabase("bench", dir, logging) == 0 &&
             q.CreateSchema(nullptr, "S", s) == 0 && q.CreateTable(nullptr, "T", "S", "", 1) == 0 &&
             q.OpenTable(nullptr, "T", sc, t) == 0;
    }
    ~Volume() {
        q.CloseTable(t);
        q.CloseDatabase(dir);
        // FTW_DEPTH visits a directory after its contents, so it is empty when remove reaches it;
        // FTW_PHYS keeps the walk from following symbolic links.
        if (!dir.empty()) ::nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    int insert(int i, q_rec_t& did) {
        // The values derive from i: 27 gives NO "27", CODE "C27" and a BODY of 1000 'b' characters
        // (27 % 26 = 1).
        std::vector<section_t> doc{{"NO", std::to_string(i)},
                                   {"CODE", "C" + std::to_string(i)},
                                   {"BODY", std::string(1000, static_cast<char>('a' + i % 26))}};
        // Without logging x stays null, and the insert runs outside a transaction.
        DB_TXN* x = nullptr;
        if (logging && q.BeginXct(nullptr, &x) != 0) return -1;
        int rc = q.InsertDocument(x, t, sc, doc, did);
        // A failed commit becomes the result; after a failed insert the comma expression aborts
        // but still returns the insert's own error.
        if (x != nullptr) rc = rc == 0 ? q.CommitXct(x) : (q.AbortXct(x), rc);
        return rc;
    }
    bool logging;
    bool ok = false;
    std::string dir;
    qsm_m q;
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
};

void BM_DocumentInsert(benchmark::State& state) {
    Volume v(state.range(0) != 0);
    if (!v.ok) {
        state.SkipWithError("volume");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        q_rec_t did = 0;
        if (v.insert(i++, did) != 0) {
            state.SkipWithError("insert");
            break;
        }
    }
    state.counters["docs_per_s"] = benchmark::Counter(static_cast<double>(i), benchmark::Counter::kIsRate);
}

void BM_DocumentRead(benchmark::State& state) {
    Volume v(state.range(0) != 0);
    const int kDocs = 2000;
    std::vector<q_rec_t> ids;
    // Loading happens before the timed loop. A volume that failed to open loads nothing, so the
    // size check below reports it too.
    for (int i = 0; v.ok && i < kDocs; ++i) {
        q_rec_t did = 0;
        if (v.insert(i, did) != 0) break;
        ids.push_back(did);
    }
    if (ids.size() != static_cast<std::size_t>(kDocs)) {
        state.SkipWithError("load");
        return;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        std::vector<section_t> doc;
        // Reads cycle through the ids in insertion order: with 2000 loaded, n = 2000 returns to
        // the first.
        if (v.q.ReadDocument(nullptr, v.t, v.sc, ids[n % ids.size()], doc) != 0) {
            state.SkipWithError("read");
            break;
        }
        benchmark::DoNotOptimize(doc);
        ++n;
    }
    state.counters["docs_per_s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

}  // namespace

// Wall time drives the rate, so time spent blocked on disk counts.
BENCHMARK(BM_DocumentInsert)->Arg(0)->Arg(1)->ArgName("logging")->UseRealTime();
BENCHMARK(BM_DocumentRead)->Arg(0)->Arg(1)->ArgName("logging")->UseRealTime();
BENCHMARK_MAIN();
