// The result-set store's lock on its lock file, held for one operation: a
// waiting fcntl lock over the whole file, shared or exclusive, taken when the
// object is made and released by release() or, on an early return, by the
// destructor. Private to the store's sources.
#pragma once

#include <string>

#include "share/file_util.h"

namespace stores {

class SetFileLock {
public:
    SetFileLock(const std::string& path, bool exclusive)
        : fd_(exclusive ? FileUtil().GetWriteLockUntilSuccess(path) : FileUtil().GetReadLockUntilSuccess(path)) {}
    ~SetFileLock() {
        if (fd_ >= 0) FileUtil().UnLock(fd_);
    }
    SetFileLock(const SetFileLock&) = delete;
    SetFileLock& operator=(const SetFileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    // Releases the lock and closes the file: `rc`, or `unlockCode` when the
    // release failed.
    int release(int rc, int unlockCode) {
        const int fd = fd_;
        fd_ = -1;
        return FileUtil().UnLock(fd) == 0 ? rc : unlockCode;
    }

private:
    int fd_;
};

}  // namespace stores
