// The result-set store's lock on its lock file, held for one operation: a
// waiting fcntl lock over the whole file, shared or exclusive, taken when the
// object is made and released by release() or, on an early return, by the
// destructor. Private to the store's sources.
//
// The process keeps the lock file open between operations (one descriptor,
// reopened after a fork and for another path), so that an operation costs
// the lock and the unlock only. fcntl locks belong to the process, so the
// kept descriptor locks and unlocks exactly as a descriptor opened for the
// one operation did; when the file cannot be opened for writing the
// operation opens and closes its own descriptor as before.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "share/file_util.h"

namespace stores {

class SetFileLock {
public:
    SetFileLock(const std::string& path, bool exclusive) {
        const int kept = keptDescriptor(path);
        if (kept >= 0 &&
            (exclusive ? quarvel_writew_lock(kept, 0, SEEK_SET, 0) : quarvel_readw_lock(kept, 0, SEEK_SET, 0)) == 0) {
            fd_ = kept;
            kept_ = true;
            return;
        }
        fd_ = exclusive ? FileUtil().GetWriteLockUntilSuccess(path) : FileUtil().GetReadLockUntilSuccess(path);
    }
    ~SetFileLock() {
        if (fd_ >= 0) unlock(fd_);
    }
    SetFileLock(const SetFileLock&) = delete;
    SetFileLock& operator=(const SetFileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Releases the lock (and closes a descriptor of the operation's own):
    // `rc`, or `unlockCode` when the release failed.
    int release(int rc, int unlockCode) {
        const int fd = fd_;
        fd_ = -1;
        return unlock(fd) == 0 ? rc : unlockCode;
    }

private:
    int unlock(int fd) const {
        if (!kept_) return FileUtil().UnLock(fd);
        return quarvel_un_lock(fd, 0, SEEK_SET, 0) == 0 ? 0 : -1;
    }

    struct Kept {
        std::string path;
        int fd = -1;
        pid_t pid = 0;
    };
    static Kept& kept() {
        static Kept k;
        return k;
    }

    // The process's descriptor of the lock file at `path`, or -1.
    static int keptDescriptor(const std::string& path) {
        Kept& k = kept();
        const pid_t self = getpid();
        if (k.fd >= 0 && k.pid == self && k.path == path) return k.fd;
        forget();
        k.fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        k.path = path;
        k.pid = self;
        return k.fd;
    }

public:
    // Closes the kept descriptor; the store calls it where it makes, opens,
    // closes or removes its files, so that a lock file made anew is the one
    // locked. No lock of the process is held then (a descriptor inherited
    // from the parent holds none of this process's).
    static void forget() {
        Kept& k = kept();
        if (k.fd >= 0) close(k.fd);
        k.fd = -1;
        k.path.clear();
    }

private:
    int fd_ = -1;
    bool kept_ = false;
};

}  // namespace stores
