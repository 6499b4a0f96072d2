/*
 * Starts the server and its tools as separate processes, collects what they print and exchanges
 * framed messages with the server. A Volume comes first: it makes the database, picks the port and
 * writes the configuration that a Server is started with. Each Server has a reader thread filling
 * one buffer, from which console readiness, child pids and worker states are worked out. Connect
 * counts its successful connections by port for the whole test process, and WaitWorkers compares
 * that count with the totals the server's parent prints. Ask goes through Exchange to Connect,
 * while HeldRequest calls Connect itself to keep a worker occupied.
 */
#include "support/server_fixture.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/test_programs.h"
#include "dm/data_manager.h"
#include "protocol/ClientLIB.h"
#include "protocol/Message.h"
#include "protocol/Transport.h"

namespace server_test {

const std::string kQuarveld = QUARVEL_BUILD_DIR "/src/server/quarveld";
const std::string kCheck = QUARVEL_BUILD_DIR "/src/tools/quarveld_check/quarveld_check";
const std::string kStop = QUARVEL_BUILD_DIR "/src/tools/quarveld_stop/quarveld_stop";

namespace {

// Offsets added to KeyBase. They must stay below its step of 0x200, or the keys would run into the
// range of a test process with a neighbouring pid.
const int kDicKeys[] = {16, 32, 48, 80, 96, 112, 128, 144, 256};

// Gives each pid a range of 0x200 keys: pid 1000 gives 0x38000000 + 1000 * 0x200 = 0x3807D000. The
// highest base is 0x38FFFC00, which still fits a positive int. Pids that differ by a multiple of
// 0x7FFF share a base.
int KeyBase() { return 0x38000000 + (getpid() % 0x7FFF) * 0x200; }

// The static object sets the variable before main runs, so every program started later by Spawn
// inherits it through execv.
struct KeyBaseSetter {
    KeyBaseSetter() { setenv("QUARVEL_SHM_KEY_BASE", std::to_string(KeyBase()).c_str(), 1); }
} key_base_setter;

}  // namespace

// Reads the two fields after the command name: "12 (a) b) S 1" gives state S and parent 1. The
// parent is written only on success.
bool ProcessState(pid_t pid, char& state, pid_t& parent) {
    const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    // The command name, in parentheses, may itself hold spaces and ')'.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream rest(stat.substr(close + 1));
    long ppid = 0;
    if (!(rest >> state >> ppid)) return false;
    parent = static_cast<pid_t>(ppid);
    return true;
}

void RemoveSegments() {
    for (int k : kDicKeys) {
        // Size 0 and no IPC_CREAT look up an existing segment and never create one, so an unused
        // key is simply skipped. IPC_RMID lets a segment go once the last process has detached
        // from it.
        const int id = shmget(key_t(KeyBase() + k), 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
}

int FreePort() { return FreeTcpPort(); }

// The inner block ends the DataManager before the configuration is written and any server can open
// the volume. The port must be set before write_config, which puts it into the file.
Volume::Volume(int workers, const std::string& extra) {
    db = dir.file("vol");
    mkdir(db.c_str(), 0755);
    {
        DataManager dm(db, false);
        if (dm.CreateDatabase("db") != 0) throw std::runtime_error("volume");
    }
    WriteFileBytes(db + "/VERSION", "3.1.30\n");
    port = FreePort();
    write_config(workers, extra);
}

void Volume::write_config(int workers, const std::string& extra, const std::string& server_attributes) {
    WriteFileBytes(config(), "<SERVERCONFIG><SERVER IP_ADDRESS=\"127.0.0.1\" QUARVEL_ROOT=\"" QUARVEL_BUILD_DIR
                             "\" PORT=\"" +
                                 std::to_string(port) + "\" NO_OF_CHILD=\"" + std::to_string(workers) +
                                 "\" TIMEOUT=\"30\"" + server_attributes + "/><DATABASE DIRECTORY=\"" + db +
                                 "\" NAME=\"db\" DESCRIPTION=\"test volume\"/>" + extra + "</SERVERCONFIG>");
}

namespace {

// Runs argv[0], which must be a path because execv does not search PATH, with its output going to
// a pipe whose read end is handed back in out_fd. The caller owns that descriptor and must wait
// for the pid. When the pipe cannot be made, the result is -1 and out_fd is left alone.
pid_t Spawn(const std::vector<std::string>& argv, int& out_fd, bool with_stderr, long descriptor_limit) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        if (descriptor_limit > 0) {
            const rlimit lim{static_cast<rlim_t>(descriptor_limit), static_cast<rlim_t>(descriptor_limit)};
            // Set after the fork, so the test process keeps its own limit, and kept across execv.
            // Status 126 tells this failure from 127, a program that could not be started.
            if (setrlimit(RLIMIT_NOFILE, &lim) != 0) _exit(126);
        }
        dup2(fds[1], 1);
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(with_stderr ? fds[1] : devnull, 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // _exit skips the exit handlers and stdio buffers copied from the test process, which
        // would otherwise run or be written a second time.
        _exit(127);
    }
    // The parent must give up its write end, or reading would never reach end of file after the
    // program has gone.
    close(fds[1]);
    out_fd = fds[0];
    return pid;
}

// Reads what is there within the wait; false at end of file.
bool ReadSome(int fd, std::string& out, int wait_ms) {
    pollfd p{fd, POLLIN, 0};
    // A time-out and a poll error both count as still open, so callers need a bound or another end
    // of their own. One call takes at most 8192 bytes, and a read error is treated like end of
    // file.
    if (poll(&p, 1, wait_ms) <= 0) return true;
    char buf[8192];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
    return true;
}

}  // namespace

Output RunTool(const std::vector<std::string>& argv, bool with_stderr, long descriptor_limit) {
    Output o;
    int fd = -1;
    const pid_t pid = Spawn(argv, fd, with_stderr, descriptor_limit);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Each pass waits at most 200 ms, so the 60-second bound is checked even while the program
    // prints nothing.
    while (std::chrono::steady_clock::now() < end && ReadSome(fd, o.out, 200)) {
    }
    close(fd);
    int st = 0;
    // A program still running at the bound is a fault of its own: ended,
    // so that the test fails instead of hanging.
    if (waitpid(pid, &st, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    // A program killed above did not exit by itself, so its status is -1, as for any other signal.
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return o;
}

// Keeps a reference to the volume, which must therefore outlive the server. The connection count
// is taken before the process starts, so that connections made to an earlier server on the same
// port are not expected of this one.
Server::Server(const Volume& v, const std::vector<std::string>& options, long descriptor_limit)
    : v_(v), connections_before_(ConnectionsMade(v.port)) {
    std::vector<std::string> argv{kQuarveld};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(v.config());
    pid_ = Spawn(argv, out_fd_, false, descriptor_limit);
    for (const std::string& o : options)
        if (o == "-D") daemon_ = true;
    if (daemon_ && pid_ > 0) {
        // The started process ends once the daemon is forked; the daemon
        // writes its pid to the pid file after that.
        waitpid(pid_, nullptr, 0);
        const std::string pidFile = v.db + "/quarveld" + std::to_string(v.port) + ".pid";
        pid_ = -1;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pid_ <= 0 && std::chrono::steady_clock::now() < end) {
            // An empty or not yet numeric file gives 0 and is read again after 20 ms. If no pid
            // appears within 30 seconds, pid_ stays below 1, and Reap then reports the server as
            // gone.
            pid_ = static_cast<pid_t>(std::atoi(ReadFileBytes(pidFile).c_str()));
            if (pid_ <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The output is read all the time: a full pipe would stop the server
    // in the middle of a request.
    reader_ = std::thread([this] {
        std::string piece;
        for (;;) {
            piece.clear();
            // The wait happens before the lock is taken, so Drain is never held up for the 100 ms
            // of a quiet pipe.
            const bool open = ReadSome(out_fd_, piece, 100);
            std::lock_guard<std::mutex> lock(out_mutex_);
            out_ += piece;
            if (!open) break;
        }
    });
}

// Asks with SIGUSR1 first and uses SIGKILL only after 30 seconds. The thread is joined before its
// descriptor is closed, and the segments are removed last, when the server no longer needs them. A
// daemon is not a child of this process, so waitpid is left out for it.
Server::~Server() {
    if (!done_ && pid_ > 0) {
        kill(pid_, SIGUSR1);
        Wait(30);
        if (!done_) {
            kill(pid_, SIGKILL);
            if (!daemon_) waitpid(pid_, nullptr, 0);
        }
    }
    // The reader ends at the end of file, once every server process is gone.
    if (reader_.joinable()) reader_.join();
    if (out_fd_ >= 0) close(out_fd_);
    RemoveSegments();
}

// Returns a copy and empties nothing, so each caller searches the whole output from the start.
std::string Server::Drain() {
    std::lock_guard<std::mutex> lock(out_mutex_);
    return out_;
}

bool Server::Reap() {
    int st;
    // The result is kept because a child can be collected only once, and its pid may belong to
    // another process afterwards.
    if (done_) return true;
    if (daemon_) {
        // Not this process's child: gone once no process (or only its
        // zombie, for a reaper that is slow) has the pid.
        char state = 0;
        pid_t parent = 0;
        if (pid_ > 0 && ProcessState(pid_, state, parent) && state != 'Z') return false;
        done_ = true;
        status_ = 0;
        return true;
    }
    if (waitpid(pid_, &st, WNOHANG) != pid_) return false;
    done_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
}

// Only a daemon is asked with CHECK_STATUS. A console server is judged by two texts in its output,
// so no connection is made and no worker is occupied. If the process ends first, the wait stops at
// once with false.
bool Server::WaitReady(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (Reap()) return false;
        if (daemon_) {
            Cparameter_t request, answer;
            if (Ask(v_.port, "CHECK_STATUS", request, answer) == "CHECK_STATUS_RESPONSE") return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        const std::string out = Drain();
        if (out.find("[MESSAGE] Busy_checker[") != std::string::npos && out.find("sig_go : 1") != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

Output Server::Wait(int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!Reap() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // What the last processes wrote before they went.
    if (done_) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Status -2 means the process was still running at the bound; Wait itself does not end it.
    // That keeps it apart from -1, the end by a signal.
    return Output{Drain(), done_ ? status_ : -2};
}

// Does not follow up with SIGKILL, so status -2 tells the test that the signal did not end the
// server within Wait's default 60 seconds.
Output Server::Stop(int signo) {
    kill(pid_, signo);
    return Wait();
}

std::vector<pid_t> Server::Children() {
    const std::string out = Drain();
    std::vector<pid_t> pids;
    for (size_t p = 0; (p = out.find("[MESSAGE] Child[", p)) != std::string::npos; ++p)
        pids.push_back(static_cast<pid_t>(std::atoi(out.c_str() + p + 16)));
    return pids;
}

namespace {

std::mutex connections_mutex;
std::map<int, long> connections_made;  // by port, under connections_mutex

// The parent's status block, printed at the start of every pass of its
// loop: the connections it has handed over in all (the busy checker's
// included) and, for each worker slot with a process, whether it is busy.
struct StatusBlock {
    // Sums the count field of every slot line, including slots that have no process.
    long handed = 0;
    // Indexed by position among the slots with a process, so an empty slot shifts the later ones
    // down.
    std::vector<bool> busy;
};

// One slot line, "using\t| Pid : P\t| FD : F\t| count : C\n", from `at`;
// false when the line is not whole yet.
bool SlotLine(const std::string& out, std::size_t& at, StatusBlock& b) {
    // For "using\t| Pid : 41\t| FD : 7\t| count : 3\n" this adds 3 to handed, appends true to busy
    // and moves `at` to the next line. With Pid 0 the count is still added, but busy gets no
    // entry.
    const std::size_t end = out.find('\n', at);
    const std::size_t count = out.find("| count : ", at);
    const std::size_t pid = out.find("| Pid : ", at);
    // A field found beyond the line's end belongs to a later line. A missing Pid is caught as
    // well, because npos is greater than any end.
    if (end == std::string::npos || count == std::string::npos || count > end || pid > end) return false;
    b.handed += std::atol(out.c_str() + count + 10);
    const bool with_process = std::atol(out.c_str() + pid + 8) > 0;
    const bool busy = out.compare(at, 5, "using") == 0;
    at = end + 1;
    if (with_process) b.busy.push_back(busy);
    return true;
}

// The last whole status block of the output; false when there is none.
bool LastStatusBlock(const std::string& out, StatusBlock& b) {
    const std::string checker = "\n Busy Checker\t: ";
    const std::string child = " Child [";
    // Goes backwards from the newest block, so one that is still being printed is passed over for
    // the one before it. The test from > 0 stops from - 1 from wrapping round to npos, which would
    // find the same block again for ever.
    for (std::size_t from = out.rfind(checker); from != std::string::npos && from > 0;
         from = out.rfind(checker, from - 1)) {
        // Starts afresh, or the counts of a rejected block would be added to those of the next
        // one.
        b = StatusBlock();
        std::size_t at = from + checker.size();
        if (!SlotLine(out, at, b)) continue;
        b.busy.clear();  // the busy checker's own slot
        bool whole = true;
        while (whole && out.compare(at, child.size(), child) == 0) {
            const std::size_t colon = out.find("]\t: ", at);
            if (colon == std::string::npos) {
                whole = false;
            } else {
                at = colon + 4;
                whole = SlotLine(out, at, b);
            }
        }
        // The block ends with its line of '='.
        if (whole && at < out.size() && out[at] == '=') return true;
    }
    return false;
}

}  // namespace

long ConnectionsMade(int port) {
    std::lock_guard<std::mutex> lock(connections_mutex);
    const auto at = connections_made.find(port);
    return at == connections_made.end() ? 0 : at->second;
}

// With 3 connections before the start and 5 now, a block counts only once it shows at least 2
// handed over; an older block could show workers idle that are about to get one. With held 1, busy
// must then read true, false, false and so on.
bool Server::WaitWorkers(int held, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        StatusBlock b;
        // Read before the output: a connection made in between is then
        // waited for as well.
        const long made = ConnectionsMade(v_.port) - connections_before_;
        if (LastStatusBlock(Drain(), b) && b.handed >= made) {
            bool as_asked = true;
            for (std::size_t i = 0; i < b.busy.size(); ++i) as_asked &= b.busy[i] == (static_cast<int>(i) < held);
            if (as_asked) return true;
        }
        // Tested after the look at the output, so even a bound of 0 seconds looks once.
        if (std::chrono::steady_clock::now() >= end || Reap()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

HeldRequest::HeldRequest(int port) {
    // Long enough that the blanks never run out before the server's
    // whole-body deadline.
    constexpr std::size_t kBody = std::size_t{4} << 20;
    const std::string request = RequestText("CHECK_STATUS");
    body_ = request;
    // Fills up to 4194303 bytes and adds the closing zero, 4 MiB in all. At 1 KiB every 100 ms the
    // blanks last for nearly seven minutes.
    body_.resize(kBody - 1, ' ');
    body_.push_back('\0');
    fd_ = Connect(port);
    if (fd_ < 0) return;
    std::string head(QUARVEL_FRAME_HEADER_SIZE, '\0');
    const std::string length = std::to_string(body_.size());
    // The header has a fixed size: the body length in decimal digits at its start, here "4194304",
    // and zero bytes after it.
    head.replace(0, length.size(), length);
    const std::string first = head + request;
    // A partly sent first piece counts as failure too. The socket is closed and fd_ set to -1, so
    // connected() is false and Release returns an empty answer.
    if (send(fd_, first.data(), first.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(first.size())) {
        close(fd_);
        fd_ = -1;
        return;
    }
    // Counts body bytes only, since it is used as an index into body_. It must be set before the
    // thread starts.
    sent_ = first.size() - head.size();
    trickle_ = std::thread([this] { Trickle(); });
}

void HeldRequest::Trickle() {
    constexpr std::size_t kStep = 1024;
    std::unique_lock<std::mutex> lock(mutex_);
    // The mutex is free during the wait, which is when Release can set released_ and wake the
    // thread without waiting out the 100 ms.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return released_; })) {
        // The last byte is left for Release, so the body never ends here.
        const std::size_t n = std::min(kStep, body_.size() - 1 - sent_);
        // The lock is held here, so the send must not block: a full socket would keep Release
        // waiting. What was not taken is tried again on the next pass, while any other error ends
        // the thread and leaves the socket for Release to close.
        const ssize_t k = n > 0 ? send(fd_, body_.data() + sent_, n, MSG_NOSIGNAL | MSG_DONTWAIT) : 0;
        if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
        if (k > 0) sent_ += static_cast<std::size_t>(k);
    }
}

// Joins the thread first, after which sent_ can be used without the lock. A second call finds fd_
// at -1 and returns an empty text, so the destructor may follow an explicit Release.
std::string HeldRequest::Release() {
    if (trickle_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
        trickle_.join();
    }
    if (fd_ < 0) return "";
    std::string answer;
    for (;;) {
        // The answer is read only once the whole body is out; a send that fails before that leaves
        // it empty.
        if (sent_ == body_.size()) {
            std::unique_ptr<char, decltype(&free)> in(Receive_Message(fd_, false), &free);
            if (in) answer = in.get();
            break;
        }
        const ssize_t k = send(fd_, body_.data() + sent_, body_.size() - sent_, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) break;
        sent_ += static_cast<std::size_t>(k);
    }
    close(fd_);
    fd_ = -1;
    return answer;
}

HeldRequest::~HeldRequest() { Release(); }

int Connect(int port, const std::string& source) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (!source.empty()) {
        inet_pton(AF_INET, source.c_str(), &a.sin_addr);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(s);
        return -1;
    }
    std::lock_guard<std::mutex> lock(connections_mutex);
    // Counted only after connect succeeded, because WaitWorkers waits for the server to account
    // for each one. The caller owns the returned socket.
    ++connections_made[port];
    return s;
}

namespace {

std::string ExchangeOnce(int port, const std::string& text, const std::string& source) {
    const int s = Connect(port, source);
    if (s < 0) return "";
    // The reply buffer is released with free, so it is copied into a string before the pointer
    // goes.
    std::unique_ptr<char, decltype(&free)> in(Exchange_Message(text.c_str(), s, false), &free);
    close(s);
    return in ? std::string(in.get()) : std::string();
}

}  // namespace

std::string Exchange(int port, const std::string& text, const std::string& source, bool retry_busy, int attempts) {
    // A connection that comes before the parent has read a worker's idle
    // byte finds every worker busy; the test asks again a moment later.
    for (int attempt = 0;; ++attempt) {
        std::string answer = ExchangeOnce(port, text, source);
        // With attempts at 50 there are up to 51 exchanges and 50 pauses, at least 2.5 seconds in
        // all. Each try is a new connection and is counted as one. When the tries run out, the
        // busy answer itself is returned.
        if (!retry_busy || attempt >= attempts || answer.find("<Errcode>-1105</Errcode>") == std::string::npos)
            return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string Ask(int port, const std::string& name, const Cparameter_t& request, Cparameter_t& answer,
                const std::string& source, int busy_attempts) {
    // The request becomes text before answer is cleared, so an old answer never shows through when
    // nothing could be read.
    const std::string reply = Exchange(port, MessageText(name, request), source, true, busy_attempts);
    Message in;
    answer = Cparameter_t();
    if (reply.empty() || in.ParseMessage(reply.c_str(), "XML_BUFFER") != 0) return "";
    in.GetParameter(answer);
    return in.body.process;
}

std::string MessageText(const std::string& name, const Cparameter_t& record) {
    Message m;
    m.body.process = name;
    m.AssembleMessage(record);
    char* out = nullptr;
    // The text comes back in a buffer that is freed here after copying; a null pointer gives an
    // empty string.
    m.GetOutdata(out);
    std::string text(out ? out : "");
    free(out);
    return text;
}

std::string RequestText(const std::string& name, const std::string& version) {
    std::string text = MessageText(name, Cparameter_t());
    const std::string v = "<Version>3.1.30</Version>";
    // Replaces the version element only where the assembled text holds exactly this one; otherwise
    // the text stays as it is. Version "2.0" gives "<Version>2.0</Version>".
    if (version != "3.1.30" && text.find(v) != std::string::npos)
        text.replace(text.find(v), v.size(), "<Version>" + version + "</Version>");
    return text;
}

}  // namespace server_test
