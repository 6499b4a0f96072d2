// quarvel_import applying document-group files through quarveld (5
// workers, loopback) against SQLite FTS5 applying the same changes.
//
// One table: ID (QCHAR[16], the primary key) and BODY (QSTRING,
// INDEX_BY_TOKEN). Timed, each as one run of the tool with -EXECUTE: the
// inserts of every document, then an update of every document (each a key
// lookup and a replacement); and the check pass alone over the updates (the
// lookups only). Against: an FTS5 table (unicode61 tokenizer) beside a
// plain key table, one transaction per document for the inserts and for
// the updates (the key looked up, the body replaced). Figures: documents
// per second of each and the import's ratio to FTS5 (goal: at least 0.5).
// The import runs twice: with the server's default pause after every write
// (100 ms, which alone holds one client below 10 writes a second), and with
// SEARCH_PRIORITY -10, which leaves the pause out.
//
// Corpus: QUARVEL_BENCH_CORPUS names a directory holding ko.txt (made by
// scripts/bench-corpus.sh); its lines are grouped into documents of about
// 1 KB, kDocs of them. Without it the benchmark skips. The volume and the
// server are the server tests' fixture (dictionaries under a key base of
// the process's own, removed with the server).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "load_bench_support.h"
#include "support/requests.h"
#include "support/server_fixture.h"

#ifdef IMPORT_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

constexpr std::size_t kDocs = 120;

std::vector<std::string> loadDocs(std::string& error) {
    std::vector<std::string> docs;
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (dir == nullptr || *dir == '\0') {
        error = "QUARVEL_BENCH_CORPUS not set (run scripts/bench-corpus.sh)";
        return docs;
    }
    std::ifstream in(std::string(dir) + "/ko.txt", std::ios::binary);
    std::string doc, line;
    while (docs.size() < 2 * kDocs && std::getline(in, line)) {
        // The document-group format has no escape for these.
        for (char& c : line)
            if (c == '<' || c == '>' || c == '&') c = ' ';
        doc += line + " ";
        if (doc.size() >= 1024) {
            docs.push_back(std::move(doc));
            doc.clear();
        }
    }
    if (docs.size() < 2 * kDocs) error = std::string("too little text in ") + dir + "/ko.txt";
    return docs;
}

std::string key(std::size_t i) { return "K" + std::to_string(i); }

std::string group(const std::vector<std::string>& docs, std::size_t first, const char* action) {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DOCGRP>\n";
    for (std::size_t i = 0; i < kDocs; ++i)
        s += std::string("<DOCUMENT action=\"") + action + "\" table=\"T\">\n<ID>" + key(i) + "</ID>\n<BODY>" +
             docs[first + i] + "</BODY>\n</DOCUMENT>\n";
    return s + "</DOCGRP>\n";
}

