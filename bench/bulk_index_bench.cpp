// Load plus bulk index against SQLite FTS5 and Xapian, on the same texts in
// the same run.
//
// Quarvel: table (ID QCHAR[16] primary key, not indexed; BODY QSTRING with
// INDEX_BY_TOKEN or INDEX_BY_MA), every document stored with
// BulkInsertDocument, then BulkIndexTable with a budget of 1,000 MB, then
// the close. FTS5: fts5(id UNINDEXED, body; unicode61), all rows in one
// transaction. Xapian: a database with positions (TermGenerator), one
// commit. Timed: the load, the indexing and the close; making the empty
// volume or database is not.
//
// Every run is a child process of its own, so that its peak resident size
// (the maximum resident set the kernel reports for the child) is its own.
// Counters: MB/s of BODY text, index_MB (Quarvel: the section's term
// dictionary and posting files; FTS5: the database file; Xapian: the
// database directory), maxrss_MB, and for Quarvel vs_fts5 (its MB/s over
// FTS5's of the same corpus). Goals, printed after the table: INDEX_BY_TOKEN
// at least 1.5x FTS5's MB/s, index files no larger than FTS5's database,
// peak memory within the budget.
//
// Corpora (QUARVEL_BENCH_CORPUS, made by scripts/bench-corpus*.sh): ko.txt,
// the Korean help pages grouped into documents of 1-4 KB; en-large.txt, one
// document a line (about 250,000 documents). Without them the runs skip.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

// Xapian's constants come before Berkeley DB's macros of the same names.
#ifdef BULK_BENCH_OTHERS
#include <sqlite3.h>
#include <xapian.h>
#endif

#include "bench_dictionaries.h"
#include "bench_files.h"
#include "dm/data_manager.h"
#include "schema/database_schema.h"

namespace {

// SetMaxBulkMemory gets this number as it stands. printSummary divides it by 1000, which gives
// 1000, and holds maxrss_mb against that.
constexpr std::int64_t kBudget = 1000000;  // 1,000 MB in units of 1,000 bytes

// Carries either the texts or a reason for having none: a non-empty error makes the benchmarks and
// the summary skip this corpus. bytes is the sum of the document sizes, including the newlines
// that grouping adds, and is what MB/s is worked out from.
struct Corpus {
    std::vector<std::string> docs;
    std::size_t bytes = 0;
    std::string error;
};

// With group set, lines are packed into documents of a few KB; without it, a non-empty line is a
// document by itself. A missing directory, an unreadable file or a file with no text comes back in
// error.
Corpus loadCorpus(const std::string& file, bool group) {
    Corpus c;
    const char* dir = std::getenv("QUARVEL_BENCH_CORPUS");
    if (dir == nullptr || *dir == '\0') {
        c.error = "QUARVEL_BENCH_CORPUS not set (run scripts/bench-corpus.sh)";
        return c;
    }
    std::ifstream in(std::string(dir) + "/" + file, std::ios::binary);
    if (!in) {
        c.error = std::string("cannot read ") + dir + "/" + file;
        return c;
    }
    std::string doc, line;
    // Does nothing on an empty doc, so the call after the loop adds no empty document. The clear
    // after the move puts doc back into a known state, since a moved-from string has unspecified
    // contents.
    auto flush = [&] {
        if (doc.empty()) return;
        c.bytes += doc.size();
        c.docs.push_back(std::move(doc));
        doc.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (!group) {
            doc = line;
            flush();
            continue;
        }
        // Lines stay whole, so the sizes are bounds of choice and not hard limits. With 1500 bytes
        // held and a line of 2600, 1500 + 2600 + 1 = 4101 is over 4096, so the held text is closed
        // first. With 1000 bytes held and a line of 3500, the line still joins and the document
        // ends at 4501 bytes.
        if (doc.size() >= 1024 && doc.size() + line.size() + 1 > 4096) flush();
        doc += line;
        doc += '\n';
        if (doc.size() >= 2048) flush();
    }
    // Keeps the last group even when it never reached 2048 bytes.
    flush();
    if (c.docs.empty()) c.error = "empty corpus " + file;
    return c;
}

// The first call loads both files, whichever one is asked for, and later calls reuse them. The
// benchmarks call this before they fork, so reading the corpus stays out of the timed part and the
// child finds the texts already in memory.
const Corpus& corpus(int which) {
    static const Corpus ko = loadCorpus("ko.txt", true);
    static const Corpus en = loadCorpus("en-large.txt", false);
    return which == 0 ? ko : en;
}
const char* const kCorpusNames[2] = {"Korean help pages", "English corpus"};

// Callback for nftw. The walk uses FTW_DEPTH, so a directory comes after its contents and is empty
// when remove reaches it; FTW_PHYS keeps the walk from following symbolic links out of the tree.
int removeEntry(const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }

// path stays empty when mkdtemp fails, and the destructor then removes nothing. The index files
// have to be measured while this object is alive.
struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/bulk_index_bench_XXXXXX";
        if (::mkdtemp(tmpl) != nullptr) path = tmpl;
    }
    ~TempDir() {
        if (!path.empty()) ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    std::string path;
};

