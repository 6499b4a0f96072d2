// The result-set store's lock on its lock file, held for one operation: a
// waiting fcntl lock over the whole file, shared or exclusive, taken when the
// object is made and released by release() or, on an early return, by the
// destructor. Private to the store's sources.
//
// The process keeps the lock file open between operations (KeptLockFile),
// so that an operation costs the lock and the unlock only.
#pragma once

#include <string>

#include "share/file_util.h"

namespace stores {

class SetFileLock {
public:
    SetFileLock(const std::string& path, bool exclusive) : fd_(kept().Lock(path, exclusive)) {}
    ~SetFileLock() {
        if (fd_ >= 0) kept().Unlock(fd_);
    }
    SetFileLock(const SetFileLock&) = delete;
    SetFileLock& operator=(const SetFileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Releases the lock (and closes a descriptor of the operation's own):
    // `rc`, or `unlockCode` when the release failed.
    int release(int rc, int unlockCode) {
        const int fd = fd_;
        fd_ = -1;
        return kept().Unlock(fd) == 0 ? rc : unlockCode;
    }

    // Closes the kept descriptor; the store calls it where it makes, opens,
    // closes or removes its files, so that a lock file made anew is the one
    // locked. No lock of the process is held then.
    static void forget() { kept().Forget(); }

private:
    static KeptLockFile& kept() {
        static KeptLockFile k;
        return k;
    }

    int fd_ = -1;
};

}  // namespace stores
