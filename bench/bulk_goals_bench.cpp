// The bulk road end to end beside SQLite FTS5, Sphinx's indexer, PostgreSQL
// 15 and Xapian, in one run: the
// tagged-text load (-l) plus the bulk index (-i) of the administration tool
// over the large English corpus and the Korean help pages, then the export
// (quarvel_export -f csv) and the table dump (quarvel_dump_table_csv) of the
// volume beside FTS5's rows written as CSV and `sqlite3 -csv`.
//
// Table: ID (QSTRING, the primary key, not indexed), BODY (QSTRING,
// INDEX_BY_TOKEN; INDEX_BY_MA is run on the Korean pages and reported
// apart). One corpus line is one document. Every Quarvel build runs in a
// child process (its peak resident size is its own) with the budget the
// administration tool computes for this machine; making the empty volume
// is not timed. FTS5: fts5(id UNINDEXED, body; unicode61), every row in one
// transaction; Sphinx: indexer over a tsvpipe source, the text stored as
// well (peer_servers.h); PostgreSQL: COPY into a table of its own cluster,
// then its GIN index (the cluster's start not timed, the table's size with
// its index and TOAST counted); Xapian: positions, one commit.
//
// Printed per corpus: seconds (load, index; and the index by three
// cooperating index processes, the most that share a table), peak RSS
// beside the budget,
// the data/ directory and the whole volume beside FTS5's file and the
// layout's own bytes (bench_layout.h: what the stored records need), each
// store's file beside its records, and the goals with "NOT met" where one
// falls short: load plus index at least the speed of the faster of FTS5
// and Sphinx's indexer, peak RSS at most the
// budget, data/ at most 1.2x the layout's own bytes, export and dump at
// least 0.5x FTS5's CSV output.
//
// Corpora: QUARVEL_BENCH_CORPUS (scripts/bench-corpus.sh, bench-corpus-en.sh).
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <libpq-fe.h>
#include <xapian.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "admin/admin_guard.h"
#include "admin/index_commands.h"
#include "admin/load_commands.h"
#include "admin/schema_commands.h"
#include "bench_corpus.h"
#include "bench_dictionaries.h"
#include "bench_files.h"
#include "bench_layout.h"
#include "fts5_csv.h"
#include "common/test_files.h"
#include "common/test_programs.h"
#include "load_bench_support.h"
#include "peer_servers.h"
#include "share/iconv_str.h"
#include "sqlite_docs.h"

