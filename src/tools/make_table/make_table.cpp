// make_table: creates one empty table with an existing schema in a
// database of a volume. The volume's environment is re-created (recovery)
// first, so it refuses while any process has the volume open.
#include <iostream>
#include <memory>
#include <string>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "share/file_util.h"
#include "share/iconv_str.h"
#include "tools/valid_check.h"

namespace vc = valid_check;

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6)
        return vc::print_usage(argv[0], " DBDir DBName SchemaName TableName [table_alias] ",
                               {vc::kDirUsage, vc::kDbUsage, "  -SchemaName : Schema Name ",
                                "  -TableName : Table Name ", "  -table_alias : Table name alias "});
    const std::string db = argv[2], schema = argv[3], table = argv[4];
    // The console's EUC-KR; an undecodable byte becomes '?'.
    std::string alias;
    if (argc == 6) EUCKR_TO_UTF8(argv[5], alias);

    std::string vol;
    if (vc::check_run(argv[1], db, nullptr, vol) != 0) return 1;
    if (!IsFileSafeName(table)) {
        std::cout << table << " -- Invalid TableName" << std::endl;
        return 1;
    }
    if (vc::dir_check(vol + "/" QSM_DATA_DIR "/" + table + QSM_TABLE_SUFFIX) == vc::kOk) {
        std::cout << table << " table already exist" << std::endl;
        return 1;
    }
    vc::print_line();
    std::cout << table << " table creating.. " << std::endl << std::endl;

    auto rm = std::make_unique<rm_m>();
    if (vc::reinit_and_open(*rm, vol, db) != 0) return 1;
    const int rc = rm->CreateTable(nullptr, table, schema, alias, 1);
    if (rc != 0) vc::print_db_error(rc);
    if (vc::finish_database(*rm, vol, rc) != 0) return 1;
    rm.reset();
    std::cout << "create " << table << " table in the " << db << " database." << std::endl << "Success !!" << std::endl;
    vc::print_line();
    return 0;
}
