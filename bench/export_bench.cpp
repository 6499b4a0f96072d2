// quarvel_export over a volume of the Korean help-page corpus (one
// paragraph a document, the corpus repeated to 250,000 documents), in the
// plain and the csv format with UTF-8 data, against SQLite writing the same
// documents from an FTS5 table to a CSV file as the sqlite3 shell's CSV
// mode does (every value quoted, quotes doubled), in the same run.
//
// One table: ID (QSTRING, the primary key) and BODY (QSTRING, indexed by
// token; the export reads only the documents). Timed: one run of the
// program (the bundle's definition files, the data files, the volume
// opened and closed); making the volume is not. Counters: docs/s, MB/s of
// the documents' text, fts5_docs/s and vs_fts5 (our rate over SQLite's).
// Goal: at least half FTS5's rate.
//
// Corpus: QUARVEL_BENCH_CORPUS names the directory of ko.txt
// (scripts/bench-corpus.sh); QUARVEL_BENCH_DOCS changes the 250,000.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#ifdef EXPORT_BENCH_FTS5
#include <sqlite3.h>

#include "fts5_csv.h"
#include "sqlite_docs.h"
#endif

#include "bench_corpus.h"
#include "dm/data_manager.h"
#include "schema/database_schema.h"

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

struct Scratch {
    std::string path;
    Scratch() {
        char tmpl[] = "/tmp/quarvel_export_bench_XXXXXX";
        if (mkdtemp(tmpl) != nullptr) path = tmpl;
    }
    ~Scratch() {
        if (!path.empty()) nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The corpus lines repeated to the document count.
const std::vector<std::string>& documents() {
    static std::vector<std::string> docs;
    if (!docs.empty()) return docs;
    std::vector<std::string> lines;
    if (!LoadCorpusLines("ko.txt", ~std::size_t(0) >> 1, 1, lines)) return docs;
    std::size_t n = 250000;
    if (const char* c = std::getenv("QUARVEL_BENCH_DOCS")) n = std::strtoul(c, nullptr, 10);
    for (std::size_t i = 0; i < n; ++i) docs.push_back(lines[i % lines.size()]);
    return docs;
}

// Database "bench", table "docs": 0 or the failing code.
int make_volume(const std::string& vol, const std::vector<std::string>& docs) {
    if (::mkdir(vol.c_str(), 0755) != 0) return -1;
    std::vector<database_schema_t> cmds;
    int rc = ParseSchemaCommandText(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA><CreateTableSchema name=\"doc\" "
        "use-aux-db=\"no\"><PrimaryKey sections=\"ID\"/>"
        "<BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
        "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "</CreateTableSchema><CreateTable table-name=\"docs\" with-schema=\"doc\"/></DATABASESCHEMA>",
        cmds);
    DataManager dm(vol, false);
    if (rc == 0) rc = dm.CreateDatabase("bench");
    if (rc == 0) rc = dm.OpenDatabase("bench");
    for (const database_schema_t& c : cmds) {
        if (rc != 0) break;
        if (c.type == DS_MAKE_TABLE_SCHEMA)
            rc = dm.CreateTableSchema(c.table_schema.schema_name, c.table_schema.tschema);
        if (c.type == DS_MAKE_TABLE) rc = dm.CreateTable(c.table.table_name, c.table.with_schema, c.table.alias);
    }
    if (rc == 0) rc = dm.OpenTable("docs", false);
    for (std::size_t i = 0; rc == 0 && i < docs.size(); ++i) {
        q_rec_t id = 0;
        rc = dm.BulkInsertDocument({section_t("ID", std::to_string(i + 1)), section_t("BODY", docs[i])}, id);
    }
    const int crc = dm.CloseDatabase();
    return rc != 0 ? rc : crc;
}

// The program's exit status, its output discarded.
int run_export(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<std::string> copy = args;
        std::vector<char*> argv;
        std::string prog = QUARVEL_EXPORT_PROGRAM;
        argv.push_back(prog.data());
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#ifdef EXPORT_BENCH_FTS5
// The FTS5 table of the documents (id, body) in dir/fts.db: false after a
// failure.
bool fts5_fill(const std::vector<std::string>& docs, const std::string& dir) {
    return bench_sqlite::fillDocsSeconds(docs, dir + "/fts.db", "CREATE VIRTUAL TABLE docs USING fts5(id, body)") >= 0;
}

#endif

void export_corpus(benchmark::State& state, const char* format) {
    const std::vector<std::string>& docs = documents();
    if (docs.empty()) {
        state.SkipWithError("QUARVEL_BENCH_CORPUS/ko.txt not found (scripts/bench-corpus.sh)");
        return;
    }
    Scratch dir;
    const std::string vol = dir.path + "/vol";
    if (make_volume(vol, docs) != 0) {
        state.SkipWithError("volume not made");
        return;
    }
    std::size_t bytes = 0;
    for (const std::string& d : docs) bytes += d.size();
    double ours = 0, theirs = 0;
#ifdef EXPORT_BENCH_FTS5
    Scratch fts;
    if (!fts5_fill(docs, fts.path)) {
        state.SkipWithError("FTS5 table not made");
        return;
    }
#endif
    int round = 0;
    for (auto _ : state) {
        const std::string base = dir.path + "/out" + std::to_string(++round);
        ::mkdir(base.c_str(), 0755);
        const auto start = std::chrono::steady_clock::now();
        const int rc = run_export({"-v", vol, "-b", base, "-f", format, "-u"});
        ours += seconds_since(start);
        if (rc != 0) {
            state.SkipWithError("quarvel_export failed");
            return;
        }
#ifdef EXPORT_BENCH_FTS5
        state.PauseTiming();
        theirs += fts5CsvSeconds(fts.path + "/fts.db", fts.path + "/fts.csv");
        state.ResumeTiming();
#endif
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["docs"] = static_cast<double>(docs.size());
    state.counters["docs/s"] = static_cast<double>(docs.size()) * n / ours;
    state.counters["MB/s"] = static_cast<double>(bytes) / 1e6 * n / ours;
    if (theirs > 0) {
        const double ratio = theirs / ours;
        state.counters["fts5_docs/s"] = static_cast<double>(docs.size()) * n / theirs;
        state.counters["vs_fts5"] = ratio;
        std::cout << "quarvel_export -f " << format << ": " << ratio << " of FTS5's CSV rate; goal at least 0.5"
                  << (ratio < 0.5 ? " NOT met" : " met") << "\n";
    }
}

void BM_ExportPlain(benchmark::State& state) { export_corpus(state, "plain"); }
void BM_ExportCsv(benchmark::State& state) { export_corpus(state, "csv"); }

BENCHMARK(BM_ExportPlain)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCsv)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
