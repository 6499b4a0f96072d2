// Online document append through the data manager against SQLite FTS5.
//
// One table: ID (QCHAR[16], the primary key, not indexed) and BODY (QSTRING,
// INDEX_BY_TOKEN). Every append looks the key up, stores the document and
// its key and writes BODY's postings. Two modes:
//   concurrent-store  data manager without transactions;
//   logging           with transactions, one commit per document.
// Against: an FTS5 table (id UNINDEXED, body; unicode61 tokenizer) loaded
// with the same documents in one transaction.
//
// Each iteration loads the whole document set into a fresh volume or
// database. Timed: the writes and the close that puts them on disk
// (CloseDatabase / COMMIT and sqlite3_close); making the volume, schema and
// table is not. Counters: docs/s and MB/s (BODY bytes); the data-manager
// runs also give vs_fts5, their docs/s over FTS5's docs/s of the same run
// (the goal for concurrent-store is at least 0.5). A summary follows the
// table.
//
// Corpus: QUARVEL_BENCH_CORPUS names a directory holding ko.txt (the Korean
// LibreOffice help pages, one paragraph a line; made by
// scripts/bench-corpus.sh). The lines are grouped into documents of about
// 1-4 KB, at most kMaxCorpusBytes in all. Without the corpus the benchmarks
// skip.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "schema/database_schema.h"

#ifdef DM_BENCH_FTS5
#include <sqlite3.h>
#endif

namespace {

constexpr std::size_t kMaxCorpusBytes = 8u << 20;
constexpr std::size_t kMinDocBytes = 1024;
constexpr std::size_t kTargetDocBytes = 2048;
constexpr std::size_t kMaxDocBytes = 4096;

struct Corpus {
    std::vector<std::string> docs;
    std::size_t bytes = 0;
    std::string error;
};

// Paragraphs stay whole: a document ends at a line end once it holds 2 KB,
// or earlier when the next line would take it past 4 KB.
Corpus loadCorpus() {
    Corpus c;
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (dir == nullptr || *dir == '\0') {
        c.error = "QUARVEL_BENCH_CORPUS not set (run scripts/bench-corpus.sh)";
        return c;
    }
    std::ifstream in(std::string(dir) + "/ko.txt", std::ios::binary);
    if (!in) {
        c.error = std::string("cannot read ") + dir + "/ko.txt";
        return c;
    }
    std::string doc, line;
    auto flush = [&] {
        if (doc.empty()) return;
        c.bytes += doc.size();
        c.docs.push_back(std::move(doc));
        doc.clear();
    };
    while (c.bytes < kMaxCorpusBytes && std::getline(in, line)) {
        if (line.empty()) continue;
        if (doc.size() >= kMinDocBytes && doc.size() + line.size() + 1 > kMaxDocBytes) flush();
        doc += line;
        doc += '\n';
        if (doc.size() >= kTargetDocBytes) flush();
    }
    if (c.bytes < kMaxCorpusBytes) flush();
    if (c.docs.empty()) c.error = "empty corpus";
    return c;
}

const Corpus& corpus() {
    static const Corpus c = loadCorpus();
    return c;
}

std::string docKey(std::size_t i) { return "H" + std::to_string(i); }

int removeEntry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/dm_fts5_bench_XXXXXX";
        if (::mkdtemp(tmpl) != nullptr) path = tmpl;
    }
    ~TempDir() {
        if (!path.empty()) ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;
};

// Takes the data manager's per-document trace lines while the documents
// load, so that the result table stays readable; formatting still happens.
class DiscardBuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

class QuietStdout {
public:
    QuietStdout() : saved_(std::cout.rdbuf(&sink_)) {}
    ~QuietStdout() { std::cout.rdbuf(saved_); }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    DiscardBuf sink_;
    std::streambuf* saved_;
};

// docs/s of the last runs (0: none ran); data manager by logging flag, with
// the storage manager's own cache
double g_fts5_docs_per_s = 0;
double g_dm_docs_per_s[2] = {0, 0};

