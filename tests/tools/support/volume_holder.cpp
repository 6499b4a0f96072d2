/*
 * A forked child opens the volume, reports the outcome over one pipe, then blocks on a second pipe
 * until the parent closes `release`, so the volume stays in use for as long as the test needs.
 */
#include "support/volume_holder.h"

#include <sys/wait.h>
#include <unistd.h>

#include "qsm/qsm.h"

bool Holder::Start(const std::string& dir, bool logging, const std::string& db) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) return false;
    pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        qsm_m q;
        char ok = q.OpenDatabase(db, dir, logging) == 0 ? 1 : 0;
        if (::write(ready[1], &ok, 1) != 1 || !ok) _exit(2);
        char c;
        while (::read(hold[0], &c, 1) > 0) {
        }
        _exit(q.CloseDatabase(dir) == 0 ? 0 : 3);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    release = hold[1];
    char ok = 0;
    // End of file, left by a child that died while opening, counts as not opened.
    const bool opened = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    return opened;
}

int Holder::Wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}
