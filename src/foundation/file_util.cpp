// File helpers, lock files and record locks.
#include "share/file_util.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <fstream>
#include <ftw.h>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "share/diagnostics.h"

std::vector<std::string> FileUtil::ms_filenameContainer;

namespace {

// Paths for the lock, record-lock and create operations were once copied
// into fixed 1024-byte buffers; longer ones are refused.
constexpr size_t kMaxPath = 1023;

bool pathTooLong(const std::string& path) { return path.size() > kMaxPath; }

int collectFiles(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_F) FileUtil::ms_filenameContainer.emplace_back(path);
    return 0;
}

int collectDirs(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_D) FileUtil::ms_filenameContainer.emplace_back(path);
    return 0;
}

void walk(const std::string& dir, std::vector<std::string>& list,
          int (*collect)(const char*, const struct stat*, int, struct FTW*)) {
    list.clear();
    FileUtil::ms_filenameContainer.clear();
    // Symbolic links are followed (no FTW_PHYS).
    nftw(dir.c_str(), collect, 20, 0);
    list = FileUtil::ms_filenameContainer;
}

}  // namespace

bool IsFileSafeName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool FileUtil::IsExist(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int FileUtil::CheckInputFile(const std::string& path, bool empty_ok) {
    std::string why;
    struct stat st;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is told by the caller's own open failure.
        if (errno == ENOENT) return -1;
        why = std::string("cannot be read: ") + std::strerror(errno);
    } else {
        if (fstat(fd, &st) != 0)
            why = std::string("cannot be read: ") + std::strerror(errno);
        else if (S_ISDIR(st.st_mode))
            why = "is a directory, not a file";
        else if (!empty_ok && S_ISREG(st.st_mode) && st.st_size == 0)
            why = "is empty";
        ::close(fd);
    }
    if (why.empty()) return 0;
    DiagnoseLine(DiagStream::Out, "ERROR : file[" + path + "] " + why);
    return -1;
}

int FileUtil::GetFileList(const std::string& dir, std::vector<std::string>& list) {
    walk(dir, list, collectFiles);
    return 0;
}

int FileUtil::GetDirList(const std::string& dir, std::vector<std::string>& list) {
    walk(dir, list, collectDirs);
    return 0;
}

int FileUtil::SplitPathAndPattern(const std::string& path, std::string& dir, std::string& pattern) {
    const std::string::size_type slash = path.rfind('/');
    if (slash == std::string::npos) {
        dir = ".";
        pattern = path;
    } else {
        dir.assign(path, 0, slash);
        pattern.assign(path, slash + 1, std::string::npos);
    }
    return 0;
}

