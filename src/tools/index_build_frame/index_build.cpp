// The bulk build of the index build programs (include/tools/index_build.h).
#include "tools/index_build.h"

#include <iostream>

#include "dm/data_manager.h"
#include "share/quarvel_error.h"
#include "tools/valid_check.h"

namespace index_build {

// Builds the index of the given sections of one table in bulk through a DataManager. The order is
// fixed: open the database, set the memory budget, open the table, index, then close table and
// database. Each failure prints its text, closes what is open and returns 1.
int build_sections(Tool tool, const std::string& vol, const std::string& root, const std::string& db,
                   const std::string& table, const std::vector<std::string>& sections) {
    DataManager dm(vol, root, false, true);
    if (dm.OpenDatabase(db) != 0) {
        QuarvelError::PrintError("Can't open database..");
        return 1;
    }
    // table_open says whether the table must be closed before the database; a failed CloseTable
    // passes false, so the table is not closed a second time.
    auto fail = [&](const char* text, bool table_open) {
        QuarvelError::PrintError(text);
        if (table_open) dm.CloseTable();
        dm.CloseDatabase();
        return 1;
    };
    // The budget is set before PartIndexTable starts the bulk work.
    if (dm.SetMaxBulkMemory(kBulkBudget) != 0) return fail("we can't set max bulk memory ", false);
    valid_check::print_line();
    if (tool == Tool::Table) std::cout << "Build Index DB." << std::endl << std::endl;
    if (dm.OpenTable(table, false) != 0) return fail("Can't open table.", false);
    if (int rc = dm.PartIndexTable(table, sections); rc != 0) {
        if (tool == Tool::Section) std::cout << "ret:" << rc << std::endl;
        return fail("Can't indexing.", true);
    }
    if (dm.CloseTable() != 0) return fail("Can't close table.", false);
    if (tool == Tool::Section) valid_check::print_line();
    if (dm.CloseDatabase() != 0) {
        QuarvelError::PrintError("Can't close database..");
        return 1;
    }
    return 0;
}

}  // namespace index_build
