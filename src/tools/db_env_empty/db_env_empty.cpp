// db_env_empty DBDir: empties a volume's environment without recovering it:
// the region files, the log (after every data file's log sequence numbers
// are reset, so that a new log starts behind no page) and the result-set
// store go, and a fresh status file is written. Load markers and bulk-index
// status files stay.
#include <iostream>
#include <string>
#include <vector>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "tools/env_tools.h"

namespace {

int empty_environment(qsm_m& q, const std::string& volume, bool attached) {
    using namespace env_tools;
    if (refuse_busy(q, volume, attached) != 0) return 1;
    std::vector<std::string> names;
    if (layout_check(q, volume, names) != 0) return 1;
    std::cout << rule(33) << "\n"
              << "Start Initialize the quarvel db. "
              << "\n";
    std::string failed;
    if (sweep_region_files(volume, names, failed) != 0) return 1;
    {
        // No recovery and no log: a damaged log does not keep the volume
        // from being emptied.
        ToolEnv env;
        if (const int rc = env.open_private(volume); rc != 0) {
            open_failed_report(q, env, volume, rc);
            return 1;
        }
        if (reset_data_files(
                q, env, volume, [](const std::string&) { return true; }, Voice::kFramed) != 0)
            return 1;
        if (close_env(q, env) != 0) return 1;
    }
    if (rewrite_status(q, volume) != 0) return 1;
    std::cout << "- create environment stat file -----> ok\n";
    const std::string log = volume + "/" + QSM_LOG_DIR;
    if (const int rc = remove_entries(q, log, failed); rc != 0) {
        framed_report(52, {"Check the directory : " + log},
                      rc < 0 ? "Cann't read the log directory" : "Cann't remove the log files");
        return 1;
    }
    std::cout << "- delete log files -----------------> ok\n";
    if (remove_set_store(q, volume) != 0) return 1;
    std::cout << "- delete set files -----------------> ok\n";
    print_init_success();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    rm_m q;
    return env_tools::framed_main(q, argc, argv, 1, "db_env_empty", " DBDir ",
                                  {" -DBDir  : Directory of quarvel db (=env)"}, [&](const std::string& volume) {
                                      return env_tools::under_gate(q, volume, [&](bool attached) {
                                          return empty_environment(q, volume, attached);
                                      });
                                  });
}
