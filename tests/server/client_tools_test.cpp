// The client tools against a running quarveld: its request log decoded and
// replayed to it, and the server watched by the monitor.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "common/test_files.h"
#include "support/server_fixture.h"

using namespace server_test;

namespace {

const std::string kAnalyse = QUARVEL_BUILD_DIR "/src/tools/server_log_analyse/server_log_analyse";
const std::string kQmon = QUARVEL_BUILD_DIR "/src/tools/qmon/qmon";

}  // namespace

TEST(ClientToolsOnAServer, RequestLogReplayedAndServerWatched) {
    Volume v(2);
    Server s(v, {"-l"});
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    Exchange(v.port, RequestText("GET_DB_INFO"));
    Exchange(v.port, RequestText("APPEND_DOCUMENT"));

    // The live log, replayed to the server that writes it: the server logs
    // every replay, and the run ends at the size the log had at its start.
    const std::string log = v.db + "/quarveld.log";
    const std::string before = ReadFileBytes(log);
    const auto count = [&before](const std::string& what) {
        size_t n = 0;
        for (size_t at = before.find(what); at != std::string::npos; at = before.find(what, at + 1)) ++n;
        return n;
    };
    const size_t records = count("[Child-Pid]");
    const size_t requests = count("<Message>");
    ASSERT_GE(requests, 2u);  // the read and the append
    const Output replay = RunTool({kAnalyse, "-l", log, "-c", v.config()});
    EXPECT_EQ(replay.status, 0) << replay.out;
    EXPECT_NE(replay.out.find("<Process>GET_DB_INFO</Process>"), std::string::npos) << replay.out;
    EXPECT_NE(replay.out.find("this operation was SKIPPED..."), std::string::npos);  // the append
    EXPECT_NE(replay.out.find("TOTAL WORK : " + std::to_string(records) + "\nSUCCESS WORK : " +
                              std::to_string(requests - 1) + "\nFAIL WORK : 0\nSKIP WORK : 1\n"),
              std::string::npos)
        << replay.out;
    EXPECT_GT(ReadFileBytes(log).size(), before.size());  // the replays were logged

    // The monitor: one screen with the server's row, then SIGINT.
    WriteFileBytes(v.dir.file("grp.lst"), v.config() + "\n");
    const std::string screen_file = v.dir.file("screen.txt");
    const pid_t qmon = fork();
    if (qmon == 0) {
        freopen(screen_file.c_str(), "w", stdout);
        execl(kQmon.c_str(), kQmon.c_str(), v.dir.file("grp.lst").c_str(), "3", v.dir.file("m.log").c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string screen;
    for (int i = 0; i < 600 && screen.find("[Enter Crtl-C to QUIT]") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        screen = ReadFileBytes(screen_file);
    }
    kill(qmon, SIGINT);
    int status = 0;
    waitpid(qmon, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(screen.find("\tQUARVEL  127.0.0.1\t" + std::to_string(v.port) + "\tOK\t"), std::string::npos) << screen;
    s.Stop(SIGUSR1);
}
