// quarvel_recover DBDir DBName: runs Berkeley DB's normal recovery on the
// volume of one database, resets every data file's log sequence numbers,
// and leaves the volume clean: no region file, no log file, no result-set
// store, a fresh status file. Progress and failures are single lines.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "share/tool_stop.h"
#include "tools/env_tools.h"

namespace {

// Works on the whole volume, not just on db, which serves for the closing message. The first step
// that fails returns 1 and leaves the later ones undone, so their order matters: region and log
// files may go only after the environment is closed.
int recover(qsm_m& q, const std::string& volume, const std::string& db, bool attached) {
    using namespace env_tools;
    if (refuse_busy(q, volume, attached) != 0) return 1;
    {
        ToolEnv env;
        int rc = env.open_recovery(volume);
        if (rc != 0) {
            // Tells a failure while opening, where recovery runs, from one in the set-up before
            // it; only the first has its error text printed.
            if (env.failed_step() == ToolEnv::Step::kOpen)
                std::cout << "DB Environment Recovery failed..\nERROR:" << q.err_msg(rc) << "\n";
            else
                std::cout << "DB environment initailize error..\n";
            return 1;
        }
        // Before the log goes: no page may stay ahead of the next log.
        if (reset_data_files(
                q, env, volume, [](const std::string&) { return true; }, Voice::kLines) != 0)
            return 1;
        // Closed by hand so that a failure can be reported and stops the run before any file is
        // deleted.
        if ((rc = env.close()) != 0) {
            std::cout << "DB Environment Recovery failed..(close env)\nERROR:" << q.err_msg(rc) << "\n";
            return 1;
        }
    }
    std::cout << "- db environment recovery -----> ok\n";
    // Listed only after the close, so that the names are those the environment left behind.
    std::vector<std::string> names;
    if (q.read_dir(volume, names) != 0) {
        std::cout << "Read Shared Memory region file error..\n";
        return 1;
    }
    std::string failed;
    if (sweep_region_files(volume, names, failed) != 0) {
        std::cout << "Delete Shared Memory region file error..\n";
        return 1;
    }
    if (q.create_env_stat_file(volume, true) != 0) {
        std::cout << "Create environment stats file error..\n";
        return 1;
    }
    // A negative result means that the directory could not be read, a positive one that an entry
    // could not be deleted.
    if (const int rc = remove_entries(q, volume + "/" + QSM_LOG_DIR, failed); rc != 0) {
        std::cout << (rc < 0 ? "Cannot read log directory..\n" : "Cannot delete log file..\n");
        return 1;
    }
    if (remove_set_store(q, volume, false) != 0) return 1;
    std::cout << "- initialize enviroment variable -----> ok\n" << rule(40) << "\n" << db << " Finished Recovery..\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string prog = argc > 0 ? argv[0] : "quarvel_recover";
    if (argc != 3) {
        std::cout << "Usage:" << prog << " DBDir DBName \n"
                  << "  -DBDir  : Directory of quarvel db (=env)\n"
                  << "  -DBName : Database Name \n";
        return 1;
    }
    const std::string arg = argv[1], db = argv[2];
    tool_stop::Install();
    std::cout << "DBDir:" << arg << "\nDBName:" << db << "\n"
              << env_tools::rule(40) << "\n"
              << db << " Starting Recovery..\n";
    auto q = std::make_unique<rm_m>();
    std::string volume;
    std::vector<std::string> data;
    // Reading the data directory also proves that the path is a volume; its names are needed for
    // the database check below.
    if (q->absolute_path(arg, volume, true) != 0 || q->read_dir(volume + "/" + QSM_DATA_DIR, data) != 0) {
        std::cout << "Invalid Direcory Name : " << arg << "\n";
        return 1;
    }
    bool found = false;
    // A database exists if its catalog file does: the whole name must equal db plus the suffix, so
    // a mere prefix of a database name is refused.
    for (const std::string& n : data) found = found || n == db + QSM_CATALOG_SUFFIX;
    if (!found) {
        std::cout << "Invalid Database Name : " << db << "\n";
        return 1;
    }
    // recover runs inside under_gate, which supplies attached for the busy check; its result
    // becomes the exit status.
    return env_tools::under_gate(*q, volume, [&](bool attached) { return recover(*q, volume, db, attached); });
}
