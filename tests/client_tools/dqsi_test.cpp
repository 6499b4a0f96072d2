// The distributed server list: its XML and text forms, the schema walk
// over stand-in servers, and its printout.
#include <gtest/gtest.h>

#include <string>

#include "support/stub_server.h"
#include "common/test_files.h"
#include "tools/dqsi.h"

namespace {

std::string Server(const std::string& attributes) { return "<Server " + attributes + "/>"; }

// The four attributes a server must have. Whatever is in extra follows them, usually a SERVER_ID;
// without one the entry gets an automatic id.
std::string Full(int port, const std::string& extra = "") {
    return "IP_ADDRESS=\"127.0.0.1\" PORT=\"" + std::to_string(port) + "\" DB_NAME=\"db\" DB_DESCRIPTION=\"d\" " +
           extra;
}

// Parses the servers as a complete file, returns the parser's code and puts what it printed into
// out. The list belongs to the caller, so a test can parse twice into the same one.
int Parse(DQSI_t& list, const std::string& xml, std::string& out) {
    TempDir dir;
    WriteFileBytes(dir.file("DQSI.xml"), "<?xml version=\"1.0\"?>\n<DQSI>" + xml + "</DQSI>\n");
    // Only one capture of standard output can be active at a time, so a caller must not have one
    // open when it calls Parse.
    testing::internal::CaptureStdout();
    const int rc = list.parse_DQSI(dir.file("DQSI.xml"));
    out = testing::internal::GetCapturedStdout();
    return rc;
}

}  // namespace

// The first entry asks for id 2 and the second gets 1 automatically. The third would need an id
// that is already taken, so it is dropped: two entries remain, and port 8003 is not among them.
TEST(DistributedServerList, AutomaticIdsAndTheFirstEntryWins) {
    DQSI_t list;
    std::string out;
    ASSERT_EQ(Parse(list, Server(Full(8001, "SERVER_ID=\"2\"")) + Server(Full(8002)) + Server(Full(8003)), out), 0);
    ASSERT_EQ(list.list().size(), 2u);
    EXPECT_EQ(list.list().at(1).port, 8002);
    EXPECT_EQ(list.list().at(2).port, 8001);

    // Read again: new ids are added, listed ones keep their values.
    ASSERT_EQ(Parse(list, Server(Full(9999, "SERVER_ID=\"2\"")) + Server(Full(8005, "server_id=\"5\"")), out), 0);
    EXPECT_EQ(list.list().at(2).port, 8001);
    EXPECT_EQ(list.list().at(5).port, 8005);
}

// Each case lacks one required attribute. A PORT that is not a number is reported in the same way
// as a missing one.
TEST(DistributedServerList, RequiredAttributes) {
    const struct {
        std::string attributes, line;
    } cases[] = {
        {"PORT=\"1\" DB_NAME=\"a\" DB_DESCRIPTION=\"b\"", "SERVER - IP_ADDRESS does not exist"},
        {"IP_ADDRESS=\"h\" PORT=\"abc\" DB_NAME=\"a\" DB_DESCRIPTION=\"b\"", "SERVER - PORT does not exist"},
        {"IP_ADDRESS=\"h\" PORT=\"1\" DB_DESCRIPTION=\"b\"", "SERVER - DB_NAME does not exist"},
        {"IP_ADDRESS=\"h\" PORT=\"1\" DB_NAME=\"a\"", "SERVER - DB_DESCRIPTION does not exist"},
    };
    for (const auto& c : cases) {
        DQSI_t list;
        std::string out;
        // A valid server comes first, so the case also shows that an error ends the parse with 1
        // but does not undo the entries already read.
        EXPECT_EQ(Parse(list, Server(Full(7000, "SERVER_ID=\"9\"")) + Server(c.attributes), out), 1) << c.line;
        EXPECT_NE(out.find(c.line + "\n"), std::string::npos) << out;
        EXPECT_EQ(list.list().size(), 1u);  // the one read before stays
    }
    DQSI_t list;
    std::string out;
    // A cut-off tag is an error of the XML itself, so it gives the parser's own message and not
    // one about an attribute.
    EXPECT_NE(Parse(list, "<Server", out), 0);
    EXPECT_NE(out.find("DOM Parser Error!!"), std::string::npos);
}

