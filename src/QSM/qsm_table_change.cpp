// The volume's table-change mark (qsm.h): a stamp that moves whenever a
// process changed what the tables hold, so that the result-set store can
// tell its stored sets were made from tables that are no longer there.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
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
#include "share/file_util.h"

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
    if (watching_ && owner_ == OwnProcessId() && dir == dir_ && unchanged()) return mark_;
    return look(dir);
}

bool qsm_mark::TableChangeMarkReader::unchanged() {
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t n = ::read(notify_, events, sizeof events);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN;  // nothing queued: no change since the last look
        if (n == 0) return false;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if ((e->mask & IN_Q_OVERFLOW) != 0) return false;
            if (e->wd == fileWatch_) return false;
            if (e->wd != dirWatch_) continue;  // a watch given up at an earlier look
            if ((e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) return false;
            if (e->len != 0 && std::strcmp(e->name, QSM_TABLE_CHANGE_FILE) == 0) return false;
        }
    }
}

bool qsm_mark::TableChangeMarkReader::watch(const std::string& dir) {
    const pid_t self = OwnProcessId();
    if (notify_ >= 0 && owner_ != self) {
        ::close(notify_);  // the parent's: this process's close leaves the parent's open
        notify_ = -1;
    }
    if (notify_ < 0) {
        dirWatch_ = fileWatch_ = -1;
        owner_ = self;
        notify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (notify_ < 0) return false;
    }
    // What is queued is older than the look that follows, which sees it.
    alignas(inotify_event) char events[4096];
    while (::read(notify_, events, sizeof events) > 0) {
    }
    if (dirWatch_ >= 0 && dir != dir_) inotify_rm_watch(notify_, dirWatch_);
    if (fileWatch_ >= 0) inotify_rm_watch(notify_, fileWatch_);
    fileWatch_ = -1;
    dirWatch_ = inotify_add_watch(notify_, dir.c_str(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_ONLYDIR);
    if (dirWatch_ < 0) return false;
    fileWatch_ = inotify_add_watch(notify_, mark_path(dir).c_str(),
                                   IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
    // No mark file: the directory's watch reports the one made.
    return fileWatch_ >= 0 || errno == ENOENT;
}

std::uint64_t qsm_mark::TableChangeMarkReader::look(const std::string& dir) {
    watching_ = watch(dir);
    dir_ = dir;
    mark_ = 0;
    const std::string path = mark_path(dir);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        // No mark reads as 0, as an open that fails does; only a mark file
        // known to be absent is taken as settled.
        watching_ = watching_ && errno == ENOENT;
        closeFile();
        return 0;
    }
    if (fd_ < 0 || st.st_dev != dev_ || st.st_ino != ino_ || path != path_) {
        closeFile();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        // The opened file's own identity: the path may have been replaced
        // again since the stat, and the next read then re-opens.
        struct stat opened;
        if (fd >= 0 && fstat(fd, &opened) != 0) {
            ::close(fd);
            watching_ = false;
            return 0;
        }
        if (fd < 0) {
            watching_ = false;
            return 0;
        }
        fd_ = fd;
        dev_ = opened.st_dev;
        ino_ = opened.st_ino;
        path_ = path;
    }
    if (!read_mark(fd_, mark_)) {
        mark_ = 0;
        watching_ = false;
    }
    return mark_;
}

void qsm_mark::TableChangeMarkReader::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

void qsm_mark::TableChangeMarkReader::close() {
    closeFile();
    if (notify_ >= 0) ::close(notify_);
    notify_ = -1;
    dirWatch_ = fileWatch_ = -1;
    watching_ = false;
    dir_.clear();
    mark_ = 0;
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
