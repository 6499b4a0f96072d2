// quarveld on a volume that quarvel_reconstruct rebuilt around a table file
// of another (logging-mode) volume: the markers it wrote let the server
// start, and the table file's log records are no longer the server's.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "dm/data_manager.h"
#include "schema/database_schema.h"
#include "support/server_fixture.h"

using namespace server_test;
namespace fs = std::filesystem;

TEST(QuarveldOnARebuiltVolume, StartsAndStops) {
    Volume v(1);
    TempDir src;
    {
        Q_TABLE_SCHEMA schema;
        ASSERT_EQ(
            ParseTableSchemaText("<DATABASESCHEMA><CreateTableSchema name=\"s\" use-aux-db=\"no\">"
                                 "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
                                 "</CreateTableSchema></DATABASESCHEMA>",
                                 schema),
            0);
        DataManager dm(src.path(), true);
        ASSERT_EQ(dm.CreateDatabase("old"), 0);
        ASSERT_EQ(dm.OpenDatabase("old"), 0);
        ASSERT_EQ(dm.CreateTableSchema("s", schema), 0);
        ASSERT_EQ(dm.CreateTable("T", "s", ""), 0);
        ASSERT_EQ(dm.OpenTable("T", true), 0);
        q_rec_t id = 0;
        ASSERT_EQ(dm.OnlineAppendDocument({section_t("BODY", "some words")}, id), 0);
    }
    const std::string orphan = src.file("T.DOC");
    fs::copy_file(src.file("data/T.DOC"), orphan);
    // The server's volume, emptied: the tool makes the database anew.
    fs::remove_all(v.db);
    ASSERT_EQ(mkdir(v.db.c_str(), 0755), 0);
    const Output r = RunTool(
        {QUARVEL_BUILD_DIR "/src/tools/quarvel_reconstruct/quarvel_reconstruct", "-h", v.db, "-n", "db", "-t", orphan});
    ASSERT_EQ(r.status, 0) << r.out;

    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    EXPECT_EQ(s.Stop(SIGINT).status, 0);
    server_test::RemoveSegments();

    // The rebuilt table takes logging-mode writes after the server's run.
    DataManager dm(v.db, true);
    ASSERT_EQ(dm.OpenDatabase("db"), 0);
    ASSERT_EQ(dm.OpenTable("T", true), 0);
    q_rec_t id = 0;
    EXPECT_EQ(dm.OnlineAppendDocument({section_t("BODY", "more words")}, id), 0) << dm.m_errmsg;
    EXPECT_EQ(id, 2u);
}
