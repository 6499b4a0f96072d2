// The search servers a benchmark sets beside ours, each started and stopped
// by the benchmark itself on a port of its own: Sphinx's search daemon
// (SphinxQL), Xapian's remote server, a PostgreSQL 15 cluster of its own and
// the floor program (bench/floor_server.c). Every server runs in a process
// group of its own, spawned through fork+execv; a process-wide list of the
// live groups is killed on every way out: the owner's Stop or destructor,
// exit(), and the signals that end a process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE ignored, SIGSEGV, SIGABRT, SIGBUS), after which the signal
// is raised again.
//
// Ownership: each server object owns its directory (under a TempDir) and its
// process; the client objects own their connection. A client object is used
// by one thread; the server objects are set up and stopped by one thread.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <string>
#include <vector>

struct pg_conn;
struct st_mysql;

namespace peers {

// A document as a peer holds it: `indexed` is the text the peer indexes,
// `stored` the text a top-10 returns (empty: the indexed text itself).
// Neither may hold a newline; tabs are turned into blanks.
struct PeerDoc {
    std::string indexed;
    std::string stored;
};

// A process started elsewhere (our own server) that an exit or a fatal
// signal stops with `sig`, until ForgetOnExit.
void StopOnExit(pid_t pid, int sig);
void ForgetOnExit(pid_t pid);

// A program of the machine at `path` run to its end with the arguments,
// standard output and error into `log` (appended); its exit status, or -1.
int RunToEnd(const std::string& path, const std::vector<std::string>& args, const std::string& log);

// A long-running server process in a process group of its own.
class ServerProcess {
public:
    ServerProcess() = default;
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    // Starts it, standard output and error into `log`; false when the fork
    // failed. A failed exec shows as an early exit (Running is false).
    bool Start(const std::string& path, const std::vector<std::string>& args, const std::string& log);
    bool Running();
    // Sends `sig` to the group, waits up to `graceSeconds` for the leader's
    // end, then kills the group.
    void Stop(int sig = SIGTERM, double graceSeconds = 10);
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Waits until a TCP connection to 127.0.0.1:port is accepted, or the
// process ends, or `seconds` pass.
bool WaitForPort(int port, ServerProcess& process, double seconds);

// Sphinx's search daemon over a tsvpipe index of the documents: `indexed` in
// full-text field "body", the text kept as string attribute "body" (or, when
// the stored text differs, as string attribute "stored"); dict = keywords,
// min_prefix_len = 1, morphology = none, letters and digits lower-cased,
// Hangul syllables and jamo letters. The index is "idx".
class SphinxServer {
public:
    explicit SphinxServer(const std::string& dir);
    ~SphinxServer() { Stop(); }
    // Writes the documents and the configuration and runs indexer; false
    // (with indexer's log on standard error) when it failed.
    bool Index(const std::vector<PeerDoc>& docs);
    bool Start();
    void Stop();
    int port() const { return port_; }
    // The attribute a top-10 selects for the text.
    const char* text_attribute() const { return apart_ ? "stored" : "body"; }

private:
    std::string dir_;
    int port_ = 0;
    bool apart_ = false;
    ServerProcess process_;
};

// One kept SphinxQL connection (libmariadb).
class SphinxClient {
public:
    SphinxClient() = default;
    ~SphinxClient();
    SphinxClient(const SphinxClient&) = delete;
    SphinxClient& operator=(const SphinxClient&) = delete;
    bool Connect(int port, const std::string& textAttribute);
    // The 10 best under ranker=bm25 with their text; the number of rows, or
    // -1 on an error (printed).
    int Top10(const std::string& match);
    // SELECT COUNT(*) of the match; -1 on an error.
    long long Count(const std::string& match);

private:
    st_mysql* db_ = nullptr;
    std::string attribute_;
};

// Xapian's remote server (xapian-tcpsrv) over a Xapian database.
class XapianServer {
public:
    ~XapianServer() { Stop(); }
    bool Start(const std::string& database, const std::string& log);
    void Stop() { process_.Stop(); }
    int port() const { return port_; }

private:
    int port_ = 0;
    ServerProcess process_;
};

// A PostgreSQL 15 cluster made by initdb in a directory owned by the
// "postgres" user, run through runuser on a port of its own, trust
// authentication on loopback only, UTF8 under the C locale (bytes that are
// not well-formed UTF-8 are loaded as blanks). Table d(id int, body text, stored text,
// tsv tsvector generated from body under the "simple" configuration).
class PostgresServer {
public:
    explicit PostgresServer(const std::string& dir);
    ~PostgresServer() { Stop(); }
    // initdb and the server's start; false when either failed (log printed).
    bool Start();
    // Table d filled by COPY, then its GIN index on tsv; false on an error.
    bool Load(const std::vector<PeerDoc>& docs);
    void Stop();
    int port() const { return port_; }
    std::string conninfo() const;

private:
    std::string dir_;
    int port_ = 0;
    ServerProcess process_;
};

// One kept libpq connection with the benchmark's two statements prepared.
class PostgresClient {
public:
    PostgresClient() = default;
    ~PostgresClient();
    PostgresClient(const PostgresClient&) = delete;
    PostgresClient& operator=(const PostgresClient&) = delete;
    bool Connect(const std::string& conninfo);
    // The 10 best by ts_rank of to_tsquery('simple', query), with their
    // text; the number of rows, -1 on an error.
    int Top10(const std::string& query);
    long long Count(const std::string& query);

private:
    pg_conn* db_ = nullptr;
};

// The floor program: an accepting parent handing each connection to one of
// 8 preforked children over a Unix socket; each exchange is a 64-byte
// request and a 64-byte answer on a connection of its own.
class FloorServer {
public:
    ~FloorServer() { Stop(); }
    // `program`: the built floor_server.
    bool Start(const std::string& program, const std::string& log);
    void Stop() { process_.Stop(); }
    int port() const { return port_; }

private:
    int port_ = 0;
    ServerProcess process_;
};

// One exchange with the floor program: connect, 64 bytes out, 64 bytes in,
// close. False when any step failed.
bool FloorExchange(int port);

}  // namespace peers
