// The catalog: user store, version, schemas and their stored records, and
// the section lookups.
#include <gtest/gtest.h>

#include <cstring>

#include "support/qsm_test_volume.h"

namespace {

// The bytes are copied out because a record in a std::string promises no alignment for a 32-bit
// read. The value is taken in the machine's own byte order, and the caller has to keep off + 4
// within the string.
std::int32_t i32_at(const std::string& s, std::size_t off) {
    std::int32_t v;
    std::memcpy(&v, s.data() + off, 4);
    return v;
}

// Each test starts from its own fresh volume, opened without logging, so the error codes and
// stored lists below don't depend on test order. A failed open is fatal in SetUp, and the test
// body is then skipped.
class Catalog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(v.Open(false), 0); }
    TestVolume v;
};

}  // namespace

// Misses and duplicates leave things as they were: the second insertion of "k" is refused and "v1"
// stays, and a failed find doesn't touch the output string, which is why val is preset to "same".
TEST_F(Catalog, UserStore) {
    std::vector<std::string> keys;
    ASSERT_EQ(v.q.keyList_UserDB(nullptr, keys), 0);
    EXPECT_EQ(keys, std::vector<std::string>{"__QUARVEL_DB_VERSION__"});
    ASSERT_EQ(v.q.InsertKey_UserDB(nullptr, "k", "v1"), 0);
    EXPECT_EQ(v.q.InsertKey_UserDB(nullptr, "k", "v2"), -4223);
    std::string val;
    ASSERT_EQ(v.q.FindKey_UserDB(nullptr, "k", val), 0);
    EXPECT_EQ(val, "v1");
    val = "same";
    EXPECT_EQ(v.q.FindKey_UserDB(nullptr, "none", val), -4225);
    EXPECT_EQ(val, "same");
    EXPECT_EQ(v.q.DeleteKey_UserDB(nullptr, "k"), 0);
    EXPECT_EQ(v.q.DeleteKey_UserDB(nullptr, "k"), -4224);
    // A catalog without the version entry answers "Old Version".
    ASSERT_EQ(v.q.DeleteKey_UserDB(nullptr, "__QUARVEL_DB_VERSION__"), 0);
    ASSERT_EQ(v.q.GetDatabaseVersion(val), 0);
    EXPECT_EQ(val, "Old Version");
}

TEST_F(Catalog, SchemaRecordsAndRoundTrip) {
    // The counts chosen here drive the record sizes checked further down: two basic sections,
    // three names in the virtual section, two in the union, one key and two stop words. "X" names
    // no basic section and is stored all the same.
    Q_TABLE_SCHEMA s = SchemaBuilder()
                           .Add("TITLE", "QSTRING", "INDEX_BY_MA")
                           .Add("NO", "QINT", "INDEX_AS_NUMERIC", "0")
                           .Virtual("ALL", {"TITLE", "NO", "X"})
                           .Union("U", {"TITLE", "NO"})
                           .Key("NO")
                           .StopWord("b")
                           .StopWord("a")
                           .schema;
    s.alias = "alias";
    ASSERT_EQ(v.q.CreateSchema(nullptr, "S1", s), 0);
    EXPECT_EQ(v.q.CreateSchema(nullptr, "S1", s), -4023);

    // Q_SCHEMA_ID and the five records, byte for byte in size.
    std::string id = RawValue(v.q.QDBH.schema_db, "S1");
    // Byte 0 is the aux flag, the segment size sits at 4, five record numbers run from 8 to 27,
    // and the alias takes the remaining 256 bytes: 28 + 256 = 284.
    ASSERT_EQ(id.size(), 284u);
    EXPECT_EQ(id[0], 0);
    EXPECT_EQ(static_cast<std::uint32_t>(i32_at(id, 4)), 2000000000u);  // no aux flag
    EXPECT_STREQ(id.data() + 28, "alias");
    // Each record is four leading bytes plus its entries. Two basic sections give 4 + 2 * 2332 =
    // 4668 bytes; the virtual section gives 4 + 1041 + 3 * 256 = 1813. The order matches the
    // record numbers in the id, so the stop words come last, at offset 8 + 4 * 4 = 24.
    const std::size_t sizes[] = {4 + 2 * 2332, 4 + 1041 + 3 * 256, 4 + 516 + 2 * 256, 4 + 256, 4 + 2 * 256};
    for (int i = 0; i < 5; ++i) {
        std::string rec = RawRecord(v.q.QDBH.cat_db, static_cast<q_rec_t>(i32_at(id, 8 + 4 * i)));
        EXPECT_EQ(rec.size(), sizes[i]) << i;
    }
    std::string sw = RawRecord(v.q.QDBH.cat_db, static_cast<q_rec_t>(i32_at(id, 24)));
    EXPECT_STREQ(sw.data() + 4, "a");  // stop words in byte order

    Q_TABLE_SCHEMA back;
    // An entry put in beforehand shows that reading appends. It shifts the stored sections by one,
    // so back.BS[2] is compared with s.BS[1].
    back.BS.emplace_back("PRE", "QINT", "DO_NOT_INDEX", "");
    ASSERT_EQ(v.q.ReadSchema(nullptr, "S1", back), 0);
    ASSERT_EQ(back.BS.size(), 3u);  // appended after what was there
    EXPECT_STREQ(back.BS[1].secName, "TITLE");
    // The whole structure is compared, including the bytes after the end of each text.
    EXPECT_EQ(std::memcmp(&back.BS[2], &s.BS[1], sizeof(Basic_Section)), 0);
    ASSERT_EQ(back.VS.size(), 1u);
    EXPECT_EQ(back.VS[0].secList, (std::vector<std::string>{"TITLE", "NO", "X"}));
    EXPECT_EQ(back.US[0].secList.size(), 2u);
    EXPECT_EQ(back.PK, std::vector<std::string>{"NO"});
    EXPECT_EQ(back.SW.size(), 2u);
    EXPECT_EQ(back.alias, "alias");
    EXPECT_EQ(back.schema_name, "S1");

    std::vector<std::string> names;
    ASSERT_EQ(v.q.get_schema_list(names), 0);
    EXPECT_EQ(names, std::vector<std::string>{"S1"});
    ASSERT_EQ(v.q.DestroySchema(nullptr, "S1"), 0);
    Q_TABLE_SCHEMA none;
    EXPECT_EQ(v.q.ReadSchema(nullptr, "S1", none), -4021);
    EXPECT_EQ(v.q.DestroySchema(nullptr, "S1"), -4022);
}