// Both overrides report success, so a stream writing here does not go into a failed state. not_eof
// turns an end-of-file argument into another value, because returning eof would mean failure.
class DiscardBuf : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// What a child reports: seconds of the timed part and the index bytes, or
// an error text.
struct Outcome {
    double seconds = 0;
    long long index_bytes = 0;
    // Filled in by the parent from wait4; it does not travel through the pipe.
    double maxrss_mb = 0;
    std::string error;
};

// Runs work in a forked process and brings its Outcome back as one line of text through a pipe.
// The parent closes its own write end first, as read would otherwise never see the end of the
// data, and it reads everything before it waits, so a child blocked on a full pipe cannot hold
// both up.
template <class Work>
Outcome inChild(Work work) {
    Outcome o;
    int fds[2];
    if (::pipe(fds) != 0) return o.error = "pipe", o;
    // Empties the stdio buffer before the fork, so that the child does not start with a copy of
    // pending output that it could print a second time.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The run's local objects, its temporary directory among them, are destroyed before work
        // returns. That matters because _exit below runs no destructors or exit handlers.
        Outcome r = work();
        // For example "3.250000 52428800 " for a good run, or "0.000000 0 sqlite setup" for a
        // failed one. The error goes last because it may contain spaces.
        const std::string msg = std::to_string(r.seconds) + " " + std::to_string(r.index_bytes) + " " + r.error;
        (void)!::write(fds[1], msg.data(), msg.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string msg;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) msg.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    struct rusage ru {};
    // wait4 gives the resource usage of this one child, where getrusage with RUSAGE_CHILDREN would
    // give the largest of all children waited for so far. A child ended by a signal is reported as
    // failed.
    if (::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status)) return o.error = "child failed", o;
    char err[256] = "";
    // With no error text the third conversion matches nothing and err keeps its empty string. The
    // width 255 leaves room for the terminator in err.
    std::sscanf(msg.c_str(), "%lf %lld %255[^\n]", &o.seconds, &o.index_bytes, err);
    o.error = err;
    // Linux gives ru_maxrss in units of 1024 bytes, so 512000 becomes 500.0.
    o.maxrss_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return o;
}

// Indexed by the benchmark's "ma" argument; the schema text and the summary both read it.
const char* const kTypes[2] = {"INDEX_BY_TOKEN", "INDEX_BY_MA"};

// Runs inside the child, so the environment variable and the redirected std::cout do not reach
// other runs. rc carries the first failure through the chain: once it is non-zero the later steps
// are passed over, and its number ends up in the error text.
Outcome quarvelRun(const Corpus& c, int type) {
    TempDir dir;
    Outcome o;
    // Spaces the bases 0x200 apart by process id, so children with different remainders get
    // separate ranges. Process 1000 gets 0x4507D000; the largest base is 0x45FFFC00, which still
    // fits a positive int.
    const int base = 0x45000000 + (getpid() % 0x7FFF) * 0x200;
    ::setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
    {
        // std::cout must get its old buffer back before this block ends, because sink is destroyed
        // there. The block also ends the life of dm before the files are measured.
        DiscardBuf sink;
        std::streambuf* saved = std::cout.rdbuf(&sink);
        DataManager dm(dir.path, BenchInstallRoot(), false, type == 1);
        const std::string text = std::string("<?xml version=\"1.0\"?><DatabaseSchema><CreateTableSchema name=\"s\">") +
                                 "<PrimaryKey sections=\"ID\"/>" +
                                 "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"DO_NOT_INDEX\"/>" +
                                 "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"" + kTypes[type] +
                                 "\"/></CreateTableSchema></DatabaseSchema>";
        Q_TABLE_SCHEMA schema;
        std::string detail;
        int rc = ParseTableSchemaText(text, schema, &detail);
        if (rc == 0) rc = dm.CreateDatabase("bench");
        if (rc == 0) rc = dm.OpenDatabase("bench");
        if (rc == 0) rc = dm.CreateTableSchema("s", schema);
        if (rc == 0) rc = dm.CreateTable("t", "s", "");
        if (rc == 0) rc = dm.OpenTable("t", false);
        // The clock starts once the table is open and stops after both closes, so work that is put
        // off until a close still counts.
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; rc == 0 && i < c.docs.size(); ++i) {
            q_rec_t did = 0;
            rc = dm.BulkInsertDocument({section_t("ID", "H" + std::to_string(i)), section_t("BODY", c.docs[i])}, did);
        }
        if (rc == 0) rc = dm.SetMaxBulkMemory(kBudget);
        if (rc == 0) rc = dm.BulkIndexTable("t");
        if (rc == 0) rc = dm.CloseTable();
        if (rc == 0) rc = dm.CloseDatabase();
        o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::cout.rdbuf(saved);
        if (rc != 0) o.error = "quarvel " + std::to_string(rc);
    }
    // Measured after dm is gone and before dir deletes the files.
    o.index_bytes = sizeBelow(dir.path + "/data/.t.BODY.IDX") + sizeBelow(dir.path + "/data/.t.BODY.POST");
    // Must be given the same base that was exported above.
    RemoveBenchDicSegments(base);
    return o;
}

