// The bulk index status file of a table, "<volume>/<table>.IDX.info":
//
//   <?xml version="1.0" encoding="euc-kr" ?>\n
//   <Attach count="N"/>\n                      N = attached processes, 0..3
//   <IndexStatus>\n
//   \t<secname="S" status="W"/>\n               per indexed basic section,
//                                               then virtual section;
//                                               W = ready | active | finish
//   </IndexStatus>                              (no line end)
//
// Read whole and changed only by replacing the first occurrence of an exact
// line text, always under an exclusive lockf lock on the file and through
// the locked descriptor, so that attach, claim, finish and detach of the
// cooperating processes are serialised. A lock taken on a file that another
// process unlinked meanwhile is dropped and taken again on the path.
//
// Beside it, "<volume>/<table>.IDX.attach" tells live attached processes
// from dead ones: each attached process holds a write lock on one byte of
// it (its slot, 0..2) from its attach to its detach. The kernel drops the
// lock when the process dies, so a count above the live slots means a
// process died while attached and its sections are not all indexed. The
// last process to detach removes it while it holds the status file's lock,
// before the status file itself, so that an attacher (which works on it
// only under that lock) never takes a slot in a file that is going; an
// attacher still checks, after taking its slot, that the file it locked is
// the one the path names.
//
// db_env_init sets the status file of an interrupted job aside in
// "backup"; until bulk_index_resume has put it back, the table's job is
// refused, so that the sections it finished are not indexed again. A file
// put back does not take the copy's place until the job it serves ends
// whole: the last detach removes the copy. Until then it is the record of
// what the interrupted job finished, which a run refused over postings
// already stored sends the user to.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dm/data_manager.h"
#include "qsm/qsm_define.h"
#include "share/diagnostics.h"
#include "share/file_util.h"