// Loads the corpus once per iteration into a fresh store made by `make`
// (untimed) and sets the rate counters. Store: `error` (empty when made) and
// `load(corpus)`, which writes every document, puts them on disk and gives
// back a failure text or "". Returns the measured docs/s (0 on a failure).
template <class Store, class Make>
double timedLoads(benchmark::State& state, Make make) {
    const Corpus& c = corpus();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return 0;
    }
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Store> store = make();
        if (!store->error.empty()) {
            state.SkipWithError(store->error.c_str());
            return 0;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const std::string failure = store->load(c);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            return 0;
        }
    }
    const double n = static_cast<double>(state.iterations());
    const double docs = static_cast<double>(c.docs.size());
    state.counters["docs/s"] = benchmark::Counter(n * docs, benchmark::Counter::kIsRate);
    state.counters["MB/s"] = benchmark::Counter(n * static_cast<double>(c.bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["docs"] = docs;
    // The framework's own time is not readable here, hence the own clock.
    return seconds > 0 ? n * docs / seconds : 0;
}

const char* const kSchemaText =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<DatabaseSchema>\n"
    "  <CreateTableSchema name=\"help\">\n"
    "    <PrimaryKey sections=\"ID\"/>\n"
    "    <BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"DO_NOT_INDEX\"/>\n"
    "    <BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
    "  </CreateTableSchema>\n"
    "</DatabaseSchema>\n";

// A fresh volume with the help table open for online writes; small_cache
// opens its environment with Berkeley DB's own 256 KB cache
// (QUARVEL_DB_CACHE_MB=0) instead of the storage manager's.
struct DmVolume {
    DmVolume(bool logging, bool small_cache) : dm(dir.path, logging) {
        if (dir.path.empty()) {
            error = "mkdtemp";
            return;
        }
        Q_TABLE_SCHEMA schema;
        std::string detail;
        int rc = ParseTableSchemaText(kSchemaText, schema, &detail);
        if (rc != 0) {
            error = "schema text " + std::to_string(rc) + " " + detail;
            return;
        }
        if ((rc = dm.CreateDatabase("bench")) != 0) {
            error = "create database " + std::to_string(rc);
            return;
        }
        if (small_cache) ::setenv("QUARVEL_DB_CACHE_MB", "0", 1);
        rc = dm.OpenDatabase("bench");
        if (small_cache) ::unsetenv("QUARVEL_DB_CACHE_MB");
        if (rc != 0 || (rc = dm.CreateTableSchema("help", schema)) != 0 ||
            (rc = dm.CreateTable("pages", "help", "")) != 0 || (rc = dm.OpenTable("pages", true)) != 0)
            error = "volume setup " + std::to_string(rc) + " " + dm.m_errmsg;
    }

    // One append per document (in logging mode each commits on its own),
    // then the close that writes the cache out.
    std::string load(const Corpus& c) {
        QuietStdout quiet;
        for (std::size_t i = 0; i < c.docs.size(); ++i) {
            const std::vector<section_t> doc{{"ID", docKey(i)}, {"BODY", c.docs[i]}};
            q_rec_t did = 0;
            const int rc = dm.OnlineAppendDocument(doc, did);
            if (rc != 0) return "append " + std::to_string(i) + ": " + std::to_string(rc) + " " + dm.m_errmsg;
        }
        const int rc = dm.CloseDatabase();
        return rc == 0 ? "" : "close database " + std::to_string(rc);
    }

    TempDir dir;
    DataManager dm;
    std::string error;
};

void BM_DataManagerAppend(benchmark::State& state) {
    const bool logging = state.range(0) != 0;
    const bool small_cache = state.range(1) != 0;
    const double rate = timedLoads<DmVolume>(state, [&] { return std::make_unique<DmVolume>(logging, small_cache); });
    if (!small_cache) g_dm_docs_per_s[logging ? 1 : 0] = rate;
    if (rate > 0 && g_fts5_docs_per_s > 0) state.counters["vs_fts5"] = rate / g_fts5_docs_per_s;
}

#ifdef DM_BENCH_FTS5
struct Fts5Db {
    Fts5Db() {
        if (dir.path.empty()) {
            error = "mkdtemp";
            return;
        }
        if (sqlite3_open((dir.path + "/fts.db").c_str(), &db) != SQLITE_OK) {
            error = "sqlite3_open";
            return;
        }
        if (exec("CREATE VIRTUAL TABLE pages USING fts5(id UNINDEXED, body, tokenize='unicode61')") &&
            sqlite3_prepare_v2(db, "INSERT INTO pages(id, body) VALUES(?1, ?2)", -1, &insert, nullptr) != SQLITE_OK)
            error = sqlite3_errmsg(db);
    }
    ~Fts5Db() { close(); }
    Fts5Db(const Fts5Db&) = delete;
    Fts5Db& operator=(const Fts5Db&) = delete;

    bool exec(const char* sql) {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
        error = std::string(sql) + ": " + (msg != nullptr ? msg : "?");
        sqlite3_free(msg);
        return false;
    }
    bool close() {
        sqlite3_finalize(insert);
        insert = nullptr;
        const bool ok = sqlite3_close(db) == SQLITE_OK;
        db = nullptr;
        return ok;
    }

    // All rows in one transaction, then the close.
    std::string load(const Corpus& c) {
        if (!exec("BEGIN")) return error;
        for (std::size_t i = 0; i < c.docs.size(); ++i) {
            const std::string key = docKey(i);
            sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, c.docs[i].data(), static_cast<int>(c.docs[i].size()), SQLITE_STATIC);
            const int rc = sqlite3_step(insert);
            sqlite3_reset(insert);
            if (rc != SQLITE_DONE) return "insert " + std::to_string(i) + ": " + sqlite3_errmsg(db);
        }
        if (!exec("COMMIT")) return error;
        return close() ? "" : "sqlite3_close";
    }

    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::string error;
};