TEST_F(Catalog, EmptyListsAndSegmentSizeRule) {
    struct Case {
        bool aux;
        std::uint32_t segment;
        std::uint32_t stored;
    };
    // Without the aux flag the given 77 is ignored and 2000000000 is stored. With it, 0 becomes
    // 1000 and 500 is kept.
    const Case cases[] = {{false, 77, 2000000000u}, {true, 0, 1000u}, {true, 500, 500u}};
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "S" + std::to_string(n++);
        ASSERT_EQ(v.q.CreateSchema(nullptr, name, SchemaBuilder().Add("A", "QINT").Aux(c.aux, c.segment).schema), 0);
        std::string id = RawValue(v.q.QDBH.schema_db, name);
        // Record 0 holds section A, so the loop starts at 1. An empty list still has a record of
        // its own, made of four zero bytes.
        for (int i = 1; i < 5; ++i)
            EXPECT_EQ(RawRecord(v.q.QDBH.cat_db, static_cast<q_rec_t>(i32_at(id, 8 + 4 * i))), std::string(4, '\0'));
        Q_TABLE_SCHEMA back;
        ASSERT_EQ(v.q.ReadSchema(nullptr, name, back), 0);
        EXPECT_EQ(back.df_in_segment, c.stored);
        EXPECT_EQ(back.aux_flag, c.aux);
    }
}

TEST_F(Catalog, SectionLookups) {
    Q_TABLE_SCHEMA s = SchemaBuilder()
                           .Add("NO", "QINT")
                           .Add("CODE", "QCHAR[20]")
                           .Virtual("V2", {"NO", "CODE"})
                           .Virtual("V1", {"NO"})
                           .Union("U", {"NO"})
                           .schema;
    // The lookups work on the schema in memory, so nothing is stored in the catalog here.
    std::strcpy(s.US[0].alias, "ualias");
    std::strcpy(s.BS[0].alias, "noalias");
    struct TypeCase {
        const char* name;
        int rc;
        int type;
    };
    // A virtual section over several sections has type 6, while V1, with NO alone, answers NO's
    // type 1. An unknown name gives -4119 and also sets the output to 0, as t starts at -1.
    for (const TypeCase& c :
         {TypeCase{"NO", 0, 1}, TypeCase{"V2", 0, 6}, TypeCase{"V1", 0, 1}, TypeCase{"X", -4119, 0}}) {
        int t = -1;
        EXPECT_EQ(v.q.get_secType(s, c.name, t), c.rc) << c.name;
        EXPECT_EQ(t, c.type) << c.name;
    }
    int size = -1;
    EXPECT_EQ(v.q.get_secSize(s, "CODE", size), 0);
    EXPECT_EQ(size, 20);
    EXPECT_EQ(v.q.get_secSize(s, "V2", size), 0);
    EXPECT_EQ(size, 0);
    std::string a;
    EXPECT_EQ(v.q.get_secAlias(s, "U", a), 0);
    EXPECT_EQ(a, "ualias");
    EXPECT_EQ(v.q.get_secAlias(s, "NO", a), 0);
    EXPECT_EQ(a, "noalias");
    EXPECT_EQ(v.q.get_secAlias(s, "none", a), -4112);
    // Unlike get_secType, a miss here leaves the output alone. The preset text makes both outcomes
    // visible: replaced for V1, kept for "none".
    std::string idx = "kept";
    EXPECT_EQ(v.q.get_idxType(s, "V1", idx), 0);
    EXPECT_EQ(idx, "INDEX_BY_TOKEN");
    idx = "kept";
    EXPECT_EQ(v.q.get_idxType(s, "none", idx), -4118);
    EXPECT_EQ(idx, "kept");
}
