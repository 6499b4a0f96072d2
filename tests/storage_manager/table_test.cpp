// Tables: id allocation, catalog record, listing, schema copy, files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "qsm/bdb_dbt.h"
#include "support/qsm_test_volume.h"

namespace {

// Gives each test an open concurrent-store volume with schema "S" stored and no table yet. TITLE
// is indexed, RAW is not, and ALL is a virtual section indexed by token over both, so the tests
// can tell the three cases apart.
class Tables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(v.Open(false), 0);
        ASSERT_EQ(v.q.CreateSchema(nullptr, "S",
                                   SchemaBuilder()
                                       .Add("TITLE", "QSTRING", "INDEX_BY_MA")
                                       .Add("RAW", "QSTRING")
                                       .Virtual("ALL", {"TITLE", "RAW"})
                                       .schema),
                  0);
    }
    TestVolume v;
};

}  // namespace

TEST_F(Tables, IdAllocation) {
    short id = -1;
    ASSERT_EQ(v.q.generate_table_id(1, id), 0);
    EXPECT_EQ(id, 1);
    // Catalog entries are written with chosen ids, leaving 3 as a gap between 2 and 4.
    for (short want : {1, 2, 4}) {
        ASSERT_EQ(v.q.make_table_entity(nullptr, "T" + std::to_string(want), false, false, 0, "S", want, ""), 0);
    }
    struct Case {
        short lowest;
        short expect;
    };
    // The result is the smallest free id not below the lowest one asked for. With 1, 2 and 4
    // taken, a start at 1 or 2 finds the gap at 3, 4 moves on to 5, and 10 and 0 are free
    // themselves.
    for (const Case& c : {Case{1, 3}, Case{4, 5}, Case{10, 10}, Case{0, 0}, Case{2, 3}}) {
        ASSERT_EQ(v.q.generate_table_id(c.lowest, id), 0);
        EXPECT_EQ(id, c.expect) << c.lowest;
    }
}

