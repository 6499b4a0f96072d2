// Runs the built quarvel_dbadmin with the arguments, `input` as its standard
// input, in the working directory `cwd` (the test's own when empty); returns
// the exit status (-1 when it could not run or was signalled) and its
// standard output in `out`.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

int RunDBAdmin(const std::vector<std::string>& args, std::string& out, const std::string& input = "",
               const std::string& cwd = "");
std::string DBAdminPath();

// The process environment variable that ends the programs this process
// starts at a named moment of their work (share/test_kill_point.h), set
// while the object lives.
class KillAt {
public:
    explicit KillAt(const std::string& point) { ::setenv("QUARVEL_TEST_KILL_AT", point.c_str(), 1); }
    ~KillAt() { ::unsetenv("QUARVEL_TEST_KILL_AT"); }
    KillAt(const KillAt&) = delete;
    KillAt& operator=(const KillAt&) = delete;
};