int FileUtil::ExpandPathFile(const std::string& path, std::vector<std::string>& list) {
    list.clear();
    std::string dir, pattern;
    SplitPathAndPattern(path, dir, pattern);
    // A name without wildcards matches only itself, which the walk below
    // would find as dir + "/" + name: the file is looked up instead of
    // walking every directory below its own (a loader schema's data file
    // may sit above a large tree). A name that is not there is left to the
    // walk, whose result also tells whether the directory holds any file.
    if (!dir.empty() && dir.back() != '/' && !pattern.empty() &&
        pattern.find_first_of("*?[\\") == std::string::npos) {
        const std::string only = dir + "/" + pattern;
        struct stat st;
        if (stat(only.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            list.push_back(only);
            return 1;
        }
    }
    std::vector<std::string> files;
    GetFileList(dir, files);
    if (files.empty()) return 0;
    for (const std::string& f : files) {
        if (f.size() <= dir.size() + 1) continue;
        // Relative to the directory; '*' and '?' also match '/' here.
        const std::string rel = f.substr(dir.size() + 1);
        if (fnmatch(pattern.c_str(), rel.c_str(), 0) == 0) list.push_back(f);
    }
    std::sort(list.begin(), list.end());
    return 1;
}

int FileUtil::ReadFile(const std::string& path, std::string& text) {
    text.clear();
    gzFile in = gzopen(path.c_str(), "rb");
    if (!in) return -1;
    char buf[65536];
    int n;
    while ((n = gzread(in, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    gzclose(in);
    // A directory opens but cannot be read.
    return n < 0 ? -1 : 0;
}

int FileUtil::ListDirectory(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = opendir(dir.c_str());
    if (!d) return -1;
    while (struct dirent* e = readdir(d)) {
        if (e->d_ino == 0) continue;
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    return 0;
}

int FileUtil::ReadFile2(const std::string& path, std::string& text) {
    text.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) text.append(buf, static_cast<size_t>(in.gcount()));
    // A directory opens but its read fails (the stream catches the error).
    return in.bad() ? -1 : 0;
}

namespace {

int writeWhole(const std::string& path, const std::string& text, std::ios::openmode mode) {
    std::ofstream out(path, std::ios::binary | mode);
    if (!out) return -1;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return out ? 0 : -1;
}

}  // namespace

int FileUtil::WriteFile(const std::string& path, const std::string& text) {
    return writeWhole(path, text, std::ios::out | std::ios::trunc);
}

int FileUtil::AppendFile(const std::string& path, const std::string& text) {
    return writeWhole(path, text, std::ios::out | std::ios::app);
}

int FileUtil::CreateFile(std::string path) {
    if (pathTooLong(path)) return -1;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) return -1;
    close(fd);
    return 0;
}

int FileUtil::GetLockFile(std::string path) {
    if (pathTooLong(path)) return -1;
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return -1;
    if (lockf(fd, F_TLOCK, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int FileUtil::GetLockFileUntilSuccess(std::string path) {
    if (pathTooLong(path)) return -1;
    const int fd = open(path.c_str(), O_RDWR);
    if (fd < 0) return -1;
    while (lockf(fd, F_TLOCK, 0) != 0) usleep(1000);
    return fd;
}

int FileUtil::ReleaseLockFile(int fd) {
    if (lseek(fd, 0, SEEK_SET) < 0 || lockf(fd, F_ULOCK, 0) != 0) return -1;
    close(fd);
    return 0;
}

namespace {

int recordLock(const std::string& path, int flags, int (*lock)(int, off_t, int, off_t)) {
    if (path.size() > kMaxPath) return -1;
    const int fd = open(path.c_str(), flags);
    if (fd < 0) return -1;
    if (lock(fd, 0, SEEK_SET, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int FileUtil::GetReadLockUntilSuccess(const std::string& path) {
    return recordLock(path, O_RDONLY, quarvel_readw_lock);
}

int FileUtil::GetWriteLockUntilSuccess(const std::string& path) {
    return recordLock(path, O_RDWR, quarvel_writew_lock);
}

int FileUtil::UnLock(int fd) {
    const int rc = quarvel_un_lock(fd, 0, SEEK_SET, 0);
    close(fd);
    return rc == 0 ? 0 : -1;
}

namespace {

std::atomic<pid_t> gOwnPid{0};  // 0: not asked yet in this process
std::once_flag gForgetAtFork;

}  // namespace

pid_t OwnProcessId() {
    std::call_once(gForgetAtFork,
                   [] { pthread_atfork(nullptr, nullptr, [] { gOwnPid.store(0, std::memory_order_relaxed); }); });
    pid_t pid = gOwnPid.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = getpid();
        gOwnPid.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

namespace {

// The kept lock files are held by the other processes of a server for a few
// table accesses at a time, some microseconds. A waiting request sleeps
// until the holder releases and the scheduler runs the waiter again: tens
// of microseconds on a loaded machine, during which the lock stands free,
// and the workers that ask the same query at once queue on the lock one
// wake-up after another. So a lock that is taken is tried again, between
// short pauses, for a bound far below one wake-up's cost before the waiting
// request is made; a lock held longer is waited for as before.
constexpr auto kTryAgainFor = std::chrono::microseconds(40);

void pause_briefly() {
    // About a microsecond: long enough that the holder's release is not
    // slowed by the tries, short enough to take the lock soon after it.
    for (int k = 0; k < 32; ++k) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::atomic_signal_fence(std::memory_order_seq_cst);
#endif
    }
}

bool taken_elsewhere(int error) { return error == EAGAIN || error == EACCES; }

// A whole-file lock of the kind asked: the non-waiting request, tried again
// while the lock is taken for up to kTryAgainFor, then the waiting one.
int lock_whole_file(int fd, bool exclusive) {
    const int type = exclusive ? F_WRLCK : F_RDLCK;
    if (quarvel_lock_reg(fd, F_SETLK, type, 0, SEEK_SET, 0) == 0) return 0;
    if (!taken_elsewhere(errno)) return -1;
    const auto until = std::chrono::steady_clock::now() + kTryAgainFor;
    do {
        pause_briefly();
        if (quarvel_lock_reg(fd, F_SETLK, type, 0, SEEK_SET, 0) == 0) return 0;
        if (!taken_elsewhere(errno)) return -1;
    } while (std::chrono::steady_clock::now() < until);
    return quarvel_lock_reg(fd, F_SETLKW, type, 0, SEEK_SET, 0);
}

}  // namespace

int KeptLockFile::Lock(const std::string& path, bool exclusive) {
    const pid_t self = OwnProcessId();
    if (fd_ < 0 || pid_ != self || path_ != path) {
        Forget();
        if (path.size() <= kMaxPath) fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
        path_ = path;
        pid_ = self;
    }
    if (fd_ >= 0 && lock_whole_file(fd_, exclusive) == 0) return fd_;
    FileUtil files;
    return exclusive ? files.GetWriteLockUntilSuccess(path) : files.GetReadLockUntilSuccess(path);
}

int KeptLockFile::Unlock(int fd) {
    if (fd < 0) return -1;
    if (fd != fd_) return FileUtil().UnLock(fd);
    return quarvel_un_lock(fd, 0, SEEK_SET, 0) == 0 ? 0 : -1;
}

void KeptLockFile::Forget() {
    // A descriptor inherited from the parent is closed too: it holds none
    // of this process's locks.
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    path_.clear();
}

int quarvel_lock_reg(int fd, int cmd, int type, off_t offset, int whence, off_t len) {
    struct flock lock {};
    lock.l_type = static_cast<short>(type);
    lock.l_start = offset;
    lock.l_whence = static_cast<short>(whence);
    lock.l_len = len;
    return fcntl(fd, cmd, &lock);
}

int quarvel_read_lock(int fd, off_t offset, int whence, off_t len) {
    return quarvel_lock_reg(fd, F_SETLK, F_RDLCK, offset, whence, len);
}

int quarvel_readw_lock(int fd, off_t offset, int whence, off_t len) {
    return quarvel_lock_reg(fd, F_SETLKW, F_RDLCK, offset, whence, len);
}

int quarvel_write_lock(int fd, off_t offset, int whence, off_t len) {
    return quarvel_lock_reg(fd, F_SETLK, F_WRLCK, offset, whence, len);
}

int quarvel_writew_lock(int fd, off_t offset, int whence, off_t len) {
    return quarvel_lock_reg(fd, F_SETLKW, F_WRLCK, offset, whence, len);
}

int quarvel_un_lock(int fd, off_t offset, int whence, off_t len) {
    return quarvel_lock_reg(fd, F_SETLK, F_UNLCK, offset, whence, len);
}

bool quarvel_locked_by_other(const std::string& path, off_t start, off_t len) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = start;
    lk.l_len = len;
    const bool held = ::fcntl(fd, F_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