pid_t spawn(const std::vector<std::string>& argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The exit status, -1 for a signal.
int wait_for(pid_t pid) {
    int st = 0;
    if (waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

struct Rates {
    double insert = 0, update = 0, check = 0;
};

Rates g_import, g_no_pause, g_fts5;

// The server's pause after each write (100 ms plus 10 ms per unit of
// SEARCH_PRIORITY) left out.
const std::string kNoPause = "<RETRIEVE SEARCH_PRIORITY=\"-10\"/>";

#ifdef IMPORT_BENCH_SQLITE
// "" or the failure.
std::string fts5Run(const std::string& dir, const std::vector<std::string>& docs, Rates& rates) {
    sqlite3* db = nullptr;
    if (sqlite3_open((dir + "/fts.db").c_str(), &db) != SQLITE_OK) return "sqlite3_open";
    std::string error;
    auto exec = [&](const char* sql) {
        char* msg = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
        error = std::string(sql) + ": " + (msg != nullptr ? msg : "?");
        sqlite3_free(msg);
        return false;
    };
    sqlite3_stmt *add_key = nullptr, *add_body = nullptr, *find = nullptr, *replace = nullptr;
    const bool ready =
        exec("CREATE TABLE keys(id TEXT PRIMARY KEY, doc INTEGER)") &&
        exec("CREATE VIRTUAL TABLE pages USING fts5(body, tokenize='unicode61')") &&
        sqlite3_prepare_v2(db, "INSERT INTO pages(body) VALUES(?1)", -1, &add_body, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "INSERT INTO keys(id, doc) VALUES(?1, ?2)", -1, &add_key, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT doc FROM keys WHERE id = ?1", -1, &find, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "UPDATE pages SET body = ?2 WHERE rowid = ?1", -1, &replace, nullptr) == SQLITE_OK;
    auto step = [&](sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) error = sqlite3_errmsg(db);
        return rc;
    };
    if (ready) {
        auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kDocs && error.empty(); ++i) {
            const std::string k = key(i);
            exec("BEGIN");
            sqlite3_bind_text(add_body, 1, docs[i].data(), static_cast<int>(docs[i].size()), SQLITE_STATIC);
            step(add_body);
            sqlite3_reset(add_body);
            sqlite3_bind_text(add_key, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(add_key, 2, sqlite3_last_insert_rowid(db));
            step(add_key);
            sqlite3_reset(add_key);
            exec("COMMIT");
        }
        rates.insert = static_cast<double>(kDocs) / load_bench::seconds_since(start);
        start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < kDocs && error.empty(); ++i) {
            const std::string k = key(i);
            const std::string& body = docs[kDocs + i];
            exec("BEGIN");
            sqlite3_bind_text(find, 1, k.data(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
            if (step(find) == SQLITE_ROW) {
                sqlite3_bind_int64(replace, 1, sqlite3_column_int64(find, 0));
                sqlite3_bind_text(replace, 2, body.data(), static_cast<int>(body.size()), SQLITE_STATIC);
                step(replace);
                sqlite3_reset(replace);
            }
            sqlite3_reset(find);
            exec("COMMIT");
        }
        rates.update = static_cast<double>(kDocs) / load_bench::seconds_since(start);
    } else if (error.empty()) {
        error = sqlite3_errmsg(db);
    }
    for (sqlite3_stmt* s : {add_key, add_body, find, replace}) sqlite3_finalize(s);
    sqlite3_close(db);
    return error;
}
#endif

// One server on a fresh volume (`extra`: further configuration elements),
// the three timed runs of the tool; "" or the failure.
std::string importRun(const std::vector<std::string>& docs, const std::string& extra, Rates& rates) {
    using namespace server_test;
    const std::string import = QUARVEL_BUILD_DIR "/src/tools/quarvel_import/quarvel_import";
    Volume v(5, extra);
    if (CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>") != 0) return "volume";
    const std::string dir = v.dir.path();
    load_bench::write(dir + "/ins.xml", group(docs, 0, "insert"));
    load_bench::write(dir + "/upd.xml", group(docs, kDocs, "update"));
    Server server(v);
    if (!server.WaitReady()) return "quarveld did not answer";
    const std::string ip = "-ip=127.0.0.1", port_arg = "-port=" + std::to_string(v.port);
    auto timed = [&](const std::vector<std::string>& args) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::string> argv = {import, ip, port_arg};
        argv.insert(argv.end(), args.begin(), args.end());
        const int status = wait_for(spawn(argv));
        const double seconds = load_bench::seconds_since(start);
        return status == 0 ? static_cast<double>(kDocs) / seconds : 0.0;
    };
    rates.insert = timed({"-f=" + dir + "/ins.xml", "-EXECUTE"});
    rates.check = timed({"-f=" + dir + "/upd.xml"});
    rates.update = timed({"-f=" + dir + "/upd.xml", "-EXECUTE"});
    server.Stop(SIGUSR1);
    if (rates.insert == 0 || rates.update == 0 || rates.check == 0) return "quarvel_import failed";
    return "";
}

void BM_ImportThroughServer(benchmark::State& state) {
    std::string error;
    const std::vector<std::string> docs = loadDocs(error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (const std::string e = importRun(docs, "", g_import); !e.empty()) {
            state.SkipWithError(e.c_str());
            break;
        }
        if (const std::string e = importRun(docs, kNoPause, g_no_pause); !e.empty()) {
            state.SkipWithError(e.c_str());
            break;
        }
#ifdef IMPORT_BENCH_SQLITE
        TempDir fts_dir;
        if (const std::string e = fts5Run(fts_dir.path(), docs, g_fts5); !e.empty()) {
            state.SkipWithError(e.c_str());
            break;
        }
#endif
    }
    state.counters["insert_docs_s"] = g_import.insert;
    state.counters["update_docs_s"] = g_import.update;
    state.counters["check_docs_s"] = g_import.check;
    state.counters["no_pause_insert_docs_s"] = g_no_pause.insert;
    state.counters["no_pause_update_docs_s"] = g_no_pause.update;
    if (g_fts5.insert > 0) {
        state.counters["fts5_insert_docs_s"] = g_fts5.insert;
        state.counters["fts5_update_docs_s"] = g_fts5.update;
    }
}

BENCHMARK(BM_ImportThroughServer)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void printSummary() {
    if (g_import.insert <= 0) return;
    std::printf("\n%zu documents of about 1 KB, quarveld with 5 workers on loopback\n", kDocs);
    std::printf("quarvel_import -EXECUTE inserts  %8.1f docs/s\n", g_import.insert);
    std::printf("quarvel_import -EXECUTE updates  %8.1f docs/s\n", g_import.update);
    std::printf("quarvel_import check pass        %8.1f docs/s\n", g_import.check);
    std::printf("the same, SEARCH_PRIORITY -10 (no pause after a write):\n");
    std::printf("quarvel_import -EXECUTE inserts  %8.1f docs/s\n", g_no_pause.insert);
    std::printf("quarvel_import -EXECUTE updates  %8.1f docs/s\n", g_no_pause.update);
    std::printf("quarvel_import check pass        %8.1f docs/s\n", g_no_pause.check);
    if (g_fts5.insert <= 0) return;
    std::printf("FTS5 inserts (a transaction each) %7.1f docs/s\n", g_fts5.insert);
    std::printf("FTS5 updates (a transaction each) %7.1f docs/s\n", g_fts5.update);
    auto ratio = [](const char* what, const Rates& r) {
        const double inserts = r.insert / g_fts5.insert, updates = r.update / g_fts5.update;
        std::printf("ratio%s: inserts %.3f x FTS5, updates %.3f x FTS5 (goal >= 0.50: %s)\n", what, inserts, updates,
                    inserts >= 0.5 && updates >= 0.5 ? "met" : "NOT met");
    };
    ratio("", g_import);
    ratio(" without the pause", g_no_pause);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    benchmark::Shutdown();
    return 0;
}
