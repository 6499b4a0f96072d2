// quarveld: the preforked server. The parent reads the command line and
// the configuration, checks and prepares the volume, listens, starts the
// workers one at a time under a semaphore and the busy checker last, and
// hands every accepted connection to the first idle worker (to the busy
// checker when none is idle); once they all run, a short-lived child reads
// the volume into the shared cache (cache_warmup.h) and is reaped when it
// ends. A stop signal or the death of any worker or the busy checker stops
// the whole server: children signalled and reaped, the environment status
// checked, the pid file removed, the statistics printed.
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/sem.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "cache_warmup.h"
#include "imql/temp_db_m.h"
#include "protocol/Message.h"
#include "protocol/Transport.h"
#include "server_state.h"
#include "share/base64.h"
#include "share/descriptors.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"

ServerConfig* config = nullptr;
int daemon_flag = 0, force_flag = 0, verbose_flag = 0, log_flag = 0, u_log_flag = 0;
child_t* cptr = nullptr;
int nchildren = 0, busy_checker = 0, navail = 0;
int64_t total_work = 0;
volatile sig_atomic_t sig_go = 0;
volatile sig_atomic_t sigchild_go = 0;

int relock_volume();

namespace {

int listenfd = -1;
int maxfd = -1;
// The children's idle reports: one pipe that every child writes its slot
// number into (an int, written whole since it is below PIPE_BUF) when it
// is idle again. The socket pairs carry only the hand-overs and, at a
// child's end, the end of file: the parent's read of an idle byte on a
// socket pair also woke the child waiting on it for its next descriptor,
// and the parent reads every report that has come with one read.
int idle_pipe[2] = {-1, -1};
// The parent's wait: the listening socket, the idle pipe and every
// child's socket pair, registered once (a select would take the whole set
// again at every wait).
int epoll_fd = -1;
// The stop signals, read as an event of the parent's wait (-1 when the
// descriptor could not be made: they are then asked for once a pass).
int signal_fd = -1;
fd_set masterset;
int sem_id = -1;
bool stop_is_failure = false;  // the stop came from a child's death or a failed hand-over
volatile sig_atomic_t caught_signal = 0;
// The child that reads the volume into the shared cache after the start.
CacheWarmup warmup;

void report_errno(const char* what) { std::cerr << what << ": " << std::strerror(errno) << std::endl; }

void sig_parent(int signo) {
    sig_go = 0;
    caught_signal = signo;
}

void sig_child_kill(int signo) {
    sigchild_go = 0;
    caught_signal = signo;
}

void sig_child_nothing(int) {}

int install(int signo, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // an interrupted wait is not restarted
    return sigaction(signo, &sa, nullptr);
}

void child_signals() {
    // Set before the handler can run, so a stop that comes early is kept.
    sigchild_go = 1;
    if (install(SIGUSR2, sig_child_kill) != 0 || install(SIGPIPE, sig_child_nothing) != 0 ||
        signal(SIGINT, SIG_IGN) == SIG_ERR || signal(SIGQUIT, SIG_IGN) == SIG_ERR)
        _exit(QUARVELD_FAILED);
}

// Waits for a passed descriptor: the descriptor, or -1 when the loop must end.
int wait_descriptor(const char* who, int channel) {
    char byte;
    int fd = -1;
    const ssize_t n = Read_fd(channel, &byte, 1, &fd);
    const std::string pid = std::to_string(OwnProcessId());
    // A stop (the parent's SIGUSR2, then its end of the channel closed)
    // ends the loop quietly.
    if (n < 0 || (n == 0 && !sigchild_go)) {
        sigchild_go = 0;
        return -1;
    }
    if (n == 0) say(std::string("[ERROR] ") + who + "[" + pid + "]'s Read_fd returned 0 !!");
    if (fd < 0) {
        say(std::string("[ERROR] ") + who + "[" + pid + "] has no descriptor from Read_fd !!");
        sigchild_go = 0;
        return -1;
    }
    return fd;
}

// The slot of this child, for its idle reports.
int own_slot = -1;

bool report_idle() {
    for (;;) {
        const ssize_t n = write(idle_pipe[1], &own_slot, sizeof own_slot);
        if (n == static_cast<ssize_t>(sizeof own_slot)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

std::string busy_answer() {
    const std::string text = QuarvelError::GetErrorMsg(-1105);
    std::string b64;
    ap_base64encode_string(b64, text);
    return std::string("<Message><Header><Version>") + QUARVEL_PROTOCOL_VERSION +
           "</Version></Header><Body><Process>ERROR</Process><Object><Errcode>" + std::to_string(-1105) +
           "</Errcode><Errmsg>" + b64 + "</Errmsg></Object></Body></Message>\n";
}

// One connection the busy checker has taken: it waits for the request
// until its own header deadline.
struct HeldConnection {
    int fd;
    std::chrono::steady_clock::time_point deadline;
};

// How many connections the busy checker holds at once. A descriptor passed
// when the receiver has none free is lost on the way, and the busy checker
// would take the missing descriptor for a broken channel and end; so the
// held ones stay well below the limit, and further hand-overs wait in the
// channel until one is done.
std::size_t held_connections_bound() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
    return limit.rlim_cur > 64 + 1 ? std::min<rlim_t>(limit.rlim_cur - 64, 4096) : 1;
}

// Answers one held connection "Server Busy" when its request has come
// (`arrived`: it is readable), else drops it as a receive error; closes it
// and reports the busy checker idle. False when the report failed.
bool busy_serve(int connfd, bool arrived, const std::string& answer) {
    char* in = arrived ? Receive_Message(connfd, true) : nullptr;
    say("Peer : " + GetPeerIP());
    if (!in) {
        say("Receive Message Error..");
        child_log_write_error(getpid());
    } else {
        say("IN_DATA :");
        say(std::string("[") + in + "]");
        child_log_write_busy(getpid());
        free(in);
        say("OUT_DATA :");
        say("[" + answer + "]");
        Send_Final_Message(answer.c_str(), connfd);
    }
    close(connfd);
    return report_idle();
}

// The busy checker holds every connection it is given side by side, each
// with its own header wait, so a client that sends nothing delays only
// itself and never the busy answers of the others.
[[noreturn]] void busy_checker_main(int channel) {
    using Clock = std::chrono::steady_clock;
    child_signals();
    say("<Busy_Checker_Main--> ");
    say("busy_checker " + std::to_string(getpid()) + "starting");
    say("[MESSAGE] Busy_checker[" + std::to_string(getpid()) + "] has been ready..");
    const std::string answer = busy_answer();
    const auto header_wait = std::chrono::milliseconds(GetTransportLimits().server_header_timeout_ms);
    const std::size_t bound = held_connections_bound();
    std::vector<HeldConnection> held;
    std::vector<pollfd> watch;
    bool going = true;
    while (going && sigchild_go) {
        // The channel first; with the bound reached only its end of file
        // is watched.
        watch.assign(1, pollfd{channel, static_cast<short>(held.size() < bound ? POLLIN : 0), 0});
        int timeout = -1;
        if (!held.empty()) {
            Clock::time_point first = held.front().deadline;
            for (const HeldConnection& c : held) first = std::min(first, c.deadline);
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        for (const HeldConnection& c : held) watch.push_back(pollfd{c.fd, POLLIN, 0});
        if (poll(watch.data(), watch.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const Clock::time_point now = Clock::now();
        std::size_t kept = 0;
        for (std::size_t k = 0; k < held.size(); ++k) {
            const bool arrived = watch[k + 1].revents != 0;
            if (going && (arrived || now >= held[k].deadline))
                going = busy_serve(held[k].fd, arrived, answer);
            else
                held[kept++] = held[k];
        }
        held.resize(kept);
        if (going && watch[0].revents != 0) {
            const int connfd = wait_descriptor("Busy_Checker", channel);
            if (connfd < 0) break;
            held.push_back(HeldConnection{connfd, Clock::now() + header_wait});
        }
    }
    if (caught_signal)
        say("Child has just catched The Interrupt signal (sig no : " + std::to_string(caught_signal) + ")");
    _exit(QUARVELD_FAILED);
}

[[noreturn]] void child_main(int channel) {
    child_signals();
    // A worker holds two descriptors for each table and for each section
    // index it keeps open (the kept set is bounded by the limit it finds),
    // so it works under the hard limit. The parent keeps its own: it opens
    // few, and its descriptor set holds only numbers below FD_SETSIZE.
    descriptors::raise_soft_limit();
    console_buffer_install(daemon_flag != 0);
    if (verbose_flag) say("<Child_Main--> ");
    say("child " + std::to_string(getpid()) + "starting");
    if (Initialize() != 0 || JoinParentStores() != 0) {
        // The parent sees this worker end before it releases the semaphore
        // and stops the whole server cleanly.
        say("Server initializing error...");
        LeaveParentStores();
        Close();
        console_buffer_flush();
        _exit(QUARVELD_FAILED);
    }
    // The start's lines are out before the next worker starts its own.
    console_buffer_flush();
    struct sembuf unlock = {0, 1, 0};
    if (semop(sem_id, &unlock, 1) != 0) {
        report_errno("sem_unlock error ");
        console_buffer_flush();
        _exit(QUARVELD_FAILED);
    }
    say("[MESSAGE] Child[" + std::to_string(getpid()) + "] has been ready..");
    child_log_write_start();
    try {
        while (sigchild_go) {
            console_buffer_flush();
            const int connfd = wait_descriptor("Child", channel);
            if (connfd < 0) break;
            serve_request(connfd);
            if (close(connfd) != 0) say("Close socket error or client has disconnected already");
            // The request's lines are out before the parent hears the worker is idle.
            console_buffer_flush();
            if (!report_idle()) _exit(QUARVELD_FAILED);
            if (verbose_flag) say("<--Child_Main>");
        }
    } catch (...) {
        say("[ERROR] Unknown Child[" + std::to_string(getpid()) + "]'s Error in Try Block");
    }
    if (caught_signal)
        say("Child has just catched The Interrupt signal (sig no : " + std::to_string(caught_signal) + ")");
    LeaveParentStores();
    if (Close() != 0) say("Closing Failed .. ");
    console_buffer_flush();
    _exit(QUARVELD_FAILED);
}

pid_t child_make(int i) {
    if (verbose_flag) say("<Child_Make " + std::to_string(i) + " --> ");
    int sockfd[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockfd) != 0) return -1;
    say("sockdfs : " + std::to_string(sockfd[0]) + "," + std::to_string(sockfd[1]));
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid > 0) {
        close(sockfd[1]);
        cptr[i].pid = pid;
        cptr[i].fd = sockfd[0];
        cptr[i].busy = 0;
        return pid;
    }
    close(sockfd[0]);
    close(listenfd);  // children never accept
    close(idle_pipe[0]);
    own_slot = i;
    for (int k = 0; k < i; ++k) close(cptr[k].fd);
    if (verbose_flag) say("<--Child_Make> ");
    if (i == busy_checker) busy_checker_main(sockfd[1]);
    child_main(sockfd[1]);
}

int My_daemon_init(int flag) {
    const int fd = open(config->m_pid_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        say("Pid File creation failed.. ");
        return 1;
    }
    if (flag) {
        std::cout.flush();
        if (fork() != 0) _exit(0);
        setsid();
        signal(SIGHUP, SIG_IGN);
        if (fork() != 0) _exit(0);
        // The volume lock belonged to the process that has just ended.
        if (relock_volume() != 0) {
            close(fd);
            return 1;
        }
    }
    const std::string pid = std::to_string(getpid());
    const bool ok = write(fd, pid.data(), pid.size()) == static_cast<ssize_t>(pid.size());
    close(fd);
    umask(0);
    if (!ok) return 1;
    if (flag) {
        for (int d = 0; d < 3; ++d) close(d);
        open("/dev/null", O_RDONLY);
        open("/dev/null", O_WRONLY);
        open("/dev/null", O_WRONLY);
    }
    return 0;
}

// Waits for the semaphore while watching the child that holds it: false
// when that child ended (or the wait failed) instead of releasing it.
bool sem_lock_watching(pid_t starting) {
    struct sembuf lock = {0, -1, SEM_UNDO};
    for (;;) {
        const struct timespec slice = {0, 200 * 1000 * 1000};
        if (semtimedop(sem_id, &lock, 1, &slice) == 0) return true;
        if (errno != EAGAIN && errno != EINTR) {
            report_errno("sem_lock error ");
            return false;
        }
        if (starting > 0 && waitpid(starting, nullptr, WNOHANG) == starting) {
            for (int i = 0; i <= config->m_no_of_child; ++i)
                if (cptr[i].pid == starting) cptr[i].pid = 0;  // reaped already
            return false;
        }
    }
}

// Stops every child, restores the volume and ends the parent.
[[noreturn]] void shutdown_server(int children) {
    if (caught_signal) {
        say("Parent has just catched The Interrupt signal");
        say("Wait termination.. ");
    }
    for (int i = 0; i < children; ++i)
        if (cptr[i].pid > 0) kill(cptr[i].pid, SIGUSR2);
    if (cptr[busy_checker].pid > 0) kill(cptr[busy_checker].pid, SIGUSR2);
    StopCacheWarmup(warmup);
    // A worker the signal reached just before it blocked waiting for a
    // descriptor would wait for ever: closing the parent's ends of the
    // channels wakes it with an end of file.
    for (int i = 0; i < children; ++i)
        if (cptr[i].pid > 0 && cptr[i].fd >= 0) close(cptr[i].fd);
    if (cptr[busy_checker].pid > 0 && cptr[busy_checker].fd >= 0) close(cptr[busy_checker].fd);
    say("[MESSAGE] Waiting until children are killed..");
    while (wait(nullptr) > 0 || errno == EINTR) {
    }
    if (errno != ECHILD) say("[ERROR] child killing Wait Error !!");
    warmup.pid = -1;  // reaped with the others
    FinishCacheWarmup(warmup);
    if (sem_id >= 0) semctl(sem_id, 0, IPC_RMID);
    sleep(1);
    if (int rc = initDBStatFile(); rc != 0) std::exit(rc);
    if (access(config->m_pid_path.c_str(), F_OK) != 0)
        say(config->m_pid_path + " dose not exist ... ");
    else if (unlink(config->m_pid_path.c_str()) != 0)
        say(config->m_pid_path + " is not deleted...");
    say("[MESSAGE] All children have been terminated !! ");
    say("################## Statistics #################");
    say("Total Work Count : " + std::to_string(total_work));
    say("Busy_Checker  : " + std::to_string(cptr[busy_checker].count) + " connections");
    for (int i = 0; i < config->m_max_child; ++i)
        say("child " + std::to_string(i) + "   : " + std::to_string(cptr[i].count) + " connections");
    say("###############################################");
    log_write_close(busy_checker);
    Parent_close();
    close(listenfd);
    say("[MESSAGE]:quarveld has been terminated clearly..");
    std::exit(stop_is_failure ? QUARVELD_FAILED : 0);
}

void stop_for_failure() {
    stop_is_failure = true;
    sig_go = 0;
    say("Parent has just catched The Interrupt signal");
    say("Wait termination.. ");
}

void mark_idle(int i) {
    cptr[i].busy = 0;
    if (i != busy_checker) ++navail;
}

// The idle reports that have come: every slot in them is idle again. Every
// report is written whole and every read asks for whole reports, so a read
// never ends inside one.
void read_idle_reports() {
    int part[64];
    for (;;) {
        const ssize_t n = read(idle_pipe[0], part, sizeof part);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // none left (the pipe is non-blocking)
        const std::size_t whole = static_cast<std::size_t>(n) / sizeof(int);
        for (std::size_t k = 0; k < whole; ++k)
            if (part[k] >= 0 && part[k] <= nchildren) mark_idle(part[k]);
        if (static_cast<std::size_t>(n) < sizeof part) return;  // the pipe is empty
    }
}

// A child's socket pair readable: its end of file (the child has ended)
// stops the server. A byte there is taken as an idle report.
void read_channel(int i) {
    char byte;
    const ssize_t n = read(cptr[i].fd, &byte, 1);
    if (n == 1) {
        mark_idle(i);
        return;
    }
    if (n < 0 && errno == EINTR) return;
    say("[ERROR] " + std::to_string(i) + "th child terminated Unexpectedly ");
    FD_CLR(cptr[i].fd, &masterset);
    if (epoll_fd >= 0) epoll_ctl(epoll_fd, EPOLL_CTL_DEL, cptr[i].fd, nullptr);
    stop_for_failure();
}

// The first idle worker's slot, or the busy checker's. With every worker
// busy, one that has sent its answer but not yet written its idle byte
// (descheduled in between on a loaded machine) is waited for up to 100 ms
// before the connection goes to the busy checker: a client that sends its
// requests one after another is then never answered "Server Busy".
int first_idle_worker() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    for (;;) {
        for (int i = 0; i < nchildren; ++i)
            if (!cptr[i].busy) return i;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0 || !sig_go) return busy_checker;
        pollfd reports{idle_pipe[0], POLLIN, 0};
        const int r = poll(&reports, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR) return busy_checker;
        if (r > 0) read_idle_reports();
    }
}

// What woke the parent.
struct Ready {
    bool listening = false;
    bool reports = false;
    bool signals = false;  // a stop signal is pending
    std::vector<int> channels;  // slots whose socket pair is readable
};

// The wait of one pass: false when it failed (or a stop signal ended it).
// The console lines gathered so far are written before the parent blocks;
// when events are there already they wait for a later pass, so that a
// loaded parent writes its console once for several passes (each pass's
// lines still whole and in their order, all of them out before any wait).
// Lines are kept back only while another pass of as much would still fit
// in PIPE_BUF: a write of at most that to a pipe is one piece (no child's
// line lands inside it), and it never waits for more room than a pass's
// own write did.
bool wait_events(const sigset_t& waiting, Ready& ready) {
    epoll_event events[64];
    for (;;) {
        int n = 0;
        const std::size_t held = console_buffer_pending();
        if (held > 0 && 2 * held <= PIPE_BUF) n = epoll_pwait(epoll_fd, events, 64, 0, &waiting);
        if (n == 0) {
            console_buffer_flush();
            n = epoll_pwait(epoll_fd, events, 64, -1, &waiting);
        }
        if (n < 0) return false;
        ready.listening = ready.reports = ready.signals = false;
        ready.channels.clear();
        bool others = false;
        for (int k = 0; k < n; ++k) {
            const int fd = events[k].data.fd;
            others = others || fd != warmup.ended_fd;
            if (fd == listenfd) {
                ready.listening = true;
            } else if (fd == idle_pipe[0]) {
                ready.reports = true;
            } else if (fd == signal_fd) {
                ready.signals = true;
            } else if (fd == warmup.ended_fd) {
                // The warm-up child has ended: reaped here, so that its end
                // makes no pass of the loop (no status block, no log record).
                epoll_ctl(epoll_fd, EPOLL_CTL_DEL, warmup.ended_fd, nullptr);
                FD_CLR(warmup.ended_fd, &masterset);
                FinishCacheWarmup(warmup);
            } else {
                for (int i = 0; i <= nchildren; ++i)
                    if (cptr[i].fd == fd) ready.channels.push_back(i);
            }
        }
        if (!others) continue;
        std::sort(ready.channels.begin(), ready.channels.end());
        return true;
    }
}

// Registers the descriptors of masterset with the parent's wait: false on
// a failure.
bool watch_masterset() {
    epoll_fd = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd < 0) return false;
    for (int fd = 0; fd < FD_SETSIZE; ++fd) {
        if (!FD_ISSET(fd, &masterset)) continue;
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = fd;
        if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &e) != 0) return false;
    }
    return true;
}

