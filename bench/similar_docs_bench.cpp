// Similar-document retrieval (the stored-document form) over the Korean
// LibreOffice help pages, beside Xapian's relevance-feedback query on the
// same documents and the same terms.
//
// Corpus: QUARVEL_BENCH_CORPUS names a directory holding ko.txt (one
// paragraph a line; made by scripts/bench-corpus.sh). Every line of at
// least 100 bytes is a document; QUARVEL_BENCH_DOCS caps their number.
// Without the corpus the benchmark skips.
//
// Built once before the runs (not timed): a volume with one table whose
// section B is indexed INDEX_BY_MA, a result-set store, and a Xapian
// database holding for each document the terms our indexer stores for it
// (each with its frequency). Timed: 200 distinct model documents, each
// once, so that no request is answered from the result-set store. Ours:
// `Redo::SIR` with similarity 0 (query building, evaluation, ranking and
// the store of the set), with the user keyword weights cleared before each
// request as the server does. Xapian: the model as the relevance set, an
// ESet of 15 expand terms, their OR query and an MSet of 2,000. The summary
// prints median and p95 of both and the goal: our median within twice
// Xapian's, "NOT met" when it is not.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xapian.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_dictionaries.h"
#include "bench_ma_terms.h"
#include "bench_stats.h"
#include "bench_volume.h"
#include "common/test_files.h"
#include "dm/term_extraction.h"
#include "idx/IDX_user.h"
#include "reru/reru.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

constexpr std::size_t kModels = 200;
constexpr std::size_t kMinBytes = 100;
constexpr unsigned kExpandTerms = 15;
constexpr unsigned kHits = 2000;

enum Engine { QUARVEL, XAPIAN, ENGINES };

struct World {
    std::vector<std::string> docs;
    std::unique_ptr<TempDir> dir, setDir;
    std::unique_ptr<DataManager> dm;
    std::unique_ptr<VadeZuvido> reg;
    std::unique_ptr<set_m> sets;
    std::unique_ptr<Xapian::WritableDatabase> xdb;
    short tid = 0;
    std::vector<q_rec_t> models;
    std::vector<double> times[ENGINES];
    unsigned long long hits[ENGINES] = {0, 0};
};
World* W = nullptr;

bool load(World& w) { return LoadCorpusLines("ko.txt", 100000, kMinBytes, w.docs) && w.docs.size() > kModels; }

int buildEngine(World& w) {
    w.dir = std::make_unique<TempDir>();
    int rc = BuildBenchVolume(w.dir->path(), "INDEX_BY_MA", w.docs, w.dm);
    if (rc != 0) return rc;
    w.reg = std::make_unique<VadeZuvido>(*w.dm->rm);
    w.setDir = std::make_unique<TempDir>();
    w.sets = std::make_unique<set_m>("db", w.setDir->path(), 0, false);
    if ((rc = w.sets->CreateSetDB()) != 0 || (rc = w.sets->OpenSetDB()) != 0) return rc;
    tablesInfo = w.reg.get();
    rm = w.dm->rm;
    sm = w.sets.get();
    return w.reg->FindTable("t", w.tid);
}

// Xapian's document i + 1 holds the terms our indexer stores for document i.
void buildXapian(World& w) {
    w.xdb = std::make_unique<Xapian::WritableDatabase>(w.dir->file("xapian"), Xapian::DB_CREATE_OR_OVERWRITE);
    for (std::size_t i = 0; i < w.docs.size(); ++i) {
        Xapian::Document doc;
        for (const MaTerm& t : MaIndexTerms(w.docs[i])) doc.add_term(t.text);
        w.xdb->replace_document(static_cast<Xapian::docid>(i + 1), doc);
    }
    w.xdb->commit();
}

void pickModels(World& w) {
    std::vector<q_rec_t> all(w.docs.size());
    std::iota(all.begin(), all.end(), 1);
    std::shuffle(all.begin(), all.end(), std::mt19937(20261219));
    w.models.assign(all.begin(), all.begin() + kModels);
}

