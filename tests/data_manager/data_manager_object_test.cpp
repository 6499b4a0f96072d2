// The data manager object: database and table life cycle, lists and the
// print helpers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/volume_holder.h"
#include "schema/database_schema.h"
#include "support/dm_test_support.h"
#include "../../src/libdata-manager/dm_test_seam.h"

namespace {

TEST(DataManagerObject, StatusCountsOnlyLiveUsers) {
    // What a process killed with the volume open left in "__db.stat" is no
    // user: the loads' in-use test would otherwise refuse an idle volume.
    dm_test::Volume v(dm_test::kKeyedBody, true);
    ASSERT_EQ(v.status(), 0);
    v.close();
    DataManager probe(v.dir(), false);
    bool log_mode = false;
    int procs = -1;
    {
        VolumeHolder writer(v.dir(), "db", true);
        ASSERT_TRUE(writer.ok());
        ASSERT_EQ(probe.GetDBStatus(log_mode, procs), 0);
        EXPECT_TRUE(log_mode);
        EXPECT_EQ(procs, 1);
        writer.Kill();
    }
    ASSERT_EQ(probe.GetDBStatus(log_mode, procs), 0);
    EXPECT_TRUE(log_mode);
    EXPECT_EQ(procs, 0);
    // A reader is not in the count but is a user while it lives.
    VolumeHolder reader(v.dir(), "db", true, true);
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(probe.GetDBStatus(log_mode, procs), 0);
    EXPECT_EQ(procs, 1);
    EXPECT_EQ(reader.Release(), 0);
    ASSERT_EQ(probe.GetDBStatus(log_mode, procs), 0);
    EXPECT_EQ(procs, 0);
}

TEST(DataManagerObject, OpenAndCloseRules) {
    dm_test::Volume v(dm_test::kKeyedBody, true);
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    EXPECT_EQ(dm.OpenDatabase("db"), -5105);
    EXPECT_EQ(dm.m_errmsg, "database was already opened");
    EXPECT_TRUE(dm_test_seam::Access::database_open(dm));
    EXPECT_EQ(dm.OpenTable("t", true), -5124);
    EXPECT_EQ(dm.m_errmsg, "table was already opend, first close table");
    EXPECT_EQ(dm_test_seam::Access::stopword_id(dm), "db:t");
    EXPECT_EQ(dm_test_seam::Access::index_db_map(dm).size(), 2u);  // ID and BODY
    ASSERT_EQ(dm.CloseTable(), 0);
    EXPECT_TRUE(dm_test_seam::Access::index_db_map(dm).empty());
    EXPECT_EQ(dm.CloseTable(), -5125);
    EXPECT_EQ(dm.m_errmsg, "table was not opend");
    EXPECT_EQ(dm.OpenTable("missing", false), -5124);

    std::vector<std::string> names;
    ASSERT_EQ(dm.GetPrimarySections("t", names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"SYS.CDATE", "SYS.UDATE", "ID", "BODY"}));
    names.clear();
    ASSERT_EQ(dm.GetTableList(names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"t"});
    names.clear();
    ASSERT_EQ(dm.GetSchemaList(names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"s"});
    EXPECT_EQ(dm.CreateTable("t", "s", ""), -5122);
    EXPECT_EQ(dm.LogRemove(true), 0);
    bool log_mode = false;
    int procs = 0;
    ASSERT_EQ(dm.GetDBStatus(log_mode, procs), 0);
    EXPECT_TRUE(log_mode);
    EXPECT_EQ(procs, 1);
    ASSERT_EQ(dm.InsertUserArea("user text"), 0);
    std::string area;
    ASSERT_EQ(dm.GetUserArea(area), 0);
    EXPECT_EQ(area, "user text");
    ASSERT_EQ(dm.CloseDatabase(), 0);
    EXPECT_EQ(dm.CloseDatabase(), -5107);

