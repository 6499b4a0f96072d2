// A volume with one database, a configuration file for it on a free
// loopback port, and a quarveld run in console mode as a child process with
// its output collected. The dictionaries come from the build tree under a
// shared-memory key base of the test process's own, removed afterwards.
#pragma once

#include <sys/types.h>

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
};

// A socket from `source` (a loopback address; empty: the kernel's choice)
// connected to the server's port, or -1.
int Connect(int port, const std::string& source = "127.0.0.1");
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

}  // namespace server_test
