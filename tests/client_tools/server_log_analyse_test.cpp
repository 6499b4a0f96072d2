// server_log_analyse over a request log as the server writes it, with and
// without a replay to a stand-in server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "protocol/Message.h"
#include "support/run_tool.h"
#include "support/wire.h"
#include "support/stub_server.h"
#include "common/test_files.h"

namespace {

// Feeds the log analyser small request logs and checks its printout, its exit status and, when a
// config file is given, the requests that reach a stub server. Fixture builds a log with one read,
// one write and one plain error text, and keeps the two request texts so that replayed requests
// can be compared with them. Tests that need another log write over the same file before they run
// the tool. The stub keeps its list of requests from one run of the tool to the next, so expected
// counts add up within a test.
const std::string kProgram = ToolPath("server_log_analyse");

const std::string kTime = "Sat Dec 19 09:00:00 2026";

// A record is a pid line, a time line, one line of content and an empty line. The content is a
// request text or any other message.
std::string Record(const std::string& third_line) {
    return "[Child-Pid] : 4242\n" + kTime + "\n" + third_line + "\n\n";
}

// The log starts with two lines that belong to no record, followed by records 1 (read), 2 (write)
// and 3 ("Busy", which is no request). The operation numbers and totals in the tests follow from
// this order.
struct Fixture {
    TempDir dir;
    std::string retrieve, append, log;
    Fixture() {
        Cparameter_t r;
        r.table_namelist = {"NEWS"};
        r.query = "apple";
        retrieve = WireText("RETRIEVE", r);
        Cparameter_t a;
        Cdocument_t d;
        d.table_id = 1;
        const std::string korean = "한국어 문서";
        d.sections = {Csection_t("BODY", korean.data(), static_cast<uint32_t>(korean.size()))};
        a.documents = {d};
        append = WireText("APPEND_DOCUMENT", a);
        log = kTime + "\nChild's pid : 4242 - Start OK!!\n" + Record(retrieve) + Record(append) + Record("Busy");
        WriteFileBytes(dir.file("quarveld.log"), log);
    }
    std::string path() const { return dir.file("quarveld.log"); }
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ServerLogAnalyse, PrintsEveryRecordDecodedWithoutReplay) {
    Fixture f;
    const ToolResult r = RunTool({kProgram, "-l", f.path()});
    EXPECT_EQ(r.status, 0) << r.out;
    const std::string eq53(53, '='), eq77(77, '='), dash(51, '-');
    const std::string banner = eq53 + "\n---------- LogAnalyzer 3.1.30 ----------\n" + eq53 + "\n";
    // Compares the very start of the output, so nothing may be printed ahead of the banner.
    EXPECT_EQ(r.out.substr(0, banner.size()), banner);
    EXPECT_NE(r.out.find("// " + kTime + "\n// Child's pid : 4242 - Start OK!!\n"), std::string::npos);
    EXPECT_NE(r.out.find(eq77 + "\noperation : [1]\n[Child-Pid] : 4242\n[Time] : " + kTime + "\n" + dash +
                         "\n[Decoded] : <Message>"),
              std::string::npos);
    EXPECT_NE(r.out.find("<Table_Name>NEWS</Table_Name>"), std::string::npos);
    EXPECT_NE(r.out.find("<Query>apple</Query>"), std::string::npos);
    // Plain: the section value as the record holds it (its Base64 form), not
    // encoded once more as on the wire.
    EXPECT_NE(r.out.find("<Section_Value>" + Csection_t("B", "한국어 문서", 16).section_value + "</Section_Value>"),
              std::string::npos);
    EXPECT_NE(r.out.find("operation : [3]"), std::string::npos);
    // Content that is no request is shown as an error, and the empty line that ends the record
    // comes out as a bare "// ".
    EXPECT_NE(r.out.find("[ERROR ***] --> Busy\n// \n"), std::string::npos);
    // Without a config file there is no replay, so no record is called skipped and no totals are
    // printed.
    EXPECT_EQ(r.out.find("SKIPPED"), std::string::npos);
    EXPECT_EQ(r.out.find("TOTAL WORK"), std::string::npos);
}

TEST(ServerLogAnalyse, ReplaysReadsAloneOrWritesTooToTheServer) {
    Fixture f;
    StubServer stub;
    ASSERT_TRUE(stub.Start());
    const std::string config = WriteServerConfig(f.dir.path(), "server.xml", stub.port(), "testdb", "test");

    const ToolResult reads = RunTool({kProgram, "-l", f.path(), "-c", config});
    EXPECT_EQ(reads.status, 0) << reads.out;
    // ASSERT, because the next line indexes the list.
    ASSERT_EQ(stub.Texts().size(), 1u);
    EXPECT_EQ(stub.Texts()[0], f.retrieve);  // byte for byte as logged
    EXPECT_EQ(Count(reads.out, "OK ! OK! OK! OK! OK! OK! OK! OK! OK! OK! OK! \n"), 1u);
    EXPECT_EQ(Count(reads.out, "this operation was SKIPPED...\n"), 1u);
    // The read succeeds and the write is skipped without -u. "Busy" counts in the total alone,
    // which is why 1 + 0 + 1 falls short of 3.
    EXPECT_NE(
        reads.out.find(std::string(77, '=') + "\nTOTAL WORK : 3\nSUCCESS WORK : 1\nFAIL WORK : 0\nSKIP WORK : 1\n"),
        std::string::npos);

    const ToolResult all = RunTool({kProgram, "-u", "-l", f.path(), "-c", config});
    EXPECT_EQ(all.status, 0);
    // One request from the run before plus the read and the write of this one, so index 2 is the
    // write.
    ASSERT_EQ(stub.Names().size(), 3u);
    EXPECT_EQ(stub.Names()[2], "APPEND_DOCUMENT");
    EXPECT_EQ(stub.Texts()[2], f.append);
    EXPECT_NE(all.out.find("SUCCESS WORK : 2\nFAIL WORK : 0\nSKIP WORK : 0\n"), std::string::npos);

    // -u alone sends nothing.
    const ToolResult u_only = RunTool({kProgram, "-u", "-l", f.path()});
    EXPECT_EQ(u_only.status, 0);
    // Still the three requests of the two runs before: without -c there is no server to send to.
    EXPECT_EQ(stub.Names().size(), 3u);
}

TEST(ServerLogAnalyse, FailedReplaysAreCountedAndPauseUntilPass) {
    Fixture f;
    // Two reads, so that two replays fail.
    WriteFileBytes(f.path(), Record(f.retrieve) + Record(f.retrieve) + Record("<Message><Body>"));
    StubServer stub;
    ASSERT_TRUE(stub.Start());
    // Starting and stopping the stub gives a port with no listener, so each replay fails to
    // connect.
    const int port = stub.port();
    stub.Stop();
    const std::string config = WriteServerConfig(f.dir.path(), "server.xml", port, "testdb", "test");

    // The one input line answers the pause after the first failure and turns off later ones, so
    // three failures show a single prompt.
    const ToolResult r = RunTool({kProgram, "-p", "-l", f.path(), "-c", config}, "pass\n");
    EXPECT_EQ(r.status, 1);
    // Two refused connections and one request that does not parse.
    EXPECT_EQ(Count(r.out, "this operation was FAILED...\n"), 3u);
    EXPECT_EQ(Count(r.out, "ERROR : Connect Failure(-1001)\n"), 2u);
    // The third request does not parse: it is not sent, and fails.
    EXPECT_NE(r.out.find("ERROR : Logged Message Parsing Error(-1004)"), std::string::npos);
    EXPECT_EQ(Count(r.out, "pause.... to skip PRESS RETURN KEY\n          to pass the remain, ENTER 'pass'\n"), 1u);
    EXPECT_NE(r.out.find("TOTAL WORK : 3\nSUCCESS WORK : 0\nFAIL WORK : 3\nSKIP WORK : 0\n"), std::string::npos);
}

TEST(ServerLogAnalyse, OverLongLineIsSkippedWhole) {
    Fixture f;
    // Two characters over the limit of 5999999 that the message names.
    WriteFileBytes(f.path(), std::string(6000001, 'x') + "\nafter\n");
    const ToolResult r = RunTool({kProgram, "-l", f.path()});
    EXPECT_EQ(r.status, 0);
    // "after" follows the error at once as an ordinary line: the rest of the long line is read
    // away, not taken for a new line. The run still ends with status 0.
    EXPECT_NE(r.out.find("[ERROR ***] --> a line longer than 5999999 characters, skipped\n// after\n"),
              std::string::npos);
    EXPECT_EQ(r.out.find("xxxx"), std::string::npos);
}

TEST(ServerLogAnalyse, CommandLineErrors) {
    const std::string usage =
        "\nUsage : server_log_analyse [-eup] -l <Log filename> -c [config filename]\n"
        "         -e : euckr output\n"
        "         -u : including update (with config filename)\n"
        "         -l : log filename\n"
        "         -c : config filename (optional)\n";
    TempDir dir;
    // No arguments, an unknown option, an option without the required -l, and a stray operand,
    // which is named ahead of the usage text.
    const struct {
        std::vector<std::string> args;
        std::string out_start;
    } cases[] = {
        {{}, usage},
        {{"-x"}, usage},
        {{"-e"}, usage},
        {{"-l", "log", "extra"}, "Non-option argv : extra\n" + usage},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {kProgram};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ToolResult r = RunTool(argv);
        EXPECT_EQ(r.status, 1);
        // out_start is compared with the whole of standard output, so nothing may follow it.
        EXPECT_EQ(r.out, c.out_start);
    }
    EXPECT_EQ(RunTool({kProgram, "-l", dir.file("absent.log")}).status, 1);
    // The SERVER element has no attributes and there is no DATABASE element. The log does exist,
    // though empty, so the config file is what makes the run fail.
    WriteFileBytes(dir.file("bad.xml"), "<SERVERCONFIG><SERVER/></SERVERCONFIG>");
    WriteFileBytes(dir.file("q.log"), "");
    const ToolResult bad = RunTool({kProgram, "-l", dir.file("q.log"), "-c", dir.file("bad.xml")});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.out.find("Config File Parsing Error !! "), std::string::npos);
}
