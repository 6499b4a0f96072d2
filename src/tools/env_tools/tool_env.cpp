// The environment tools' own Berkeley DB environment and the log sequence
// number reset of data files (include/tools/env_tools.h).
#include <iostream>

#include "qsm/qsm_define.h"
#include "tools/env_tools.h"

namespace env_tools {

// Opens a Berkeley DB environment for the tools, resets the log sequence numbers of data files
// through it, and prints failures as framed reports or plain lines. Opening goes through create,
// data directory, log directory and environment open, and step_ is set before each stage is tried,
// so a failure report can name the path or text that belongs to it. lsn_reset uses the handle
// unchecked, so reset_data_files needs an environment that is already open.
ToolEnv::~ToolEnv() { close(); }

int ToolEnv::open(const std::string& volume, bool with_log, std::uint32_t flags) {
    // An earlier handle is released first, so the same object can be opened again; the result of
    // that close is dropped.
    close();
    step_ = Step::kCreate;
    int rc = db_env_create(&env_, 0);
    if (rc != 0) {
        // Without a created handle there is nothing to release, and the null makes close() return
        // 0 at once.
        env_ = nullptr;
        return rc;
    }
    step_ = Step::kDataDir;
    const std::string data = volume + "/" + QSM_DATA_DIR, log = volume + "/" + QSM_LOG_DIR;
    // From here on a failing return leaves the handle in env_ and the stage in step_; close() or
    // the destructor frees the handle later.
    if ((rc = env_->set_data_dir(env_, data.c_str())) != 0) return rc;
    step_ = Step::kLogDir;
    if (with_log && (rc = env_->set_lg_dir(env_, log.c_str())) != 0) return rc;
    step_ = Step::kOpen;
    if ((rc = env_->open(env_, volume.c_str(), flags, 0)) != 0) return rc;
    step_ = Step::kNone;
    return 0;
}

int ToolEnv::open_recovery(const std::string& volume) {
    // DB_RECOVER runs recovery during the open and needs DB_CREATE and the transaction subsystem
    // beside it. No other process may be using the environment meanwhile.
    return open(volume, true, DB_CREATE | DB_RECOVER | DB_INIT_LOCK | DB_INIT_LOG | DB_INIT_MPOOL | DB_INIT_TXN);
}

int ToolEnv::open_private(const std::string& volume) {
    // DB_PRIVATE keeps the environment's regions in this process's memory. No log subsystem is
    // started, so the log directory is not set either.
    return open(volume, false, DB_CREATE | DB_INIT_MPOOL | DB_PRIVATE);
}

int ToolEnv::lsn_reset(const std::string& name) { return env_->lsn_reset(env_, name.c_str(), 0); }

int ToolEnv::close() {
    if (env_ == nullptr) return 0;
    // A handle whose open failed must still be closed to be freed.
    const int rc = env_->close(env_, 0);
    // Berkeley DB forbids touching the handle after close, even when close reports an error, so it
    // is cleared whatever rc says.
    env_ = nullptr;
    return rc;
}

void open_failed_report(qsm_m& q, const ToolEnv& env, const std::string& volume, int rc) {
    std::string detail = "Check the directory : ";
    std::string result = "DB environment initailize error";
    switch (env.failed_step()) {
        case ToolEnv::Step::kDataDir: detail += volume + "/" + QSM_DATA_DIR; break;
        case ToolEnv::Step::kLogDir: detail += volume + "/" + QSM_LOG_DIR; break;
        case ToolEnv::Step::kOpen:
            detail = "DB environment initailize error: " + q.err_msg(rc);
            result = "DB Environment Recovery failed";
            break;
        default: detail += volume; break;
    }
    framed_report(53, {detail}, result, 54);
}

int close_env(qsm_m& q, ToolEnv& env) {
    const int rc = env.close();
    if (rc == 0) return 0;
    framed_report(49, {"DB Environment Close failed : " + q.err_msg(rc)}, "DB Environment Close failed");
    return 1;
}

// Stops at the first file that fails and returns 1; files reset before it stay reset. The voice
// changes only what is printed, not which files are handled.
int reset_data_files(qsm_m& q, ToolEnv& env, const std::string& volume,
                     const std::function<bool(const std::string&)>& wanted, Voice voice) {
    const std::string data = volume + "/" + QSM_DATA_DIR;
    std::vector<std::string> names;
    if (q.read_dir(data, names) != 0) {
        if (voice == Voice::kLines)
            std::cout << "Invalid Direcory Name : " << data << "\n";
        else
            framed_report(48, {"Check the directory : " + data}, "Cann't read the directory");
        return 1;
    }
    if (voice == Voice::kEveryFile) std::cout << "\n";
    for (const std::string& n : names) {
        if (!wanted(n)) continue;
        const int rc = env.lsn_reset(n);
        if (rc != 0) {
            if (voice == Voice::kLines)
                std::cout << n << " file LSN reset failed..\nERROR:" << q.err_msg(rc) << "\n";
            else
                framed_report(48, {n + " file LSN reset failed :" + q.err_msg(rc)}, "DB LSN reset failed");
            return 1;
        }
        if (voice == Voice::kEveryFile) std::cout << "   " << n << " file LSN reset completed. \n";
    }
    return 0;
}

}  // namespace env_tools
