// The table dumps of the large English corpus beside sqlite3 and
// db5.3_dump on the same rows, one run each.
//
// Corpus: the large English corpus (bench_corpus.h); without it the
// benchmark skips. Not timed: the volume (one table, section B indexed
// INDEX_BY_TOKEN, the documents appended in order) and the SQLite file of
// the same rows (rowid, body). Timed, each program run to its end with its
// standard output read by this process: `quarvel_dump_table_csv`,
// `quarvel_dump_table_to_file -f xml` (into a scratch directory),
// `sqlite3 -csv FILE "SELECT rowid, body FROM d"` and `db5.3_dump` of the
// table's document file. Printed: documents and MB (of the dump's bytes)
// a second. Goal: each dump at least half of sqlite3's document rate.
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_corpus.h"
#include "bench_volume.h"
#include "common/test_files.h"
#include "common/test_programs.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    const char* name;
    int status = -1;
    double seconds = 0;
    double bytes = 0;
};

Run timed(const char* name, const std::string& path, const std::vector<std::string>& args, const std::string& cwd = "",
          const std::string& output_file = "") {
    Run r{name};
    std::string out;
    const auto t0 = Clock::now();
    r.status = RunProgramAt(path, args, out, "", cwd);
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    r.bytes = static_cast<double>(out.size());
    struct stat st {};
    if (!output_file.empty() && stat(output_file.c_str(), &st) == 0) r.bytes = static_cast<double>(st.st_size);
    return r;
}

bool build_sqlite(const std::string& file, const std::vector<std::string>& docs) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_exec(db, "CREATE TABLE d(body TEXT); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO d(rowid, body) VALUES(?, ?)", -1, &ins, nullptr);
    for (std::size_t i = 0; i < docs.size(); ++i) {
        sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i + 1));
        sqlite3_bind_text(ins, 2, docs[i].c_str(), -1, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main() {
    std::vector<std::string> docs;
    if (!LoadEnglishCorpus(docs)) {
        std::printf("dump_bench: no corpus (set QUARVEL_BENCH_CORPUS, see scripts/bench-corpus-en.sh); skipped\n");
        return 0;
    }
    TempDir dir;
    const std::string vol = dir.file("vol");
    mkdir(vol.c_str(), 0755);
    {
        std::unique_ptr<DataManager> dm;
        if (int rc = BuildBenchVolume(vol, "INDEX_BY_TOKEN", docs, dm)) {
            std::fprintf(stderr, "volume build failed: %d\n", rc);
            return 1;
        }
        dm->CloseDatabase();
    }
    WriteFileBytes(vol + "/VERSION", "3.1.30\n");
    const std::string sqlite_file = dir.file("d.sqlite");
    if (!build_sqlite(sqlite_file, docs)) {
        std::fprintf(stderr, "sqlite file build failed\n");
        return 1;
    }
    const std::string scratch = dir.file("xml");
    mkdir(scratch.c_str(), 0755);
    const std::string tools = QUARVEL_BUILD_DIR "/src/tools/";
    const std::vector<Run> runs = {
        timed("quarvel_dump_table_csv", tools + "quarvel_dump_table_csv/quarvel_dump_table_csv",
              {"-v", vol, "-d", "db", "-t", "t"}),
        timed("quarvel_dump_table_to_file -f xml", tools + "quarvel_dump_table_to_file/quarvel_dump_table_to_file",
              {"-f", "xml", "-v", vol, "-d", "db", "-t", "t"}, scratch, scratch + "/t.xml"),
        timed("sqlite3 -csv", "/usr/bin/sqlite3", {"-csv", sqlite_file, "SELECT rowid, body FROM d"}),
        timed("db5.3_dump", "/usr/bin/db5.3_dump", {vol + "/data/t.DOC"}),
    };
    const double n = static_cast<double>(docs.size());
    std::printf("%zu documents\n%-36s %8s %12s %10s\n", docs.size(), "program", "seconds", "docs/s", "MB/s");
    for (const Run& r : runs) {
        if (r.status != 0) {
            std::printf("%-36s failed (status %d)\n", r.name, r.status);
            continue;
        }
        std::printf("%-36s %8.2f %12.0f %10.2f\n", r.name, r.seconds, n / r.seconds, r.bytes / r.seconds / 1e6);
    }
    const double sqlite_rate = runs[2].status == 0 ? n / runs[2].seconds : 0;
    for (int i = 0; i < 2; ++i) {
        const double rate = runs[i].status == 0 ? n / runs[i].seconds : 0;
        std::printf("goal: %s at least half of sqlite3's rate: %s (ratio %.2f)\n", runs[i].name,
                    sqlite_rate > 0 && rate >= sqlite_rate / 2 ? "met" : "NOT met",
                    sqlite_rate > 0 ? rate / sqlite_rate : 0.0);
    }
    return 0;
}