#ifdef BULK_BENCH_OTHERS
// A setup failure returns before the clock starts. An insert failure is noted and the loop goes
// on, but the error keeps the run out of the results.
Outcome fts5Run(const Corpus& c) {
    TempDir dir;
    Outcome o;
    sqlite3* db = nullptr;
    sqlite3_stmt* ins = nullptr;
    const std::string file = dir.path + "/fts.db";
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "CREATE VIRTUAL TABLE d USING fts5(id UNINDEXED, body, tokenize='unicode61')", nullptr,
                     nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "INSERT INTO d(id, body) VALUES(?1, ?2)", -1, &ins, nullptr) != SQLITE_OK)
        return o.error = "sqlite setup", o;
    const auto start = std::chrono::steady_clock::now();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (std::size_t i = 0; i < c.docs.size(); ++i) {
        const std::string key = "H" + std::to_string(i);
        sqlite3_bind_text(ins, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        // SQLITE_STATIC lets SQLite use the text without copying it, which holds because the
        // corpus outlives the statement. The key is a loop local and is bound with
        // SQLITE_TRANSIENT, so SQLite makes its own copy.
        sqlite3_bind_text(ins, 2, c.docs[i].data(), static_cast<int>(c.docs[i].size()), SQLITE_STATIC);
        if (sqlite3_step(ins) != SQLITE_DONE) o.error = "insert";
        // A stepped statement has to be reset before new values can be bound to it.
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The statement goes first, since sqlite3_close refuses a connection that still has
    // unfinalized statements.
    sqlite3_finalize(ins);
    sqlite3_close(db);
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.index_bytes = sizeBelow(file);
    return o;
}

Outcome xapianRun(const Corpus& c) {
    TempDir dir;
    Outcome o;
    const auto start = std::chrono::steady_clock::now();
    try {
        Xapian::WritableDatabase db(dir.path + "/x", Xapian::DB_CREATE_OR_OVERWRITE);
        Xapian::TermGenerator tg;
        for (const std::string& text : c.docs) {
            Xapian::Document doc;
            // A Xapian::Document is a handle to shared contents, so the terms that index_text
            // generates appear in doc.
            tg.set_document(doc);
            tg.index_text(text);
            db.add_document(doc);
        }
        db.commit();
    } catch (const Xapian::Error& e) {
        o.error = e.get_msg();
    }
    o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    o.index_bytes = sizeBelow(dir.path + "/x");
    return o;
}
#endif

// Results by engine and corpus, for the summary.
std::map<std::string, Outcome> g_results;

// Only a run without an error enters g_results, so finding an entry there means that the run
// succeeded. SetIterationTime supplies the child's own seconds, as UseManualTime requires, which
// leaves the fork and the clean-up out. 50,000,000 bytes in 4 s give 12.5 MB/s.
void report(benchmark::State& state, const std::string& name, const Corpus& c, const Outcome& o) {
    if (!o.error.empty()) {
        state.SkipWithError(o.error.c_str());
        return;
    }
    state.SetIterationTime(o.seconds);
    state.counters["MB/s"] = static_cast<double>(c.bytes) / 1e6 / o.seconds;
    state.counters["index_MB"] = static_cast<double>(o.index_bytes) / 1e6;
    state.counters["maxrss_MB"] = o.maxrss_mb;
    g_results[name] = o;
}

void BM_QuarvelBulk(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0)), type = static_cast<int>(state.range(1));
    const Corpus& c = corpus(which);
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    for (auto _ : state)
        report(state, "quarvel/" + std::to_string(which) + "/" + std::to_string(type), c,
               inChild([&] { return quarvelRun(c, type); }));
    // Both runs read the same corpus, so the ratio of MB/s is the inverse ratio of the seconds: 30
    // s for FTS5 and 15 s here give 2.0. The counter is left out when either result is missing,
    // for example through a benchmark filter.
    auto f = g_results.find("fts5/" + std::to_string(which));
    auto q = g_results.find("quarvel/" + std::to_string(which) + "/" + std::to_string(type));
    if (f != g_results.end() && q != g_results.end()) state.counters["vs_fts5"] = f->second.seconds / q->second.seconds;
}