    DataManager other(v.dir(), false);
    EXPECT_EQ(other.OpenDatabase("nodb"), -5105);
    EXPECT_EQ(other.m_errmsg, "database name does not exist : nodb");
    EXPECT_EQ(other.LogRemove(true), 0);
    DataManager nowhere(v.dir() + "/absent", true);
    EXPECT_EQ(nowhere.OpenDatabase("db"), -5105);
    EXPECT_EQ(nowhere.m_errmsg, "database directory does not exist : " + v.dir() + "/absent");
}

// The server's step after every write: no checkpoint while little log was
// written since the last one, one once more than 1 MB was (so that the log
// files no longer needed still go).
TEST(DataManagerObject, CheckpointAfterWritesOnlyWhenDue) {
    dm_test::Volume v(dm_test::kKeyedBody, true);
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    DB_ENV* env = dm.rm->QDBH.dbenv;
    std::uint32_t log_max = 0;
    ASSERT_EQ(env->get_lg_max(env, &log_max), 0);
    auto last_checkpoint = [&] {
        DB_TXN_STAT* st = nullptr;
        if (env->txn_stat(env, &st, 0) != 0) return std::uint64_t{0};
        const std::uint64_t at = std::uint64_t{st->st_last_ckp.file} * log_max + st->st_last_ckp.offset;
        std::free(st);
        return at;
    };
    ASSERT_EQ(dm.LogRemove(true), 0);
    const std::uint64_t forced = last_checkpoint();
    ASSERT_NE(forced, 0u);
    q_rec_t did = 0;
    ASSERT_EQ(dm.OnlineAppendDocument(dm_test::make_doc({{"ID", "k0"}, {"BODY", "a small document"}}), did), 0);
    ASSERT_EQ(dm.LogRemoveWhenDue(), 0);
    EXPECT_EQ(last_checkpoint(), forced);

    // Documents of 200 new words each until a checkpoint comes.
    std::string body;
    int n = 1;
    for (; n < 400 && last_checkpoint() == forced; ++n) {
        body.clear();
        for (int w = 0; w < 200; ++w) body += "w" + std::to_string(n * 200 + w) + " ";
        ASSERT_EQ(dm.OnlineAppendDocument(dm_test::make_doc({{"ID", "k" + std::to_string(n)}, {"BODY", body}}), did),
                  0);
        ASSERT_EQ(dm.LogRemoveWhenDue(), 0);
    }
    const std::uint64_t due = last_checkpoint();
    ASSERT_NE(due, forced) << "no checkpoint after " << n << " documents";
    EXPECT_GT(due - forced, 1024u * 1024u);
}

TEST(DataManagerObject, PrintHelpers) {
    testing::internal::CaptureStdout();
    DataManager::PrintDocument({});
    DataManager::PrintDocument({section_t("A", "x")});
    DataManager::PrintSection(section_t("B", "yz"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "=====[DUMP DOC]================\n==============================\n"
              "=====[DUMP DOC]================\n1:[A](1):[x]\n==============================\n" +
                  std::string(57, '#') + "\n[B](2):[yz]\n" + std::string(57, '#') + "\n");
}

}  // namespace

