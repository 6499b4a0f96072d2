// A volume with one database, a configuration file for it on a free
// loopback port, and a quarveld run in console mode as a child process with
// its output collected. The dictionaries come from the build tree under a
// shared-memory key base of the test process's own, removed afterwards.
// Tests that must know which worker takes a connection hold workers with
// HeldRequest and wait for the parent's own account with WaitWorkers,
// rather than sleeping or relying on a server time-out. The count of
// connections made is shared by every thread of the test process.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/test_files.h"
#include "protocol/ObjectClasses.h"

namespace server_test {

extern const std::string kQuarveld;
extern const std::string kCheck;
extern const std::string kStop;

// A TCP port that was free a moment ago.
int FreePort();

struct Volume {
    TempDir dir;
    std::string db;  // the volume directory
    int port = 0;
    explicit Volume(int workers = 2, const std::string& extra = "");
    std::string config() const { return dir.file("server.xml"); }
    // Rewrites the configuration with another body after SERVER and DATABASE,
    // and further attributes of SERVER (each with its leading blank).
    void write_config(int workers, const std::string& extra, const std::string& server_attributes = "");
};

struct Output {
    std::string out;
    int status = -1;  // exit status, or -1 for a signal
};

// Runs a program to its end with standard output (and standard error)
// collected; with a descriptor limit, the program runs under it (soft and
// hard).
Output RunTool(const std::vector<std::string>& argv, bool with_stderr = false, long descriptor_limit = 0);

// A quarveld process started in console mode, under the descriptor limit
// (soft and hard) when one is given. With "-D" among the options it starts
// in daemon mode, as a user runs it: the process started ends once the
// daemon is forked, pid() is the daemon's (from its pid file), no output is
// collected and the exit status of the daemon is not known (0 once gone).
class Server {
public:
    Server(const Volume& v, const std::vector<std::string>& options = {}, long descriptor_limit = 0);
    ~Server();
    // Waits until the server answers CHECK_STATUS (false on its end first).
    bool WaitReady(int seconds = 60);
    // Sends a signal to the parent and waits for its end (bounded).
    Output Stop(int signo);
    // Waits for the end (bounded): the collected output and the status.
    Output Wait(int seconds = 60);
    pid_t pid() const { return pid_; }
    // The pids of the children (from "[MESSAGE] Child[" lines) read so far.
    std::vector<pid_t> Children();
    // The output read so far (a thread reads it all the time).
    std::string Drain();
    // Waits (bounded) until the parent's last status block has every
    // connection Connect has made in this process handed over, and shows
    // its first `held` workers busy and the others idle: a connection made
    // then goes to worker `held`. Console mode only; every connection to
    // the server must come from Connect, and none to its port may be
    // waiting from an earlier server.
    bool WaitWorkers(int held = 0, int seconds = 60);

private:
    bool Reap();

    const Volume& v_;
    bool daemon_ = false;
    pid_t pid_ = -1;
    int out_fd_ = -1;
    std::mutex out_mutex_;
    std::string out_;  // under out_mutex_, filled by reader_
    std::thread reader_;
    bool done_ = false;
    int status_ = -1;
    long connections_before_ = 0;  // made to the port before this server started
};

// A socket from `source` (a loopback address; empty: the kernel's choice)
// connected to the server's port, or -1.
int Connect(int port, const std::string& source = "127.0.0.1");
// The connections Connect has made to the port from this process so far.
long ConnectionsMade(int port);

// A connection that keeps the worker it is handed to inside one request
// until Release: the frame header and a CHECK_STATUS message go at once,
// and blanks then follow it at 1 KiB every 100 ms, far above the least
// body rate the server enforces by default (1 KiB in 5 s), so neither its
// header wait nor its body rate frees the worker early (its whole-body
// deadline is minutes away).
class HeldRequest {
public:
    explicit HeldRequest(int port);
    ~HeldRequest();
    HeldRequest(const HeldRequest&) = delete;
    HeldRequest& operator=(const HeldRequest&) = delete;
    bool connected() const { return fd_ >= 0; }
    // Sends the rest of the body and reads the answer (empty when none
    // came): "CHECK_STATUS_RESPONSE" from a worker that held the
    // connection to the end, "Server Busy" from the busy checker.
    std::string Release();

private:
    void Trickle();

    int fd_ = -1;
    std::string body_;
    std::size_t sent_ = 0;  // bytes of body_ sent, under mutex_ while trickle_ runs
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;  // under mutex_
    std::thread trickle_;
};

// One framed exchange with the server from a client bound to `source`
// (a loopback address); the answer text, empty when none came.
// Asks again (up to `attempts` times, 50 ms apart) while the answer is the
// busy checker's, unless told not to.
std::string Exchange(int port, const std::string& text, const std::string& source = "127.0.0.1", bool retry_busy = true,
                     int attempts = 50);
// The message text of a name and a record.
std::string MessageText(const std::string& name, const Cparameter_t& record);
// The request message of a name with an empty record.
std::string RequestText(const std::string& name, const std::string& version = "3.1.30");

// One request through Exchange: the request record sent under the name,
// the answer parsed into `answer`; returns the answer's Process name
// ("ERROR" for an error answer), empty when no answer could be read.
std::string Ask(int port, const std::string& name, const Cparameter_t& request, Cparameter_t& answer,
                const std::string& source = "127.0.0.1", int busy_attempts = 50);

// Removes the dictionary segments of this process's key base.
void RemoveSegments();

// The state letter ('Z' for a zombie) and the parent of process `pid`, from
// /proc/PID/stat: false when no such process is there.
bool ProcessState(pid_t pid, char& state, pid_t& parent);

}  // namespace server_test