#ifdef BULK_BENCH_OTHERS
void BM_Fts5(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const Corpus& c = corpus(which);
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    for (auto _ : state) report(state, "fts5/" + std::to_string(which), c, inChild([&] { return fts5Run(c); }));
}

void BM_Xapian(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const Corpus& c = corpus(which);
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    for (auto _ : state) report(state, "xapian/" + std::to_string(which), c, inChild([&] { return xapianRun(c); }));
}

// FTS5 first, so that the Quarvel runs can give their ratio.
BENCHMARK(BM_Fts5)->ArgName("corpus")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_Xapian)->ArgName("corpus")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
#endif
// INDEX_BY_MA is registered for the Korean corpus only. One iteration means one child process for
// a line of the table.
BENCHMARK(BM_QuarvelBulk)
    ->ArgNames({"corpus", "ma"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Works from g_results alone, so runs that were skipped, failed or filtered out leave no line.
void printSummary() {
    std::printf(
        "\nGoals: INDEX_BY_TOKEN at least 1.5x FTS5's MB/s; index files no larger than FTS5's database; "
        "peak memory within the %lld MB budget\n",
        static_cast<long long>(kBudget / 1000));
    for (int which = 0; which < 2; ++which) {
        const Corpus& c = corpus(which);
        if (!c.error.empty()) continue;
        std::printf("%s: %zu documents, %.1f MB\n", kCorpusNames[which], c.docs.size(),
                    static_cast<double>(c.bytes) / 1e6);
        auto f = g_results.find("fts5/" + std::to_string(which));
        for (int type = 0; type < 2; ++type) {
            auto q = g_results.find("quarvel/" + std::to_string(which) + "/" + std::to_string(type));
            if (q == g_results.end()) continue;
            const double mbs = static_cast<double>(c.bytes) / 1e6 / q->second.seconds;
            std::printf("  quarvel %-15s %7.2f MB/s, index %7.1f MB, max resident %7.1f MB", kTypes[type], mbs,
                        static_cast<double>(q->second.index_bytes) / 1e6, q->second.maxrss_mb);
            if (q->second.maxrss_mb > kBudget / 1000.0) std::printf(" (memory NOT met)");
            // The speed and size goals are for INDEX_BY_TOKEN, so the other type prints no
            // comparison. 30 s for FTS5 against 24 s gives 1.25x, which is marked NOT met.
            if (f != g_results.end() && type == 0) {
                const double ratio = f->second.seconds / q->second.seconds;
                std::printf("; %.2fx FTS5's MB/s%s; index %.2fx FTS5's database%s", ratio,
                            ratio < 1.5 ? " (NOT met)" : "",
                            static_cast<double>(q->second.index_bytes) / static_cast<double>(f->second.index_bytes),
                            q->second.index_bytes > f->second.index_bytes ? " (NOT met)" : "");
            }
            std::printf("\n");
        }
        for (const char* other : {"fts5", "xapian"}) {
            auto o = g_results.find(std::string(other) + "/" + std::to_string(which));
            if (o == g_results.end()) continue;
            std::printf("  %-23s %7.2f MB/s, index %7.1f MB, max resident %7.1f MB\n", other,
                        static_cast<double>(c.bytes) / 1e6 / o->second.seconds,
                        static_cast<double>(o->second.index_bytes) / 1e6, o->second.maxrss_mb);
        }
    }
}

}  // namespace

// The summary comes after the benchmarks because they fill g_results, and it prints below the
// result table.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
