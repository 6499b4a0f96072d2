// Running a client tool from a test with its standard input fed from a
// text and its standard output and error collected, in the foreground or
// in the background (to be stopped by a signal).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ToolResult {
    int status = -1;  // exit status, or 128 + the signal that ended it
    std::string out, err;
};

class RunningTool {
public:
    // Starts argv[0] (a path) with the given extra environment entries.
    RunningTool(const std::vector<std::string>& argv, const std::string& input = "",
                const std::vector<std::string>& env = {});
    ~RunningTool();
    // Sends the signal, then waits for the end (killing after 20 s).
    ToolResult Stop(int signo);
    // Waits for the end (killing after 60 s).
    ToolResult Wait();
    // What standard output holds so far (reads what is there).
    const std::string& OutSoFar();

private:
    ToolResult finish();
    void drain(bool block);

    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1;
    std::string out_, err_;
};

inline ToolResult RunTool(const std::vector<std::string>& argv, const std::string& input = "",
                          const std::vector<std::string>& env = {}) {
    return RunningTool(argv, input, env).Wait();
}

// The path of a built program of src/tools.
std::string ToolPath(const std::string& name);
