// quarvel_import against quarveld on a free loopback port: inserts, then
// deletes, updates and skips of some; the server's volume afterwards holds
// exactly the documents, keys and postings of a volume loaded directly
// with the expected documents.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "support/import_stub.h"
#include "support/requests.h"
#include "support/volume_compare.h"

using namespace server_test;

namespace {

// A function: the schema text is another file's global.
std::string TableCommands() { return kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"; }

std::string Key(int i) {
    char buf[16];
    snprintf(buf, sizeof buf, "d%03d", i);
    return buf;
}

std::string Body(int i, bool updated) {
    return (updated ? "revised text " : "plain words ") + std::to_string(i) + " kind" + std::to_string(i % 7) +
           (i % 5 == 0 ? " fish &amp; chips" : "");
}

// What the server stores of a body: the entity decoded.
std::string Stored(const std::string& body) {
    const size_t at = body.find("&amp;");
    return at == std::string::npos ? body : body.substr(0, at) + "&" + body.substr(at + 5);
}

TEST(ImportServer, InsertsDeletesAndUpdatesReachTheVolume) {
    // Five workers: the parent can take a worker's end of a request for a
    // moment after the client has its answer, and answers the next request
    // "Server Busy" (-1105) when every worker still looks busy.
    Volume served(5);
    ASSERT_EQ(CreateTables(served, TableCommands()), 0);
    std::map<std::string, std::string> expected;  // key -> body as stored
    {
        Server server(served);
        ASSERT_TRUE(server.WaitReady()) << server.Drain();
        const std::string port = "-port=" + std::to_string(served.port);

        std::vector<std::string> inserts;
        for (int i = 1; i <= 250; ++i) {
            inserts.push_back(Doc("insert", "T", {{"ID", Key(i)}, {"BODY", Body(i, false)}}));
            expected[Key(i)] = Stored(Body(i, false));
        }
        WriteFileBytes(served.dir.file("ins.xml"), Group(inserts));
        ImportRun r = ImportStub::RunBare(served.dir, {"-ip=127.0.0.1", port, "-f=ins.xml", "-execute"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("\t insert : [try-250, success-250, fail-0]\n"), std::string::npos) << r.out;

        std::vector<std::string> changes;
        for (int i = 10; i < 20; ++i) {
            changes.push_back(Doc("delete", "T", {{"ID", Key(i)}}));
            expected.erase(Key(i));
        }
        for (int i = 100; i < 110; ++i) {
            changes.push_back(Doc("update", "T", {{"ID", Key(i)}, {"BODY", Body(i, true)}}));
            expected[Key(i)] = Stored(Body(i, true));
        }
        changes.push_back(Doc("skip", "T", {{"ID", Key(1)}, {"BODY", "never"}}));
        WriteFileBytes(served.dir.file("chg.xml"), Group(changes, "euc-kr"));
        r = ImportStub::RunBare(served.dir, {"-ip=127.0.0.1", port, "-f=chg.xml", "-execute", "-p", "-o"});
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("DELETE(T)-1 : [d010]<-->[1,10]\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("UPDATE(T[1,100])-11 : [d100]<-->[1,100]\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("SKIP-21\n"), std::string::npos) << r.out;

        // A deleted key is gone: the lookup of a second delete fails.
        WriteFileBytes(served.dir.file("again.xml"), Group({Doc("delete", "T", {{"ID", Key(10)}})}));
        r = ImportStub::RunBare(served.dir, {"-ip=127.0.0.1", port, "-f=again.xml"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("(-5409)\nPrimary Key Lists : [d010]\n"), std::string::npos) << r.out;
        EXPECT_EQ(server.Stop(SIGUSR1).status, 0);
    }

    Volume direct(2);
    ASSERT_EQ(CreateTables(direct, TableCommands()), 0);
    {
        DataManager dm(direct.db, true);
        ASSERT_EQ(dm.OpenDatabase("db"), 0);
        ASSERT_EQ(dm.OpenTable("T", true), 0);
        for (const auto& [key, body] : expected) {
            q_rec_t id = 0;
            ASSERT_EQ(dm.OnlineAppendDocument({section_t("ID", key), section_t("BODY", body)}, id), 0);
        }
        ASSERT_EQ(dm.CloseTable(), 0);
        ASSERT_EQ(dm.CloseDatabase(), 0);
    }
    VolumeCompareOptions options;
    options.dates = false;
    EXPECT_EQ(CompareVolumes(served.db, "db", direct.db, "db", options), "");
    RemoveSegments();
}

}  // namespace
