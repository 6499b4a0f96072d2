// Running the system's and Berkeley DB's command-line programs from a test.
#pragma once

#include <string>
#include <vector>

// Runs a program found on PATH with the arguments, standard output into
// `out` (standard error discarded); returns its exit status, or -1 when it
// cannot be run.
int RunProgram(const std::vector<std::string>& argv, std::string& out);
// Whether an executable of that name is on PATH.
bool ProgramOnPath(const std::string& name);

// Runs the program at `path` with the arguments in directory `cwd` (empty:
// the caller's), `input` as its standard input, standard output into `out`
// and standard error into `err` (discarded when null). The exit status, or
// -1 when it could not run or was signalled.
int RunProgramAt(const std::string& path, const std::vector<std::string>& args, std::string& out,
                 const std::string& input = "", const std::string& cwd = "", std::string* err = nullptr);

// A TCP port below the kernel's ephemeral range (32768 and up), free on
// every address a moment ago: no client connection of this or another test
// takes it between the choice and a server's bind.
int FreeTcpPort();

// A program started with its standard output into a pipe of one page (the
// smallest), standard input and error on /dev/null: output the test does not
// read soon fills the pipe and holds the program in its write, where the
// test can close the pipe (the write fails with EPIPE) or signal it.
class PipedProgram {
public:
    PipedProgram(const std::string& path, const std::vector<std::string>& args, const std::string& cwd = "");
    // Kills (SIGKILL) and reaps a program still running.
    ~PipedProgram();
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Reads until the output holds `text`: false when the output ended
    // first.
    bool ReadUntil(const std::string& text);
    // Closes the reading end: the program's next write fails.
    void CloseOutput();
    // Reads the rest of the output (unless closed), then waits for the end:
    // the wait status.
    int Finish();
    const std::string& output() const { return out_; }

private:
    int pid_ = -1;
    int fd_ = -1;
    std::string out_;
};
