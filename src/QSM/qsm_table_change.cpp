// The volume's table-change mark (qsm.h): a stamp that moves whenever a
// process changed what the tables hold, so that the result-set store can
// tell its stored sets were made from tables that are no longer there.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "qsm/qsm.h"
#include "qsm/qsm_define.h"
#include "qsm/table_change_mark.h"
#include "share/byte_coding.h"
#include "share/diagnostics.h"

namespace {

constexpr std::size_t kMarkSize = 8;

std::string mark_path(const std::string& dir) { return dir + "/" QSM_TABLE_CHANGE_FILE; }

std::uint64_t decode(const unsigned char* b) {
    return std::uint64_t(coding::get_u32(b)) | std::uint64_t(coding::get_u32(b + 4)) << 32;
}

bool read_mark(int fd, std::uint64_t& mark) {
    unsigned char b[kMarkSize];
    const ssize_t n = pread(fd, b, sizeof b, 0);
    if (n < 0) return false;
    mark = n == static_cast<ssize_t>(sizeof b) ? decode(b) : 0;  // a missing or short stamp reads as none
    return true;
}

}  // namespace

int qsm_m::MarkTablesChanged(const std::string& dir) {
    const int fd = ::open(mark_path(dir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    // The stamp is the time of the change, and always past the one it
    // replaces: a file removed and made again never gives back a stamp a
    // store has already seen, as a counter starting over would.
    int rc = flock(fd, LOCK_EX) == 0 ? 0 : errno;
    std::uint64_t old = 0;
    if (rc == 0 && !read_mark(fd, old)) rc = errno;
    if (rc == 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t mark = std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
        if (mark <= old) mark = old + 1;
        unsigned char b[kMarkSize];
        coding::put_u32(b, static_cast<std::uint32_t>(mark));
        coding::put_u32(b + 4, static_cast<std::uint32_t>(mark >> 32));
        if (pwrite(fd, b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) rc = errno != 0 ? errno : EIO;
    }
    ::close(fd);  // drops the flock
    if (rc != 0)
        DiagnoseLine(DiagStream::Err, "WARNING: cannot mark the tables of " + dir +
                                          " as changed (stored result sets may be answered stale): " +
                                          std::strerror(rc));
    return rc;
}

std::uint64_t qsm_m::TablesChangeMark(const std::string& dir) {
    const int fd = ::open(mark_path(dir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::uint64_t mark = 0;
    // A whole write of 8 bytes at offset 0 is seen whole or not at all.
    if (!read_mark(fd, mark)) mark = 0;
    ::close(fd);
    return mark;
}

std::uint64_t qsm_mark::TableChangeMarkReader::read(const std::string& dir) {
    const std::string path = mark_path(dir);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        close();  // no mark, or none that can be reached: reads as 0, as an open that fails does
        return 0;
    }
    if (fd_ < 0 || st.st_dev != dev_ || st.st_ino != ino_ || path != path_) {
        close();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return 0;
        // The opened file's own identity: the path may have been replaced
        // again since the stat, and the next read then re-opens.
        struct stat opened;
        if (fstat(fd, &opened) != 0) {
            ::close(fd);
            return 0;
        }
        fd_ = fd;
        dev_ = opened.st_dev;
        ino_ = opened.st_ino;
        path_ = path;
    }
    std::uint64_t mark = 0;
    if (!read_mark(fd_, mark)) mark = 0;
    return mark;
}

void qsm_mark::TableChangeMarkReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

int qsm_m::table_changed(DB_TXN* txn, int rc) {
    note_tables_changed();
    if (txn == nullptr) mark_open_volume_changed();
    return rc;
}

void qsm_m::mark_open_volume_changed() {
    tables_changed_ = false;
    if (QDBH.DBDir[0] != '\0') MarkTablesChanged(QDBH.DBDir);
}
