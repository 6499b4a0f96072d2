// The runs of table_log_init and db_log_init (include/tools/env_tools.h):
// recovery, the data files' log sequence numbers reset, the environment
// closed and swept, and for db_log_init the log files removed, so that the
// next open starts a new log that no page is ahead of.
#include <iostream>

#include "qsm/qsm_define.h"
#include "tools/env_tools.h"

namespace env_tools {
namespace {

// Empties the log directory but leaves the directory itself. Removal stops at the first entry that
// cannot be deleted, so the entries before it are already gone when the error is reported.
int remove_log_files(qsm_m& q, const std::string& volume) {
    const std::string log = volume + "/" + QSM_LOG_DIR;
    std::string failed;
    const int rc = remove_entries(q, log, failed);
    if (rc < 0) {
        framed_report(48, {"Check the directory : " + log}, "Cann't read the directory");
        return 1;
    }
    if (rc > 0) {
        std::cout << "Cannot delete log file..\n"
                  << rule(47) << "\n"
                  << failed << " file remove error\n"
                  << rule(49) << "\n"
                  << error_line("Cann't remove the log file") << "\n"
                  << rule(49) << "\n";
        return 1;
    }
    std::cout << "- delete log files --------------------> ok\n";
    return 0;
}

}  // namespace

// The whole run takes place under the volume gate, and each step returns 1 at its first failure,
// so a later step can rely on the earlier ones. What was done before a failure is not undone.
int reset_log(qsm_m& q, const std::string& volume, const LogReset& how) {
    return under_gate(q, volume, [&](bool attached) {
        // Checked before anything is touched: a volume that is attached or locked by another
        // process is refused.
        if (refuse_busy(q, volume, attached) != 0) return 1;
        std::vector<std::string> names;
        if (layout_check(q, volume, names) != 0) return 1;
        std::cout << rule(36) << "\n"
                  << "Start Initialize the quarvel db log. "
                  << "\n";
        {
            // The inner block limits the life of env, so that the object is gone before the region
            // files are removed.
            ToolEnv env;
            int rc = env.open_recovery(volume);
            if (rc != 0) {
                open_failed_report(q, env, volume, rc);
                return 1;
            }
            std::cout << "- quarvel db verify  -----------------> ok\n";
            // The sequence numbers are reset while the environment is still open, since the call
            // works through env.
            if (reset_data_files(q, env, volume, how.wanted, Voice::kEveryFile) != 0) return 1;
            std::cout << "\n" << how.reset_done << "\n";
            // Closed explicitly so that a failed close stops the run here, before the sweep.
            if (close_env(q, env) != 0) return 1;
        }
        std::cout << "- db environment recovery -----> ok\n";
        // The directory is read again because opening the environment may have created region
        // files that the first listing does not hold.
        names.clear();
        if (q.read_dir(volume, names) != 0) {
            framed_report(48, {"Check the directory : " + volume}, "Cann't read the directory");
            return 1;
        }
        std::string failed;
        if (sweep_region_files(volume, names, failed) != 0) {
            framed_report(54, {failed + " file remove error"}, "Cann't remove the SM region file");
            return 1;
        }
        if (int rc = q.create_env_stat_file(volume, true); rc != 0) {
            framed_report(59, {" Create environment stats file error:" + q.err_msg(rc)},
                          "Cann't create environment stats file");
            return 1;
        }
        std::cout << "- initialize enviroment variable -----> ok\n";
        // The log goes last, after the data files were reset and the environment closed. Removed
        // earlier, a failed reset would leave pages whose sequence numbers point into a log that
        // no longer exists. When remove_log is false, the log files stay.
        if (how.remove_log && remove_log_files(q, volume) != 0) return 1;
        std::cout << rule(42) << "\n" << how.completed << "\n";
        return 0;
    });
}

}  // namespace env_tools