namespace {

constexpr int kDeadAttach = -5313;
constexpr int kSlots = 3;

std::string attach_line(int n) { return "<Attach count=\"" + std::to_string(n) + "\"/>"; }
std::string section_line(const std::string& sec, const char* word) {
    return "<secname=\"" + sec + "\" status=\"" + word + "\"/>";
}

bool replace_first(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

bool read_all(int fd, std::string& text) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    text.assign(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t r = ::pread(fd, text.data() + got, text.size() - got, static_cast<off_t>(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// The new text over the old, then the file cut to its length: a process
// killed in between leaves the new text with at most a tail of the old one
// behind its last line, which no search string reaches, never an empty
// file that the next attach would take for a new job.
bool write_all(int fd, const std::string& text) {
    std::size_t put = 0;
    while (put < text.size()) {
        const ssize_t w = ::pwrite(fd, text.data() + put, text.size() - put, static_cast<off_t>(put));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        put += static_cast<std::size_t>(w);
    }
    return ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

// The attach count the text shows, -1 when none.
int attach_count(const std::string& text) {
    for (int n = 0; n <= kSlots; ++n)
        if (text.find(attach_line(n)) != std::string::npos) return n;
    return -1;
}

// Whether another process holds slot i of the attach file.
bool slot_held(int fd, int i) {
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = i;
    lk.l_len = 1;
    return ::fcntl(fd, F_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
}

// The status file lock, held while the object lives.
class StatusLock {
public:
    ~StatusLock() { release(); }
    int fd = -1;
    int release() {
        if (fd < 0) return 0;
        const int rc = FileUtil().ReleaseLockFile(fd);
        if (rc != 0) ::close(fd);
        fd = -1;
        return rc;
    }
};

// The attach count lowered by one and the text written back through the
// lock, which is then released: 0 or -1.
int lower_attach_count(StatusLock& lock, std::string& text, int count) {
    if (!replace_first(text, attach_line(count), attach_line(count - 1)) || !write_all(lock.fd, text)) return -1;
    if (lock.release() != 0) {
        DiagnoseLine(DiagStream::Out, "Failed to release lock ");
        return -1;
    }
    return 0;
}

// Locks the status file of a job this process is attached to and reads it
// with its attach count (at least 1): 0 or -1.
int lock_attached(DataManager& dm, const std::string& path, StatusLock& lock, std::string& text, int& count) {
    if (dm.GetLockFile(path, lock.fd) != 0 || !read_all(lock.fd, text)) return -1;
    count = attach_count(text);
    return count < 1 ? -1 : 0;
}

}  // namespace

std::string DataManager::statusFilePath(const std::string& table) const {
    return m_volume_dir + "/" + table + ".IDX.info";
}

std::string DataManager::asideStatusFilePath(const std::string& table) const {
    return m_volume_dir + "/" + QSM_BACKUP_DIR + "/" + table + ".IDX.info";
}

// 0 locked; -2 the file is not there (or went while we locked it); -1 no
// lock after ten attempts a second apart.
int DataManager::GetLockFile(const std::string& idx_info_file, int& lock_fd) {
    lock_fd = -1;
    FileUtil fu;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = fu.GetLockFile(idx_info_file);
        if (fd >= 0) {
            // The last detach unlinks the file under this lock: a lock on an
            // inode that is no longer the path's is of no use.
            struct stat held, now;
            if (::fstat(fd, &held) == 0 && ::stat(idx_info_file.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
                held.st_dev == now.st_dev) {
                lock_fd = fd;
                return 0;
            }
            fu.ReleaseLockFile(fd);
            if (::access(idx_info_file.c_str(), F_OK) != 0) return -2;
            continue;
        }
        if (::access(idx_info_file.c_str(), F_OK) != 0) return -2;  // gone: no one holds it
        ::sleep(1);
    }
    DiagnoseLine(DiagStream::Out, "failed to get lock for file[" + idx_info_file + "]");
    return -1;
}

std::string DataManager::attachFilePath(const std::string& table) const {
    return m_volume_dir + "/" + table + ".IDX.attach";
}

int DataManager::liveAttachSlots(int& mine) {
    mine = -1;
    if (m_attach_fd < 0) {
        m_attach_fd = ::open(attachFilePath(m_attach_table).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_attach_fd < 0) return -1;
    }
    int live = 0;
    for (int i = 0; i < kSlots; ++i) {
        if (i == m_attach_slot) continue;  // a process never conflicts with its own lock
        if (slot_held(m_attach_fd, i))
            ++live;
        else if (mine == -1)
            mine = i;
    }
    return live;
}

void DataManager::releaseAttachSlot() {
    if (m_attach_fd >= 0) ::close(m_attach_fd);
    m_attach_fd = -1;
    m_attach_slot = -1;
}

void DataManager::reportDeadAttach(const std::string& table) {
    DiagnoseLine(DiagStream::Out, "[ERROR] a bulk index process of table '" + table +
                                      "' ended while attached: its sections are not all indexed. " + resumeAdvice());
}

std::string DataManager::resumeAdvice() const {
    return "A bulk index job on this volume was cut short: run bulk_index_resume " + m_volume_dir +
           " (it runs db_env_init first, then sets the sections left unfinished back to ready), then index the "
           "table again; the finished sections are not indexed twice and the database need not be rebuilt.";
}

int DataManager::createIdxStatusInfo(const std::string& table_name) {
    const std::string path = statusFilePath(table_name);
    // A slot still held for another table's job (one that failed) is let go:
    // that job then shows this process as gone, which it is.
    if (m_attach_table != table_name) {
        if (m_attach_fd >= 0) ::close(m_attach_fd);
        m_attach_fd = -1;
        m_attach_slot = -1;
    }
    m_attach_table = table_name;
    const std::string aside = asideStatusFilePath(table_name);
    if (::access(path.c_str(), F_OK) != 0 && ::access(aside.c_str(), F_OK) == 0) {
        DiagnoseLine(DiagStream::Out, "[ERROR] the bulk index job of table '" + table_name +
                                          "' was interrupted and its status file set aside in [" + aside + "]. " +
                                          resumeAdvice());
        return kDeadAttach;
    }
    StatusLock lock;
    for (;;) {
        // O_EXCL-free create: never truncates a file another process filled.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            DiagnoseLine(DiagStream::Out, "failed to create info file[" + path + "]");
            return -1;
        }
        ::close(fd);
        const int rc = GetLockFile(path, lock.fd);
        if (rc == -2) continue;  // unlinked by a last detach meanwhile: create it again
        if (rc != 0) return -1;
        break;
    }
    std::string text;
    if (!read_all(lock.fd, text)) return -1;
    int count = 0;
    if (!text.empty()) {
        count = attach_count(text);
        if (count < 0) return -1;
    }
    // A few rounds: each one lost means the attach file was replaced under
    // a lock this process does not share, which only a stray removal does.
    for (int round = 0;; ++round) {
        int slot = -1;
        const int live = liveAttachSlots(slot);
        if (live < 0) return -1;
        if (live < count) {
            reportDeadAttach(table_name);
            releaseAttachSlot();
            return kDeadAttach;
        }
        if (count == kSlots) {
            releaseAttachSlot();
            return 3;
        }
        if (slot < 0) return -1;
        struct flock lk {};
        lk.l_type = F_WRLCK;
        lk.l_whence = SEEK_SET;
        lk.l_start = slot;
        lk.l_len = 1;
        if (::fcntl(m_attach_fd, F_SETLK, &lk) != 0) {
            releaseAttachSlot();
            return -1;
        }
        struct stat held, now;
        if (::fstat(m_attach_fd, &held) == 0 && ::stat(attachFilePath(table_name).c_str(), &now) == 0 &&
            held.st_ino == now.st_ino && held.st_dev == now.st_dev) {
            m_attach_slot = slot;
            break;
        }
        releaseAttachSlot();
        if (round == 9) return -1;
    }
    m_attach_made = text.empty();
    if (text.empty()) {
        text = "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n" + attach_line(1) + "\n<IndexStatus>\n";
        for (const Basic_Section& b : m_table_schema.BS)
            if (str2IndexType(b.idxType) != IDX_DO_NOT_INDEX) text += "\t" + section_line(b.secName, "ready") + "\n";
        for (const Virtual_Section& v : m_table_schema.VS)
            if (str2IndexType(v.idxType) != IDX_DO_NOT_INDEX) text += "\t" + section_line(v.virsecName, "ready") + "\n";
        text += "</IndexStatus>";
    } else {
        replace_first(text, attach_line(count), attach_line(count + 1));
    }
    if (!write_all(lock.fd, text)) {
        releaseAttachSlot();
        return -1;
    }
    if (lock.release() != 0) {
        DiagnoseLine(DiagStream::Out, "Failed to release lock ");
        return -1;
    }
    return 0;
}

// One locked read-modify-write of the status file: change(text, write)
// gives the result and says whether the text is to be written back.
template <class Change>
int rewrite_status(DataManager& dm, const std::string& path, Change change) {
    StatusLock lock;
    if (dm.GetLockFile(path, lock.fd) != 0) return -1;
    std::string text;
    if (!read_all(lock.fd, text)) return -1;
    bool write = false;
    const int rc = change(text, write);
    if (!write) return rc;
    if (!write_all(lock.fd, text)) return -1;
    if (lock.release() != 0) {
        DiagnoseLine(DiagStream::Out, "Failed to release lock ");
        return -1;
    }
    return rc;
}

int DataManager::CheckReadyStatus_and_Set(const std::string& _tblname, const std::string& _secname) {
    return rewrite_status(*this, statusFilePath(_tblname), [&](std::string& text, bool& write) {
        if (text.find(section_line(_secname, "finish")) != std::string::npos) return 2;
        if (text.find(section_line(_secname, "active")) != std::string::npos) return 1;
        write = replace_first(text, section_line(_secname, "ready"), section_line(_secname, "active"));
        return write ? 0 : -1;
    });
}

int DataManager::SetFinshStatus(const std::string& _tblname, const std::string& _secname) {
    return rewrite_status(*this, statusFilePath(_tblname), [&](std::string& text, bool& write) {
        write = replace_first(text, section_line(_secname, "active"), section_line(_secname, "finish"));
        return write ? 0 : -1;
    });
}

int DataManager::destroyIdxStatusInfo(const std::string& table_name, const std::function<int()>& last) {
    const std::string path = statusFilePath(table_name);
    bool marked = false;
    for (;;) {
        StatusLock lock;
        std::string text;
        int count = 0;
        if (lock_attached(*this, path, lock, text, count) != 0) return -1;
        int free_slot = -1;
        const int others = liveAttachSlots(free_slot);
        if (others < 0) return -1;
        if (others < count - 1) {
            reportDeadAttach(table_name);
            return kDeadAttach;
        }
        if (count == 1 && !marked) {
            // The last one marks the keys while still attached, so that no
            // new job can start on them before they are marked.
            lock.release();
            if (last) {
                if (int rc = last(); rc != 0) return rc;
            }
            marked = true;
            continue;
        }
        if (count == 1) {
            // The job is whole: the copy of an interrupted one's status file
            // goes first, then the attach file, under the lock (see the head
            // of the file).
            if (::unlink(asideStatusFilePath(table_name).c_str()) != 0 && errno != ENOENT) return -1;
            if (::unlink(attachFilePath(table_name).c_str()) != 0 && errno != ENOENT) return -1;
            if (::unlink(path.c_str()) != 0) {
                const int rc = -1;
                DiagnoseLine(DiagStream::Out, "file deletion error: " + std::to_string(rc));
                return rc;
            }
            lock.release();
            releaseAttachSlot();
            return 0;
        }
        if (lower_attach_count(lock, text, count) != 0) return -1;
        releaseAttachSlot();
        return count - 1;
    }
}

int DataManager::withdrawIdxStatusInfo(const std::string& table_name, const std::string& secname) {
    const std::string path = statusFilePath(table_name);
    StatusLock lock;
    std::string text;
    int count = 0;
    if (lock_attached(*this, path, lock, text, count) != 0) return -1;
    replace_first(text, section_line(secname, "active"), section_line(secname, "ready"));
    if (count == 1 && m_attach_made && text.find("\" status=\"finish\"/>") == std::string::npos) {
        // The run found no status file and, having finished nothing in the
        // one it made, leaves none; the attach file first, as the last
        // detach does. A section it finished keeps the file (count 0).
        if (::unlink(attachFilePath(table_name).c_str()) != 0 && errno != ENOENT) return -1;
        if (::unlink(path.c_str()) != 0) return -1;
        lock.release();
        releaseAttachSlot();
        return 0;
    }
    // With no process attached the slot file has no use (as after the
    // resume tool); it goes while the lock is held.
    if (count == 1 && ::unlink(attachFilePath(table_name).c_str()) != 0 && errno != ENOENT) return -1;
    if (lower_attach_count(lock, text, count) != 0) return -1;
    releaseAttachSlot();
    return 0;
}
