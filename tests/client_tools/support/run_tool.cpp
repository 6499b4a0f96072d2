/*
 * Starts a program with its three standard streams on pipes and collects what it writes. The
 * constructor forks and feeds the input, drain moves waiting output into the two buffers, and
 * finish, shared by Wait and Stop, drains until the child has ended. pid_ is above 0 just while
 * there is a child to reap, and the other methods rely on that.
 */
#include "support/run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

std::string ToolPath(const std::string& name) {
    return std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + name + "/" + name;
}

RunningTool::RunningTool(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& env) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return;
    // Arguments and environment (the given entries over this process's) are
    // built before the fork: the child of a process with other threads (a
    // stand-in server) must not allocate.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> vars;
    for (const std::string& e : env) vars.push_back(const_cast<char*>(e.c_str()));
    for (char** p = environ; *p != nullptr; ++p) {
        bool given = false;
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            // Compares the name with its '=': for "LC_ALL=C" the first 7 characters, so a longer
            // name that starts the same is not replaced.
            if (eq != std::string::npos && std::strncmp(*p, e.c_str(), eq + 1) == 0) given = true;
        }
        if (!given) vars.push_back(*p);
    }
    vars.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        execve(args[0], args.data(), vars.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent. A program that
        // cannot be started shows up as status 127.
        _exit(127);
    }
    close(in[0]);
    // With a write end left open here, the pipe would never report its end.
    close(out[1]);
    close(err[1]);
    // The input is small: it fits the pipe.
    if (!input.empty()) {
        ssize_t ignored = write(in[1], input.data(), input.size());
        (void)ignored;
    }
    close(in[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

RunningTool::~RunningTool() {
    // Reached with a live child when a failed ASSERT leaves the test early.
    if (pid_ > 0) Stop(SIGKILL);
}

void RunningTool::drain(bool block) {
    for (;;) {
        pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
        const int n = poll(fds, 2, block ? 100 : 0);
        if (n <= 0) return;
        bool any = false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (i == 0 ? out_ : err_).append(buf, static_cast<size_t>(got));
                any = true;
            }
        }
        // At end of file poll keeps reporting the pipe but read gives 0, so this ends the loop.
        if (!any) return;
    }
}

const std::string& RunningTool::OutSoFar() {
    drain(false);
    return out_;
}

ToolResult RunningTool::finish() {
    ToolResult r;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        // Draining comes before each look at the child, which could otherwise block on a full pipe
        // and never exit.
        drain(true);
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        // The 60 seconds run from this call, for Stop as for Wait. The loop goes on after the kill
        // until the child is reaped.
        if (std::chrono::steady_clock::now() > deadline) kill(pid_, SIGKILL);
    }
    // Fetches what was written between the last drain and the exit.
    drain(false);
    pid_ = -1;
    close(out_fd_);
    close(err_fd_);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = out_;
    r.err = err_;
    return r;
}

ToolResult RunningTool::Wait() {
    if (pid_ <= 0) return {};
    return finish();
}

ToolResult RunningTool::Stop(int signo) {
    if (pid_ <= 0) return {};
    kill(pid_, signo);
    return finish();
}