namespace {

using Clock = std::chrono::steady_clock;
using load_bench::Quiet;
using load_bench::seconds_since;
using load_bench::write;

std::string volumeSchema(const std::string& vol, const char* type) {
    return "<DatabaseSchema><CreateDatabase database-name=\"bench\" volume-dir=\"" + vol +
           "\"/><CreateTableSchema name=\"doc\" use-aux-db=\"no\"><PrimaryKey sections=\"ID\"/>"
           "<BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
           "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"" +
           type + "\"/></CreateTableSchema><CreateTable table-name=\"docs\" with-schema=\"doc\"/></DatabaseSchema>";
}

struct Build {
    bool ok = false;
    double load = 0, index = 0, rss_mb = 0;
    long long data_bytes = 0, volume_bytes = 0, layout_bytes = 0;
    std::vector<bench_layout::Store> stores;
};

// The bulk index of the loaded volume by `processes` cooperating index
// commands started together (each its own process, as several -i runs of
// the administration tool): true when every one succeeded.
bool cooperatingIndex(const std::string& schema, long budget, int processes) {
    std::vector<pid_t> pids;
    bool ok = true;
    for (int i = 0; i < processes; ++i) {
        std::fflush(stdout);
        const pid_t pid = ::fork();
        if (pid == 0) {
            Quiet q;
            std::string desc;
            ::_exit(ProcessIndexSchema(schema, budget, desc, 0) == 0 ? 0 : 1);
        }
        if (pid < 0)
            ok = false;
        else
            pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    return ok;
}

// Load plus bulk index in a child; the volume stays in `dir` for the reads.
// With `processes` above 1 the index is built by that many cooperating
// index commands.
Build quarvelBuild(const std::vector<std::string>& docs, const std::string& dir, const char* type, long budget,
                   int processes = 1) {
    Build b;
    const std::string vol = dir + "/vol", data = dir + "/docs.txt", schema = dir + "/load.xml";
    {
        std::string text;
        for (std::size_t i = 0; i < docs.size(); ++i)
            text += "@DOCUMENT\n#ID=" + std::to_string(i + 1) + "\n#BODY=" + docs[i] + "\n";
        write(data, text);
    }
    write(schema, load_bench::docsLoaderSchema(vol, data, BenchInstallRoot()));
    {
        Quiet q;
        if (ProcessDatabaseSchemaBuffer(volumeSchema(vol, type)) != 0) return b;
    }
    int fds[2];
    if (::pipe(fds) != 0) return b;
    std::fflush(stdout);
    const int base = 0x46000000 + (getpid() % 0x7FFF) * 0x200;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("QUARVEL_SHM_KEY_BASE", std::to_string(base).c_str(), 1);
        double t[2] = {-1, -1};
        {
            Quiet q;
            std::string desc;
            auto start = Clock::now();
            if (ProcessLoaderSchema(schema, true, desc) == 0) {
                t[0] = seconds_since(start);
                start = Clock::now();
                if (processes > 1 ? cooperatingIndex(schema, budget, processes)
                                  : ProcessIndexSchema(schema, budget, desc, 0) == 0)
                    t[1] = seconds_since(start);
            }
        }
        RemoveBenchDicSegments(base);
        (void)!::write(fds[1], t, sizeof t);
        ::_exit(0);
    }
    ::close(fds[1]);
    double t[2] = {-1, -1};
    (void)!::read(fds[0], t, sizeof t);
    ::close(fds[0]);
    int status = 0;
    struct rusage ru {};
    if (::wait4(pid, &status, 0, &ru) != pid || !WIFEXITED(status) || t[0] < 0 || t[1] < 0) return b;
    b.ok = true;
    b.load = t[0];
    b.index = t[1];
    b.rss_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    b.data_bytes = sizeBelow(vol + "/data");
    b.volume_bytes = sizeBelow(vol);
    if (!bench_layout::layoutOf(vol + "/data", b.stores, b.layout_bytes)) b.layout_bytes = -1;
    return b;
}

double fts5Build(const std::vector<std::string>& docs, const std::string& file) {
    return bench_sqlite::fillDocsSeconds(
        docs, file, "CREATE VIRTUAL TABLE docs USING fts5(id UNINDEXED, body, tokenize='unicode61')");
}

double xapianBuild(const std::vector<std::string>& docs, const std::string& dir) {
    const auto start = Clock::now();
    try {
        Xapian::WritableDatabase db(dir, Xapian::DB_CREATE_OR_OVERWRITE);
        Xapian::TermGenerator tg;
        for (const std::string& text : docs) {
            Xapian::Document doc;
            tg.set_document(doc);
            tg.index_text(text);
            db.add_document(doc);
        }
        db.commit();
    } catch (const Xapian::Error&) {
        return -1;
    }
    return seconds_since(start);
}

// The documents as the peers take them: PostgreSQL refuses a byte that is
// no part of a UTF-8 character (the English corpus has a few), so such a
// byte becomes '?', as the system's own conversion makes it.
std::vector<peers::PeerDoc> peerDocs(const std::vector<std::string>& docs) {
    std::vector<peers::PeerDoc> out;
    out.reserve(docs.size());
    for (const std::string& d : docs) {
        peers::PeerDoc p;
        if (IconvString("UTF-8", "UTF-8", d, p.indexed) != 0) p.indexed = d;
        out.push_back(std::move(p));
    }
    return out;
}

// Sphinx's indexer over the documents: its seconds (-1 when it failed) and
// the index files' bytes.
double sphinxBuild(const std::vector<peers::PeerDoc>& docs, const std::string& dir, long long& bytes) {
    ::mkdir(dir.c_str(), 0755);
    peers::SphinxServer sphinx(dir);
    const auto start = Clock::now();
    if (!sphinx.Index(docs)) return -1;
    const double s = seconds_since(start);
    bytes = sizeBelow(dir) - sizeBelow(dir + "/docs.tsv") - sizeBelow(dir + "/sphinx.conf") -
            sizeBelow(dir + "/indexer.log");
    return s;
}

// PostgreSQL's COPY and GIN index: seconds (-1 when it failed) and the
// table's bytes with its index and TOAST.
double postgresBuild(const std::vector<peers::PeerDoc>& docs, const std::string& dir, long long& bytes) {
    peers::PostgresServer pg(dir);
    if (!pg.Start()) return -1;
    const auto start = Clock::now();
    if (!pg.Load(docs)) return -1;
    const double s = seconds_since(start);
    bytes = -1;
    if (PGconn* db = PQconnectdb(pg.conninfo().c_str()); db != nullptr) {
        if (PQstatus(db) == CONNECTION_OK) {
            PGresult* r = PQexec(db, "SELECT pg_total_relation_size('d')");
            if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) bytes = std::atoll(PQgetvalue(r, 0, 0));
            PQclear(r);
        }
        PQfinish(db);
    }
    return s;
}

