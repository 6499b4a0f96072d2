// Destruction of a section index: its term dictionary and posting store
// files go, the catalog stays as it was.
#include "qsm/qsm.h"
#include "qsm_internal.h"

namespace {

constexpr int kCannotDestroy = -4205;
constexpr int kFileNotExist = -4313;

}  // namespace

int qsm_m::DestroyIndex(const std::string& TBLName, const Q_TABLE_SCHEMA& q_schema, const std::string& secName) {
    std::string idxType;
    if (get_idxType(q_schema, secName, idxType) != 0) return kCannotDestroy;
    if (idxType == QSM_DO_NOT_INDEX) return 0;
    // Both names become part of the file names.
    if (!qsm_internal::name_is_file_safe(TBLName) || !qsm_internal::name_is_file_safe(secName))
        return kCannotDestroy;
    const std::string base = "." + TBLName + "." + secName;
    const std::string dir = std::string(QDBH.DBDir) + "/" QSM_DATA_DIR "/";
    if (!isFileExist(dir + base + ".IDX")) return kFileNotExist;
    if (!isFileExist(dir + base + ".POST")) return kFileNotExist;

    DB* idx = nullptr;
    DB* post = nullptr;
    if (QDBH.dbenv == nullptr || db_create(&idx, QDBH.dbenv, 0) != 0) return kCannotDestroy;
    if (db_create(&post, QDBH.dbenv, 0) != 0) {
        idx->close(idx, 0);
        return kCannotDestroy;
    }
    // A handle is gone after remove, whatever it answers; the unused one is
    // closed. The environment finds the files in its data directory.
    int rc = idx->remove(idx, (base + ".IDX").c_str(), nullptr, 0);
    if (rc != 0) {
        post->close(post, 0);
        return rc;
    }
    return post->remove(post, (base + ".POST").c_str(), nullptr, 0);
}
