// Retrieval queries in process on a large English corpus, beside SQLite
// FTS5 and Xapian on the same documents and queries.
//
// Corpus: QUARVEL_BENCH_CORPUS names a directory holding en-large.txt (one
// document a line, 250,000 documents from dict-gcide and wordnet-base; made
// by scripts/bench-corpus-en.sh). QUARVEL_BENCH_DOCS caps the documents
// read. Without the corpus the benchmark skips.
//
// The three indexes are built once before the runs (not timed): a volume
// with one table whose section B is indexed INDEX_BY_TOKEN, an FTS5 table
// (unicode61), a Xapian database with positions. Six query types, 20
// queries each, drawn from the corpus: one term, AND of two, OR of two, a
// two-word phrase, NEAR of two within 5 words, and a four-letter prefix.
// Timed per query: the top 10 and the hit count (the engine: the
// vector-boolean model, its hits weighted and all counted, the best 10
// picked; FTS5: ORDER BY rank LIMIT 10 and count(*); Xapian: an MSet of 10
// with the exact count). The summary prints median and p95 per type and
// engine and the goal: the engine's median at or below the faster of the
// other two, "NOT met" when it is not.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xapian.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_query_nodes.h"
#include "bench_stats.h"
#include "bench_volume.h"
#include "common/test_files.h"
#include "reru/reru.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/VectorBoolean.h"
#include "varivuz/engine_state.h"