namespace {

// An index that cannot be opened (its name cannot be a file name) fails the
// online open; the table is left without index handles and closes cleanly.
Q_TABLE_SCHEMA schema_of(const std::string& children) {
    Q_TABLE_SCHEMA schema;
    EXPECT_EQ(ParseTableSchemaText(dm_test::schema_text(children), schema), 0);
    return schema;
}

TEST(DataManagerObject, FailedIndexOpenClosesWhatItOpenedAndTheTable) {
    dm_test::TempDir dir;
    DataManager dm(dir.path(), true);
    ASSERT_EQ(dm.CreateDatabase("db"), 0);
    ASSERT_EQ(dm.OpenDatabase("db"), 0);
    Q_TABLE_SCHEMA schema;
    ASSERT_EQ(ParseTableSchemaText(dm_test::schema_text(dm_test::kKeyedBody), schema), 0);
    Virtual_Section bad("bad/name", "", "INDEX_BY_TOKEN", "", "", false, false, false, false, false, -1, -1, {"BODY"});
    schema.VS.push_back(bad);
    ASSERT_EQ(dm.CreateTableSchema("s", schema), 0);
    ASSERT_EQ(dm.CreateTable("t", "s", ""), 0);
    // The failed open leaves the table closed: a second open meets the same
    // index failure, not "already opened", and another table opens.
    ASSERT_EQ(dm.CreateTableSchema("k", schema_of(dm_test::kKeyedBody)), 0);
    ASSERT_EQ(dm.CreateTable("good", "k", ""), 0);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(dm.OpenTable("t", true), -5309) << attempt;
        EXPECT_FALSE(dm.m_table_open);
        EXPECT_TRUE(dm_test_seam::Access::index_db_map(dm).empty());
        EXPECT_FALSE(dm_test_seam::Access::index_open(dm));
    }
    EXPECT_EQ(dm.CloseTable(), -5125);
    ASSERT_EQ(dm.OpenTable("good", true), 0) << dm.m_errmsg;
    EXPECT_EQ(dm.CloseTable(), 0);
    EXPECT_EQ(dm.CloseDatabase(), 0);
}

// One process opens and writes to more tables than the indexer once held
// stop-word sets (100): every table registers its own set, and each set
// still removes its own words only. Table i has the stop word "w<i>" and a
// document "w<i> k<i> w<i+1>".
TEST(DataManagerObject, OneProcessWritesToOneHundredAndFiftyTablesEachWithItsStopWords) {
    constexpr int kTables = 150;
    dm_test::TempDir dir;
    DataManager dm(dir.path(), false);
    ASSERT_EQ(dm.CreateDatabase("db"), 0);
    ASSERT_EQ(dm.OpenDatabase("db"), 0);
    const std::string body =
        "<PrimaryKey sections=\"ID\"/>"
        "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
        "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" remove-stopword=\"yes\"/>";
    auto name = [](const char* p, int i) { return p + std::to_string(i); };
    for (int i = 0; i < kTables; ++i) {
        Q_TABLE_SCHEMA schema = schema_of(body);
        schema.SW = {name("w", i)};
        ASSERT_EQ(dm.CreateTableSchema(name("s", i), schema), 0) << i;
        ASSERT_EQ(dm.CreateTable(name("t", i), name("s", i), ""), 0) << i;
    }
    for (int i = 0; i < kTables; ++i) {
        ASSERT_EQ(dm.OpenTable(name("t", i), true), 0) << i << " " << dm.m_errmsg;
        q_rec_t id = 0;
        EXPECT_EQ(dm.OnlineAppendDocument(
                      dm_test::make_doc({{"ID", name("k", i)},
                                         {"BODY", name("w", i) + " " + name("k", i) + " " + name("w", i + 1)}}),
                      id),
                  0)
            << i << " " << dm.m_errmsg;
        ASSERT_EQ(dm.CloseTable(), 0) << i;
    }
    for (int i : {0, 99, 100, kTables - 1}) {
        ASSERT_EQ(dm.OpenTable(name("t", i), true), 0) << i;
        const std::pair<std::string, std::uint32_t> terms[] = {
            {name("w", i), 0}, {name("k", i), 1}, {name("w", i + 1), 1}};
        for (const auto& [term, want] : terms) {
            std::uint32_t df = 0, ttf = 0;
            ASSERT_TRUE(dm_test::term_stats(dm, "BODY", term, df, ttf)) << i << " " << term;
            EXPECT_EQ(df, want) << "table " << i << " term " << term;
        }
        ASSERT_EQ(dm.CloseTable(), 0);
    }
    EXPECT_EQ(dm.CloseDatabase(), 0);
}

}  // namespace

