// qmon against stand-in servers: start-up errors, the status screen, the
// monitor log of a server going down and coming back, distributed rows.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "share/iconv_str.h"
#include "support/run_tool.h"
#include "support/stub_server.h"
#include "common/test_files.h"

namespace {

// Runs the monitor tool as a child process against stub servers on the loopback address and checks
// what it prints and logs. Each test writes config files and a list file into a temporary
// directory, starts the tool and compares its text. The tests that watch a running tool count
// finished status screens with WaitForScreens and then cut out the newest one with LastScreen. A
// stub server has to be started before its port can go into a config file, and the log is read
// after the tool has been stopped.
const std::string kProgram = ToolPath("qmon");
// Printed at the foot of a screen, so counting it counts screens that are complete. The spelling
// has to match the tool's output letter for letter.
const std::string kQuit = "[Enter Crtl-C to QUIT]";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Waits until standard output holds `screens` status screens.
bool WaitForScreens(RunningTool& tool, size_t screens) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The count covers all output since the tool started, so callers pass a running total (1, 2,
    // 3, 4) and not the number of new screens.
    while (Count(tool.OutSoFar(), kQuit) < screens) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The last status screen shown so far.
std::string LastScreen(const std::string& out) {
    const auto at = out.rfind("< QUARVEL-OLVEN ");
    // Without this test substr(npos) would throw. An empty string lets the caller's EXPECT fail
    // with a message instead.
    return at == std::string::npos ? "" : out.substr(at);
}

}  // namespace

TEST(Qmon, StartUpErrors) {
    TempDir dir;
    // Two arguments where the tool wants three. The usage text repeats the program name as it was
    // started, with its full path.
    const ToolResult usage = RunTool({kProgram, "a", "3"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_EQ(usage.out, "Usage : " + kProgram +
                             " <GrpList_File> <Interval> <Logfile>\n"
                             "       -GrpList_File: Text file with a line-by-line list of server config files\n"
                             "       -Invertal: Monintoring interval in SECONDS (3 ~ 3600)\n"
                             "       -LogFile: Log file to store monitoring results\n");

    const ToolResult no_list = RunTool({kProgram, dir.file("absent.lst"), "3", dir.file("m.log")});
    EXPECT_EQ(no_list.status, 1);
    EXPECT_EQ(no_list.out, "can't open input file \"" + dir.file("absent.lst") + "\"\n");

    const std::string config = WriteServerConfig(dir.path(), "s.xml", 1, "testdb", "test");
    // The space before the line end is taken as part of the file name, as the brackets in the
    // expected output show, so the config file is not found although it exists without the space.
    WriteFileBytes(dir.file("blank.lst"), config + " \n");
    const ToolResult blank = RunTool({kProgram, dir.file("blank.lst"), "3", dir.file("m.log")});
    EXPECT_EQ(blank.status, 1);
    EXPECT_NE(blank.out.find("Reading Config File : [" + config + " ]\n"), std::string::npos);
    EXPECT_NE(blank.out.find("Error...\n"), std::string::npos);

    WriteFileBytes(dir.file("ok.lst"), config + "\n");
    // The list is valid here, so the run gets as far as the log file, which cannot be made in a
    // directory that does not exist.
    const ToolResult no_log = RunTool({kProgram, dir.file("ok.lst"), "3", dir.file("no/such/m.log")});
    EXPECT_EQ(no_log.status, 1);
    EXPECT_NE(no_log.out.find("can't make log file \"" + dir.file("no/such/m.log") + "\"\n"), std::string::npos);
}

TEST(Qmon, ScreenAndLogOfAServerThatGoesDownAndComesBack) {
    TempDir dir;
    StubServer stub;
    ASSERT_TRUE(stub.Start());
    const std::string config = WriteServerConfig(dir.path(), "s.xml", stub.port(), "testdb", "test server");
    const std::string other = WriteServerConfig(dir.path(), "other.xml", 1, "otherdb", "never read");
    // Reading stops at the empty line: the second server is not watched.
    WriteFileBytes(dir.file("grp.lst"), config + "\n\n" + other + "\n");

    // The interval of 1 is below the minimum. The tool raises it to 3, which is what the screen
    // has to show, so screens come about 3 seconds apart.
    RunningTool qmon({kProgram, dir.file("grp.lst"), "1", dir.file("m.log")});
    ASSERT_TRUE(WaitForScreens(qmon, 1));
    const std::string first = LastScreen(qmon.OutSoFar());
    const std::string eq(76, '=');
    EXPECT_NE(first.find("< QUARVEL-OLVEN 3.1.30 Monitor >\nStart Time : "), std::string::npos) << first;
    EXPECT_NE(first.find("Interval : 3 sec\t\t\t\t"), std::string::npos);
    EXPECT_NE(first.find(eq + "\n DB\tTYPE\t IP ADDRESS\tPORT\tSTATUS\tDESCRIPTION\n" + eq + "\n"), std::string::npos);
    EXPECT_NE(first.find("testdb\tQUARVEL  127.0.0.1\t" + std::to_string(stub.port()) + "\tOK\ttest server\n"),
              std::string::npos);
    EXPECT_EQ(first.find("otherdb"), std::string::npos);
    EXPECT_NE(first.find(std::string(76, '-') + "\n" + std::string(51, ' ') + kQuit + "\n"), std::string::npos);

    // Screen 1 is complete, so the server goes away between two rounds and screen 2 is the first
    // to show the failure.
    stub.Stop();
    ASSERT_TRUE(WaitForScreens(qmon, 2));
    const auto found_down = std::chrono::steady_clock::now();
    EXPECT_NE(LastScreen(qmon.OutSoFar()).find("\tFail\t"), std::string::npos);
    // A second failing round, so that the log can show that a server staying down is reported
    // once. It also stretches the down time to about two intervals, some 6 seconds.
    ASSERT_TRUE(WaitForScreens(qmon, 3));
    // Start binds the port used before, so the address in the config file still holds.
    ASSERT_TRUE(stub.Start());
    ASSERT_TRUE(WaitForScreens(qmon, 4));
    const auto found_up = std::chrono::steady_clock::now();
    EXPECT_NE(LastScreen(qmon.OutSoFar()).find("\tOK\t"), std::string::npos);

    // Stop returns after the tool has ended, so the log read below already has its closing line.
    const ToolResult end = qmon.Stop(SIGINT);
    EXPECT_EQ(end.status, 0);
    EXPECT_NE(end.out.find("terminated....\n"), std::string::npos);
    const std::string log = ReadFileBytes(dir.file("m.log"));
    EXPECT_NE(log.find("<<< Now New Logging ... >>> \n"), std::string::npos);
    const std::string server = "IP : 127.0.0.1\tPORT : " + std::to_string(stub.port()) + "\tDBNAME : testdb";
    // Screens 2 and 3 both show the failure but the log has one line for it: the log records
    // changes of state, not rounds.
    EXPECT_EQ(Count(log, server + "\t Fail\n"), 1u) << log;
    EXPECT_EQ(Count(log, server + "\t Restart\t DownTime : "), 1u) << log;
    const auto at = log.find("DownTime : ") + std::string("DownTime : ").size();
    // stol stops at the first character that is not a digit, so what follows the seconds does not
    // matter.
    const long down = std::stol(log.substr(at));
    const long gap = std::chrono::duration_cast<std::chrono::seconds>(found_up - found_down).count();
    // One second of slack for rounding: a measured gap of 5.98 seconds is cut to 5 by the cast
    // while the log may say 6.
    EXPECT_LE(std::labs(down - gap), 1) << down << " vs " << gap;
    EXPECT_NE(log.find("***  Logging END... *** \n"), std::string::npos);
}

TEST(Qmon, DistributedServerRowsAndEucKrDescriptions) {
    TempDir dir;
    StubServer origin, listed, closed;
    ASSERT_TRUE(origin.Start());
    ASSERT_TRUE(listed.Start());
    ASSERT_TRUE(closed.Start());
    // A port that was free a moment ago and has no listener after Stop, so a connection to it is
    // refused.
    const int closed_port = closed.port();
    closed.Stop();
    // The last argument, 1, makes this a server of the distributed type. Its config names the
    // temporary directory as root and database directory, and DQSI.xml is written there.
    const std::string config = WriteServerConfig(dir.path(), "s.xml", origin.port(), "dist", "분산", 1);
    WriteFileBytes(dir.file("DQSI.xml"),
                   "<?xml version=\"1.0\"?>\n<DQSI>"
                   "<Server SERVER_ID=\"1\" IP_ADDRESS=\"127.0.0.1\" PORT=\"" +
                       std::to_string(listed.port()) +
                       "\" DB_NAME=\"db1\" DB_DESCRIPTION=\"목록\"/>"
                       "<Server SERVER_ID=\"2\" IP_ADDRESS=\"127.0.0.1\" PORT=\"" +
                       std::to_string(closed_port) + "\" DB_NAME=\"db2\" DB_DESCRIPTION=\"gone\"/></DQSI>\n");
    WriteFileBytes(dir.file("grp.lst"), config + "\n");

    // Under the C locale both descriptions are EUC-KR on the console.
    RunningTool qmon({kProgram, dir.file("grp.lst"), "3", dir.file("m.log")}, "", {"LC_ALL=C"});
    ASSERT_TRUE(WaitForScreens(qmon, 1));
    const std::string screen = LastScreen(qmon.OutSoFar());
    qmon.Stop(SIGINT);

    // The three rows and the closing rule are one string, so their order is checked too and
    // nothing may stand between them. "gone" needs no conversion because ASCII is the same in
    // EUC-KR.
    EXPECT_NE(screen.find("dist\tDQUARVEL 127.0.0.1\t" + std::to_string(origin.port()) + "\tOK\t" + UECONVCODE("분산") +
                          "\n  db1(1)\t127.0.0.1\t" + std::to_string(listed.port()) + "\tOK\t" + UECONVCODE("목록") +
                          "\n  db2(2)\t127.0.0.1\t" + std::to_string(closed_port) + "\tConnect Failure\tgone\n" +
                          std::string(76, '-')),
              std::string::npos)
        << screen;
    // One screen costs a listed server one request. The tool was stopped before the next round, 3
    // seconds later, could add another.
    EXPECT_EQ(listed.Names().size(), 1u);
}
