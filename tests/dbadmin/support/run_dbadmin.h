// Runs the built quarvel_dbadmin with the arguments, `input` as its standard
// input, in the working directory `cwd` (the test's own when empty); returns
// the exit status (-1 when it could not run or was signalled) and its
// standard output in `out`.
#pragma once

#include <string>
#include <vector>

int RunDBAdmin(const std::vector<std::string>& args, std::string& out, const std::string& input = "",
               const std::string& cwd = "");
std::string DBAdminPath();
