// Shared steps of the bulk load commands (see load_frame.h).
#include "load_frame.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <iostream>
#include <unistd.h>

#include "share/file_util.h"
#include "share/print_count.h"
#include "share/quarvel_error.h"

namespace {
const int kCountWidth = 8;

// Whether `path` still names the open file (a removed one does not).
bool names_file(int fd, const std::string& path) {
    // A lock file can be removed, or removed and made anew, while this process has the old one
    // open, so device and inode are compared and not just the name. lstat looks at the path
    // itself: a symbolic link put there never matches the open file.
    struct stat by_fd {
    }, by_path{};
    return fstat(fd, &by_fd) == 0 && lstat(path.c_str(), &by_path) == 0 && by_fd.st_dev == by_path.st_dev &&
           by_fd.st_ino == by_path.st_ino;
}

// The steady clock does not jump when the system time is set, so the refresh interval in Show
// stays true.
long long now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int PrepareLoad(const std::string& volume, const std::string& database, const LoadTexts& texts, VolumeLock& lock,
                std::unique_ptr<DataManager>& dm, std::vector<std::string>& tables, const std::string* index_root) {
    FileUtil fu;
    if (texts.missing_volume != nullptr && (volume.empty() || !fu.IsExist(volume))) {
        std::cout << texts.missing_volume << volume << std::endl;
        if (texts.missing_volume_more != nullptr) std::cout << texts.missing_volume_more << std::endl;
        std::exit(-1);
    }
    // The lock comes before the data manager is made, so a refusal ends the tool with nothing
    // open. It belongs to the caller and outlives this call.
    if (lock.Acquire(volume) != 0) {
        std::cout << texts.server_on << std::endl;
        std::exit(-1);
    }
    dm = index_root == nullptr ? std::make_unique<DataManager>(volume, false)
                               : std::make_unique<DataManager>(volume, *index_root, false, true);
    bool log_mode = false;
    int num_process = 0;
    if (dm->GetDBStatus(log_mode, num_process) != 0) {
        QuarvelError::PrintMsg("WARNING!!: database does not exist ...");
        return -5103;
    }
    // Other processes matter here only in log mode; without it the load goes on whatever their
    // number.
    if (log_mode && num_process > 0) {
        std::cout << (texts.log_mode_in_use != nullptr
                          ? texts.log_mode_in_use
                          : "WARNING!!: database being used by other process with log mode.")
                  << std::endl;
        std::cout << "First, end the process." << std::endl;
        return -5145;
    }
    int rc = dm->OpenDatabase(database);
    if (rc == 0) rc = dm->GetTableList(tables);
    if (rc != 0) {
        QuarvelError::PrintError(rc, dm->m_errmsg);
        return rc;
    }
    return 0;
}

// Closing gives up the lock but leaves the file on disk. After Finish or Keep the descriptor is -1
// and nothing is left to do.
JobLock::~JobLock() {
    if (m_fd >= 0) close(m_fd);
}

int JobLock::Take(const std::string& volume, const std::string& table, const std::string& text) {
    return TakePath(volume + "/_db.load." + table, text);
}

int JobLock::TakePath(const std::string& path, const std::string& text) { return take(path, text, true); }

int JobLock::TakeShared(const std::string& path, const std::string& text) { return take(path, text, false); }

int JobLock::take(const std::string& path, const std::string& text, bool exclusive) {
    m_path = path;
    // The last run of a shared hold may remove the file between this open
    // and the lock: the lock then holds a file nobody sees, and a new one is
    // made. A few rounds are plenty; each needs another run to end.
    for (int round = 0; round < 100; ++round) {
        // No O_TRUNC: the file may be held by another run, whose text must survive until the lock
        // is ours. A symbolic link at the path makes the open fail, which ends in the message
        // after the loop.
        const int fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) break;
        const bool locked =
            (exclusive ? quarvel_write_lock(fd, 0, SEEK_SET, 0) : quarvel_read_lock(fd, 0, SEEK_SET, 0)) == 0;
        // Asked before the lock result is looked at: a refusal on a file that is already gone says
        // nothing about the present one, so that case also goes another round.
        if (!names_file(fd, m_path)) {
            close(fd);
            continue;
        }
        if (!locked) {
            close(fd);
            std::cout << "ERROR!! Please check other process ....\n";
            return -1;
        }
        // Set before the write, so that Finish or FinishShared can remove the file again when the
        // write fails.
        m_fd = fd;
        // A stopped run may have left a longer text, so the file is emptied before the new text
        // goes in at offset 0. A short write counts as a failure.
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
            std::cout << "failed to create lock file" << std::endl;
            if (exclusive)
                Finish("file deletion failed: ");
            else
                FinishShared("file deletion failed: ");
            return -1;
        }
        return 0;
    }
    // Reached when the open fails or when all 100 rounds met a file that had been replaced.
    std::cout << "failed to create lock file" << std::endl;
    return -1;
}

