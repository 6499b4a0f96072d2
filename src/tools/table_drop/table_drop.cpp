// table_drop: removes one table (its document and key files, its section
// index stores and its catalog entry), optionally after a copy of its
// document file into a backup directory. The volume's environment is
// re-created (recovery) first, so it refuses while any process has the
// volume open.
#include <iostream>
#include <memory>
#include <string>

#include "reru/rm_m.h"
#include "tools/valid_check.h"

namespace vc = valid_check;

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5)
        return vc::print_usage(
            argv[0], " DBDir DBName TableName [backup_dir]",
            {vc::kDirUsage, vc::kDbUsage, "  -TableName : Table Name ", "  -backup_dir : backup directory "});
    const std::string db = argv[2], table = argv[3];
    std::string vol;
    if (vc::check_run(argv[1], db, &table, vol) != 0) return 1;
    vc::print_line();
    std::cout << table << " table destroing.. " << std::endl << std::endl;
    if (argc == 5 && vc::backup_tables(vol, {table}, argv[4]) != 0) return 1;

    auto rm = std::make_unique<rm_m>();
    if (vc::reinit_and_open(*rm, vol, db) != 0) return 1;
    std::string schemaName, alias;
    short id = 0;
    Q_TABLE_SCHEMA schema;
    int rc = rm->TableInfo(nullptr, table, schemaName, id, alias, schema);
    if (rc != 0) {
        vc::print_db_error(rc);
        rm->CloseDatabase(vol);
        return 1;
    }
    std::cout << table << " documents & index db destroing.. " << std::endl << std::endl;
    rc = rm->DestroyTable(nullptr, table);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << ":" << table << " check.." << std::endl;
        if (const int crc = rm->CloseDatabase(vol); crc != 0) vc::print_db_error(crc);
        return 1;
    }
    if (vc::finish_database(*rm, vol, 0) != 0) return 1;
    rm.reset();
    std::cout << "drop " << table << " table from " << db << " database." << std::endl << "Success !!" << std::endl;
    vc::print_line();
    return 0;
}
