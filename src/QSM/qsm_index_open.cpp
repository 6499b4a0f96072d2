// Opening and closing a section index: the term dictionary and posting store
// of one indexed section (files and format in qsm/postsize_t.h), with the
// numeric key order of numeric sections (qsm/btree_compare_fnc.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qsm/qsm.h"
#include "qsm_internal.h"

namespace {

constexpr int kBadIdxType = -4118;
constexpr int kDoNotIndex = -4117;
constexpr int kBadDataType = -4119;
constexpr int kCannotOpen = -4203;
constexpr int kBadSelector = -4136;

bool out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// Whether the process can take the two descriptors of an index's stores.
// Berkeley DB's own open, finding none, waits 2, 4 and 6 seconds between
// its tries before it fails; asking first makes a worker that is short of
// descriptors answer at once.
bool descriptors_for_index() {
    int fds[2] = {-1, -1};
    bool ok = true;
    for (int& fd : fds) {
        fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0 && out_of_descriptors(errno)) ok = false;
    }
    for (int fd : fds)
        if (fd >= 0) ::close(fd);
    return ok;
}

}  // namespace

int qsm_m::OpenIndex(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const std::string& secName,
                     const bt_compare_t& bt, Q_IDXHandler& secIDX) {
    secIDX.secName = secName;
    secIDX.aux_flag = table.aux_flag;
    secIDX.df_in_segment = table.df_in_segment;
    secIDX.IDX_DB = nullptr;
    secIDX.POST_DB = nullptr;

    std::string idxType;
    if (get_idxType(schema, secName, idxType) != 0 || idxType.empty()) return kBadIdxType;
    if (idxType == QSM_DO_NOT_INDEX) return kDoNotIndex;
    int dataType = 0;
    if (get_secType(schema, secName, dataType) != 0) return kBadDataType;
    if (!bt.valid()) return kBadSelector;
    // Both names become part of the file names.
    if (!qsm_internal::name_is_file_safe(table.TBLName) || !qsm_internal::name_is_file_safe(secName))
        return kCannotOpen;
    if (!descriptors_for_index()) return kCannotOpen;

    const std::string base = "." + table.TBLName + "." + secName;
    const std::string idxFile = base + ".IDX";
    const std::string postFile = base + ".POST";

    DB* idx = nullptr;
    DB* post = nullptr;
    if (qsm_internal::store_handle(QDBH.dbenv, &idx) != 0) return kCannotOpen;
    if (qsm_internal::store_handle(QDBH.dbenv, &post) != 0) {
        idx->close(idx, 0);
        return kCannotOpen;
    }
    if (bt.numericOrder()) {
        qsm_bt_compare_fn fn = bt_compare_for_type(dataType);
        if (fn != nullptr && idx->set_bt_compare(idx, fn) != 0) {
            idx->close(idx, 0);
            post->close(post, 0);
            return kCannotOpen;
        }
    }
    std::uint32_t flags = DB_RDONLY;
    if (bt.readWrite()) flags = DB_CREATE | (QDBH.logging ? DB_AUTO_COMMIT : 0);

    // Out of descriptors is the storage manager's failure to open, not a
    // bare system number that no error table names.
    int rc = idx->open(idx, nullptr, idxFile.c_str(), "IDX_BTREE", DB_BTREE, flags, 0);
    if (rc != 0) {
        idx->close(idx, 0);
        post->close(post, 0);
        return out_of_descriptors(rc) ? kCannotOpen : rc;
    }
    rc = post->open(post, nullptr, postFile.c_str(), "POST_TABLE", DB_RECNO, flags, 0);
    if (rc != 0) {
        idx->close(idx, 0);
        post->close(post, 0);
        return out_of_descriptors(rc) ? kCannotOpen : rc;
    }
    secIDX.IDX_DB = idx;
    secIDX.POST_DB = post;
    return 0;
}

int qsm_m::CloseIndex(Q_IDXHandler& secIDX) {
    stop_page_writer();
    // A Berkeley DB handle is gone after close whatever it answers, so the
    // posting store is closed even when the dictionary's close fails; the
    // first failure is returned.
    int rc = 0;
    if (secIDX.IDX_DB != nullptr) {
        rc = secIDX.IDX_DB->close(secIDX.IDX_DB, qsm_internal::store_close_flags(QDBH.logging));
        secIDX.IDX_DB = nullptr;
    }
    if (secIDX.POST_DB != nullptr) {
        int rc2 = secIDX.POST_DB->close(secIDX.POST_DB, qsm_internal::store_close_flags(QDBH.logging));
        secIDX.POST_DB = nullptr;
        if (rc == 0) rc = rc2;
    }
    if (rc != 0) store_close_failed_ = true;
    return rc;
}

int qsm_m::index_files_opened(const Q_IDXHandler& secIDX, index_files_t& files) {
    auto identify = [](DB* db, std::uint64_t& dev, std::uint64_t& ino) {
        int fd = -1;
        struct stat st;
        if (db == nullptr || db->fd(db, &fd) != 0 || fstat(fd, &st) != 0) return false;
        dev = st.st_dev;
        ino = st.st_ino;
        return true;
    };
    if (!identify(secIDX.IDX_DB, files.idx_dev, files.idx_ino) ||
        !identify(secIDX.POST_DB, files.post_dev, files.post_ino))
        return -4140;
    return 0;
}

bool qsm_m::index_files_current(const std::string& TBLName, const std::string& secName, const index_files_t& files) {
    const std::string base = std::string(QDBH.DBDir) + "/" QSM_DATA_DIR "/." + TBLName + "." + secName;
    auto same = [](const std::string& path, std::uint64_t dev, std::uint64_t ino) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
    };
    return same(base + ".IDX", files.idx_dev, files.idx_ino) && same(base + ".POST", files.post_dev, files.post_ino);
}

int qsm_m::CreateCursor(const Q_IDXHandler& idx, DBC** cursor) {
    if (idx.IDX_DB == nullptr) return -4140;
    return CreateCursor(idx.IDX_DB, cursor);
}
