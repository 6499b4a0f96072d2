// The pieces that the environment tools (db_env_init and the log,
// emptying and recovery tools) share: the argument frame, the volume
// layout check, the framed reports and result lines, the sweep of region
// files, the status-file rewrite, the removal of the result-set store, the
// check that no live process holds the volume, and db_env_init's whole run.
//
// Everything prints on standard output and returns a process exit status
// (0 or 1) unless said otherwise; the caller owns the qsm_m it passes and
// must not have the volume open in this process. One thread.
#pragma once

#include <string>
#include <vector>

#include "qsm/qsm.h"

namespace env_tools {

// "[MESSAGE][SUCCESS][0][" text "]" and "[MESSAGE][ERROR][XXX][" text "]".
std::string success_line(const std::string& text);
std::string error_line(const std::string& text);

// A rule of `width` hyphens, the detail lines, the rule, the error line of
// `result`, the rule.
void framed_report(int width, const std::vector<std::string>& details, const std::string& result);

// Exactly `nargs` arguments after the program name, else the wrong-argument
// report with `usage` as its detail lines; then argv[1] resolved into
// `volume` (the unresolved-path report when it does not resolve).
int argument_frame(qsm_m& q, int argc, char** argv, int nargs, const std::vector<std::string>& usage,
                   std::string& volume);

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

// Removes the result-set store "set" and its "log" directory.
int remove_set_store(qsm_m& q, const std::string& volume);

// A warning and 1 when a load or index run holds "_db.load.*" files, a
// server holds the volume lock "_db.lock", or `attached` says a live
// process has the environment open; 0 otherwise.
int refuse_when_in_use(const std::string& volume, bool attached);

// db_env_init on the resolved volume, after its argument frame: the checks,
// the sweep, the status rewrite, the set-store removal and the success
// block, all under the volume's gate.
int init_environment(qsm_m& q, const std::string& volume);

}  // namespace env_tools
