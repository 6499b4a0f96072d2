// Silencing standard output.
#include "protocol/StdoutRedirect.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace {
// Duplicate of the real standard output while it is silenced, otherwise -1. Both functions test
// it, so a second Init, or a Close without an Init, returns -1.
int saved_stdout = -1;
}

int RedirectStdoutInit() {
    if (saved_stdout >= 0) return -1;
    // Text still buffered must go out before the switch, or it would end up in /dev/null.
    std::cout.flush();
    std::fflush(stdout);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) return -1;
    saved_stdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_stdout < 0 || dup2(null_fd, STDOUT_FILENO) < 0) {
        if (saved_stdout >= 0) close(saved_stdout);
        saved_stdout = -1;
        close(null_fd);
        return -1;
    }
    close(null_fd);
    return 0;
}

int RedirectStdoutClose() {
    if (saved_stdout < 0) return -1;
    // Text buffered while silenced must be flushed before the real output returns, or it would
    // appear there.
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    saved_stdout = -1;
    return 0;
}