// The document type names an external file on a local listener. A parser that loaded it would have
// to connect there, so a connection count of 0 shows that it was not fetched, while the server in
// the list is still read.
TEST(DistributedServerList, DocumentTypeFetchesNothing) {
    StubServer listener;
    ASSERT_TRUE(listener.Start());
    TempDir dir;
    WriteFileBytes(dir.file("DQSI.xml"), "<?xml version=\"1.0\"?>\n<!DOCTYPE DQSI SYSTEM \"http://127.0.0.1:" +
                                             std::to_string(listener.port()) + "/x.dtd\">\n<DQSI>" +
                                             Server(Full(8001)) + "</DQSI>\n");
    DQSI_t list;
    testing::internal::CaptureStdout();
    EXPECT_EQ(list.parse_DQSI(dir.file("DQSI.xml")), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(list.list().size(), 1u);
    EXPECT_EQ(listener.Connections(), 0);
}

// Each line holds an id, an address and a port. Lines starting with # and blank lines are skipped.
// The line for id 5 lacks its port: the entry is listed with an empty address and port 0, and no
// SID line is printed for it.
TEST(DistributedServerList, TextForm) {
    TempDir dir;
    WriteFileBytes(dir.file("dqsi.txt"), "3 127.0.0.7 8100\n#4 127.0.0.8 8200\n\n   \n5 127.0.0.9\n");
    DQSI_t list;
    testing::internal::CaptureStdout();
    ASSERT_EQ(list.parse_DQSI_Conf(dir.file("dqsi.txt")), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "SID:3 IP:127.0.0.7 PORT:8100\n");
    ASSERT_EQ(list.list().size(), 2u);
    EXPECT_EQ(list.list().at(3).ip_address, "127.0.0.7");
    EXPECT_EQ(list.list().at(5).ip_address, "");
    EXPECT_EQ(list.list().at(5).port, 0);

    testing::internal::CaptureStderr();
    // A missing file is reported on standard error and leaves the entries read before in place.
    EXPECT_EQ(list.parse_DQSI_Conf(dir.file("absent.txt")), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "File open error:" + dir.file("absent.txt") + "\n");
    EXPECT_EQ(list.list().size(), 2u);

    server_info_t entry;
    EXPECT_EQ(list.get_ServerInfo(3, entry), 0);
    EXPECT_EQ(entry.port, 8100);
    testing::internal::CaptureStdout();
    // Id 4 appears only in the line that starts with #, so it is not in the list. An unknown id
    // gives -1002, while a list with no servers at all gives -1001.
    EXPECT_EQ(list.get_ServerInfo(4, entry), -1002);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "There is no server with the server id, 4.\n");
    DQSI_t empty;
    EXPECT_EQ(empty.get_ServerInfo(3, entry), -1001);
    EXPECT_EQ(empty.fill_ServerSchemas(true), -1);
}

TEST(DistributedServerList, SchemasFromTheListedServersAndThePrintout) {
    // The third server is started and stopped again only to obtain a port on which nothing listens
    // any more. Its port is read before the stop.
    StubServer a, b, closed;
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(closed.Start());
    const int closed_port = closed.port();
    closed.Stop();
    Cparameter_t info;
    Cschema_info_t schema;
    schema.schema_name = "NEWS";
    // The printout below shows the last two values as the table id, 1, and the number of
    // documents, 42.
    schema.tables = {{"ARTICLE", "", 1, 42}};
    info.schemas = {schema};
    a.SetAnswer("GET_DB_INFO", info);
    b.SetAnswer("GET_DB_INFO", info);

    DQSI_t list;
    std::string out;
    ASSERT_EQ(Parse(list,
                    Server(Full(a.port(), "SERVER_ID=\"1\"")) + Server(Full(b.port(), "SERVER_ID=\"2\"")) +
                        Server(Full(closed_port, "SERVER_ID=\"3\"")),
                    out),
              0);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // One unreachable server out of three does not make the walk fail: the result is 0, and the
    // server shows up only as a warning on standard error.
    EXPECT_EQ(list.fill_ServerSchemas(false), 0);
    // The text is not needed, but the capture has to be ended before the next one can begin.
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        err.find("[WARNING] : checking ip/port or firewall(ip:127.0.0.1 port:" + std::to_string(closed_port) + ")\n"),
        std::string::npos);
    ASSERT_EQ(a.Texts().size(), 1u);
    // The request of the distributed list carries the version with the _DQUARVEL suffix.
    EXPECT_NE(a.Texts()[0].find("<Version>3.1.30_DQUARVEL</Version>"), std::string::npos);
    EXPECT_EQ(a.Names()[0], "GET_DB_INFO");

    // Without refresh only the servers without schemas are asked again.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    list.fill_ServerSchemas(false);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // Both servers answered the first walk, so their request counts must still be 1 after the
    // second.
    EXPECT_EQ(a.Texts().size(), 1u);
    EXPECT_EQ(b.Texts().size(), 1u);

    testing::internal::CaptureStdout();
    list.print_DQSI();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::string a_port = std::to_string(a.port());
    // Compares the header and the whole block of server 1, up to where server 2 begins. The port
    // is known only at run time, so it is put into the expected text.
    EXPECT_EQ(printed.substr(0, printed.find("  Server [ID=2]")),
              "# of Distributed Servers = 3\n"
              "  Server [ID=1]\n"
              "    IP_address : 127.0.0.1\n"
              "    Port : " +
                  a_port +
                  "\n"
                  "    DB_name : db\n"
                  "    DB_Description : d\n"
                  "    Schema Name: NEWS\n"
                  "      ARTICLE (Doc#=42, Table ID=1)\n");
    // In the list of servers this warning goes to standard output. The empty list below prints a
    // similar one to standard error, without the arrow and without spaces around the colon after
    // DQUARVEL, so the two texts are not interchangeable.
    EXPECT_NE(printed.find("<--[WARNING] DQUARVEL : Checking firewall, QUARVEL AccessDeny and DQSI configure file\n"),
              std::string::npos);

    DQSI_t empty;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    empty.print_DQSI();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# of Distributed Servers = 0\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[WARNING] DQUARVEL:Checking firewall, QUARVEL AccessDeny and DQSI configure file\n");
}
