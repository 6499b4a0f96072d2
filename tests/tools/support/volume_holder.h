// A child process that opens a volume and keeps it open, for the tests of
// programs that must refuse a volume in use (or find it left by a killed
// process, when the test kills the child).
#pragma once

#include <sys/types.h>

#include <string>

struct Holder {
    pid_t pid = -1;
    int release = -1;  // closing it lets the child close the volume and exit
    // Forks the child, which opens database `db` of the volume in logging or
    // concurrent-store mode; true once it reports the volume open.
    bool Start(const std::string& dir, bool logging = false, const std::string& db = "testdb");
    // The child's wait status.
    int Wait();
};
