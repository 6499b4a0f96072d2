// The tagged-text bulk load (the -l command of quarvel_dbadmin, without
// indexing) against SQLite inserting the same documents into a plain table.
//
// One table: ID (QSTRING, the primary key) and BODY (QSTRING, indexed by
// token, but a bulk load only stores). Each corpus line is one document,
// written as "@DOCUMENT\n#ID=<n>\n#BODY=<line>\n" into one data file. Timed:
// ProcessLoaderSchema over that file (parse of the loader schema, reading,
// splitting, checking, storing every document and its key, closing the
// volume); making the volume and the table is not. Against: a SQLite table
// (id TEXT PRIMARY KEY, body TEXT) filled with the same documents in one
// transaction, the close included. Counters: MB/s of the data file, docs/s,
// and vs_sqlite (our MB/s over SQLite's of the same run).
//
// Corpora: QUARVEL_BENCH_CORPUS names a directory with ko.txt (the Korean
// LibreOffice help pages, one paragraph a line; scripts/bench-corpus.sh)
// and en-large.txt (the 60 MB English corpus, one document a line;
// scripts/bench-corpus-en.sh). A missing corpus skips its benchmark.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "admin/load_commands.h"
#include "admin/schema_commands.h"

#ifdef LOAD_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

struct Corpus {
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    std::string error;
};

Corpus readCorpus(const std::string& name)
{
    Corpus c;
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (dir == nullptr || *dir == '\0') {
        c.error = "QUARVEL_BENCH_CORPUS not set (run scripts/bench-corpus.sh and bench-corpus-en.sh)";
        return c;
    }
    std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
    if (!in) {
        c.error = std::string("cannot read ") + dir + "/" + name;
        return c;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        c.bytes += line.size();
        c.lines.push_back(line);
    }
    return c;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        char tmpl[] = "/tmp/quarvel_load_bench_XXXXXX";
        if (mkdtemp(tmpl) != nullptr) path = tmpl;
    }
    ~ScratchDir()
    {
        if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

// The console output of the commands goes nowhere while they run.
struct Quiet {
    std::ostringstream sink;
    std::streambuf* old = std::cout.rdbuf(sink.rdbuf());
    ~Quiet() { std::cout.rdbuf(old); }
};

std::string dataFile(const Corpus& c, std::size_t& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < c.lines.size(); ++i)
        text += "@DOCUMENT\n#ID=" + std::to_string(i + 1) + "\n#BODY=" + c.lines[i] + "\n";
    bytes = text.size();
    return text;
}

void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

#ifdef LOAD_BENCH_SQLITE
// SQLite's seconds for the same documents, or a negative value.
double sqliteSeconds(const Corpus& c, const std::string& dir)
{
    sqlite3* db = nullptr;
    const auto start = std::chrono::steady_clock::now();
    if (sqlite3_open((dir + "/plain.db").c_str(), &db) != SQLITE_OK) return -1;
    sqlite3_exec(db, "CREATE TABLE docs(id TEXT PRIMARY KEY, body TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO docs VALUES(?, ?)", -1, &st, nullptr);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        sqlite3_bind_text(st, 1, id.c_str(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, c.lines[i].data(), static_cast<int>(c.lines[i].size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return seconds_since(start);
}
#endif

void loadCorpus(benchmark::State& state, const char* corpus_name)
{
    static std::vector<std::pair<std::string, Corpus>> cache;
    const Corpus* found = nullptr;
    for (const auto& [n, c] : cache)
        if (n == corpus_name) found = &c;
    if (found == nullptr) {
        cache.emplace_back(corpus_name, readCorpus(corpus_name));
        found = &cache.back().second;
    }
    const Corpus& corpus = *found;
    if (!corpus.error.empty() || corpus.lines.empty()) {
        state.SkipWithError(corpus.error.empty() ? "empty corpus" : corpus.error.c_str());
        return;
    }
    std::size_t bytes = 0;
    const std::string text = dataFile(corpus, bytes);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ScratchDir dir;
        const std::string vol = dir.path + "/vol";
        const std::string data = dir.path + "/docs.txt";
        write(data, text);
        const std::string schema = dir.path + "/load.xml";
        write(schema, "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"bench\" volume-dir=\"" + vol +
                          "\" quarvel-root=\"/\">\n<DocStructure name=\"d\" border-string=\"@DOCUMENT\">"
                          "<Tag name=\"#ID=\" mapping-section=\"ID\"/><Tag name=\"#BODY=\" mapping-section=\"BODY\"/>"
                          "</DocStructure>\n<LoaderMap table=\"docs\" doc-structure=\"d\" file=\"" + data +
                          "\" encoding=\"UTF-8\"/>\n</LoaderSchema>\n");
        int rc = 0;
        {
            Quiet quiet;
            rc = ProcessDatabaseSchemaBuffer(
                "<DatabaseSchema><CreateDatabase database-name=\"bench\" volume-dir=\"" + vol + "\"/>"
                "<CreateTableSchema name=\"doc\"><PrimaryKey sections=\"ID\"/>"
                "<BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
                "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
                "</CreateTableSchema><CreateTable table-name=\"docs\" with-schema=\"doc\"/></DatabaseSchema>");
        }
        if (rc != 0) {
            state.SkipWithError("volume not created");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::string desc;
        {
            Quiet quiet;
            rc = ProcessLoaderSchema(schema, true, desc);
        }
        ours += seconds_since(start);
        state.PauseTiming();
        if (rc != 0) {
            state.SkipWithError("load failed");
            return;
        }
#ifdef LOAD_BENCH_SQLITE
        theirs += sqliteSeconds(corpus, dir.path);
#endif
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    const double mb = static_cast<double>(bytes) / 1e6;
    state.counters["docs"] = static_cast<double>(corpus.lines.size());
    state.counters["MB"] = mb;
    state.counters["MB/s"] = mb * n / ours;
    state.counters["docs/s"] = static_cast<double>(corpus.lines.size()) * n / ours;
    if (theirs > 0) {
        state.counters["sqlite_MB/s"] = mb * n / theirs;
        state.counters["vs_sqlite"] = theirs / ours;
    }
}

void BM_LoadKoreanHelpPages(benchmark::State& state)
{
    loadCorpus(state, "ko.txt");
}
void BM_LoadEnglishCorpus(benchmark::State& state)
{
    loadCorpus(state, "en-large.txt");
}

BENCHMARK(BM_LoadKoreanHelpPages)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadEnglishCorpus)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
