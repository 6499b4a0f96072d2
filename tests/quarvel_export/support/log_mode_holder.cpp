/*
 * Forks a child and talks to it over two pipes: a byte on one reports the open database, end of
 * file on the other ends the hold.
 */
#include "support/log_mode_holder.h"

#include <sys/wait.h>
#include <unistd.h>

#include "qsm/qsm.h"

LogModeHolder::LogModeHolder(const std::string& volume, const std::string& db) {
    int ready[2], release[2];
    if (pipe(ready) != 0) return;
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        close(release[1]);
        qsm_m q;
        if (q.OpenDatabase(db, volume, true) != 0) _exit(1);
        (void)!write(ready[1], "x", 1);
        char c;
        (void)!read(release[0], &c, 1);  // end of file when the parent lets go
        q.CloseDatabase(volume);
        _exit(0);
    }
    // With this copy closed, a child that exits without writing gives the read below end of file,
    // not an endless wait.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char c;
    holding_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
}

LogModeHolder::~LogModeHolder() {
    if (release_ >= 0) close(release_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}