double program(const std::string& path, const std::vector<std::string>& args, const std::string& cwd = "") {
    std::string out;
    const auto start = Clock::now();
    const int rc = RunProgramAt(path, args, out, "", cwd);
    return rc == 0 ? seconds_since(start) : -1;
}

bool g_all_met = true;

void goal(const char* what, double value, double target, bool at_least) {
    const bool met = value >= 0 && (at_least ? value >= target : value <= target);
    if (!met) g_all_met = false;
    std::printf("  goal %-46s %7.2f (%s %.2f)%s\n", what, value, at_least ? "at least" : "at most", target,
                met ? "" : "  NOT met");
}

void corpusRun(const char* title, const std::vector<std::string>& docs, long budget, bool with_ma) {
    std::size_t bytes = 0;
    for (const std::string& d : docs) bytes += d.size();
    std::printf("\n%s: %zu documents, %.1f MB of text\n", title, docs.size(), bytes / 1e6);
    TempDir dir;
    const std::string fts = dir.file("fts.db");
    const double f = fts5Build(docs, fts);
    const long long fts_bytes = sizeBelow(fts);
    const double x = xapianBuild(docs, dir.file("xapian"));
    const long long x_bytes = sizeBelow(dir.file("xapian"));
    const std::vector<peers::PeerDoc> pdocs = peerDocs(docs);
    long long sphinx_bytes = 0, pg_bytes = 0;
    const double sx = sphinxBuild(pdocs, dir.file("sphinx"), sphinx_bytes);
    const double pg = postgresBuild(pdocs, dir.path(), pg_bytes);
    const std::string qdir = dir.file("q");
    ::mkdir(qdir.c_str(), 0755);
    const Build q = quarvelBuild(docs, qdir, "INDEX_BY_TOKEN", budget);
    if (!q.ok || f <= 0) {
        std::printf("  build failed (quarvel %s, fts5 %.2f)\n", q.ok ? "ok" : "failed", f);
        g_all_met = false;
        return;
    }
    const double ours = q.load + q.index;
    std::printf("  %-28s %7.2f s (load %.2f, index %.2f), peak RSS %7.1f MB, data/ %7.1f MB, volume %7.1f MB\n",
                "quarvel INDEX_BY_TOKEN", ours, q.load, q.index, q.rss_mb, q.data_bytes / 1e6, q.volume_bytes / 1e6);
    // Up to three index commands share a table, each indexing the sections
    // it claims: this table has one indexed section, which one of them
    // builds while the others find nothing left to claim.
    const std::string cdir = dir.file("q3");
    ::mkdir(cdir.c_str(), 0755);
    const Build q3 = quarvelBuild(docs, cdir, "INDEX_BY_TOKEN", budget, 3);
    if (q3.ok)
        std::printf("  %-28s %7.2f s (load %.2f, index %.2f by three cooperating index processes)\n",
                    "quarvel INDEX_BY_TOKEN x3", q3.load + q3.index, q3.load, q3.index);
    else
        std::printf("  quarvel with three cooperating index processes failed\n");
    std::printf("  %-28s data/ %7.1f MB against the layout's own %7.1f MB (%.2fx); FTS5's file %.2fx\n", "quarvel stores",
                q.data_bytes / 1e6, q.layout_bytes / 1e6, static_cast<double>(q.data_bytes) / q.layout_bytes,
                static_cast<double>(q.data_bytes) / static_cast<double>(fts_bytes));
    for (const bench_layout::Store& s : q.stores)
        if (s.layout_bytes > 0 || s.file_bytes > 0)
            std::printf("    %-40s file %8.2f MB, records %8.2f MB; free: in tree pages %6.2f MB, in %lld overflow "
                        "pages %6.2f MB, %lld pages listed free\n",
                        s.name.c_str(), s.file_bytes / 1e6, s.layout_bytes / 1e6, s.tree_free / 1e6, s.overflow_pages,
                        s.overflow_free / 1e6, s.free_list_pages);
    std::printf("  %-28s %7.2f s, file %7.1f MB\n", "sqlite fts5", f, fts_bytes / 1e6);
    if (sx > 0)
        std::printf("  %-28s %7.2f s, index files %7.1f MB\n", "sphinx indexer (tsvpipe)", sx, sphinx_bytes / 1e6);
    else
        std::printf("  sphinx indexer failed\n");
    if (pg > 0)
        std::printf("  %-28s %7.2f s, table and index %7.1f MB\n", "postgresql COPY + GIN", pg, pg_bytes / 1e6);
    else
        std::printf("  postgresql failed\n");
    if (x > 0) std::printf("  %-28s %7.2f s, directory %7.1f MB\n", "xapian", x, x_bytes / 1e6);
    if (with_ma) {
        const std::string mdir = dir.file("ma");
        ::mkdir(mdir.c_str(), 0755);
        const Build m = quarvelBuild(docs, mdir, "INDEX_BY_MA", budget);
        if (m.ok) {
            std::printf("  %-28s %7.2f s (load %.2f, index %.2f), peak RSS %7.1f MB, data/ %7.1f MB (%.2fx FTS5)\n",
                        "quarvel INDEX_BY_MA", m.load + m.index, m.load, m.index, m.rss_mb, m.data_bytes / 1e6,
                        static_cast<double>(m.data_bytes) / static_cast<double>(fts_bytes));
            goal("INDEX_BY_MA data/ size vs the layout's own (x)",
                 m.layout_bytes > 0 ? static_cast<double>(m.data_bytes) / static_cast<double>(m.layout_bytes) : -1,
                 1.2, false);
        } else
            std::printf("  quarvel INDEX_BY_MA failed\n");
    }
    const std::string vol = qdir + "/vol", out = dir.file("out");
    ::mkdir(out.c_str(), 0755);
    const std::string tools = QUARVEL_BUILD_DIR "/src/tools/";
    const double fcsv = fts5CsvSeconds(fts, dir.file("fts.csv"));
    const double scsv = program("/usr/bin/sqlite3", {"-csv", fts, "SELECT id, body FROM docs"});
    const double exp = program(tools + "quarvel_export/quarvel_export", {"-v", vol, "-b", out, "-f", "csv", "-u"});
    const double dump =
        program(tools + "quarvel_dump_table_csv/quarvel_dump_table_csv", {"-v", vol, "-d", "bench", "-t", "docs"});
    std::printf("  %-28s %7.2f s; FTS5 rows as CSV %.2f s; quarvel_dump_table_csv %.2f s; sqlite3 -csv %.2f s\n",
                "quarvel_export -f csv", exp, fcsv, dump, scsv);
    const double peer = sx > 0 && sx < f ? sx : f;
    goal(sx > 0 && sx < f ? "load + index speed vs Sphinx's indexer (x)" : "load + index speed vs FTS5 (x)",
         peer / ours, 1.0, true);
    std::printf("  (load + index speed vs FTS5 %.2fx, vs Sphinx's indexer %.2fx, vs PostgreSQL %.2fx)\n", f / ours,
                sx > 0 ? sx / ours : -1.0, pg > 0 ? pg / ours : -1.0);
    if (q3.ok)
        std::printf("  (with three cooperating index processes: vs the faster peer %.2fx)\n",
                    peer / (q3.load + q3.index));
    if (x > 0) std::printf("  (load + index speed vs Xapian: %.2fx)\n", x / ours);
    goal("peak RSS (MB) vs the admin tool's budget", q.rss_mb, budget / 1000.0, false);
    goal("data/ size vs the layout's own bytes (x)",
         q.layout_bytes > 0 ? static_cast<double>(q.data_bytes) / static_cast<double>(q.layout_bytes) : -1, 1.2,
         false);
    goal("export speed vs FTS5's CSV output (x)", exp > 0 ? fcsv / exp : -1, 0.5, true);
    goal("table dump speed vs sqlite3 -csv (x)", dump > 0 ? scsv / dump : -1, 0.5, true);
}

}  // namespace

int main() {
    std::vector<std::string> en, ko;
    const bool have_en = LoadEnglishCorpus(en);
    // The help pages one document a page (bench-corpus.sh's ko-pages.txt),
    // else one a paragraph.
    const bool have_ko = LoadCorpusLines("ko-pages.txt", ~std::size_t(0) >> 1, 1, ko) ||
                         LoadCorpusLines("ko.txt", ~std::size_t(0) >> 1, 1, ko);
    if (!have_en && !have_ko) {
        std::printf("bulk_goals_bench: no corpus (set QUARVEL_BENCH_CORPUS, see scripts/bench-corpus*.sh); skipped\n");
        return 0;
    }
    // The budget the administration tool takes without -m, in its units.
    const int total = GetSystemMemory();
    const long budget = static_cast<long>(total > 0 ? usable_memory_kb(total) / 1024 : 1892352 / 1024) * 1000;
    std::printf("bulk index budget: %ld MB (the administration tool's, from /proc/meminfo)\n", budget / 1000);
    if (have_en) corpusRun("English corpus", en, budget, false);
    if (have_ko) corpusRun("Korean help pages", ko, budget, true);
    std::printf("\n%s\n", g_all_met ? "every goal met" : "some goals NOT met");
    return 0;
}
