// table_log_init DBDir TableName: recovers the volume's environment and
// makes one table's files independent of its log (their log sequence
// numbers reset), leaving the log files and a clean, closed environment.
#include "reru/rm_m.h"
#include "tools/env_tools.h"

int main(int argc, char** argv) {
    rm_m q;
    const std::string table = argc > 2 ? argv[2] : "";
    env_tools::LogReset how;
    // The table's document file, key file and index and posting files, by
    // name alone: the catalog is not read.
    how.wanted = [&table](const std::string& n) {
        return n.find(table + ".DOC") != std::string::npos || n.find("." + table + ".PK") != std::string::npos ||
               n.find("." + table + ".") != std::string::npos;
    };
    how.reset_done = "- quarvel table LSN(log serial number) reset  -----> ok";
    how.remove_log = false;
    how.completed = "Quarvel table log reset completed. ";
    return env_tools::framed_main(q, argc, argv, 2, "table_log_init", " DBDir TableName ",
                                  {"  -DBDir  : Directory of quarvel db (=env)", "  -TableName  : Table name"},
                                  [&](const std::string& volume) { return env_tools::reset_log(q, volume, how); });
}
