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
