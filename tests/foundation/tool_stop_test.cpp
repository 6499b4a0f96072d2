// The stop of the tools: each of the three signals only raises the flag,
// and the process then ends with the stop status whatever it returns. Run
// in forked children: the flag and the end hook are process-wide.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "share/tool_stop.h"

namespace {

// The wait status of a child that installs the stop (with `status`),
// receives `signo`, checks the flag and ends with exit(`code`).
int StoppedChild(int signo, int status, int code) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        tool_stop::Install(true, status);
        if (tool_stop::Requested()) ::_exit(90);
        ::raise(signo);
        if (!tool_stop::Requested() || tool_stop::Signal() != signo) ::_exit(91);
        std::exit(code);
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    return wait_status;
}

TEST(ToolStop, EachSignalRaisesTheFlagAndTheEndCarriesIt) {
    struct Case {
        int signo, status, code, exit_status;
    };
    for (const Case& c :
         {Case{SIGINT, 0, 0, 130}, Case{SIGTERM, 0, 1, 143}, Case{SIGPIPE, 0, 0, 141}, Case{SIGINT, 255, 0, 255}}) {
        const int st = StoppedChild(c.signo, c.status, c.code);
        ASSERT_TRUE(WIFEXITED(st)) << c.signo << " ended the process";
        EXPECT_EQ(WEXITSTATUS(st), c.exit_status) << c.signo;
    }
    // No stop: the process's own status.
    const pid_t pid = ::fork();
    if (pid == 0) {
        tool_stop::Install();
        std::exit(3);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
}

}  // namespace
