// A child process that holds an exclusive lockf lock on a file (as a
// running server holds "_db.lock", or a load its table's job lock file),
// or a shared one (as an index run holds a job lock file), until the
// object is destroyed.
#pragma once

#include <string>
#include <sys/types.h>

class LockHolder {
public:
    explicit LockHolder(const std::string& path, bool shared = false);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    // Whether the child holds the lock.
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    bool m_holding = false;
};
