// table_index_clear DBDir DBName TableName: removes every section index
// store of one table and clears the indexed mark of every primary key, so
// that the table can be indexed again. Refuses while another process has
// the volume open.
#include <db.h>

#include <iostream>
#include <string>

#include "reru/rm_m.h"
#include "tools/key_flag_pass.h"
#include "tools/valid_check.h"
#include "tools/volume_busy.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cout << "Usage:" << argv[0] << " DBDir DBName TableName " << std::endl
                  << "  -DBDir  : Directory of quarvel db (absolute path) (=env)" << std::endl
                  << "  -DBName : Database Name " << std::endl
                  << "  -TableName : Table Name " << std::endl;
        return 1;
    }
    std::string vol;
    if (valid_check::resolve_existing(argv[1], " -- Invalid DBDir", vol) != 0) return 1;
    const std::string db = argv[2], table = argv[3];
    if (valid_check::refuse_busy_volume(vol) != 0) return 1;

    {
        rm_m rm;
        if (rm.OpenDatabase(db, vol, false) != 0) {
            std::cout << "Check DBName or DBDir." << vol << "/" << db << std::endl;
            return 1;
        }
        valid_check::print_line();
        std::cout << table << " table index db destroying.." << std::endl << std::endl;
        if (int rc = rm.DropTableIndex(table); rc != 0) {
            std::cout << "Destroy Index Section error:" << rm.err_msg(rc) << std::endl
                      << "Invalid TableName:" << table << std::endl;
            rm.CloseDatabase(vol);
            return 1;
        }
        if (int rc = rm.CloseDatabase(vol); rc != 0) {
            std::cout << qsm_m::err_msg(rc) << std::endl;
            return rc;
        }
    }
    std::cout << std::endl << "Index flag setting." << std::endl;
    key_flag_pass::Options pass;
    pass.set = false;
    pass.counter = true;
    if (key_flag_pass::run(vol, db, table, pass) != 0) return 1;
    std::cout << std::endl << "Success.." << std::endl;
    valid_check::print_line();
    return 0;
}
