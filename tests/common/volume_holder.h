// A child process that opens a database volume (concurrent-store or logging
// mode) and keeps it open until released: the live user that tools and the
// storage manager must see, or, killed, the user that left it; as a writer,
// or as a process that only reads (qsm/reading_process.h). Header-only, for
// the test executables that link the storage manager. The child makes its
// own qsm_m after the fork.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "qsm/qsm.h"
#include "qsm/reading_process.h"

class VolumeHolder {
public:
    VolumeHolder(const std::string& dir, const std::string& database, bool logging = false, bool reader = false) {
        int ready[2], hold[2];
        if (::pipe(ready) != 0) return;
        if (::pipe(hold) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            if (reader) qsm_opens_only_to_read(true);
            qsm_m q;
            char ok = q.OpenDatabase(database, dir, logging) == 0 ? 1 : 0;
            if (::write(ready[1], &ok, 1) != 1 || !ok) _exit(2);
            char c;
            while (::read(hold[0], &c, 1) > 0) {
            }
            _exit(q.CloseDatabase(dir) == 0 ? 0 : 3);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        release_ = hold[1];
        char ok = 0;
        ok_ = pid_ > 0 && ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~VolumeHolder() { Release(); }
    VolumeHolder(const VolumeHolder&) = delete;
    VolumeHolder& operator=(const VolumeHolder&) = delete;

    // Whether the child has the volume open.
    bool ok() const { return ok_; }
    pid_t pid() const { return pid_; }
    // Lets the child close the volume and end: its exit status (0 after a
    // clean close), -1 when it did not exit.
    int Release() {
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Kills the child with SIGKILL, the volume still open: its wait status.
    int Kill() {
        if (pid_ <= 0) return -1;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        if (release_ >= 0) ::close(release_);
        release_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool ok_ = false;
};
