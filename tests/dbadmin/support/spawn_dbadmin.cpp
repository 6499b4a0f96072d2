/*
 * Starts the tool with fork and exec for runs that need a terminal, a locale or a life in the
 * background. Each child sets up its descriptors, with input and errors on /dev/null, and then
 * enters exec_dbadmin, which does not return. The parent either reads the output to its end and
 * then collects the status, or keeps the pid for a later wait.
 */
#include "spawn_dbadmin.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "run_dbadmin.h"

void SleepTenMilliseconds() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

namespace {

[[noreturn]] void exec_dbadmin(const std::vector<std::string>& args, const std::string& cwd,
                               const std::string& lc_all) {
    // _exit leaves the test's exit handlers and buffered output, copied by fork, alone; 126 means
    // no working directory, 127 below a failed exec.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    if (!lc_all.empty()) setenv("LC_ALL", lc_all.c_str(), 1);
    std::string prog = DBAdminPath();
    // execv takes non-const pointers, so they point into a copy that lives until the exec.
    std::vector<std::string> copy = args;
    std::vector<char*> argv{prog.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(prog.c_str(), argv.data());
    _exit(127);
}

int exit_status(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

int RunDBAdminWith(const std::vector<std::string>& args, const SpawnOptions& options, std::string& out) {
    out.clear();
    int fd = -1;
    pid_t pid = -1;
    if (options.pty) {
        // Raw mode: the bytes arrive as written (no CR added to line feeds).
        struct termios raw {};
        cfmakeraw(&raw);
        pid = forkpty(&fd, nullptr, &raw, nullptr);
        if (pid == 0) {
            // forkpty has put the terminal on all three descriptors; only standard output is to
            // stay there.
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(devnull, 2);
            exec_dbadmin(args, options.cwd, options.lc_all);
        }
    } else {
        int pipefd[2];
        if (pipe(pipefd) != 0) return -1;
        pid = fork();
        if (pid == 0) {
            int devnull = open("/dev/null", O_RDWR);
            dup2(devnull, 0);
            dup2(pipefd[1], 1);
            dup2(devnull, 2);
            close(pipefd[0]);
            exec_dbadmin(args, options.cwd, options.lc_all);
        }
        // While the parent held this end open, read would never report the end of the output.
        close(pipefd[1]);
        fd = pipefd[0];
    }
    if (pid < 0) return -1;
    char buf[4096];
    // Output is drained before waiting: a child blocked on a full pipe would never exit.
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;  // end of output (EIO once the terminal's last writer ended)
    }
    close(fd);
    return exit_status(pid);
}

BackgroundDBAdmin::BackgroundDBAdmin(const std::vector<std::string>& args, const std::string& cwd,
                                     const std::string& out_path) {
    m_pid = fork();
    if (m_pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(o, 1);
        dup2(devnull, 2);
        exec_dbadmin(args, cwd, "");
    }
}

BackgroundDBAdmin::~BackgroundDBAdmin() {
    // Also guards kill, for which a pid of -1 means every process it may signal.
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

int BackgroundDBAdmin::wait() {
    if (m_pid <= 0) return -1;
    const int rc = exit_status(m_pid);
    // The pid is reaped and may be reused, so the destructor must not signal it; a second wait
    // gives -1.
    m_pid = -1;
    return rc;
}