namespace {

// A data manager whose indexer failed to start keeps that result: a table
// with sections for the morphological analyser is refused with it, other
// tables open as before.
TEST(DataManagerObject, FailedIndexerStartRefusesTablesThatNeedTheAnalyser) {
    dm_test::TempDir dir;
    testing::internal::CaptureStdout();
    DataManager dm(dir.path(), dir.path() + "/no-root", true, true);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(dm.CreateDatabase("db"), 0);
    ASSERT_EQ(dm.OpenDatabase("db"), 0);
    const std::pair<const char*, std::string> tables[] = {
        {"plain", dm_test::kPlainBody},
        {"ma",
         "<BasicSection name=\"T\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
         "<VirtualSection name=\"V\" source-section=\"T\" index-type=\"INDEX_BY_MIX_MA\"/>"},
    };
    for (const auto& [name, children] : tables) {
        Q_TABLE_SCHEMA schema;
        ASSERT_EQ(ParseTableSchemaText(dm_test::schema_text(children), schema), 0) << name;
        ASSERT_EQ(dm.CreateTableSchema(name, schema), 0) << name;
        ASSERT_EQ(dm.CreateTable(name, name, ""), 0) << name;
    }
    for (bool online : {true, false}) {
        EXPECT_EQ(dm.OpenTable("ma", online), -5300);
        EXPECT_EQ(dm.m_errmsg, "IDX was not initialized");
        EXPECT_FALSE(dm.m_table_open);
        EXPECT_TRUE(dm_test_seam::Access::index_db_map(dm).empty());
    }
    ASSERT_EQ(dm.OpenTable("plain", true), 0) << dm.m_errmsg;
    EXPECT_EQ(dm.CloseTable(), 0);
    EXPECT_EQ(dm.CloseDatabase(), 0);
}

// Names too long for the files they become part of are refused before
// anything is made, with a text that says so.
TEST(DataManagerObject, NamesTooLongForTheirFilesAreRefused) {
    dm_test::TempDir dir;
    DataManager dm(dir.path(), true);
    EXPECT_EQ(dm.CreateDatabase(std::string(300, 'd')), -5160);
    EXPECT_EQ(dm.m_errmsg, "database name cannot be a file name : " + std::string(300, 'd'));
    ASSERT_EQ(dm.CreateDatabase("db"), 0);
    ASSERT_EQ(dm.OpenDatabase("db"), 0);
    // Table "t": ".t." + section + ".POST" may take 250 bytes (Berkeley DB
    // adds five while it creates the file): 242 for the section.
    for (std::size_t len : {242u, 243u, 255u}) {
        const std::string sec(len, 'S'), schema = "s" + std::to_string(len), table = "t";
        Q_TABLE_SCHEMA sc;
        ASSERT_EQ(ParseTableSchemaText(dm_test::schema_text("<BasicSection name=\"" + sec +
                                                            "\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"),
                                       sc),
                  0)
            << len;
        ASSERT_EQ(dm.CreateTableSchema(schema, sc), 0) << len;
        if (len == 242) {
            ASSERT_EQ(dm.CreateTable(table, schema, ""), 0);
            EXPECT_EQ(dm.OpenTable(table, true), 0);
            EXPECT_EQ(dm.CloseTable(), 0);
            ASSERT_EQ(dm.DeleteTable("", table), 0);
            continue;
        }
        EXPECT_EQ(dm.CreateTable(table, schema, ""), -5008) << len;
        EXPECT_EQ(dm.m_errmsg, "section name too long for the index file names of table t : " + sec);
        std::vector<std::string> tables;
        ASSERT_EQ(dm.GetTableList(tables), 0);
        EXPECT_TRUE(tables.empty());
    }
    EXPECT_EQ(dm.CloseDatabase(), 0);
}

// A volume whose status file cannot be read is not reported as a missing
// directory.
TEST(DataManagerObject, UnreadableStatusIsNamedAsSuch) {
    dm_test::Volume v(dm_test::kKeyedBody, true);
    ASSERT_EQ(v.status(), 0);
    v.close();
    ASSERT_EQ(std::remove((v.dir() + "/__db.stat").c_str()), 0);
    DataManager dm(v.dir(), true);
    EXPECT_EQ(dm.OpenDatabase("db"), -5105);
    EXPECT_EQ(dm.m_errmsg, "database status file cannot be read : " + v.dir() + "/__db.stat");
}

}  // namespace