void BM_Fts5Insert(benchmark::State& state) {
    g_fts5_docs_per_s = timedLoads<Fts5Db>(state, [] { return std::make_unique<Fts5Db>(); });
}

// Registered first, so that the data-manager runs can give their ratio.
BENCHMARK(BM_Fts5Insert)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
#endif

// small_cache 0: the volume as the storage manager opens it; 1: the same
// with Berkeley DB's 256 KB default cache, to show how much of the time the
// page traffic of a small cache takes.
BENCHMARK(BM_DataManagerAppend)
    ->ArgNames({"logging", "small_cache"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void printSummary() {
    const Corpus& c = corpus();
    if (!c.error.empty()) return;
    std::printf("\ncorpus: %zu documents, %.2f MB of BODY text\n", c.docs.size(), static_cast<double>(c.bytes) / 1e6);
    const double mb_per_doc = static_cast<double>(c.bytes) / 1e6 / static_cast<double>(c.docs.size());
    if (g_fts5_docs_per_s > 0)
        std::printf("FTS5 (one transaction)          %9.1f docs/s %7.2f MB/s\n", g_fts5_docs_per_s,
                    g_fts5_docs_per_s * mb_per_doc);
    const char* const names[2] = {"data manager, concurrent-store ", "data manager, logging          "};
    for (int m = 0; m < 2; ++m) {
        if (g_dm_docs_per_s[m] <= 0) continue;
        std::printf("%s %9.1f docs/s %7.2f MB/s", names[m], g_dm_docs_per_s[m], g_dm_docs_per_s[m] * mb_per_doc);
        if (g_fts5_docs_per_s > 0) std::printf("  = %.2f x FTS5", g_dm_docs_per_s[m] / g_fts5_docs_per_s);
        if (m == 0 && g_fts5_docs_per_s > 0)
            std::printf(" (goal >= 0.50: %s)", g_dm_docs_per_s[m] >= 0.5 * g_fts5_docs_per_s ? "met" : "NOT met");
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
