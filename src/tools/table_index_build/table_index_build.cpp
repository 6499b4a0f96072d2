// table_index_build: builds every index store of one table from its stored
// documents in one bulk run, then marks every primary key indexed. Refuses
// while any of the table's index stores exists (table_index_clear removes
// them). Refuses a volume that another process has open; takes no lock and
// writes no status file.
#include <db.h>

#include <iostream>
#include <string>
#include <vector>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "share/file_util.h"
#include "tools/index_build.h"
#include "tools/key_flag_pass.h"
#include "tools/valid_check.h"
#include "tools/volume_busy.h"

namespace {

int fail_text(int rc) {
    std::cout << qsm_m::err_msg(rc) << std::endl;
    return 1;
}

// The schema of the table, read in a storage-manager session of its own.
int read_schema(const std::string& vol, const std::string& db, const std::string& table, Q_TABLE_SCHEMA& schema) {
    rm_m rm;
    int rc = rm.OpenDatabase(db, vol, false);
    if (rc != 0) return fail_text(rc);
    std::string schemaName, alias;
    short id = 0;
    rc = rm.TableInfo(nullptr, table, schemaName, id, alias, schema);
    if (rc != 0) {
        fail_text(rc);
        rm.CloseDatabase(vol);
        return 1;
    }
    rc = rm.CloseDatabase(vol);
    return rc != 0 ? fail_text(rc) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5)
        return valid_check::print_usage(argv[0], " DBDir QuarvelRoot DBName TableName ",
                                        {valid_check::kDirUsage, "  -QuarvelRoot  : Directory of quarvel root ",
                                         valid_check::kDbUsage, "  -TableName : Table Name "});
    std::string vol, root;
    if (valid_check::resolve_existing(argv[1], " -- Invalid DBDir", vol) != 0) return 1;
    if (valid_check::resolve_existing(argv[2], " -- Invalid QuarvelRoot", root) != 0) return 1;
    const std::string db = argv[3], table = argv[4];
    if (valid_check::refuse_busy_volume(vol) != 0) return 1;

    Q_TABLE_SCHEMA schema;
    if (read_schema(vol, db, table, schema) != 0) return 1;
    std::vector<std::string> sections;
    FileUtil fu;
    auto refuse_if_built = [&](const std::string& sec) {
        if (!fu.IsExist(vol + "/" QSM_DATA_DIR "/." + table + "." + sec + ".IDX")) return false;
        valid_check::print_line();
        std::cout << sec << " section in the " << table << " table have a index db" << std::endl
                  << "should table_index_clear before table_index_build" << std::endl;
        valid_check::print_line();
        return true;
    };
    for (const Basic_Section& b : schema.BS) {
        if (std::string(b.idxType) == QSM_DO_NOT_INDEX) continue;
        if (refuse_if_built(b.secName)) return 1;
        sections.push_back(b.secName);
    }
    for (const Virtual_Section& v : schema.VS) {
        if (refuse_if_built(v.virsecName)) return 1;
        sections.push_back(v.virsecName);
    }
    if (index_build::build_sections(index_build::Tool::Table, vol, root, db, table, sections) != 0) return 1;
    std::cout << std::endl << "Index flag setting." << std::endl;
    key_flag_pass::Options pass;
    pass.counter = true;
    if (key_flag_pass::run(vol, db, table, pass) != 0) return 1;
    std::cout << std::endl << "Success !!" << std::endl;
    valid_check::print_line();
    return 0;
}
