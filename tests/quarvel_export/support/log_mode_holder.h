// A child process that holds a volume's database open in log mode (as the
// running server does) until the object is destroyed, then closes it.
#pragma once

#include <sys/types.h>

#include <string>

class LogModeHolder {
public:
    LogModeHolder(const std::string& volume, const std::string& db);
    ~LogModeHolder();
    LogModeHolder(const LogModeHolder&) = delete;
    LogModeHolder& operator=(const LogModeHolder&) = delete;
    bool holding() const { return holding_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;  // closed to let the child go
    bool holding_ = false;
};
