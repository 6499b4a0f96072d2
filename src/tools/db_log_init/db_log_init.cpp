// db_log_init DBDir: recovers the volume's environment, resets the log
// sequence numbers of every data file and then discards the log, leaving a
// clean, closed environment whose next open starts a new log.
#include "reru/rm_m.h"
#include "tools/env_tools.h"

int main(int argc, char** argv) {
    rm_m q;
    env_tools::LogReset how;
    how.wanted = [](const std::string&) { return true; };
    how.reset_done = "- quarvel db LSN(log serial number) reset  -----> ok";
    how.remove_log = true;
    how.completed = "Quarvel db log reset completed. ";
    return env_tools::framed_main(q, argc, argv, 1, "db_log_init", " DBDir ",
                                  {"  -DBDir  : Directory of quarvel db (=env)"},
                                  [&](const std::string& volume) { return env_tools::reset_log(q, volume, how); });
}