TEST_F(Tables, CreateOpenListAndRecord) {
    ASSERT_EQ(v.q.CreateTable(nullptr, "zeta", "S", "Z", 1), 0);
    ASSERT_EQ(v.q.CreateTable(nullptr, "alpha", "S", std::string(255, 'a'), 1), 0);
    EXPECT_EQ(v.q.CreateTable(nullptr, "alpha", "S", "", 1), -4034);
    // A table's name becomes part of its file names, as in "T.DOC", so names that are empty, mean
    // a directory or hold a slash are refused.
    for (const char* bad : {"", ".", "..", "a/b"}) EXPECT_EQ(v.q.CreateTable(nullptr, bad, "S", "", 1), -4030) << bad;

    std::vector<std::string> names;
    ASSERT_EQ(v.q.DescribeTable(names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha"}));  // by id, not by name
    names.clear();
    ASSERT_EQ(v.q.DescribeTable("S", names), 0);
    EXPECT_EQ(names.size(), 2u);
    names.clear();
    ASSERT_EQ(v.q.DescribeTable("other", names), 0);
    EXPECT_TRUE(names.empty());

    std::string rec = RawValue(v.q.QDBH.tbl_db, "zeta");
    // The record is 264 fixed bytes followed by the schema name, here one byte. The id takes bytes
    // 0 and 1, low byte first, the segment value starts at 4, and the alias fills 256 bytes from
    // 8.
    ASSERT_EQ(rec.size(), 265u);
    EXPECT_EQ(rec.substr(0, 2), std::string("\x01\x00", 2));
    std::uint32_t df;
    std::memcpy(&df, rec.data() + 4, 4);
    EXPECT_EQ(df, 2000000000u);
    EXPECT_EQ(rec.substr(8, 2), std::string("Z\0", 2));
    EXPECT_EQ(rec.substr(264), "S");

    bool xml = true, aux = true;
    unsigned seg = 0;
    std::string schemaName, alias;
    short id = 0;
    ASSERT_EQ(v.q.TableInfo(nullptr, "alpha", xml, aux, seg, schemaName, id, alias), 0);
    EXPECT_EQ(id, 2);
    EXPECT_EQ(alias, std::string(255, 'a'));
    EXPECT_FALSE(xml);
    // TableInfo passes on Berkeley DB's own code for an unknown table, while OpenTable below turns
    // the same case into -4040.
    EXPECT_EQ(v.q.TableInfo(nullptr, "none", xml, aux, schemaName, id, alias), DB_NOTFOUND);

    // An alias of more than 256 bytes keeps its first 256.
    ASSERT_EQ(v.q.CreateTable(nullptr, "long", "S", std::string(300, 'b'), 1), 0);
    ASSERT_EQ(v.q.TableInfo(nullptr, "long", xml, aux, schemaName, id, alias), 0);
    EXPECT_EQ(alias, std::string(256, 'b'));

    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    EXPECT_EQ(v.q.OpenTable(nullptr, "none", sc, t), -4040);
    ASSERT_EQ(v.q.OpenTable(nullptr, "zeta", sc, t), 0);
    EXPECT_EQ(t.ID, 1);
    EXPECT_EQ(t.TBLName, "zeta");
    EXPECT_EQ(t.alias, "Z");
    EXPECT_EQ(sc.BS.size(), 2u);
    EXPECT_EQ(v.q.CloseTable(t), 0);

    ASSERT_EQ(v.q.DestroySchema(nullptr, "S"), 0);
    // A schema can be destroyed while tables still name it. Opening such a table then fails, as
    // the copy inside the table does not stand in for the catalog's schema.
    EXPECT_EQ(v.q.OpenTable(nullptr, "zeta", sc, t), -4021);
}

TEST_F(Tables, SchemaCopy) {
    ASSERT_EQ(v.q.CreateTable(nullptr, "T", "S", "TA", 1), 0);
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    ASSERT_EQ(v.q.OpenTable(nullptr, "T", sc, t), 0);
    // 1,050 + 2,332 NB, plus the virtual section over two sources.
    std::string copy = RawValue(t.STATS_DB, "QUARVEL_TABLE_SCHEMA");
    // ALL takes 1,041 bytes plus 256 for each source, so the sum is 1,050 + 4,664 + 1,553 = 7,267.
    EXPECT_EQ(copy.size(), 1050u + 2 * 2332u + 1041u + 2 * 256u);
    std::string tn, ta;
    Q_TABLE_SCHEMA back;
    ASSERT_EQ(v.q.read_schema_from_table(nullptr, t.STATS_DB, tn, ta, back), 0);
    EXPECT_EQ(tn, "T");
    EXPECT_EQ(ta, "TA");
    EXPECT_EQ(back.schema_name, "S");
    ASSERT_EQ(back.BS.size(), 2u);
    // Comparing whole structs also covers the fields this test does not name.
    EXPECT_EQ(std::memcmp(&back.BS[0], &sc.BS[0], sizeof(Basic_Section)), 0);
    EXPECT_EQ(back.VS[0].secList, sc.VS[0].secList);

    // Three sources take 1,041 + 768 bytes; a second write replaces the first.
    Q_TABLE_SCHEMA three = SchemaBuilder().Virtual("V", {"a", "b", "c"}).schema;
    ASSERT_EQ(v.q.create_schema_into_table(nullptr, t.STATS_DB, "T", "", three), 0);
    EXPECT_EQ(RawValue(t.STATS_DB, "QUARVEL_TABLE_SCHEMA").size(), 1050u + 1041u + 768u);
    ASSERT_EQ(v.q.destroy_schema_in_table(nullptr, t.STATS_DB), 0);
    // Reading a missing copy and destroying it again have separate codes, -4038 and -4039.
    EXPECT_EQ(v.q.read_schema_from_table(nullptr, t.STATS_DB, tn, ta, back), -4038);
    EXPECT_EQ(v.q.destroy_schema_in_table(nullptr, t.STATS_DB), -4039);
    EXPECT_EQ(v.q.CloseTable(t), 0);
}

TEST_F(Tables, DamagedSchemaCopyIsRefusedAndChangesNothing) {
    ASSERT_EQ(v.q.CreateTable(nullptr, "T", "S", "TA", 1), 0);
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    ASSERT_EQ(v.q.OpenTable(nullptr, "T", sc, t), 0);
    const std::string good = RawValue(t.STATS_DB, "QUARVEL_TABLE_SCHEMA");
    // 1,034 + 4,664 puts the count at byte 5,698, right behind the two basic sections.
    const std::size_t nv = 1034 + 2 * 2332;  // the virtual-section count
    std::string forged = good;
    // Byte 3 is the highest of the little-endian count, so the stored 1 becomes 0x10000001 while
    // the record keeps its length. The reader has to hold the count against the bytes present
    // before it relies on it.
    forged[nv + 3] = 0x10;  // announces 2^28 virtual sections
    // The cuts fall one byte short of the 1,050 fixed bytes, in the middle of the count, and one
    // byte before the end of the last source. The forged image has its full length.
    const std::string images[] = {good.substr(0, 1049), good.substr(0, nv + 2), good.substr(0, good.size() - 1),
                                  forged};
    for (const std::string& img : images) {
        DBT k = bdb::dbt("QUARVEL_TABLE_SCHEMA"), d = bdb::dbt(img);
        ASSERT_EQ(t.STATS_DB->put(t.STATS_DB, nullptr, &k, &d, 0), 0);
        // The outputs start with known values, so a read that filled some of them before it found
        // the damage would show.
        std::string tn = "kept", ta = "kept";
        Q_TABLE_SCHEMA back;
        const std::size_t before = back.BS.size();
        EXPECT_EQ(v.q.read_schema_from_table(nullptr, t.STATS_DB, tn, ta, back), -4131) << img.size();
        EXPECT_EQ(tn, "kept");
        EXPECT_EQ(ta, "kept");
        EXPECT_EQ(back.BS.size(), before);
        EXPECT_TRUE(back.VS.empty());
    }
    EXPECT_EQ(v.q.CloseTable(t), 0);
}

TEST_F(Tables, DestroyRemovesFilesOfIndexedSections) {
    ASSERT_EQ(v.q.CreateTable(nullptr, "T", "S", "", 1), 0);
    const std::string d = v.data() + "/";
    // Plain B-tree files stand for the index files.
    auto touch = [&](const char* f) {
        // ASSERT macros return from the function they stand in, so this lambda must return void,
        // and a failure here ends the lambda but not the test. The bare file name is resolved by
        // the environment, which puts the file in the data directory checked below.
        DB* db = nullptr;
        ASSERT_EQ(db_create(&db, v.q.QDBH.dbenv, 0), 0);
        ASSERT_EQ(db->open(db, nullptr, f, nullptr, DB_BTREE, DB_CREATE, 0), 0);
        db->close(db, 0);
    };
    for (const char* f : {".T.TITLE.IDX", ".T.TITLE.POST", ".T.ALL.IDX", ".T.ALL.POST", ".T.RAW.IDX"}) touch(f);
    ASSERT_EQ(v.q.DestroyTable(nullptr, "T"), 0);
    for (const char* f : {"T.DOC", ".T.PK", ".T.TITLE.IDX", ".T.TITLE.POST", ".T.ALL.IDX", ".T.ALL.POST"})
        EXPECT_FALSE(v.q.isFileExist(d + f)) << f;
    EXPECT_TRUE(v.q.isFileExist(d + ".T.RAW.IDX"));  // not indexed, and only one of the pair
    EXPECT_EQ(v.q.DestroyTable(nullptr, "T"), DB_NOTFOUND);
    short id = 0;
    // The lowest free id is 1 again only if the catalog entry went along with the files.
    ASSERT_EQ(v.q.generate_table_id(1, id), 0);
    EXPECT_EQ(id, 1);  // the id is free again
}

TEST(TablesLogging, SeveralCreationsInOneTransactionThenDestroy) {
    // Lookups run under the caller's transaction: a second schema or table
    // made in the same transaction must not wait on the first one's pages.
    TestVolume v;
    ASSERT_EQ(v.Open(true), 0);
    DB_TXN* t = nullptr;
    ASSERT_EQ(v.q.BeginXct(nullptr, &t), 0);
    Q_TABLE_SCHEMA s = SchemaBuilder().Add("A", "QSTRING", "INDEX_BY_TOKEN").schema;
    ASSERT_EQ(v.q.CreateSchema(t, "S1", s), 0);
    ASSERT_EQ(v.q.CreateSchema(t, "S2", s), 0);
    // The duplicate is found although S1 is not committed yet, because the lookup runs in the same
    // transaction.
    EXPECT_EQ(v.q.CreateSchema(t, "S1", s), -4023);
    ASSERT_EQ(v.q.CreateTable(t, "T1", "S1", "", 1), 0);
    ASSERT_EQ(v.q.CreateTable(t, "T2", "S2", "", 1), 0);
    ASSERT_EQ(v.q.CommitXct(t), 0);
    bool xml, aux;
    std::string sn, alias;
    short id = 0;
    ASSERT_EQ(v.q.TableInfo(nullptr, "T2", xml, aux, sn, id, alias), 0);
    // T2 got id 2, so its allocation counted T1 while that was still uncommitted.
    EXPECT_EQ(id, 2);
    // The commit ended the old handle, so t must be filled by a new BeginXct before it is used
    // again.
    ASSERT_EQ(v.q.BeginXct(nullptr, &t), 0);
    ASSERT_EQ(v.q.DestroyTable(t, "T1"), 0);
    ASSERT_EQ(v.q.CommitXct(t), 0);
    EXPECT_FALSE(v.q.isFileExist(v.data() + "/T1.DOC"));
    std::vector<std::string> names;
    ASSERT_EQ(v.q.DescribeTable(names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"T2"});
    // One object holds one open database.
    EXPECT_EQ(v.q.OpenDatabase("testdb", v.dir.path(), true), -4003);
}
