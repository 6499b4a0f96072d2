/*
 * Runs the servers that the benchmarks compare against as child processes, fills Sphinx and
 * PostgreSQL with the documents, and asks those two for top-10s and counts. ServerProcess gives a
 * child its own process group and enters it in a shared table of live servers, which the exit and
 * signal handlers read to stop whatever still runs. The order of calls matters: Sphinx is indexed
 * before it starts, because indexing picks the port and writes the configuration, while PostgreSQL
 * starts first, is then loaded, and takes clients after that, since they prepare statements on the
 * loaded table. Failures come back as false or -1.
 */
#include "peer_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <mysql.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "common/test_files.h"
#include "common/test_programs.h"

namespace peers {
namespace {

// The live servers: a process group (group > 0) or a single process
// (group < 0, its negated pid) each, with the signal that stops it. Read by
// the signal handler, so plain atomics and nothing that allocates.
constexpr int kSlots = 32;
// Zero marks a free slot. Process 500 entered as 500 is signalled with kill(-500), the whole
// group; entered as -500 it is signalled with kill(500), that process alone.
std::atomic<pid_t> live[kSlots];
std::atomic<int> liveSignal[kSlots] = {};

// Claims the first free slot by compare-and-exchange, so two threads starting servers at once
// cannot take the same one. With all 32 slots in use the entry is not recorded.
void Remember(pid_t entry, int sig = SIGTERM) {
    for (int i = 0; i < kSlots; ++i) {
        // Set anew for each slot: a failed exchange overwrites it with the entry found there, and
        // the next slot would then be compared with that entry instead of zero.
        pid_t none = 0;
        if (live[i].compare_exchange_strong(none, entry)) {
            liveSignal[i] = sig;
            return;
        }
    }
}

// The entry must carry the same sign as when it was remembered. One that is not in the table
// changes nothing, so forgetting twice does no harm.
void Forget(pid_t entry) {
    for (std::atomic<pid_t>& s : live) {
        // A failed exchange stores the slot's value here, hence a new copy of the entry for each
        // slot.
        pid_t was = entry;
        s.compare_exchange_strong(was, 0);
    }
}

// Negated, a group entry names its group and a single entry its process.
void KillAll() {
    for (int i = 0; i < kSlots; ++i) {
        const pid_t e = live[i].load();
        // A free slot must be skipped: kill with pid 0 would signal the benchmark's own process
        // group.
        if (e != 0) ::kill(-e, liveSignal[i].load());
    }
}

// After the servers are signalled, the default action is restored and the signal raised again, so
// the benchmark still ends by that signal and its parent sees the true cause. The signal is
// blocked while its handler runs, so the raised one takes effect on return.
void OnFatalSignal(int sig) {
    KillAll();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Installed once, before the first server starts: the servers must not
// outlive the benchmark however it ends.
void InstallExitHandlers() {
    static std::atomic<bool> done{false};
    // The exchange returns the earlier value, so the first caller installs the handlers and later
    // ones return here, even when several threads arrive together.
    if (done.exchange(true)) return;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) {
        struct sigaction sa {};
        sa.sa_handler = OnFatalSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
    // A peer that closes its connection must not end the benchmark.
    ::signal(SIGPIPE, SIG_IGN);
    // Covers a return from main and exit(), which raise no signal; a death by signal does not run
    // atexit functions, hence the handlers above.
    std::atexit([] { KillAll(); });
}

// The argument vector of an exec, built before the fork (the benchmark has
// other threads; the child must not allocate).
struct Argv {
    // The pointers are taken after the path has been inserted, because the insertion may move the
    // strings. They point into this object's own copy, so it must outlive the exec call and must
    // not be copied. The closing null pointer ends the list for execv.
    Argv(const std::string& path, const std::vector<std::string>& args) : copy(args) {
        copy.insert(copy.begin(), path);
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    std::vector<std::string> copy;
    std::vector<char*> argv;
};

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void PrintLog(const std::string& what, const std::string& log) {
    std::fprintf(stderr, "%s; its log (%s):\n%s\n", what.c_str(), log.c_str(), ReadFileBytes(log).c_str());
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// A document's text on one line of a tab-separated file.
std::string OneLine(const std::string& text) {
    // A tab would begin another column and a line break another document. The bytes of a multibyte
    // UTF-8 character are all 0x80 or above, so replacing these three ASCII bytes never splits
    // one.
    std::string out = text;
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

// PostgreSQL's programs refuse to run as root, so they are started as the postgres user through
// runuser, which itself needs root.
const char* const kRunuser = "/usr/sbin/runuser";
const char* const kPostgresBin = "/usr/lib/postgresql/15/bin";

}  // namespace

// For a process started elsewhere: the negated pid makes an exit signal that process alone and not
// a group.
void StopOnExit(pid_t pid, int sig) {
    InstallExitHandlers();
    Remember(-pid, sig);
}

// To be called once the process has ended, as the system may give its pid to another process.
void ForgetOnExit(pid_t pid) { Forget(-pid); }

// Waits for the program to end and then appends its standard output, followed by its error output,
// to the log; the two are not interleaved as they were written. The callers here take any status
// but 0 as a failure.
int RunToEnd(const std::string& path, const std::vector<std::string>& args, const std::string& log) {
    InstallExitHandlers();
    std::string out, err;
    const int status = RunProgramAt(path, args, out, "", "", &err);
    std::ofstream(log, std::ios::binary | std::ios::app) << out << err;
    return status;
}

// True means that the fork succeeded, not that the server works: a program that cannot be executed
// ends its child with status 127, which shows later when Running finds the child gone. A server
// this object already runs is stopped first, so it holds one at most.
bool ServerProcess::Start(const std::string& path, const std::vector<std::string>& args, const std::string& log) {
    InstallExitHandlers();
    Stop();
    Argv a(path, args);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::setpgid(0, 0);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execv(a.argv[0], a.argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // also here: the group must exist before a signal can reach it
    // The child leads its own group, so this number serves both as the pid to wait for and,
    // negated, as the group to signal.
    pid_ = pid;
    Remember(pid);
    return true;
}

// Does more than ask: a child that has ended is reaped here and its entry dropped, because its pid
// may be used again. A later Stop then finds no pid and does nothing.
bool ServerProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    Forget(pid_);
    pid_ = -1;
    return false;
}

// Signals the whole group, then looks every 5 ms whether the child has ended. After the grace time
// the group gets SIGKILL, which cannot be caught, so the blocking wait that follows ends.
void ServerProcess::Stop(int sig, double graceSeconds) {
    if (pid_ <= 0) return;
    ::kill(-pid_, sig);
    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Since(t0) > graceSeconds) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Forget(pid_);
    pid_ = -1;
}

// Asking the process in the loop condition ends the wait early when the server dies at startup,
// instead of using up the whole time. True means that a connection was accepted, which may come
// before the server can answer queries.
bool WaitForPort(int port, ServerProcess& process, double seconds) {
    const auto t0 = std::chrono::steady_clock::now();
    while (Since(t0) < seconds && process.Running()) {
        // A new socket for each try, since the state of a socket after a failed connect is
        // unspecified.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(s);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// ---- Sphinx

SphinxServer::SphinxServer(const std::string& dir) : dir_(dir) {}

bool SphinxServer::Index(const std::vector<PeerDoc>& docs) {
    apart_ = false;
    // One document with a stored text of its own is enough to give the whole file a second column,
    // as the rows must have the same columns. A document without one then repeats its indexed text
    // there.
    for (const PeerDoc& d : docs) apart_ = apart_ || !d.stored.empty();
    {
        // The enclosing block closes the file, which writes out its buffer before the indexer
        // reads it.
        std::ofstream tsv(dir_ + "/docs.tsv", std::ios::binary);
        for (std::size_t i = 0; i < docs.size(); ++i) {
            // Ids count from 1, since Sphinx does not accept a document id of 0: docs[0] becomes
            // document 1.
            tsv << i + 1 << '\t' << OneLine(docs[i].indexed);
            if (apart_) tsv << '\t' << OneLine(docs[i].stored.empty() ? docs[i].indexed : docs[i].stored);
            tsv << '\n';
        }
        if (!tsv) return false;
    }
    // Chosen here and not in Start because the configuration written below names it.
    port_ = FreeTcpPort();
    // With separate texts, body is searched but not kept, and stored is kept but not searched.
    // Otherwise the one column body is both, so a client must be given the attribute name that
    // fits.
    const std::string fields = apart_ ? "  tsvpipe_field = body\n  tsvpipe_attr_string = stored\n"
                                      : "  tsvpipe_field_string = body\n";
    const std::string conf =
        "source src {\n  type = tsvpipe\n  tsvpipe_command = /bin/cat " + dir_ + "/docs.tsv\n" + fields +
        "}\n"
        "index idx {\n  source = src\n  path = " + dir_ + "/idx\n  docinfo = extern\n  dict = keywords\n"
        "  min_prefix_len = 1\n  morphology = none\n"
        // Digits, the Latin letters lower-cased (ASCII and Latin-1), Hangul
        // syllables, jamo and compatibility jamo as letters.
        "  charset_table = 0..9, A..Z->a..z, a..z, U+C0..U+D6->U+E0..U+F6, U+D8..U+DE->U+F8..U+FE, U+DF, "
        "U+E0..U+F6, U+F8..U+FF, U+AC00..U+D7A3, U+1100..U+11FF, U+3130..U+318F, U+A960..U+A97F, "
        "U+D7B0..U+D7FF\n}\n"
        "indexer {\n  mem_limit = 1024M\n}\n"
        "searchd {\n  listen = 127.0.0.1:" + std::to_string(port_) + ":mysql41\n  log = " + dir_ +
        "/searchd.log\n  query_log = " + dir_ + "/query.log\n  pid_file = " + dir_ +
        "/searchd.pid\n  binlog_path =\n  workers = threads\n  read_timeout = 60\n  client_timeout = 3600\n}\n";
    if (!WriteText(dir_ + "/sphinx.conf", conf)) return false;
    const std::string log = dir_ + "/indexer.log";
    if (RunToEnd("/usr/bin/indexer", {"--config", dir_ + "/sphinx.conf", "--all", "--quiet"}, log) != 0) {
        PrintLog("Sphinx's indexer failed", log);
        return false;
    }
    return true;
}

bool SphinxServer::Start() {
    const std::string log = dir_ + "/searchd.out";
    // Without --nodetach searchd would fork into the background and its first process would end,
    // so the pid held here would no longer be the server's.
    if (!process_.Start("/usr/bin/searchd", {"--config", dir_ + "/sphinx.conf", "--nodetach"}, log) ||
        !WaitForPort(port_, process_, 120)) {
        PrintLog("Sphinx's searchd did not start", log);
        Stop();
        return false;
    }
    return true;
}

void SphinxServer::Stop() { process_.Stop(); }

SphinxClient::~SphinxClient() {
    if (db_) mysql_close(db_);
}

bool SphinxClient::Connect(int port, const std::string& textAttribute) {
    attribute_ = textAttribute;
    db_ = mysql_init(nullptr);
    if (!db_) return false;
    if (!mysql_real_connect(db_, "127.0.0.1", "", "", nullptr, static_cast<unsigned>(port), nullptr, 0)) {
        std::fprintf(stderr, "SphinxQL connect: %s\n", mysql_error(db_));
        mysql_close(db_);
        // Cleared so that the destructor does not close the handle a second time.
        db_ = nullptr;
        return false;
    }
    return true;
}

// Returns the number of rows, 0 to 10, or -1 on an error, so a query that matches nothing can be
// told from one that failed.
int SphinxClient::Top10(const std::string& match) {
    const std::string q =
        "SELECT id, " + attribute_ + " FROM idx WHERE MATCH('" + match + "') LIMIT 10 OPTION ranker=bm25";
    if (mysql_real_query(db_, q.data(), q.size()) != 0) {
        std::fprintf(stderr, "SphinxQL \"%s\": %s\n", q.c_str(), mysql_error(db_));
        return -1;
    }
    // Fetches the whole result, texts included, so the time of a call covers their transfer.
    MYSQL_RES* res = mysql_store_result(db_);
    if (!res) return -1;
    int rows = 0;
    std::size_t bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long* len = mysql_fetch_lengths(res);
        bytes += row[1] ? len[1] : 0;
        ++rows;
    }
    mysql_free_result(res);
    // Ten texts cannot add up to the largest size_t, so this gives the row count; the comparison
    // makes the summed lengths part of the result.
    return bytes == ~std::size_t(0) ? -1 : rows;
}

long long SphinxClient::Count(const std::string& match) {
    const std::string q = "SELECT COUNT(*) FROM idx WHERE MATCH('" + match + "')";
    if (mysql_real_query(db_, q.data(), q.size()) != 0) {
        std::fprintf(stderr, "SphinxQL \"%s\": %s\n", q.c_str(), mysql_error(db_));
        return -1;
    }
    MYSQL_RES* res = mysql_store_result(db_);
    if (!res) return -1;
    long long n = 0;  // no row: nothing matched
    if (MYSQL_ROW row = mysql_fetch_row(res)) n = row[0] ? std::atoll(row[0]) : 0;
    mysql_free_result(res);
    return n;
}

// ---- Xapian's remote server

bool XapianServer::Start(const std::string& database, const std::string& log) {
    // The database must already exist; nothing here builds it.
    port_ = FreeTcpPort();
    if (!process_.Start("/usr/bin/xapian-tcpsrv",
                        {"--interface", "127.0.0.1", "--port", std::to_string(port_), database}, log) ||
        !WaitForPort(port_, process_, 60)) {
        PrintLog("xapian-tcpsrv did not start", log);
        Stop();
        return false;
    }
    return true;
}

// ---- PostgreSQL

PostgresServer::PostgresServer(const std::string& dir) : dir_(dir + "/pg") {}

// Valid after Start has chosen the port. No password is given, as the cluster is made with trust
// authentication.
std::string PostgresServer::conninfo() const {
    return "host=127.0.0.1 port=" + std::to_string(port_) + " user=postgres dbname=postgres";
}

// Works once per directory: mkdir fails when the directory is already there. Making it over to the
// postgres user needs root, as runuser does.
bool PostgresServer::Start() {
    const passwd* pw = ::getpwnam("postgres");
    if (!pw) {
        std::fprintf(stderr, "PostgreSQL: no \"postgres\" user (Debian's postgresql package makes it)\n");
        return false;
    }
    // The cluster's user must reach its directory through the caller's.
    const std::string parent = dir_.substr(0, dir_.rfind('/'));
    ::chmod(parent.c_str(), 0711);
    if (::mkdir(dir_.c_str(), 0700) != 0 || ::chown(dir_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
        std::fprintf(stderr, "PostgreSQL: cannot make %s for the postgres user\n", dir_.c_str());
        return false;
    }
    const std::string log = parent + "/postgres.log";
    const std::string bin = kPostgresBin;
    if (RunToEnd(kRunuser,
                 {"-u", "postgres", "--", bin + "/initdb", "-D", dir_ + "/data", "-A", "trust", "-U", "postgres",
                  "-E", "UTF8", "--locale=C", "--no-sync"},
                 log) != 0) {
        PrintLog("PostgreSQL's initdb failed", log);
        return false;
    }
    port_ = FreeTcpPort();
    // The settings with fsync, synchronous_commit and full_page_writes off give up recovery after
    // a crash for speed, which suits a cluster that is built anew for a run. The socket goes into
    // the cluster's own directory, which the postgres user can write to.
    if (!process_.Start(kRunuser,
                        {"-u", "postgres", "--", bin + "/postgres", "-D", dir_ + "/data", "-p", std::to_string(port_),
                         "-k", dir_, "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c",
                         "synchronous_commit=off", "-c", "full_page_writes=off", "-c", "shared_buffers=512MB", "-c",
                         "maintenance_work_mem=1GB", "-c", "max_connections=40"},
                        log) ||
        !WaitForPort(port_, process_, 60)) {
        PrintLog("PostgreSQL did not start", log);
        Stop();
        return false;
    }
    // The port is open before the cluster takes connections.
    const auto t0 = std::chrono::steady_clock::now();
    while (PQping(conninfo().c_str()) != PQPING_OK && Since(t0) < 60 && process_.Running())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Asked again because the loop also ends when the time is up or the process has died.
    if (PQping(conninfo().c_str()) != PQPING_OK) {
        PrintLog("PostgreSQL did not take connections", log);
        Stop();
        return false;
    }
    // runuser may put postgres in a session of its own: the postmaster is
    // remembered by its own pid as well, so that an exit stops it.
    std::ifstream pidFile(dir_ + "/data/postmaster.pid");
    long pm = 0;
    // The first line of postmaster.pid is the postmaster's pid. Negated, it is entered as a single
    // process, and SIGINT asks PostgreSQL for a fast shutdown.
    if (pidFile >> pm && pm > 0) Remember(-static_cast<pid_t>(pm), SIGINT);
    return true;
}

void PostgresServer::Stop() {
    std::ifstream pidFile(dir_ + "/data/postmaster.pid");
    long pm = 0;
    // The pid file is used only while the started process is still held, so a file left from an
    // ended server does not lead to a signal to some other process.
    if (process_.pid() > 0 && pidFile >> pm && pm > 0) {
        // Fast shutdown: the clients are cut off, the cluster closes cleanly.
        ::kill(static_cast<pid_t>(pm), SIGINT);
        const auto t0 = std::chrono::steady_clock::now();
        // Signal 0 delivers nothing and only tells whether the pid exists. The wait is bounded to
        // 20 seconds.
        while (::kill(static_cast<pid_t>(pm), 0) == 0 && Since(t0) < 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Forget(-static_cast<pid_t>(pm));
    }
    process_.Stop(SIGINT);
}

namespace {

// The result of a statement, printed and false unless it has `want`.
bool PgOk(PGresult* r, ExecStatusType want, const char* what) {
    // Takes over the result and frees it in either case. The error text belongs to the result, so
    // it is printed before the clear.
    const bool ok = PQresultStatus(r) == want;
    if (!ok) std::fprintf(stderr, "PostgreSQL %s: %s\n", what, PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is
// none (as PostgreSQL's UTF8 encoding checks: no overlong forms, no
// surrogates, nothing above U+10FFFF, no NUL).
std::size_t Utf8Sequence(const std::string& text, std::size_t i) {
    // Reads as 0 past the end, which no range below accepts, so a sequence cut off at the end of
    // the text is refused without a separate length check.
    const auto b = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned c = b(i);
    if (c >= 0x01 && c <= 0x7F) return 1;
    std::size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;  // the second byte's range
    // The lead byte sets the length and narrows the second byte. EA B0 80 (U+AC00) gives 3. ED A0
    // 80, a surrogate, gives 0 because after ED the second byte may be at most 9F. C0 and C1 could
    // only begin overlong forms and match no case.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else return 0;
    if (b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
    return n;
}

// A field of COPY's text format. A byte that is not part of well-formed
// UTF-8 (a corpus may hold a few in another encoding) becomes a blank, as
// a word separator, where the other engines skip it: the cluster's UTF8
// encoding would refuse the row.
void CopyField(std::string& out, const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        const std::size_t n = Utf8Sequence(text, i);
        // In COPY's text format a tab ends a field, a line break ends a row and a backslash begins
        // an escape. Doubling the backslash also keeps a text that reads \N from being taken as
        // null.
        if (n == 0) out += ' ';
        else if (c == '\\') out += "\\\\";
        else if (c == '\t' || c == '\n' || c == '\r') out += ' ';
        else out.append(text, i, n);
        // A bad byte is passed alone, so reading resumes at the very next one: EA 41 becomes a
        // blank followed by the letter A.
        i += n == 0 ? 1 : n;
    }
}

}  // namespace

// Each step runs only if the ones before it succeeded, and the connection is closed in either
// case. The table is created without a check for an old one, so a cluster can be loaded once.
bool PostgresServer::Load(const std::vector<PeerDoc>& docs) {
    PGconn* db = PQconnectdb(conninfo().c_str());
    bool ok = PQstatus(db) == CONNECTION_OK;
    if (!ok) std::fprintf(stderr, "PostgreSQL connect: %s\n", PQerrorMessage(db));
    if (ok)
        ok = PgOk(PQexec(db,
                         "CREATE TABLE d (id int, body text, stored text, tsv tsvector GENERATED ALWAYS AS "
                         "(to_tsvector('simple', body)) STORED)"),
                  PGRES_COMMAND_OK, "CREATE TABLE");
    if (ok) ok = PgOk(PQexec(db, "COPY d (id, body, stored) FROM STDIN"), PGRES_COPY_IN, "COPY");
    std::string chunk;
    for (std::size_t i = 0; ok && i < docs.size(); ++i) {
        chunk += std::to_string(i + 1);
        chunk += '\t';
        CopyField(chunk, docs[i].indexed);
        chunk += '\t';
        // COPY's null mark. The clients' top-10 statement falls back to body for such a row, so
        // the text is not sent and stored twice.
        if (docs[i].stored.empty()) chunk += "\\N";
        else CopyField(chunk, docs[i].stored);
        chunk += '\n';
        // Rows gather until the buffer passes 1 MiB, and the last document sends the rest. The
        // check follows a finished row, so a piece always ends at a row's end.
        if (chunk.size() > (1u << 20) || i + 1 == docs.size()) {
            ok = PQputCopyData(db, chunk.data(), static_cast<int>(chunk.size())) == 1;
            chunk.clear();
        }
    }
    // Errors in the rows show up only in the result that follows the end of the copy, so that
    // result decides whether the load worked.
    if (ok) ok = PQputCopyEnd(db, nullptr) == 1 && PgOk(PQgetResult(db), PGRES_COMMAND_OK, "COPY's end");
    // Built after the rows are in, which is faster than updating a GIN index row by row.
    if (ok) ok = PgOk(PQexec(db, "CREATE INDEX d_tsv ON d USING gin (tsv)"), PGRES_COMMAND_OK, "CREATE INDEX");
    // Gives the planner its statistics before the first query. VACUUM cannot run inside a
    // transaction block, so it is sent as a statement of its own.
    if (ok) ok = PgOk(PQexec(db, "VACUUM ANALYZE d"), PGRES_COMMAND_OK, "VACUUM ANALYZE");
    PQfinish(db);
    return ok;
}

PostgresClient::~PostgresClient() {
    if (db_) PQfinish(db_);
}

bool PostgresClient::Connect(const std::string& conninfo) {
    // Kept even when the connection fails, as libpq wants PQfinish for a failed one too; the
    // destructor does that.
    db_ = PQconnectdb(conninfo.c_str());
    if (PQstatus(db_) != CONNECTION_OK) {
        std::fprintf(stderr, "PostgreSQL connect: %s\n", PQerrorMessage(db_));
        return false;
    }
    // Both statements parse the query with the same 'simple' configuration that built the tsv
    // column, so words are normalised alike on both sides. Preparing them fails when the table has
    // not been loaded.
    return PgOk(PQprepare(db_, "top",
                          "SELECT id, coalesce(stored, body) FROM d, to_tsquery('simple', $1) q WHERE tsv @@ q "
                          "ORDER BY ts_rank(tsv, q) DESC LIMIT 10",
                          1, nullptr),
                PGRES_COMMAND_OK, "PREPARE") &&
           PgOk(PQprepare(db_, "count", "SELECT count(*) FROM d WHERE tsv @@ to_tsquery('simple', $1)", 1, nullptr),
                PGRES_COMMAND_OK, "PREPARE");
}

int PostgresClient::Top10(const std::string& query) {
    const char* v[1] = {query.c_str()};
    PGresult* r = PQexecPrepared(db_, "top", 1, v, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "PostgreSQL top-10 \"%s\": %s\n", query.c_str(), PQresultErrorMessage(r));
        PQclear(r);
        return -1;
    }
    const int rows = PQntuples(r);
    PQclear(r);
    return rows;
}

long long PostgresClient::Count(const std::string& query) {
    const char* v[1] = {query.c_str()};
    PGresult* r = PQexecPrepared(db_, "count", 1, v, nullptr, nullptr, 0);
    // Stays -1 unless the one row of count(*) arrives, so a failed query is not mistaken for 0
    // matches.
    long long n = -1;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) n = std::atoll(PQgetvalue(r, 0, 0));
    else std::fprintf(stderr, "PostgreSQL count \"%s\": %s\n", query.c_str(), PQresultErrorMessage(r));
    PQclear(r);
    return n;
}

// ---- The floor program

bool FloorServer::Start(const std::string& program, const std::string& log) {
    // The program gets the port as its one argument and has to listen there within 20 seconds.
    port_ = FreeTcpPort();
    if (!process_.Start(program, {std::to_string(port_)}, log) || !WaitForPort(port_, process_, 20)) {
        PrintLog("the floor program did not start", log);
        Stop();
        return false;
    }
    return true;
}

// One round trip on a new connection: 64 bytes out and 64 back, whose content is not checked.
bool FloorExchange(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    char buf[64] = {};
    bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::write(s, buf, sizeof buf) == 64;
    std::size_t got = 0;
    // TCP may deliver the answer in pieces, say 40 bytes and then 24, so it reads on until 64 have
    // come. A peer that closes early gives 0 and an error gives -1, and both make the exchange
    // fail.
    while (ok && got < sizeof buf) {
        const ssize_t n = ::read(s, buf + got, sizeof buf - got);
        ok = n > 0;
        if (ok) got += static_cast<std::size_t>(n);
    }
    ::close(s);
    return ok;
}

}  // namespace peers
