/*
 * Starts programs by fork and exec and collects their output, either through a pipe or through
 * files in a TempDir that are read after the program ends. The argument arrays are complete before
 * the fork, so the child goes straight to redirection and exec. RunProgram and RunProgramAt wait
 * for the program, while PipedProgram leaves it running between calls and reaps it in Finish or
 * the destructor. A child whose exec fails exits with 127, and one that cannot enter its working
 * directory with 126.
 */
#include "common/test_programs.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <sstream>

#include "common/test_files.h"

namespace {

// The argument vector of an exec, built before the fork: the child of a
// process with other threads (a stand-in server) must not allocate, another
// thread may hold the allocator's lock.
struct ArgVector {
    // The pointers lead into path and copy, so neither may change afterwards. Arguments {"-q",
    // "f"} give the path, "-q", "f" and the closing null that exec requires.
    ArgVector(const std::string& program, const std::vector<std::string>& args) : path(program), copy(args) {
        argv.push_back(path.data());
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
    }
    // A copy's argv would still point into the strings of the source.
    ArgVector(const ArgVector&) = delete;
    ArgVector& operator=(const ArgVector&) = delete;
    std::string path;
    std::vector<std::string> copy;
    std::vector<char*> argv;
};

}  // namespace

bool ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream ss(path ? path : "/usr/bin:/bin");
    std::string d;
    // Empty entries of PATH are skipped, not taken as the current directory.
    while (std::getline(ss, d, ':'))
        if (!d.empty() && ::access((d + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

int RunProgram(const std::vector<std::string>& argv, std::string& out) {
    int pipefd[2];
    if (::pipe(pipefd) != 0) return -1;
    std::vector<char*> args;  // before the fork, as in RunProgramAt
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::dup2(pipefd[1], 1);
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, 2);
        ::close(pipefd[0]);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipefd[1]);
    // The pipe is drained before the wait: a program that writes more than the pipe holds would
    // otherwise block while the parent waits for it. The output is appended to whatever the
    // caller's string already has.
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunProgramAt(const std::string& path, const std::vector<std::string>& args, std::string& out,
                 const std::string& input, const std::string& cwd, std::string* err) {
    // With files instead of pipes, the program can read and write its three streams in any order
    // and amount without either side blocking.
    TempDir io;
    const std::string in_path = io.file("in"), out_path = io.file("out"), err_path = io.file("err");
    WriteFileBytes(in_path, input);
    ArgVector argv(path, args);
    const std::string& prog = argv.path;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int in = ::open(in_path.c_str(), O_RDONLY);
        int o = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = err != nullptr ? ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                               : ::open("/dev/null", O_WRONLY);
        ::dup2(in, 0);
        ::dup2(o, 1);
        ::dup2(e, 2);
        // A relative program path is resolved by the exec after this step, so it counts from cwd
        // and not from the caller's directory.
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execv(prog.c_str(), argv.argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    out = ReadFileBytes(out_path);
    if (err != nullptr) *err = ReadFileBytes(err_path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int FreeTcpPort() {
    // The process id and the clock in the seed make test processes running side by side try
    // different ports; being static, the generator moves on with each call.
    static std::mt19937 pick(static_cast<unsigned>(getpid()) ^
                             static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (;;) {
        // Gives 20000 to 31999.
        const int port = 20000 + static_cast<int>(pick() % 12000);
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // The socket is only bound, never listened on or connected, so closing it leaves nothing
        // that keeps the port busy.
        const bool free = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        close(s);
        if (free) return port;
    }
}

PipedProgram::PipedProgram(const std::string& path, const std::vector<std::string>& args, const std::string& cwd) {
    int p[2];
    if (::pipe(p) != 0) return;
    ::fcntl(p[0], F_SETPIPE_SZ, 4096);
    ArgVector argv(path, args);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(p[0]);
        ::close(p[1]);
        // pid_ and fd_ are still -1, so started() is false and the destructor has nothing to close
        // or kill.
        return;
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(p[1], 1);
        ::dup2(null, 2);
        ::close(p[0]);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
        ::execv(argv.path.c_str(), argv.argv.data());
        ::_exit(127);
    }
    ::close(p[1]);
    fd_ = p[0];
    pid_ = pid;
}

PipedProgram::~PipedProgram() {
    CloseOutput();
    // Still positive only when Finish has not reaped the program.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

bool PipedProgram::ReadUntil(const std::string& text) {
    char buf[4096];
    // The search covers everything read so far, so a text split between two reads is found, and
    // one that has already arrived returns without another read.
    while (fd_ >= 0 && out_.find(text) == std::string::npos) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return false;
        out_.append(buf, static_cast<std::size_t>(n));
    }
    return out_.find(text) != std::string::npos;
}

void PipedProgram::CloseOutput() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Reading to the end before waiting keeps a program with output left from blocking on the full
// pipe. The result is the raw wait status, to be taken apart with WIFEXITED and the like; a second
// call returns -1.
int PipedProgram::Finish() {
    char buf[4096];
    ssize_t n;
    while (fd_ >= 0 && (n = ::read(fd_, buf, sizeof buf)) > 0) out_.append(buf, static_cast<std::size_t>(n));
    CloseOutput();
    int status = -1;
    // Forgetting the reaped id keeps the destructor from signalling a process that has since been
    // given the same number.
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
}
