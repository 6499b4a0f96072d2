// quarvel_import's start-up: the command line and its messages, the server
// checks and the expansion of the file patterns.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "support/import_stub.h"

namespace {

// The separator printed around each checked file's heading and after its count; the length has to
// match the tool's output exactly because whole outputs are compared.
const std::string kDashes(60, '-');

// Compared byte for byte, odd spellings included, so any edit here must match the tool's own text.
// Two cases use it: too few arguments give it alone with status 255, while a wrong action gives it
// after an error line with status 1.
const std::string kUsage =
    "Usage:: quarvel_import [-v] -ip<ip address> -port<port number> -f<filename> [-execute|EXECUTE] [-p] [-o] [-l] "
    "[-t<table name>] [-a<action>]\n"
    "          -v         : Print current version\n"
    "          -ip=xxx    : Ip address\n"
    "          -port=xxx  : Port number\n"
    "          -f=xxx     : Filename to be processed\n"
    "          -execute   : Run with check\n"
    "          -EXECUTE   : Run without check\n"
    "          -p         : Print more imformation \n"
    "          -o         : Keep running even when it failed\n"
    "          -l         : Save some imformation to a log file\n"
    "          -t=xxx     : Table name for insert|delete|update\n"
    "                       Use \"all\" to select all tables\n"
    "          -nc        : DO NOT Convert special chars(&amp; &lt; &gt) : Default=change\n"
    "          -s=xxx,yyy : sections for \"Converting special chars\"(all sections if not defined)\n"
    "          -a=xxx     : [INSERT|insert*|DELETE|delete|UPDATE|update|SKIP|skip]\n"
    "                       Lowercase : Use it when an action was not defined\n"
    "                       Uppercase : Use it when an action was not defined or lowercased\n"
    "\n\n"
    "          * = Default if not provided explicity.\n";

TEST(ImportStartup, CommandLineAndServerChecks) {
    TempDir d;
    ImportStub server;
    const std::string port = "-port=" + std::to_string(server.port());
    // Started and stopped only to obtain a port number that was just free, so that connecting to
    // it is refused. The number is read while the server still runs.
    StubServer closed;
    ASSERT_TRUE(closed.Start());
    const int closed_port = closed.port();
    closed.Stop();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        int connections;  // that the stub saw
    } cases[] = {
        {{"-v"}, 0, "quarvel_import ver 1.0.0 for QUARVEL ver 2.0.1\n", 0},
        {{"-ip=1.2.3.4"}, 255, kUsage, 0},
        {{"-ip=127.0.0.1", "-f=a.xml", "-o"}, 1, "ERROR : PORT가 정의되지 않았습니다\n", 0},
        {{"-ip=127.0.0.1", "-port=abc", "-f=a.xml"}, 1, "ERROR : PORT가 정의되지 않았습니다\n", 0},
        {{port, "-f=a.xml", "-o"}, 1, "ERROR : IP 주소가 정의되지 않았습니다\n", 0},
        {{"-ip=127.0.0.1", port, "-o"}, 1, "ERROR : 화일이름을 지정하지 않았습니다\n", 0},
        // Leading blanks of values are dropped; the action is checked after
        // the server answered.
        {{"-ip=  127.0.0.1", port, "-f=a.xml", "-a=Insert"}, 1, "디폴트 액션(Insert)값이 잘못되었습니다\n" + kUsage, 1},
        {{"-ip=127.0.0.1", "-port=" + std::to_string(closed_port), "-f=a.xml"},
         1,
         "ERROR : Connect Failure(-1001)\n        first, check IP address and port [127.0.0.1," +
             std::to_string(closed_port) + "]\n",
         0},
    };
    // One stub serves all cases, so its connection count is a running total and each row gives
    // only its own share. The total stays 0 through the first six rows, becomes 1 with the wrong
    // action and is still 1 after the closed port.
    int seen = 0;
    for (const Case& c : cases) {
        // RunBare rather than Run, which would put -ip and -port in front and hide the cases where
        // one of them is missing.
        const ImportRun r = ImportStub::RunBare(d, c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
        seen += c.connections;
        EXPECT_EQ(server.stub().Connections(), seen) << c.args[0];
    }
}

TEST(ImportStartup, PatternsExpandBelowTheirDirectoryInByteOrder) {
    TempDir d;
    ImportStub server;
    mkdir(d.file("data").c_str(), 0755);
    mkdir(d.file("data/sub").c_str(), 0755);
    const std::string one = Group({Doc("insert", "T", {{"ID", "1"}})});
    // b.xml is written before a.xml, so the expected order can't come from the order of creation.
    // notes.txt has to be passed over by the pattern.
    for (const char* f : {"data/b.xml", "data/a.xml", "data/sub/c.xml", "data/notes.txt"})
        WriteFileBytes(d.file(f), one);
    ImportRun r = server.Run(d, {"-f=data/*.xml"});
    EXPECT_EQ(r.status, 0);
    std::string expected;
    // Raised before use, so the headings count from (1/3) for data/a.xml to (3/3) for
    // data/sub/c.xml. The last one shows that *.xml also reaches into subdirectories.
    int j = 0;
    for (const char* f : {"data/a.xml", "data/b.xml", "data/sub/c.xml"})
        expected += kDashes + "\n check (" + std::to_string(++j) + "/3) : [" + f + "]\n" + kDashes + "\n. [1]\n" +
                    "\n1 document(s) checked\n" + kDashes + "\n";
    EXPECT_EQ(r.out, expected + "\ntotal 3 file(s) [3 document(s)] checked\n");

    // A directory that does not exist is no error: the run ends with totals of 0 and status 0.
    r = server.Run(d, {"-f=nodir/*.xml"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\ntotal 0 file(s) [0 document(s)] checked\n");

    // Here the directory exists but holds no match, which is an error with status 1, unlike the
    // missing directory above.
    r = server.Run(d, {"-f=data/*.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "ERROR : 매치 되는 화일이 없습니다 (data/*.csv)\n");
    // Only the start-up requests were sent: nothing is looked up for inserts.
    for (const std::string& name : server.Names()) EXPECT_TRUE(name == "CHECK_STATUS" || name == "GET_DB_INFO") << name;
}

}  // namespace
