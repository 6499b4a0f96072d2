// File helpers shared by the programs: existence, safe names, recursive listings,
// wildcard expansion, whole-file reads (plain or gzip) and writes, lock
// files (lockf) and whole-file record locks (fcntl).
//
// Every lock operation returns an open descriptor that holds the lock; the
// caller hands it back to the matching release, which closes it. Locks are
// per process: locks of one process never conflict, and closing any
// descriptor of a file drops the process's locks on it. lockf and fcntl
// locks exclude each other. The directory walks share one process-wide list,
// so only one walk runs at a time in a process.
//
// Paths given to the lock, record-lock and create operations are limited to
// 1023 bytes; a longer path is refused with -1.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// True when the name can become one component of a file name: not empty,
// not "." or "..", no '/' and no NUL byte. The one rule for the names of
// databases, tables, sections and schemas that end up in paths.
bool IsFileSafeName(const std::string& name);

class FileUtil {
public:
    bool IsExist(const std::string& path);
    // The one check of a path given as an input file (a command-line
    // argument, a file a schema names): 0 when it opens for reading, is no
    // directory and, unless `empty_ok`, is not an empty regular file. Else
    // -1 after the line "ERROR : file[" + path + "] " and the reason ("is a
    // directory, not a file", "cannot be read: " + the system's text, "is
    // empty") through the diagnostics sink; a missing file gives -1 without
    // a line, the caller's open failure telling it. Callers print their own
    // open-failure text after -1.
    static int CheckInputFile(const std::string& path, bool empty_ok = false);
    // Every non-directory below the directory ("<dir>/<relative path>");
    // always 0.
    int GetFileList(const std::string& dir, std::vector<std::string>& list);
    // The directory and every directory below it; always 0.
    int GetDirList(const std::string& dir, std::vector<std::string>& list);
    // Directory before the last '/', pattern after it; "." and the whole
    // path without a '/'. Always 0.
    int SplitPathAndPattern(const std::string& path, std::string& dir, std::string& pattern);
    // Files below the directory whose relative path matches the pattern
    // (fnmatch without flags), sorted by bytes. 1 when the directory holds
    // any file (even if none matched), 0 otherwise.
    int ExpandPathFile(const std::string& path, std::vector<std::string>& list);

    // Appends the names of the directory's entries but "." and ".." (and
    // entries without an inode number), in directory order; 0 or -1.
    int ListDirectory(const std::string& dir, std::vector<std::string>& names);

    // Whole file, decompressed when gzip; 0 or -1 (also for a directory).
    int ReadFile(const std::string& path, std::string& text);
    // Whole file, byte for byte; 0 or -1 (also for a directory).
    int ReadFile2(const std::string& path, std::string& text);
    // Creates or truncates; 0 or -1.
    int WriteFile(const std::string& path, const std::string& text);
    // Appends, creating the file when missing; 0 or -1.
    int AppendFile(const std::string& path, const std::string& text);
    // Creates an empty file (0644 less umask) when missing; 0 or -1.
    int CreateFile(std::string path);

    // lockf F_TLOCK on an existing file: descriptor, or -1 at once when
    // another process holds it or the file is missing (never created).
    int GetLockFile(std::string path);
    // As above, polling every millisecond until the lock is granted.
    int GetLockFileUntilSuccess(std::string path);
    // Unlocks and closes: 0; -1 when the unlock fails (descriptor stays open).
    int ReleaseLockFile(int fd);

    // Waiting shared / exclusive fcntl lock on the whole file: descriptor or -1.
    int GetReadLockUntilSuccess(const std::string& path);
    int GetWriteLockUntilSuccess(const std::string& path);
    // Removes the record lock and closes the descriptor: 0 or -1.
    int UnLock(int fd);

    static std::vector<std::string> ms_filenameContainer;
};

// The calling process's id, asked of the kernel once per process (and again
// in a child made by fork).
pid_t OwnProcessId();

// Whole-file fcntl locks on one lock file, taken and released many times
// by a process: the file stays open between them, so that each costs the
// lock and the unlock, not an open and a close besides. fcntl locks belong
// to the process, so a kept descriptor excludes exactly as one opened for
// each lock did. The descriptor is reopened after a fork (a child holds
// none of its parent's locks) and for another path; when the file cannot
// be opened for writing each lock opens and closes its own descriptor, as
// FileUtil's record locks do. One thread; a process keeps one per file.
class KeptLockFile {
public:
    KeptLockFile() = default;
    ~KeptLockFile() { Forget(); }
    KeptLockFile(const KeptLockFile&) = delete;
    KeptLockFile& operator=(const KeptLockFile&) = delete;

    // Waiting shared / exclusive lock: a descriptor for Unlock, or -1. A
    // lock another process holds is tried again for some tens of
    // microseconds (the process spins meanwhile) before the call sleeps.
    int Lock(const std::string& path, bool exclusive);
    // Releases what Lock gave: 0 or -1.
    int Unlock(int fd);
    // Closes the kept descriptor, for a lock file made anew. Only while the
    // process holds no lock on the file: any close drops them all.
    void Forget();

private:
    std::string path_;
    int fd_ = -1;
    pid_t pid_ = 0;
};

// fcntl record locks; each returns fcntl's result (0, or -1 with errno).
int quarvel_lock_reg(int fd, int cmd, int type, off_t offset, int whence, off_t len);
int quarvel_read_lock(int fd, off_t offset, int whence, off_t len);    // F_SETLK  F_RDLCK
int quarvel_readw_lock(int fd, off_t offset, int whence, off_t len);   // F_SETLKW F_RDLCK
int quarvel_write_lock(int fd, off_t offset, int whence, off_t len);   // F_SETLK  F_WRLCK
int quarvel_writew_lock(int fd, off_t offset, int whence, off_t len);  // F_SETLKW F_WRLCK
int quarvel_un_lock(int fd, off_t offset, int whence, off_t len);      // F_SETLK  F_UNLCK
// Whether another process holds any lock (lockf or fcntl, shared or
// exclusive) on some byte of the range (len 0: to the end of the file).
// Only tests, takes none; a missing file is not locked.
bool quarvel_locked_by_other(const std::string& path, off_t start = 0, off_t len = 0);
