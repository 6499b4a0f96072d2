// make_table and table_drop: their report blocks, table ids, the alias's
// conversion, the refusal of an unknown schema, and what a drop removes
// (a lone index file too) and keeps (a backup, the other tables).
#include <db.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/test_programs.h"
#include "dm/data_manager.h"
#include "reru/rm_m.h"
#include "support/maint_volume.h"

namespace {

const std::string kLine = std::string(50, '-') + "\n";

std::string Real(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) != nullptr ? buf : p;
}

struct TableInfo {
    int rc = 0;
    short id = 0;
    std::string alias;
};

TableInfo Info(const std::string& vol, const std::string& table) {
    rm_m rm;
    TableInfo t;
    if ((t.rc = rm.OpenDatabase("db", vol, false)) != 0) return t;
    std::string schema;
    Q_TABLE_SCHEMA s;
    t.rc = rm.TableInfo(nullptr, table, schema, t.id, t.alias, s);
    rm.CloseDatabase(vol);
    return t;
}

TEST(MakeTable, ReportIdsAliasAndUnknownSchema) {
    TempDir tmp;
    const std::string vol = tmp.file("vol");
    ::mkdir(vol.c_str(), 0755);
    {
        DataManager dm(vol, false);
        ASSERT_EQ(dm.CreateDatabase("db"), 0);
        ASSERT_EQ(dm.OpenDatabase("db"), 0);
        ASSERT_EQ(dm.CreateTableSchema("S1", SchemaText("S1", "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\"/>")),
                  0);
        ASSERT_EQ(dm.CloseDatabase(), 0);
    }
    const std::string prog = std::string(QUARVEL_BUILD_DIR) + "/src/tools/make_table/make_table";
    auto run = [&](std::vector<std::string> args, std::string& out) {
        out.clear();
        return RunProgramAt(prog, args, out);
    };
    std::string out;
    ASSERT_EQ(run({vol, "db", "S1", "T1"}, out), 0);
    EXPECT_EQ(out, kLine + "T1 table creating.. \n\ncreate T1 table in the db database.\nSuccess !!\n" + kLine);
    // The alias argument is EUC-KR ("han-geul"); it is stored as UTF-8.
    ASSERT_EQ(run({vol, "db", "S1", "T2", "\xC7\xD1\xB1\xDB"}, out), 0) << out;
    EXPECT_EQ(Info(vol, "T1").id, 1);
    EXPECT_EQ(Info(vol, "T1").alias, "");
    EXPECT_EQ(Info(vol, "T2").id, 2);
    EXPECT_EQ(Info(vol, "T2").alias, "\xED\x95\x9C\xEA\xB8\x80");

    ASSERT_EQ(run({vol, "db", "S1", "T1"}, out), 1);
    EXPECT_EQ(out, "T1 table already exist\n");
    const std::string drop = std::string(QUARVEL_BUILD_DIR) + "/src/tools/table_drop/table_drop";
    ASSERT_EQ(RunProgramAt(drop, {vol, "db", "T1"}, out), 0) << out;
    ASSERT_EQ(run({vol, "db", "S1", "T3", ""}, out), 0);
    EXPECT_EQ(Info(vol, "T3").id, 1);
    EXPECT_EQ(Info(vol, "T3").alias, "");

    ASSERT_EQ(run({vol, "db", "NOSUCH", "T4"}, out), 1);
    EXPECT_EQ(out, kLine + "T4 table creating.. \n\n" + qsm_m::err_msg(-4021) + "\n");
    struct stat st;
    EXPECT_NE(::stat((vol + "/data/T4.DOC").c_str(), &st), 0);
    EXPECT_EQ(Info(vol, "T4").rc, DB_NOTFOUND);
}

TEST(TableDrop, RemovesTheTableKeepsBackupAndOthers) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    const auto c = v.c_files();
    const auto a = v.files("A.") + v.files(".A.");
    ASSERT_TRUE(a.count(".A.B2.IDX") && a.count(".A.B2.POST") && a.count(".A.V.IDX")) << a.size();
    // An index store left alone by an interrupted removal goes too.
    ASSERT_EQ(::unlink((v.vol + "/data/.A.B2.POST").c_str()), 0);
    const std::string backup = v.dir.file("bk");
    ::mkdir(backup.c_str(), 0755);
    std::string out;
    ASSERT_EQ(v.run("table_drop", {v.vol, "db", "A", backup}, out), 0) << out;
    EXPECT_EQ(out, kLine + "A table destroing.. \n\nCreate A table backup file in the " + Real(backup) +
                       " directory\n\nA documents & index db destroing.. \n\ndrop A table from db database.\n"
                       "Success !!\n" +
                       kLine);
    EXPECT_TRUE((v.files("A.") + v.files(".A.")).empty());
    EXPECT_EQ(Info(v.vol, "A").rc, DB_NOTFOUND);
    EXPECT_EQ(v.c_files(), c);
    EXPECT_EQ(ReadFileBytes(backup + "/A.DOC"), a.at("A.DOC"));
    struct stat st;
    ASSERT_EQ(::stat((backup + "/A.DOC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(ListFiles(backup).size(), 1u);  // no key or index copies, no temporary left

    // A document file with no catalog entry: Berkeley DB's not-found text,
    // nothing removed.
    WriteFileBytes(v.vol + "/data/X.DOC", "stray");
    out.clear();
    EXPECT_EQ(v.run("table_drop", {v.vol, "db", "X"}, out), 1);
    EXPECT_EQ(out, kLine + "X table destroing.. \n\n" + db_strerror(DB_NOTFOUND) + "\n");
    EXPECT_EQ(ReadFileBytes(v.vol + "/data/X.DOC"), "stray");
}

}  // namespace
