// The pieces that the environment tools (db_env_init, table_log_init,
// db_log_init, db_env_empty, quarvel_recover) share: the argument frame,
// the volume layout check, the framed reports and result lines, the sweep
// of region files, the status-file rewrite, the removal of the result-set
// store, the checks that no live process holds the volume, the tools' own
// Berkeley DB environment (recovery open, log sequence number reset), and
// the whole runs of db_env_init and of the two log reset tools.
//
// Everything prints on standard output and returns a process exit status
// (0 or 1) unless said otherwise; the caller owns the qsm_m it passes and
// must not have the volume open in this process. One thread.
#pragma once

#include <db.h>

#include <functional>
#include <string>
#include <vector>

#include "qsm/qsm.h"

namespace env_tools {

// A rule of `width` hyphens (no line end).
std::string rule(int width);

// "[MESSAGE][SUCCESS][0][" text "]" and "[MESSAGE][ERROR][XXX][" text "]".
std::string success_line(const std::string& text);
std::string error_line(const std::string& text);

// A rule of `width` hyphens, the detail lines, the rule, the error line of
// `result`, and a last rule of `last_width` hyphens (0: `width`).
void framed_report(int width, const std::vector<std::string>& details, const std::string& result, int last_width = 0);

// Exactly `nargs` arguments after the program name, else the wrong-argument
// report with `usage` as its detail lines; then argv[1] resolved into
// `volume` (the unresolved-path report when it does not resolve).
int argument_frame(qsm_m& q, int argc, char** argv, int nargs, const std::vector<std::string>& usage,
                   std::string& volume);

// The frame of a framed tool's main: the usage lines ("Usage:", the program
// name as invoked and `synopsis`, then `options`), the argument frame, and
// `run` on the resolved volume; its exit status.
int framed_main(qsm_m& q, int argc, char** argv, int nargs, const char* name, const std::string& synopsis,
                const std::vector<std::string>& options, const std::function<int(const std::string& volume)>& run);

// Lists the resolved volume into `names` and checks that "DB_CONFIG",
// "data", "log" and "backup" are there.
int layout_check(qsm_m& q, const std::string& volume, std::vector<std::string>& names);

// Whether the name is one of the environment's region or status files:
// Berkeley DB's "__db." files ("__db.stat" among them) and the storage
// manager's own status copies ("qsm.stat.").
bool is_region_file(const std::string& name);

// Writes "__db.stat" anew (no process attached, log mode) and reads it
// back, with the messages of both failures.
int rewrite_status(qsm_m& q, const std::string& volume);

// Removes every listed entry of the volume whose name is_region_file
// accepts, in listing order; 1 with the entry's name in `failed` at the
// first that cannot be removed.
int sweep_region_files(const std::string& volume, const std::vector<std::string>& names, std::string& failed);

// Removes every entry of the directory (files or empty directories): 0;
// -1 when it cannot be listed; 1 with the entry's name in `failed` at the
// first that cannot be removed.
int remove_entries(qsm_m& q, const std::string& dir, std::string& failed);

// Removes the result-set store "set" and its "log" directory; with `report`
// an entry that cannot be removed gets the set-files report.
int remove_set_store(qsm_m& q, const std::string& volume, bool report = true);

// A warning and 1 when a load or index run holds "_db.load.*" files, a
// server holds the volume lock "_db.lock", or `attached` says a live
// process has the environment open; 0 otherwise.
int refuse_when_in_use(const std::string& volume, bool attached);

// Runs `work` under the volume's gate (nobody opens or closes the volume
// meanwhile) and returns its status; when the gate cannot be had, the
// storage manager's message and 1.
int under_gate(qsm_m& q, const std::string& volume, const std::function<int(bool attached)>& work);

// Whether another process has the volume open: `attached` (from the gate)
// or a server holding the volume lock "_db.lock".
bool volume_busy(const std::string& volume, bool attached);

// When volume_busy: the framed report of "DB being used by other process"
// and 1; 0 otherwise.
int refuse_busy(qsm_m& q, const std::string& volume, bool attached);

// The tools' own Berkeley DB environment on a volume, closed when the
// object goes (on every failure path too). Codes are Berkeley DB's or
// system error numbers, for qsm_m::err_msg.
class ToolEnv {
public:
    // Where an open failed.
    enum class Step { kNone, kCreate, kDataDir, kLogDir, kOpen };

    ToolEnv() = default;
    ~ToolEnv();
    ToolEnv(const ToolEnv&) = delete;
    ToolEnv& operator=(const ToolEnv&) = delete;

    // Home the volume, data in "data", log in "log" (absolute paths), opened
    // with DB_CREATE, DB_RECOVER and the lock, log, buffer-pool and
    // transaction subsystems, mode 0: Berkeley DB's normal recovery.
    int open_recovery(const std::string& volume);
    // A buffer pool of this process only, over "data", without recovery
    // and without the log: enough to reset log sequence numbers when the
    // log cannot be trusted. It leaves no region file.
    int open_private(const std::string& volume);
    Step failed_step() const { return step_; }

    // Marks every page of the data file (a bare name, found through the
    // data directory) as not logged.
    int lsn_reset(const std::string& name);
    // 0 when nothing is open.
    int close();

private:
    int open(const std::string& volume, bool with_log, std::uint32_t flags);
    DB_ENV* env_ = nullptr;
    Step step_ = Step::kNone;
};

// The framed report of a failed open (53-hyphen rules, the last 54): the
// directory concerned, or for the open itself the message of `rc`.
void open_failed_report(qsm_m& q, const ToolEnv& env, const std::string& volume, int rc);
// Closes the environment; on failure the framed close report and 1.
int close_env(qsm_m& q, ToolEnv& env);

// How reset_data_files reports: every file and the framed reports
// (table_log_init, db_log_init); only the framed failure report
// (db_env_empty); plain failure lines (quarvel_recover).
enum class Voice { kEveryFile, kFramed, kLines };

// Resets the log sequence numbers of the files of the volume's "data"
// directory that `wanted` accepts, in listing order; 1 after the report
// at the first failure.
int reset_data_files(qsm_m& q, ToolEnv& env, const std::string& volume,
                     const std::function<bool(const std::string&)>& wanted, Voice voice);

// The run of table_log_init (only the table's files, the log kept) and of
// db_log_init (every data file, then the log files removed), after the
// argument frame.
struct LogReset {
    std::function<bool(const std::string&)> wanted;
    const char* reset_done;  // the line after the files' lines
    bool remove_log;
    const char* completed;  // the last line
};
int reset_log(qsm_m& q, const std::string& volume, const LogReset& how);

// The success block of db_env_init and db_env_empty: the 68-hyphen rule,
// the success line, the rule.
void print_init_success();

// db_env_init on the resolved volume, after its argument frame: the checks,
// the sweep, the status rewrite, the set-store removal and the success
// block, all under the volume's gate. Where the sweep removed the job lock
// file of a load that died, the reset is done all the same, but the tables
// of those loads are named as left unfinished, to be rebuilt (table_reset,
// then the load again), in a framed report in place of the success block,
// and the status is 1.
int init_environment(qsm_m& q, const std::string& volume);

}  // namespace env_tools