unsigned long long runQuarvel(q_rec_t model) {
    Redo redo;
    tablesInfo->ClearUserKeywordWeight();
    q_rec_t set = 0;
    std::uint32_t total = 0, estimated = 0;
    const int rc = redo.SIR(W->tid, model, {"t"}, {"B"}, 0.0, set, total, estimated, 0);
    return rc == 0 ? total : 0;
}

unsigned long long runXapian(q_rec_t model) {
    Xapian::Enquire enquire(*W->xdb);
    Xapian::RSet rset;
    rset.add_document(model);
    const Xapian::ESet eset = enquire.get_eset(kExpandTerms, rset);
    const Xapian::Query query(Xapian::Query::OP_OR, eset.begin(), eset.end());
    enquire.set_query(query);
    const Xapian::MSet mset = enquire.get_mset(0, kHits);
    benchmark::DoNotOptimize(mset.size());
    return mset.size();
}

void BM_Similar(benchmark::State& state, int engine) {
    std::size_t i = 0;
    // The engine's tracing lines are written to a stream that drops them,
    // so that the report stays readable.
    std::ostream sink(nullptr);
    for (auto _ : state) {
        const q_rec_t model = W->models[i++ % W->models.size()];
        std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
        const auto t0 = std::chrono::steady_clock::now();
        const unsigned long long n = engine == QUARVEL ? runQuarvel(model) : runXapian(model);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::cout.rdbuf(out);
        state.SetIterationTime(s);
        W->times[engine].push_back(s);
        W->hits[engine] += n;
    }
    state.counters["hits/query"] = benchmark::Counter(static_cast<double>(W->hits[engine]) / state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    World world;
    W = &world;
    if (!load(world)) {
        std::cout << "similar_docs_bench: no corpus (set QUARVEL_BENCH_CORPUS, see scripts/bench-corpus.sh); "
                     "skipped\n";
        return 0;
    }
    const int base = 0x3E000000 + (getpid() % 0x7FFF) * 0x200;
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
    const std::string root = BenchInstallRoot();
    if (IDX_InitIDX(root.c_str()) != 0) {
        std::fprintf(stderr, "the dictionaries of %s/lib/q_dic cannot be loaded\n", root.c_str());
        return 1;
    }
    const auto t0 = std::chrono::steady_clock::now();
    if (int rc = buildEngine(world)) {
        std::cerr << "engine index build failed: " << rc << '\n';
        IDX_CloseIDX();
        RemoveBenchDicSegments(base);
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    buildXapian(world);
    const auto t2 = std::chrono::steady_clock::now();
    auto secs = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("%zu documents; index builds: quarvel %.1f s, xapian %.1f s\n", world.docs.size(), secs(t0, t1),
                secs(t1, t2));
    pickModels(world);
    // Each model once: a second request for it would be a cache hit.
    for (int e = 0; e < ENGINES; ++e)
        benchmark::RegisterBenchmark(e == QUARVEL ? "similar/quarvel" : "similar/xapian",
                                     [e](benchmark::State& s) { BM_Similar(s, e); })
            ->UseManualTime()
            ->Iterations(kModels)
            ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();

    const double med[ENGINES] = {percentile(world.times[QUARVEL], 0.5) * 1e3,
                                 percentile(world.times[XAPIAN], 0.5) * 1e3};
    const double p95[ENGINES] = {percentile(world.times[QUARVEL], 0.95) * 1e3,
                                 percentile(world.times[XAPIAN], 0.95) * 1e3};
    const bool met = med[QUARVEL] <= 2 * med[XAPIAN];
    std::printf("\n%-8s %12s %12s %12s %12s  goal: quarvel median <= 2 x xapian's\n", "", "quarvel med", "quarvel p95",
                "xapian med", "xapian p95");
    std::printf("%-8s %9.3f ms %9.3f ms %9.3f ms %9.3f ms  %s (ratio %.2f)\n", "similar", med[QUARVEL], p95[QUARVEL],
                med[XAPIAN], p95[XAPIAN], met ? "met" : "NOT met", med[QUARVEL] / med[XAPIAN]);
    tablesInfo = nullptr;
    rm = nullptr;
    sm = nullptr;
    world.sets->CloseSetDB();
    world.reg.reset();
    world.dm->CloseDatabase();
    IDX_CloseIDX();
    RemoveBenchDicSegments(base);
    return 0;
}
