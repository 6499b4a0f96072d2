/*
 * Locates the built tool below QUARVEL_BUILD_DIR and leaves running it and collecting its output
 * to RunProgramAt.
 */
#include "run_dbadmin.h"

#include "common/test_programs.h"

std::string DBAdminPath() { return std::string(QUARVEL_BUILD_DIR) + "/src/TOOLS/DBAdmin/quarvel_dbadmin"; }

int RunDBAdmin(const std::vector<std::string>& args, std::string& out, const std::string& input,
               const std::string& cwd) {
    return RunProgramAt(DBAdminPath(), args, out, input, cwd);
}
