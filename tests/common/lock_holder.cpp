/*
 * Forks a child that takes an fcntl lock on the whole file without waiting for it, and learns
 * through a pipe whether it succeeded. The constructor returns once the child has reported or
 * ended.
 */
#include "common/lock_holder.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

LockHolder::LockHolder(const std::string& path, bool shared) {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
        struct flock fl {};
        fl.l_type = shared ? F_RDLCK : F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_SETLK, &fl) != 0) _exit(1);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    // The parent's write end must go first: otherwise a child that exits without the lock would
    // leave the read below blocked.
    close(ready[1]);
    char c;
    m_holding = m_pid > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
}

LockHolder::~LockHolder() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}
