// section_index_clear DBDir DBName TableName SecName: removes the index
// store of one section of a table (both files, or the one a stopped build
// left), so that it can be built again; keys and documents stay. Refuses
// while another process has the volume open.
#include <db.h>

#include <iostream>
#include <string>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "share/file_util.h"
#include "tools/valid_check.h"
#include "tools/volume_busy.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cout << "Usage:" << argv[0] << " DBDir DBName TableName SecName" << std::endl
                  << "  -DBDir  : Directory of quarvel db (absolute path) (=env)" << std::endl
                  << "  -DBName : Database Name " << std::endl
                  << "  -TableName : Table Name " << std::endl
                  << "  -SecName : Section Name " << std::endl;
        return 1;
    }
    std::string vol;
    if (valid_check::resolve_existing(argv[1], " -- Invalid DBDir", vol) != 0) return 1;
    const std::string db = argv[2], table = argv[3], sec = argv[4];
    if (valid_check::refuse_busy_volume(vol) != 0) return 1;

    FileUtil fu;
    const std::string base = vol + "/" QSM_DATA_DIR "/." + table + "." + sec;
    const bool safe = qsm_m::name_is_file_safe(table) && qsm_m::name_is_file_safe(sec);
    if (!safe || (!fu.IsExist(base + ".IDX") && !fu.IsExist(base + ".POST"))) {
        std::cout << sec << " section in the " << table << " table did not have a index db" << std::endl;
        return 1;
    }
    rm_m rm;
    int rc = rm.OpenDatabase(db, vol, false);
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    std::string schemaName, alias;
    short id = 0;
    Q_TABLE_SCHEMA schema;
    if ((rc = rm.TableInfo(nullptr, table, schemaName, id, alias, schema)) != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        rm.CloseDatabase(vol);
        return 1;
    }
    valid_check::print_line();
    std::cout << table << "." << sec << " section index db destroying.." << std::endl;
    // As DestroyIndex, but a lone file of a stopped build goes too.
    std::string idxType;
    rc = rm.get_idxType(schema, sec, idxType) != 0 ? -4205 : 0;
    int removed = 0;
    if (rc == 0 && idxType != QSM_DO_NOT_INDEX) rc = rm.remove_index_files(table, sec, removed);
    if (rc != 0) {
        std::cout << "Destroy Index Section error..:" << rm.err_msg(rc) << std::endl;
        if (int crc = rm.CloseDatabase(vol); crc != 0) {
            std::cout << qsm_m::err_msg(crc) << std::endl;
            return crc;
        }
        return 1;
    }
    if ((rc = rm.CloseDatabase(vol)) != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return rc;
    }
    std::cout << "Success.." << std::endl;
    valid_check::print_line();
    return 0;
}