namespace {

// Indexed by the query type constants, so the order here must follow SINGLE, AND2, OR2, PHRASE,
// NEAR5, PREFIX. The names become the first half of each benchmark's name and the first column of
// the summary.
const char* const kTypeNames[TYPES] = {"single", "and", "or", "phrase", "near", "prefix"};
enum Engine { QUARVEL, FTS5, XAPIAN, ENGINES };
const char* const kEngineNames[ENGINES] = {"quarvel", "fts5", "xapian"};

// One query in neutral form: bare words without operators. Each run function turns them into its
// engine's own syntax, so all three engines get the same words for a given type and index.
struct Query {
    std::vector<std::string> words;  // a prefix query: one stem
};

// All state the builders, the timed runs and the summary share. Members are destroyed in reverse
// order, so the Xapian database, the registry and the data manager go before the temporary
// directory that was created first.
struct World {
    std::vector<std::string> docs;
    std::unique_ptr<TempDir> dir;
    std::unique_ptr<DataManager> dm;
    std::unique_ptr<VadeZuvido> reg;
    sqlite3* db = nullptr;
    sqlite3_stmt* top = nullptr;
    sqlite3_stmt* count = nullptr;
    std::unique_ptr<Xapian::WritableDatabase> xdb;
    std::vector<Query> queries[TYPES];
    // Seconds of every single iteration, kept beside the library's own statistics because the
    // summary needs the median and p95 over individual queries.
    std::vector<double> times[ENGINES][TYPES];
    std::map<std::pair<int, int>, unsigned long long> hits;
};
// Lets the run functions reach the indexes. main points it at its local World before anything is
// built, and that object outlives every benchmark run.
World* W = nullptr;

bool load(World& w) { return LoadEnglishCorpus(w.docs); }

// Has to run before buildXapian, which puts its database inside the directory made here. The
// globals tablesInfo and rm are left pointing at objects owned by the World, so main clears them
// before it frees those objects.
int buildEngine(World& w) {
    w.dir = std::make_unique<TempDir>();
    int rc = BuildBenchVolume(w.dir->path(), "INDEX_BY_TOKEN", w.docs, w.dm);
    if (rc != 0) return rc;
    w.reg = std::make_unique<VadeZuvido>(*w.dm->rm);
    tablesInfo = w.reg.get();
    rm = w.dm->rm;
    return 0;
}

bool buildFts5(World& w) {
    if (sqlite3_open(":memory:", &w.db) != SQLITE_OK) return false;
    // The BEGIN keeps all inserts in one transaction, ended by the COMMIT below; otherwise each
    // row would commit on its own.
    sqlite3_exec(w.db, "CREATE VIRTUAL TABLE d USING fts5(body, tokenize='unicode61'); BEGIN", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(w.db, "INSERT INTO d(rowid, body) VALUES(?, ?)", -1, &ins, nullptr);
    for (std::size_t i = 0; i < w.docs.size(); ++i) {
        // Rowids count from 1, so docs[0] is row 1.
        sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i + 1));
        // SQLITE_STATIC makes SQLite use the string without copying it, which holds because docs
        // stays unchanged while the rows are inserted.
        sqlite3_bind_text(ins, 2, w.docs[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(w.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(w.db, "SELECT rowid FROM d WHERE d MATCH ? ORDER BY rank LIMIT 10", -1, &w.top, nullptr);
    // A second statement is needed because the ranked one stops at 10 rows and cannot tell how
    // many documents match.
    sqlite3_prepare_v2(w.db, "SELECT count(*) FROM d WHERE d MATCH ?", -1, &w.count, nullptr);
    // This also catches a failed CREATE, for example with an SQLite built without FTS5: with no
    // table d neither statement can be prepared and both pointers stay null.
    return w.top && w.count;
}

void buildXapian(World& w) {
    w.xdb = std::make_unique<Xapian::WritableDatabase>(w.dir->file("xapian"), Xapian::DB_CREATE_OR_OVERWRITE);
    // No stemmer is set, so the terms are the unstemmed words and runXapian can look up query
    // words as they are. index_text also stores the positions that the phrase and NEAR queries
    // need.
    Xapian::TermGenerator tg;
    for (const std::string& text : w.docs) {
        Xapian::Document doc;
        tg.set_document(doc);
        tg.index_text(text);
        w.xdb->add_document(doc);
    }
    w.xdb->commit();
}

// Queries drawn from the documents, so that every query finds something.
void pickQueries(World& w) {
    const std::vector<std::string> mid = MidFrequencyWords(w.docs);
    // The fixed seed repeats the same queries on each run over the same corpus. All picks share
    // this generator, so adding or reordering a draw changes the queries drawn after it.
    std::mt19937 rng(20261219);
    auto any = [&](const std::vector<std::string>& v) {
        return v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(rng)];
    };
    std::uniform_int_distribution<std::size_t> docPick(0, w.docs.size() - 1);
    for (int i = 0; i < 20; ++i) {
        w.queries[SINGLE].push_back({{any(mid)}});
        w.queries[AND2].push_back({{any(mid), any(mid)}});
        w.queries[OR2].push_back({{any(mid), any(mid)}});
        // Only the stem is stored; ftsText appends the star and Xapian's wildcard operator takes
        // the bare stem.
        w.queries[PREFIX].push_back({{any(mid).substr(0, 4)}});
        for (int kind : {PHRASE, NEAR5}) {
            // Draws documents until one yields a usable pair, so the corpus must hold at least one
            // line of 8 or more words with such a pair. Taking both words from one document at a
            // known distance is what guarantees a hit.
            for (;;) {
                std::vector<std::string> ws = words(w.docs[docPick(rng)]);
                if (ws.size() < 8) continue;
                // The upper bound keeps at + 4 inside the document: with 8 words, at is 0 to 2 and
                // the second word is at index 6 at most.
                const std::size_t at = std::uniform_int_distribution<std::size_t>(0, ws.size() - 6)(rng);
                const std::string& a = ws[at];
                // A phrase takes the next word; NEAR takes the fourth word on, which lies within
                // the limit of 5. From at = 2 that is word 3 or word 6.
                const std::string& b = ws[at + (kind == PHRASE ? 1 : 4)];
                if (a.size() < 3 || b.size() < 3 || a == b) continue;
                w.queries[kind].push_back({{a, b}});
                break;
            }
        }
    }
}

// Evaluates the model, then flattens the hits of all result groups into one list to rank them
// together. A failed evaluation returns 0 hits and still counts as a timed query.
unsigned long long runQuarvel(int type, const Query& q) {
    const std::vector<RureDavar> nodes = BenchNodes(type, q.words);
    VectorBoolean m({"t"}, nodes, static_cast<unsigned>(W->docs.size()), false);
    ZEZORerevoVuri_v r;
    if (m.Evaluate() != 0 || m.Result(r, 0.0) != 0) return 0;
    std::vector<set_post_t> all;
    for (const RUVEVezideViriv_e& g : r.m_groupList) all.insert(all.end(), g.m_didList.begin(), g.m_didList.end());
    // Capped by the list size so that the partial sort stays in range with fewer than 10 hits.
    // Only these k places are ordered, which costs less than sorting every hit.
    const std::size_t k = std::min<std::size_t>(10, all.size());
    std::partial_sort(all.begin(), all.begin() + k, all.end(), Sim_quick);
    benchmark::DoNotOptimize(all.data());
    return r.m_totalDF;
}

std::string ftsText(int type, const Query& q) {
    switch (type) {
        case SINGLE: return q.words[0];
        case AND2: return q.words[0] + " AND " + q.words[1];
        case OR2: return q.words[0] + " OR " + q.words[1];
        case PHRASE: return "\"" + q.words[0] + " " + q.words[1] + "\"";
        // FTS5 counts the words between the two terms, so 4 here means positions at most 5 apart:
        // words at 10 and 15 match, at 10 and 16 they don't.
        case NEAR5: return "NEAR(" + q.words[0] + " " + q.words[1] + ", 4)";
        default: return q.words[0] + "*";
    }
}

unsigned long long runFts5(int type, const Query& q) {
    const std::string text = ftsText(type, q);
    // Bindings survive sqlite3_reset, and text dies with this call, so SQLite must take its own
    // copy.
    sqlite3_bind_text(W->top, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(W->top) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int64(W->top, 0));
    sqlite3_reset(W->top);
    sqlite3_bind_text(W->count, 1, text.c_str(), -1, SQLITE_TRANSIENT);
    unsigned long long n = 0;
    if (sqlite3_step(W->count) == SQLITE_ROW) n = static_cast<unsigned long long>(sqlite3_column_int64(W->count, 0));
    sqlite3_reset(W->count);
    return n;
}

unsigned long long runXapian(int type, const Query& q) {
    Xapian::Query query;
    // A one-word query repeats its word to fill the second place; the single and prefix cases
    // below don't use this pair.
    const std::vector<Xapian::Query> two = {Xapian::Query(q.words[0]),
                                            Xapian::Query(q.words.size() > 1 ? q.words[1] : q.words[0])};
    switch (type) {
        case SINGLE: query = Xapian::Query(q.words[0]); break;
        case AND2: query = Xapian::Query(Xapian::Query::OP_AND, two.begin(), two.end()); break;
        case OR2: query = Xapian::Query(Xapian::Query::OP_OR, two.begin(), two.end()); break;
        // A window of 2 positions leaves no room for a word in between, so the terms must be
        // adjacent and in order.
        case PHRASE: query = Xapian::Query(Xapian::Query::OP_PHRASE, two.begin(), two.end(), 2); break;
        // Xapian's window counts both terms, so 6 allows positions up to 5 apart, the same reach
        // as the 4 in ftsText.
        case NEAR5: query = Xapian::Query(Xapian::Query::OP_NEAR, two.begin(), two.end(), 6); break;
        default: query = Xapian::Query(Xapian::Query::OP_WILDCARD, q.words[0]);
    }
    Xapian::Enquire enquire(*W->xdb);
    enquire.set_query(query);
    // The third argument makes Xapian check at least as many documents as the database holds. That
    // turns the estimated match count returned below into an exact one.
    Xapian::MSet mset = enquire.get_mset(0, 10, W->xdb->get_doccount());
    benchmark::DoNotOptimize(mset.size());
    return mset.get_matches_estimated();
}

// Cycles through the type's queries: 60 iterations over 20 queries run each one three times. The
// clock covers building the engine's query from the words as well as the top 10 and the count.
void BM_Query(benchmark::State& state, int engine, int type) {
    const std::vector<Query>& qs = W->queries[type];
    std::size_t i = 0;
    unsigned long long total = 0;
    for (auto _ : state) {
        const Query& q = qs[i++ % qs.size()];
        const auto t0 = std::chrono::steady_clock::now();
        const unsigned long long n = engine == QUARVEL ? runQuarvel(type, q)
                                     : engine == FTS5  ? runFts5(type, q)
                                                       : runXapian(type, q);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The benchmarks are registered with UseManualTime, so the library reports this value
        // instead of its own clock.
        state.SetIterationTime(s);
        W->times[engine][type].push_back(s);
        total += n;
    }
    W->hits[{engine, type}] = total;
    // The average hit count shows whether the engines understood a query type alike; differing
    // tokenizers can still move it a little.
    state.counters["hits/query"] = benchmark::Counter(static_cast<double>(total) / state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    World world;
    W = &world;
    if (!load(world)) {
        std::cout << "engine_query_bench: no corpus (set QUARVEL_BENCH_CORPUS, see scripts/bench-corpus-en.sh); "
                     "skipped\n";
        // A missing corpus ends with success, so a run without it isn't reported as a failure.
        return 0;
    }
    const auto t0 = std::chrono::steady_clock::now();
    if (int rc = buildEngine(world)) {
        std::cerr << "engine index build failed: " << rc << '\n';
        return 1;
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (!buildFts5(world)) {
        std::cerr << "fts5 build failed\n";
        return 1;
    }
    const auto t2 = std::chrono::steady_clock::now();
    buildXapian(world);
    const auto t3 = std::chrono::steady_clock::now();
    auto secs = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count(); };
    std::printf("%zu documents; index builds: quarvel %.1f s, fts5 %.1f s, xapian %.1f s\n", world.docs.size(),
                secs(t0, t1), secs(t1, t2), secs(t2, t3));
    pickQueries(world);
    // Registers one benchmark per type and engine, such as "single/fts5". The lambda copies e and
    // t because it runs only later, when the loops are over.
    for (int t = 0; t < TYPES; ++t)
        for (int e = 0; e < ENGINES; ++e)
            benchmark::RegisterBenchmark((std::string(kTypeNames[t]) + "/" + kEngineNames[e]).c_str(),
                                         [e, t](benchmark::State& s) { BM_Query(s, e, t); })
                ->UseManualTime()
                ->Iterations(60)
                ->Unit(benchmark::kMicrosecond);
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\n%-8s %12s %12s %12s %12s %12s %12s  goal: quarvel median <= faster other\n", "type", "quarvel med",
                "quarvel p95", "fts5 med", "fts5 p95", "xapian med", "xapian p95");
    bool allMet = true;
    for (int t = 0; t < TYPES; ++t) {
        double med[ENGINES], p95[ENGINES];
        for (int e = 0; e < ENGINES; ++e) {
            // Seconds to milliseconds.
            med[e] = percentile(world.times[e][t], 0.5) * 1e3;
            p95[e] = percentile(world.times[e][t], 0.95) * 1e3;
        }
        // A tie counts as met. With medians of 0.8 ms here, 1.0 ms for FTS5 and 1.5 ms for Xapian,
        // the ratio is 0.80 and the goal is met.
        const bool met = med[QUARVEL] <= std::min(med[FTS5], med[XAPIAN]);
        allMet = allMet && met;
        std::printf("%-8s %9.3f ms %9.3f ms %9.3f ms %9.3f ms %9.3f ms %9.3f ms  %s (ratio %.2f)\n", kTypeNames[t],
                    med[QUARVEL], p95[QUARVEL], med[FTS5], p95[FTS5], med[XAPIAN], p95[XAPIAN], met ? "met" : "NOT met",
                    med[QUARVEL] / std::min(med[FTS5], med[XAPIAN]));
    }
    // The verdict is only printed; a missed goal doesn't change the exit code.
    std::printf("goal: every type's median at or below the faster of FTS5 and Xapian: %s\n",
                allMet ? "met" : "NOT met");
    // Teardown order matters: first the globals, then the registry built on the data manager's rm,
    // and only then the database itself.
    tablesInfo = nullptr;
    rm = nullptr;
    world.reg.reset();
    world.dm->CloseDatabase();
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so both
    // go first.
    sqlite3_finalize(world.top);
    sqlite3_finalize(world.count);
    sqlite3_close(world.db);
    return 0;
}
