// quarvel_dbinfo DBDir: the database name of a volume, the version its
// catalog records, its schemas with their type and auxiliary-store settings,
// and the tables of each schema. Takes no lock and changes nothing.
#include <clocale>
#include <db.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "qsm/qsm_define.h"
#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/console_text.h"
#include "share/tool_stop.h"
#include "tools/valid_check.h"

namespace {

// This program's resolver and lister fail with 1.
constexpr int kFailure = 1;

std::unique_ptr<rm_m> rm;

void usage(const char* prog) {
    const std::string dashes(48, '-');
    std::cout << dashes << "\n"
              << "Usage:" << prog << " DBDir "
              << "\n"
              << "  -DBDir  : Directory of quarvel db (=env)"
              << "\n"
              << dashes << std::endl;
}

// The name of the first catalog the volume's "data" directory lists.
int get_db_name(const std::string& volume, std::string& name) {
    std::vector<std::string> entries;
    if (valid_check::read_dir(volume + "/" QSM_DATA_DIR, entries, kFailure) != 0) return kFailure;
    for (const std::string& e : entries) {
        const std::string::size_type at = e.find(QSM_CATALOG_SUFFIX);
        if (at != std::string::npos) {
            name = e.substr(0, at);
            return 0;
        }
    }
    return kFailure;
}

// Ends a failed run: the database closed, "Can't close db" when that fails.
int close_and_fail(const std::string& dir) {
    if (rm->CloseDatabase(dir) != 0) std::cout << "Can't close db" << std::endl;
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    std::setlocale(LC_CTYPE, "");  // console texts in the locale's character set
    if (argc != 2) {
        usage(argv[0]);
        return 1;
    }
    std::string dir, name;
    if (valid_check::absolute_path(argv[1], dir, kFailure) != 0 || valid_check::db_dir_check(dir) != 0 ||
        get_db_name(dir, name) != 0) {
        std::cout << dir << " -- Invalid DBDir" << std::endl;
        return 1;
    }

    const std::string dashes(63, '-');
    std::cout << dashes << "\n"
              << " QUARVEL DB Information "
              << "\n"
              << dashes << "\n"
              << " DB : [" << name << "]";
    rm = std::make_unique<rm_m>();
    if (rm->OpenDatabase(name, dir, true) != 0) {
        std::cout << "Can't open " << name << " DB" << std::endl;
        return 1;
    }
    std::string version;
    if (rm->GetDatabaseVersion(version) != 0) {
        std::cout << "Can't read quarvel version value" << std::endl;
        return close_and_fail(dir);
    }
    std::cout << " , Version(" << version << ")" << std::endl;

    std::vector<std::string> schemas;
    if (rm->get_schema_list(schemas) != 0) {
        std::cout << "Can't open schema" << std::endl;
        return close_and_fail(dir);
    }
    for (std::size_t i = 0; i < schemas.size(); ++i) {
        Q_TABLE_SCHEMA schema;
        if (rm->ReadSchema(nullptr, schemas[i], schema) != 0) {
            std::cout << "Can't read schema" << std::endl;
            return close_and_fail(dir);
        }
        std::cout << "   " << i + 1 << ".SCHEMA : [" << schemas[i] << "]";
        if (!schema.alias.empty()) std::cout << " ," << ToConsole(schema.alias);
        std::cout << (schema.type ? " ,XML" : " ,PLAIN");
        if (schema.aux_flag)
            std::cout << " ,AUX(segment size = " << schema.df_in_segment << ")";
        else
            std::cout << " ,NO AUX";
        std::cout << std::endl;

        std::vector<std::string> tables;
        if (rm->DescribeTable(schemas[i], tables) != 0) {
            std::cout << "Can't read table list" << std::endl;
            return close_and_fail(dir);
        }
        for (std::size_t j = 0; j < tables.size(); ++j) {
            std::cout << "      " << j + 1 << ".TABLE : [" << tables[j] << "]";
            bool xml = false, aux = false;
            std::string schemaName, alias;
            short id = 0;
            if (rm->TableInfo(nullptr, tables[j], xml, aux, schemaName, id, alias) != 0) {
                std::cout << "Can't read table information" << std::endl;
                return close_and_fail(dir);
            }
            if (!alias.empty()) std::cout << " ," << ToConsole(alias);
            std::cout << std::endl;
        }
    }
    if (int rc = rm->CloseDatabase(dir); rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    rm.reset();
    std::cout << std::string(45, '-') << std::endl;
    return 0;
}
