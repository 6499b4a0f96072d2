// Numbered backups of a table's files in the volume's "backup" directory.
//
// TableBackup copies "data/T.DOC" to "backup/T.DOC.N" and "data/.T.PK" to
// "backup/T.PK.N", both with one N: the number of entries of "backup" plus
// one, raised until neither name exists, so no earlier backup is ever
// overwritten. The environment's cache is written out first: a checkpoint
// in logging mode, a cache flush (memp_sync) in concurrent-store mode,
// which has no checkpoints. Each copy has its source's permission bits, is
// on disk (fsync) before it counts as made, and is removed again when the
// copy fails part-way.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "reru/rm_m.h"

namespace {

// Writes all n bytes; false on an error.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// Copies the whole of `in` to `out`, blocks of 8192 bytes; false on a read
// or write error.
bool copy_blocks(int in, int out) {
    char buf[8192];
    for (;;) {
        const ssize_t r = ::read(in, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return false;
        if (r == 0) return true;
        if (!write_all(out, buf, static_cast<std::size_t>(r))) return false;
    }
}

}  // namespace

int rm_m::copy_backup(const std::string& source, const std::string& destination) {
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return -4601;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return -4601;
    }
    const int out = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return -4601;
    }
    bool ok = copy_blocks(in, out) && ::fchmod(out, st.st_mode & 0777) == 0 && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (ok) return 0;
    ::unlink(destination.c_str());
    return -4601;
}

int rm_m::TableBackup(const std::string& table) {
    if (!name_is_file_safe(table) || QDBH.dbenv == nullptr) return -4601;
    int rc = QDBH.logging ? CheckPoint() : QDBH.dbenv->memp_sync(QDBH.dbenv, nullptr);
    if (rc != 0) return rc;

    const std::string volume = QDBH.DBDir;
    const std::string data = volume + "/" + QSM_DATA_DIR, backup = volume + "/" + QSM_BACKUP_DIR;
    std::vector<std::string> entries;
    rc = read_dir(backup, entries);
    if (rc != 0) return rc;
    std::string doc, pk;
    for (unsigned n = static_cast<unsigned>(entries.size()) + 1;; ++n) {
        doc = backup + "/" + table + QSM_TABLE_SUFFIX + "." + ui2str(n);
        pk = backup + "/" + table + QSM_PK_SUFFIX + "." + ui2str(n);
        if (!isFileExist(doc) && !isFileExist(pk)) break;
    }
    if (copy_backup(data + "/" + table + QSM_TABLE_SUFFIX, doc) != 0) return -4601;
    if (copy_backup(data + "/." + table + QSM_PK_SUFFIX, pk) != 0) return -4601;
    return std::fflush(nullptr) == 0 ? 0 : -4601;
}