int JobLock::Finish(const std::string& deletion_prefix) {
    if (m_fd < 0) return 0;
    // Removed while still locked, so that no other run takes the file
    // between the release and the removal.
    int rc = 0;
    // A file that is already gone (ENOENT) is as good as removed. Any other error is reported, and
    // the lock is still released below.
    if (unlink(m_path.c_str()) != 0 && errno != ENOENT) {
        std::cout << deletion_prefix << std::strerror(errno) << std::endl;
        rc = -1;
    }
    quarvel_un_lock(m_fd, 0, SEEK_SET, 0);
    // Closes the descriptor and sets it to -1, so a second Finish returns 0 without touching a
    // file that another run may have made since.
    Keep();
    return rc;
}

int JobLock::FinishShared(const std::string& deletion_prefix) {
    if (m_fd < 0) return 0;
    // The lock turns exclusive at once only when no other run holds the
    // file: this run is the last.
    if (quarvel_write_lock(m_fd, 0, SEEK_SET, 0) == 0 && names_file(m_fd, m_path)) return Finish(deletion_prefix);
    Keep();
    return 0;
}

void JobLock::Keep() {
    if (m_fd < 0) return;
    close(m_fd);
    m_fd = -1;
}

LoadProgress::LoadProgress() : m_tty(isatty(STDOUT_FILENO) == 1) {}

void LoadProgress::Start() {
    if (!m_tty) return;
    init_print_count(kCountWidth);
    std::cout << std::flush;
    // Counting from the start keeps the first refresh at least 100 ms away, so a short file shows
    // only its final count.
    m_last_ms = now_ms();
}

void LoadProgress::Show(int count) {
    // A few refreshes a second are enough to read; more only cost writes.
    if (!m_tty) return;
    const long long now = now_ms();
    // With the last refresh at 0 ms, calls at 40 and 90 ms draw nothing, one at 130 ms draws, and
    // the next can draw from 230 ms on.
    if (now - m_last_ms < 100) return;
    m_last_ms = now;
    print_count(count, kCountWidth);
    std::cout << std::flush;
}

void LoadProgress::Finish(int count) {
    // The throttle in Show may have skipped the latest counts, so the final one is drawn here
    // regardless of time. Without a terminal it is plain text after the "loading ..." line.
    if (m_tty)
        print_count(count, kCountWidth);
    else
        std::cout << count;
}

int OpenLoadTable(DataManager& dm, JobLock& lock, const std::string& volume, const std::string& database,
                  const std::string& table, const char* lock_text) {
    // The job lock is taken before the table is opened, so a table that another run is loading is
    // not even opened.
    if (lock.Take(volume, table, lock_text) != 0) return -1;
    const int rc = dm.OpenTable(table, false);
    if (rc != 0) {
        DBAdminError::PrintErrorMsg(rc, "table name : '" + table + "'");
        return rc;
    }
    return LoadTableIsWhole(dm, volume, database, table);
}

int LoadTableIsWhole(DataManager& dm, const std::string& volume, const std::string& database,
                     const std::string& table) {
    qsm_m::Tally t;
    const int rc = dm.rm->TableTally(dm.m_table_handler, dm.m_table_schema, t);
    // The tally is read only when rc is 0. Ids may have gaps: 10 documents, 10 keys and last id 12
    // is whole, while 10 documents with 7 keys is not. An empty table has all three at 0 and needs
    // no readable last document.
    const bool whole = rc == 0 && t.keys == t.count && t.last_document >= t.count &&
                       (t.last_document == 0) == (t.count == 0) && (t.last_document == 0 || t.last_read == 0);
    if (whole) return 0;
    std::string found = rc != 0 ? "its stores cannot be read: " + qsm_m::err_msg(rc)
                                : std::to_string(t.count) + " documents counted, " + std::to_string(t.keys) +
                                      " keys, last document id " + std::to_string(t.last_document) +
                                      (t.last_document != 0 && t.last_read != 0 ? " unreadable" : "");
    DBAdminError::PrintErrorMsg(-5124, "table '" + table + "' was left unfinished by a load that did not end (" +
                                           found + "): rebuild it with table_reset " + volume + " " + database + " " +
                                           table + ", then load it again");
    return -5124;
}

int CloseLoadTable(DataManager& dm, JobLock& lock, const std::string& table, const std::string& deletion_prefix) {
    if (int rc = dm.CloseTable(); rc != 0) {
        DBAdminError::PrintErrorMsg(rc, "table name : '" + table + "'");
        // The job lock is not finished here, so its file stays on disk for a table whose close
        // failed.
        return -5;
    }
    // A failed removal is only reported by Finish; the table is closed by then and the load counts
    // as done.
    lock.Finish(deletion_prefix);
    return 0;
}
