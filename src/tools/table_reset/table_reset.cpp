// table_reset DBDir DBName TableName [-i]: empties one table (destroyed and
// created again under its schema and alias), or with -i only removes its
// index stores and clears its keys' indexed marks; then removes the
// volume's load, interruption and bulk-index marker files and spill files.
// Refuses while another process has the volume open.
#include <db.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "tools/key_flag_pass.h"
#include "tools/valid_check.h"
#include "tools/volume_busy.h"

namespace {

// Resets one table in either of two depths: the whole table, or its index stores and key marks
// alone. main checks the volume, database and table names and asks whether the volume is busy
// before it hands over to one of the two routines. Each routine does its storage-manager work in
// an inner block, so the rm_m session is closed and destroyed before the steps after it run. The
// marker files go last, and only when every earlier step succeeded, so a failed run leaves them in
// place.
void print_code(int rc) { std::cout << qsm_m::err_msg(rc) << std::endl; }

// The lines of a failed open; `comma` tells the full mode's wording.
void open_failed(int rc, const std::string& vol, const std::string& db, bool comma) {
    // This code is answered with the db_env_init hint alone, without the volume and database
    // names. The full mode leaves out the error text here; the index-only mode prints it after the
    // hint. For other codes the error text comes first in both modes.
    if (rc == -4016) {
        std::cout << "ERROR : OPEN DATABASE" << std::endl << "First, run 'db_env_init'....." << std::endl;
        if (!comma) print_code(rc);
        return;
    }
    print_code(rc);
    std::cout << "ERROR : OPEN DATABASE" << std::endl
              << "First check 'DBName' or 'DBDir'." << vol << "/" << db << std::endl
              << (comma ? "OR, run 'db_env_init'....." : "OR run 'db_env_init'.....") << std::endl;
}

// Every load, interruption and bulk-index marker of the volume (of all its
// tables) and every spill file; what cannot be removed is left.
void remove_markers(const std::string& vol) {
    // One vector serves three directories in turn. It is emptied before each read so that a name
    // from one directory is not joined to the path of the next.
    std::vector<std::string> names;
    valid_check::read_dir(vol, names);
    // The three tests differ: a prefix, a suffix and an exact name. "_db.load.7" and "x.IDX.info"
    // are removed, while "_db.ctrl_c.old" stays.
    for (const std::string& n : names)
        if (n.starts_with("_db.load.") || n.ends_with(".IDX.info") || n == "_db.ctrl_c")
            std::remove((vol + "/" + n).c_str());
    // The status files db_env_init set aside: their jobs end here too.
    const std::string aside = vol + "/" QSM_BACKUP_DIR;
    names.clear();
    valid_check::read_dir(aside, names);
    for (const std::string& n : names)
        if (n.ends_with(".IDX.info")) std::remove((aside + "/" + n).c_str());
    const std::string cache = vol + "/idx_cache";
    names.clear();
    valid_check::read_dir(cache, names);
    // No name filter applies here: every entry of idx_cache is tried, so nothing that must outlive
    // a reset may be kept there. The result of remove is ignored, as a leftover does not fail the
    // reset.
    for (const std::string& n : names) std::remove((cache + "/" + n).c_str());
}

// Destroys the table and creates it again from the schema name and alias that TableInfo returned.
// That order is essential: once DestroyTable has run, those two strings are the values the new
// table is made from.
int initialize_table(const std::string& vol, const std::string& db, const std::string& table) {
    {
        rm_m rm;
        // Comes before OpenDatabase in this mode only; the index-only routine opens the database
        // directly.
        if (rm.init_subsystem(vol) != 0) {
            std::cout << "Init subsystem error..  First run 'db_env_init' .." << std::endl;
            return 1;
        }
        int rc = rm.OpenDatabase(db, vol, false);
        if (rc != 0) {
            open_failed(rc, vol, db, true);
            return 1;
        }
        // Returns 1 whatever the close gives, so "return close_db();" both ends the session and
        // fails the run. A close error is printed after the first error and does not replace it.
        auto close_db = [&] {
            if (int crc = rm.CloseDatabase(vol); crc != 0) print_code(crc);
            return 1;
        };
        valid_check::print_line();
        std::cout << "Initializing table[" << table << "] (DOC & IDX)" << std::endl << std::endl;
        std::string schemaName, alias;
        short id = 0;
        Q_TABLE_SCHEMA schema;
        if ((rc = rm.TableInfo(nullptr, table, schemaName, id, alias, schema)) != 0) {
            print_code(rc);
            return close_db();
        }
        if ((rc = rm.DestroyTable(nullptr, table)) != 0) {
            std::cout << rm.err_msg(rc) << ":" << table << " check.." << std::endl;
            return close_db();
        }
        // Here kOk is the bad case: the table's path is still present after DestroyTable, so
        // creation is not attempted over it.
        if (valid_check::dir_check(vol + "/" QSM_DATA_DIR "/" + table + QSM_TABLE_SUFFIX) == valid_check::kOk) {
            std::cout << table << " table already exist" << std::endl;
            return close_db();
        }
        if ((rc = rm.CreateTable(nullptr, table, schemaName, alias, 1)) != 0) {
            print_code(rc);
            return close_db();
        }
        if ((rc = rm.CloseDatabase(vol)) != 0) {
            print_code(rc);
            return 1;
        }
    }
    remove_markers(vol);
    std::cout << "initialized table[" << table << "] from [" << db << "] database." << std::endl
              << "Success !!" << std::endl;
    valid_check::print_line();
    return 0;
}

// Drops the index stores in one session, closes it, then lets key_flag_pass work on the same
// volume by path. The markers are removed only after the pass returns 0; any earlier failure
// returns first.
int initialize_index_part(const std::string& vol, const std::string& db, const std::string& table) {
    {
        rm_m rm;
        int rc = rm.OpenDatabase(db, vol, false);
        if (rc != 0) {
            open_failed(rc, vol, db, false);
            return 1;
        }
        valid_check::print_line();
        std::cout << "Initializing table[" << table << "] (IDX ONLY)." << std::endl << std::endl;
        if ((rc = rm.DropTableIndex(table)) != 0) {
            std::cout << "Destroy Index Section error:" << rm.err_msg(rc) << std::endl
                      << "Invalid TableName:" << table << std::endl;
            // A separate variable takes the close result, so the drop error already printed stays
            // the reason for the failure.
            if (int crc = rm.CloseDatabase(vol); crc != 0) print_code(crc);
            return 1;
        }
        if ((rc = rm.CloseDatabase(vol)) != 0) {
            print_code(rc);
            return rc;
        }
    }
    std::cout << std::endl << "Initializing indexing flags." << std::endl;
    key_flag_pass::Options pass;
    // With set false the pass clears the indexed marks; table_index_build leaves the field at its
    // default to set them.
    pass.set = false;
    if (int rc = key_flag_pass::run(vol, db, table, pass); rc != 0) return rc;
    remove_markers(vol);
    std::cout << std::endl
              << "initialized table[" << table << "] (IDX ONLY) from [" << db << "] database." << std::endl
              << "Success !!" << std::endl;
    valid_check::print_line();
    std::cout << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return valid_check::print_usage(
            argv[0], " DBDir DBName TableName [-i]",
            {valid_check::kDirUsage, valid_check::kDbUsage, "  -TableName : Table Name ", "  -i : index only option "});
    const std::string db = argv[2], table = argv[3];
    std::string vol;
    // From here on vol is the resolved path, which the checks, the storage manager and the file
    // removals all share.
    if (valid_check::absolute_path(argv[1], vol) != valid_check::kOk) {
        std::cout << "ERROR : Invalid database directory [" << argv[1] << "]" << std::endl;
        return 1;
    }
    if (int rc = valid_check::db_name_check(vol, db); rc != valid_check::kOk) {
        if (rc == valid_check::kBadVolume)
            std::cout << "ERROR : Invalid database directory [" << vol << "]" << std::endl;
        else
            std::cout << db << " -- Invalid DBName" << std::endl;
        return 1;
    }
    if (int rc = valid_check::table_name_check(vol, table); rc != valid_check::kOk) {
        if (rc == valid_check::kBadVolume)
            std::cout << vol << " -- Invalid DBDir" << std::endl;
        else
            std::cout << table << " -- Invalid TableName" << std::endl;
        return 1;
    }
    // The last check before anything is opened or changed, after the cheaper name checks have
    // passed.
    if (valid_check::refuse_busy_volume(vol) != 0) return 1;
    // The count is tested first because with four arguments argv[4] is the null pointer that ends
    // the list, and a std::string must not be built from it.
    const bool index_only = argc == 5 && std::string(argv[4]) == "-i";
    return index_only ? initialize_index_part(vol, db, table) : initialize_table(vol, db, table);
}
