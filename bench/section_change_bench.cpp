// Adding a QCHAR[16] section with a default to every stored document and
// removing it again, through the basic_section_add and section_remove
// programs, beside SQLite adding the column, setting it on every row and
// dropping it, on the same rows in the same run. Documents per second of
// the whole add-and-remove; goal: no slower than SQLite.
//
// Corpus: QUARVEL_BENCH_CORPUS names a directory with en-large.txt (one
// document a line, about 250,000; scripts/bench-corpus-en.sh). Without it
// the benchmark is skipped. Needs SQLite (SECTION_BENCH_SQLITE).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#ifdef SECTION_BENCH_SQLITE
#include <sqlite3.h>
#endif

#include "load_bench_support.h"
#include "reru/rm_m.h"

namespace {

std::vector<std::string> readLines(std::string& error) {
    std::vector<std::string> lines;
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (dir == nullptr || *dir == '\0') {
        error = "QUARVEL_BENCH_CORPUS not set (run scripts/bench-corpus-en.sh)";
        return lines;
    }
    std::ifstream in(std::string(dir) + "/en-large.txt", std::ios::binary);
    if (!in) error = std::string("cannot read ") + dir + "/en-large.txt";
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The volume: database "bench", schema "doc" (ID QCHAR[16] key, BODY
// QSTRING), table "docs" with one document per line, stored directly.
int buildVolume(const std::string& vol, const std::vector<std::string>& lines) {
    rm_m rm;
    int rc = rm.CreateDatabase("bench", vol);
    if (rc == 0) rc = rm.OpenDatabase("bench", vol, false);
    if (rc != 0) return rc;
    Q_TABLE_SCHEMA schema;
    schema.BS = {Basic_Section("ID", "QCHAR[16]", "DO_NOT_INDEX", ""),
                 Basic_Section("BODY", "QSTRING", "DO_NOT_INDEX", "")};
    schema.PK = {"ID"};
    schema.schema_name = "doc";
    rc = rm.CreateSchema(nullptr, "doc", schema);
    if (rc == 0) rc = rm.CreateTable(nullptr, "docs", "doc", "", 1);
    Q_TABLE_SCHEMA opened;
    Q_TABLEHandler table;
    if (rc == 0) rc = rm.OpenTable(nullptr, "docs", opened, table);
    for (std::size_t i = 0; rc == 0 && i < lines.size(); ++i) {
        q_rec_t did = 0;
        rc = rm.InsertDocument(nullptr, table, opened,
                               {section_t("ID", 16, std::to_string(i + 1)), section_t("BODY", lines[i])}, did);
    }
    if (table.STATIC_SEC_DB != nullptr) rm.CloseTable(table);
    const int crc = rm.CloseDatabase(vol);
    return rc != 0 ? rc : crc;
}

// Runs a built program (beside this benchmark's folder), its output
// dropped: its exit status.
int runTool(const std::string& name, const std::vector<std::string>& args) {
    const std::string path = std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + name + "/" + name;
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        std::vector<std::string> copy = args;
        std::string prog = path;
        std::vector<char*> argv{prog.data()};
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(prog.c_str(), argv.data());
        ::_exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

#ifdef SECTION_BENCH_SQLITE
// SQLite's seconds for the same change on the same rows; negative on an error.
double sqliteSeconds(const std::vector<std::string>& lines, const std::string& dir) {
    sqlite3* db = nullptr;
    if (sqlite3_open((dir + "/rows.db").c_str(), &db) != SQLITE_OK) return -1;
    auto exec = [&](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    bool ok = exec("CREATE TABLE docs(id TEXT PRIMARY KEY, body TEXT)") && exec("BEGIN");
    sqlite3_stmt* ins = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO docs VALUES(?, ?)", -1, &ins, nullptr) == SQLITE_OK;
    for (std::size_t i = 0; ok && i < lines.size(); ++i) {
        const std::string id = std::to_string(i + 1);
        sqlite3_bind_text(ins, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, lines[i].c_str(), static_cast<int>(lines[i].size()), SQLITE_STATIC);
        ok = sqlite3_step(ins) == SQLITE_DONE;
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    ok = ok && exec("COMMIT");
    const auto start = std::chrono::steady_clock::now();
    ok = ok && exec("ALTER TABLE docs ADD COLUMN code TEXT DEFAULT 'abcdefgh'") &&
         exec("UPDATE docs SET code = 'abcdefgh'") && exec("ALTER TABLE docs DROP COLUMN code");
    const double s = load_bench::seconds_since(start);
    sqlite3_close(db);
    return ok ? s : -1;
}
#endif

void BM_SectionAddRemove(benchmark::State& state) {
    std::string error;
    static const std::vector<std::string> lines = readLines(error);
    if (lines.empty()) {
        state.SkipWithError(error.empty() ? "empty corpus" : error.c_str());
        return;
    }
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        load_bench::ScratchDir dir;
        const std::string vol = dir.path + "/vol";
        ::mkdir(vol.c_str(), 0755);
        if (buildVolume(vol, lines) != 0) {
            state.SkipWithError("volume not built");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int add = runTool("basic_section_add", {vol, "bench", "doc", "CODE", "QCHAR[16]", "DO_NOT_INDEX",
                                                      "abcdefgh", "", "", "", "0", "0", "0", "0", "0", "-1", "-1"});
        const int drop = add == 0 ? runTool("section_remove", {vol, "bench", "doc", "CODE"}) : -1;
        ours = load_bench::seconds_since(start);
        state.PauseTiming();
        if (add != 0 || drop != 0) {
            state.SkipWithError("basic_section_add or section_remove failed");
            return;
        }
#ifdef SECTION_BENCH_SQLITE
        theirs = sqliteSeconds(lines, dir.path);
#endif
        state.ResumeTiming();
    }
    const double n = static_cast<double>(lines.size());
    state.counters["docs"] = n;
    state.counters["docs_per_s"] = ours > 0 ? n / ours : 0;
    if (theirs > 0) {
        state.counters["sqlite_docs_per_s"] = n / theirs;
        state.counters["ratio_vs_sqlite"] = theirs / ours;
        std::printf("section add+remove: %.0f docs/s, SQLite %.0f docs/s, ratio %.2f (goal: >= 1.00)%s\n", n / ours,
                    n / theirs, theirs / ours, theirs / ours >= 1.0 ? "" : " NOT met");
    } else {
        std::printf("section add+remove: %.0f docs/s (SQLite not run)\n", n / ours);
    }
}

BENCHMARK(BM_SectionAddRemove)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
