// Destruction of a section index: its term dictionary and posting store
// files go, the catalog stays as it was.
#include "qsm/qsm.h"
#include "qsm_internal.h"

namespace {

constexpr int kCannotDestroy = -4205;
constexpr int kFileNotExist = -4313;

std::string index_base(const std::string& table, const std::string& section) { return "." + table + "." + section; }

}  // namespace

int qsm_m::DestroyIndex(const std::string& TBLName, const Q_TABLE_SCHEMA& q_schema, const std::string& secName) {
    note_tables_changed();
    stop_page_writer();
    std::string idxType;
    if (get_idxType(q_schema, secName, idxType) != 0) return kCannotDestroy;
    if (idxType == QSM_DO_NOT_INDEX) return 0;
    // Both names become part of the file names.
    if (!qsm_internal::name_is_file_safe(TBLName) || !qsm_internal::name_is_file_safe(secName)) return kCannotDestroy;
    const std::string path = std::string(QDBH.DBDir) + "/" QSM_DATA_DIR "/" + index_base(TBLName, secName);
    if (!isFileExist(path + ".IDX")) return kFileNotExist;
    if (!isFileExist(path + ".POST")) return kFileNotExist;
    int removed = 0;
    return remove_index_files(TBLName, secName, removed);
}

int qsm_m::remove_index_files(const std::string& TBLName, const std::string& secName, int& removed) {
    note_tables_changed();
    removed = 0;
    if (!qsm_internal::name_is_file_safe(TBLName) || !qsm_internal::name_is_file_safe(secName)) return kCannotDestroy;
    const std::string base = index_base(TBLName, secName);
    const std::string dir = std::string(QDBH.DBDir) + "/" QSM_DATA_DIR "/";
    for (const char* suffix : {".IDX", ".POST"}) {
        if (!isFileExist(dir + base + suffix)) continue;
        DB* db = nullptr;
        if (QDBH.dbenv == nullptr || db_create(&db, QDBH.dbenv, 0) != 0) return kCannotDestroy;
        // The handle is gone after remove, whatever it answers. The
        // environment finds the file in its data directory.
        if (int rc = db->remove(db, (base + suffix).c_str(), nullptr, 0); rc != 0) return rc;
        ++removed;
    }
    return 0;
}