void parent_loop() {
    struct sockaddr_storage client;
    // The stop signals are held back except while the parent waits for its
    // events: one that arrives between the loop's test of sig_go and the
    // wait would otherwise leave the parent waiting with no event to come.
    sigset_t stop_signals, original, waiting;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGUSR1);
    sigprocmask(SIG_BLOCK, &stop_signals, &original);
    waiting = original;
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGUSR1);
    const struct timespec no_wait = {0, 0};
    // Every connection passes through this one process: its console lines
    // are gathered and written once a pass, just before the wait, instead
    // of one write a line (none in daemon mode, where they go to
    // /dev/null). Every child is forked already, so none inherits gathered
    // lines.
    console_buffer_install(daemon_flag != 0);
    if (!watch_masterset()) {
        say("Parent's select error !! (err n: " + std::to_string(errno) + ")");
        stop_is_failure = true;
        sig_go = 0;
    } else if ((signal_fd = signalfd(-1, &stop_signals, SFD_NONBLOCK | SFD_CLOEXEC)) >= 0) {
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.fd = signal_fd;
        if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, signal_fd, &e) != 0) {
            close(signal_fd);
            signal_fd = -1;
        }
    }
    Ready ready;
    while (sig_go) {
        if (verbose_flag) say("<Parent--> ");
        say("sig_go : 1 , all_idle : 1");
        if (!daemon_flag) print_current(nchildren, navail, busy_checker, maxfd, listenfd);
        log_write_current(nchildren, navail, busy_checker);
        if (!wait_events(waiting, ready)) {
            if (sig_go) {
                say("Parent's select error !! (err n: " + std::to_string(errno) + ")");
                stop_is_failure = true;
            }
            sig_go = 0;
            break;
        }
        // A wait that has events to give returns them and leaves a stop
        // signal pending, blocked again: under a steady stream of
        // connections it would never be taken. It is taken here instead,
        // and ends the loop in this pass.
        // A pending one makes the signal descriptor readable, so only a
        // pass that has it asks for it (no system call in the others).
        if (signal_fd < 0 || ready.signals) {
            if (const int signo = sigtimedwait(&stop_signals, nullptr, &no_wait); signo > 0) {
                sig_parent(signo);
                break;
            }
        }
        // The idle reports first: a worker that finished its request while
        // the next connection came in takes it, rather than the busy checker.
        if (ready.reports) read_idle_reports();
        for (int i : ready.channels) read_channel(i);
        if (sig_go && ready.listening) {
            socklen_t len = sizeof client;
            const int connfd = accept(listenfd, reinterpret_cast<sockaddr*>(&client), &len);
            if (connfd < 0) {
                const int error = errno;
                say(" Accept error!! ..( err no: " + std::to_string(error) + ")");
                if (error == EINTR && !sig_go) break;
                if (error != EACCES && error != ECONNABORTED && error != EINTR) {
                    stop_is_failure = true;
                    sig_go = 0;
                    break;
                }
            } else {
                if (verbose_flag) say(" Accept ...: ");
                const int i = first_idle_worker();
                // The connection goes over first and its trace lines after, in
                // their order: the worker starts while the parent writes them.
                const char byte = 0;
                const bool passed = Write_fd(cptr[i].fd, &byte, 1, connfd) >= 0;
                const int passError = errno;
                if (i == busy_checker) say("Busy Check.. ");
                say("write:" + std::to_string(cptr[i].fd) + " conn:" + std::to_string(connfd));
                if (!passed) {
                    say("Write_fd error.. (err no : " + std::to_string(passError) + ")");
                    close(connfd);
                    stop_for_failure();
                    break;
                }
                say("write end");
                close(connfd);
                cptr[i].busy = 1;
                ++cptr[i].count;
                if (i != busy_checker) {
                    --navail;
                    ++total_work;
                }
            }
        }
        if (verbose_flag) say("<--Parent> ");
    }
    console_buffer_release();
    if (signal_fd >= 0) {
        close(signal_fd);
        signal_fd = -1;
    }
    sigprocmask(SIG_SETMASK, &original, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // The console lines that show stored texts (terms of a similar-document
    // query, keyword weights) in the console's character set.
    std::setlocale(LC_CTYPE, "");
    // Line-buffered so that nothing buffered is copied into a forked child.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string config_file;
    read_args(argc, argv, config_file);
    if (read_Configuration(argv[0], config_file) != 0) return QUARVELD_FAILED;
    {
        // A request body that stalls or trickles frees its worker early;
        // every process forked later inherits the limits.
        const auto ms = [](int seconds) { return static_cast<int>(std::min<long long>(seconds * 1000LL, INT_MAX)); };
        TransportLimits limits = GetTransportLimits();
        limits.server_body_min_bytes = static_cast<size_t>(config->m_body_min_bytes);
        limits.server_body_interval_ms = ms(config->m_body_min_seconds);
        limits.server_body_timeout_ms = ms(config->m_body_timeout_sec);
        SetTransportLimits(limits);
    }
    print_configuration();
    if (check_db_ok() != 0) return QUARVELD_FAILED;
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);  // a hand-over to a dead child fails with an error
    listenfd = MakeListenSocket(config->m_port_no);
    if (listenfd < 0) return QUARVELD_FAILED;
    if (verbose_flag) say("Socket Creation OK!! ");
    config->m_max_child = config->m_no_of_child;
    navail = config->m_no_of_child;
    cptr = static_cast<child_t*>(calloc(static_cast<size_t>(config->m_no_of_child) + 1, sizeof(child_t)));
    if (!cptr) {
        say("[ERROR] Child memory allocation error..");
        return QUARVELD_FAILED;
    }
    if (logging_open(log_flag, u_log_flag) != 0) return QUARVELD_FAILED;
    if (initial(force_flag) != 0) {
        say("[ERROR] Parent initialize error!! ");
        return QUARVELD_FAILED;
    }
    std::cout << "\n\n"
              << (daemon_flag ? "[MESSAGE] Quarvel server is starting in daemon mode.."
                              : "[MESSAGE] Quarvel server is starting in console mode..")
              << std::endl;
    if (My_daemon_init(daemon_flag) != 0) {
        if (daemon_flag) say("[ERROR] Being Daemon failed.. Try to start in console mode..");
        Parent_close();
        return QUARVELD_FAILED;
    }
    FD_ZERO(&masterset);
    FD_SET(listenfd, &masterset);
    maxfd = listenfd;
    busy_checker = config->m_no_of_child;
    if (pipe(idle_pipe) != 0 || fcntl(idle_pipe[0], F_SETFL, O_NONBLOCK) != 0) {
        report_errno("pipe error ");
        stop_is_failure = true;
        shutdown_server(0);
    }
    FD_SET(idle_pipe[0], &masterset);

    sem_id = semget(IPC_PRIVATE, 1, IPC_CREAT | 0666);
    if (sem_id < 0) {
        report_errno("semget error ");
        shutdown_server(0);
    }
    if (semctl(sem_id, 0, SETVAL, 1) != 0) {
        report_errno("sem_init error ");
        shutdown_server(0);
    }
    // Stop requests that arrive while the children start are honoured once
    // every child runs (or at the first failure).
    install(SIGUSR1, sig_parent);
    sig_go = 1;
    // The message codec's tables are built here once: every worker starts
    // with them, and its first request builds nothing of them.
    Message::PrepareCodecTables();
    pid_t starting = 0;
    for (int i = 0; i <= config->m_no_of_child; ++i) {
        if (!sem_lock_watching(starting)) {
            say("[ERROR] " + std::to_string(i - 1) + "th child terminated Unexpectedly ");
            stop_is_failure = true;
            shutdown_server(i);
        }
        starting = child_make(i);
        if (starting < 0) {
            stop_is_failure = true;
            shutdown_server(i);
        }
        FD_SET(cptr[i].fd, &masterset);
        if (cptr[i].fd > maxfd) maxfd = cptr[i].fd;
    }
    if (semctl(sem_id, 0, IPC_RMID) != 0) report_errno("sem_destroy error ");
    sem_id = -1;
    nchildren = config->m_no_of_child;
    install(SIGINT, sig_parent);
    if (sig_go) {
        // Every worker is ready: the volume's pages are read into the
        // shared cache beside the first requests.
        std::vector<int> parent_only = {listenfd, idle_pipe[0], idle_pipe[1]};
        for (int i = 0; i <= nchildren; ++i) parent_only.push_back(cptr[i].fd);
        warmup = StartCacheWarmup(parent_only);
        if (warmup.ended_fd >= 0) FD_SET(warmup.ended_fd, &masterset);
        parent_loop();
    }
    shutdown_server(nchildren);
}
