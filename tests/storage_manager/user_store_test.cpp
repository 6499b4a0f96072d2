// Per-table user weights and user keys in a table's statistics store, in
// both modes: the record's exact bytes, refusals, the key list, and
// writers in several processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>

#include "qsm/bdb_dbt.h"
#include "support/qsm_test_volume.h"

namespace {

const std::string kWeightKey = "QUARVEL_USER_WEIGHTING_KEY";

// Builds the expected 12 bytes of one weight: the id in 4, then the double in 8. The fields are
// copied one by one because a struct of the two could carry padding between them.
std::string entry(std::uint32_t did, double w) {
    std::string e(12, '\0');
    std::memcpy(e.data(), &did, 4);
    std::memcpy(e.data() + 4, &w, 8);
    return e;
}

// The weighting record, or "<absent>".
std::string record(const Q_TABLEHandler& t) {
    DBT k = bdb::dbt(kWeightKey), v = bdb::dbt_out();
    // RawValue returns "" for a missing key as well as for an empty value. The tests need the two
    // apart, since deleting the last weight leaves an empty record.
    if (t.STATS_DB->get(t.STATS_DB, nullptr, &k, &v, 0) != 0) return "<absent>";
    return std::string(static_cast<char*>(v.data), v.size);
}

class UserStores : public TableInBothModes {
protected:
    Q_TABLE_SCHEMA TableSchema() const override { return SchemaBuilder().Add("A", "QSTRING").schema; }
};

}  // namespace

TEST_P(UserStores, WeightRecordBytesAndOrder) {
    qsm_m& q = v.q;
    double w = -1;
    bool found = true;
    // An unknown user is not an error: the call returns 0 and reports through found. Both outputs
    // start with opposite values to show that they are written, and the lookup creates no record.
    ASSERT_EQ(q.Find_User_Weighting(nullptr, v.tbl, 7, w, found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(w, 0.0);
    EXPECT_EQ(record(v.tbl), "<absent>");

    ASSERT_EQ(q.Insert_User_Weighting(nullptr, v.tbl, 7, 0.5), 0);
    // The bytes are spelled out here so that entry() is itself checked: 0.5 is 0x3FE0000000000000,
    // stored low byte first. The explicit length keeps the zero bytes in the string.
    EXPECT_EQ(record(v.tbl), std::string("\x07\0\0\0\0\0\0\0\0\0\xE0\x3F", 12));
    EXPECT_EQ(q.Insert_User_Weighting(nullptr, v.tbl, 7, 2.0), -4503);
    EXPECT_EQ(record(v.tbl), entry(7, 0.5));
    ASSERT_EQ(q.Delete_User_Weighting(nullptr, v.tbl, 7), 0);

    // Entries keep insertion order; the list is ordered by id.
    for (auto [d, x] : {std::pair{5u, 1.5}, {9u, 2.5}, {3u, -4.0}})
        ASSERT_EQ(q.Insert_User_Weighting(nullptr, v.tbl, d, x), 0);
    EXPECT_EQ(record(v.tbl), entry(5, 1.5) + entry(9, 2.5) + entry(3, -4.0));
    std::map<unsigned, double> list{{5, 99.0}, {100, 1.0}};
    ASSERT_EQ(q.User_WeightList(nullptr, v.tbl, list), 0);
    // The list is merged into the caller's map. Ids 3 and 9 are added, 100 stays, and 5 keeps the
    // caller's 99.0 over the stored 1.5.
    EXPECT_EQ(list, (std::map<unsigned, double>{{3, -4.0}, {5, 99.0}, {9, 2.5}, {100, 1.0}}));

    ASSERT_EQ(q.Update_User_Weighting(nullptr, v.tbl, 9, 0.25), 0);
    ASSERT_EQ(q.Find_User_Weighting(nullptr, v.tbl, 9, w, found), 0);
    EXPECT_TRUE(found);
    EXPECT_EQ(w, 0.25);
    ASSERT_EQ(q.Delete_User_Weighting(nullptr, v.tbl, 9), 0);
    // Deleting the middle entry closes the gap, so 36 bytes become 24 and the others keep their
    // order.
    EXPECT_EQ(record(v.tbl), entry(5, 1.5) + entry(3, -4.0));
    EXPECT_EQ(q.Update_User_Weighting(nullptr, v.tbl, 9, 1.0), -4110);
    EXPECT_EQ(q.Delete_User_Weighting(nullptr, v.tbl, 9), -4110);

    // The emptied record stays, with an empty value.
    ASSERT_EQ(q.Delete_User_Weighting(nullptr, v.tbl, 5), 0);
    ASSERT_EQ(q.Delete_User_Weighting(nullptr, v.tbl, 3), 0);
    EXPECT_EQ(record(v.tbl), "");
    list.clear();
    ASSERT_EQ(q.User_WeightList(nullptr, v.tbl, list), 0);
    EXPECT_TRUE(list.empty());
    ASSERT_EQ(q.Find_User_Weighting(nullptr, v.tbl, 5, w, found), 0);
    EXPECT_FALSE(found);
    ASSERT_EQ(q.Insert_User_Weighting(nullptr, v.tbl, 8, 1.0), 0);
    EXPECT_EQ(record(v.tbl), entry(8, 1.0));
}

TEST_P(UserStores, WeightsFromTwoProcessesAreAllKept) {
    const int kChildren = 2, kIds = 200;
    // Child 0 writes ids 0 to 199 and child 1 writes 200 to 399, so no insert meets a duplicate.
    // All of them extend the same record, and an update lost between the processes would leave
    // fewer than 400 entries.
    InChildren(kChildren, [&](int c, qsm_m& q, Q_TABLEHandler& t) {
        for (int i = 0; i < kIds; ++i)
            if (q.Insert_User_Weighting(nullptr, t, static_cast<unsigned>(c * kIds + i), i) != 0) return 3;
        return 0;
    });
    ASSERT_EQ(v.Open(GetParam()), 0);
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    ASSERT_EQ(v.q.OpenTable(nullptr, "T", sc, t), 0);
    std::map<unsigned, double> list;
    EXPECT_EQ(v.q.User_WeightList(nullptr, t, list), 0);
    EXPECT_EQ(list.size(), static_cast<std::size_t>(kChildren * kIds));
    // The map above hides repeated ids, but the record's length does not: 400 entries of 12 bytes
    // make 4,800.
    EXPECT_EQ(record(t).size(), static_cast<std::size_t>(12 * kChildren * kIds));
    // TestVolume tracks only its own tbl, so this handle has to be closed before v's destructor
    // closes the database.
    v.q.CloseTable(t);
}

TEST_P(UserStores, UserKeys) {
    qsm_m& q = v.q;
    ASSERT_EQ(q.InsertKey_UserTable(nullptr, v.tbl, "k", "first"), 0);
    EXPECT_EQ(q.InsertKey_UserTable(nullptr, v.tbl, "k", "second"), -4226);
    std::string val = "untouched";
    ASSERT_EQ(q.FindKey_UserTable(nullptr, v.tbl, "k", val), 0);
    EXPECT_EQ(val, "first");
    val = "untouched";
    EXPECT_EQ(q.FindKey_UserTable(nullptr, v.tbl, "missing", val), -4228);
    EXPECT_EQ(val, "untouched");
    EXPECT_EQ(q.DeleteKey_UserTable(nullptr, v.tbl, "missing"), -4227);
    // Keys and values may hold zero bytes, also at the end, so the lengths are given explicitly
    // here.
    const std::string zeros("a\0b\0", 4);
    ASSERT_EQ(q.InsertKey_UserTable(nullptr, v.tbl, std::string("z\0", 2), zeros), 0);
    ASSERT_EQ(q.FindKey_UserTable(nullptr, v.tbl, std::string("z\0", 2), val), 0);
    EXPECT_EQ(val, zeros);
    ASSERT_EQ(q.DeleteKey_UserTable(nullptr, v.tbl, "k"), 0);
    EXPECT_EQ(q.FindKey_UserTable(nullptr, v.tbl, "k", val), -4228);

    // The list holds the table's own keys too, after what the caller had.
    q_rec_t did = 0;
    ASSERT_EQ(q.InsertDocument(nullptr, v.tbl, v.sc, {{"A", "x"}}, did), 0);
    ASSERT_EQ(q.Insert_User_Weighting(nullptr, v.tbl, did, 1.0), 0);
    std::vector<std::string> keys{"old"};
    ASSERT_EQ(q.keyList_UserTable(nullptr, v.tbl, keys), 0);
    // The caller's "old" stays in front and the store's keys follow in byte order, capitals before
    // "z". "k" is absent because it was deleted above.
    EXPECT_EQ(keys, (std::vector<std::string>{"old", "QUARVEL_TABLE_DOC_COUNT", "QUARVEL_TABLE_SCHEMA",
                                              "QUARVEL_USER_WEIGHTING_KEY", std::string("z\0", 2)}));
}

TEST_P(UserStores, StorageKeysAreNotUserKeys) {
    qsm_m& q = v.q;
    q_rec_t did = 0;
    ASSERT_EQ(q.InsertDocument(nullptr, v.tbl, v.sc, {{"A", "x"}}, did), 0);
    ASSERT_EQ(q.Insert_User_Weighting(nullptr, v.tbl, did, 1.0), 0);
    for (const char* key :
         {"QUARVEL_TABLE_DOC_COUNT", "QUARVEL_TABLE_SCHEMA", "QUARVEL_XML_ROOT_NODES", "QUARVEL_USER_WEIGHTING_KEY"}) {
        SCOPED_TRACE(key);
        // A reserved name is refused as if it existed on insert and as if it were missing on
        // delete. This table has no QUARVEL_XML_ROOT_NODES record, so the insert is refused by
        // name and not by a stored key.
        EXPECT_EQ(q.InsertKey_UserTable(nullptr, v.tbl, key, "x"), -4226);
        EXPECT_EQ(q.DeleteKey_UserTable(nullptr, v.tbl, key), -4227);
    }
    std::string schema;
    // Reserved records can still be read through the user-key call.
    EXPECT_EQ(q.FindKey_UserTable(nullptr, v.tbl, "QUARVEL_TABLE_SCHEMA", schema), 0);
    EXPECT_FALSE(schema.empty());
    // The table still opens, with its document and its weight.
    ASSERT_EQ(q.CloseTable(v.tbl), 0);
    // The table was closed through q, so v's own flag still says it is open. Reopening into the
    // same v.tbl makes that true again for the destructor.
    v.tbl.clear();
    v.sc.clear();
    ASSERT_EQ(q.OpenTable(nullptr, "T", v.sc, v.tbl), 0);
    std::vector<section_t> doc;
    EXPECT_EQ(q.ReadDocument(nullptr, v.tbl, v.sc, did, doc), 0);
    unsigned long count = 0;
    EXPECT_EQ(q.DocumentCount(v.tbl, count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(record(v.tbl), entry(did, 1.0));
}

TEST(UserStoresLogging, AbortedTransactionsChangeNothing) {
    TestVolume v;
    ASSERT_EQ(v.Open(true), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
    // This weight is stored outside the transaction, so it must survive the abort with its old
    // value.
    ASSERT_EQ(v.q.Insert_User_Weighting(nullptr, v.tbl, 1, 1.0), 0);
    DB_TXN* t = nullptr;
    ASSERT_EQ(v.q.BeginXct(nullptr, &t), 0);
    ASSERT_EQ(v.q.Insert_User_Weighting(t, v.tbl, 2, 2.0), 0);
    ASSERT_EQ(v.q.Update_User_Weighting(t, v.tbl, 1, 3.0), 0);
    ASSERT_EQ(v.q.InsertKey_UserTable(t, v.tbl, "k", "v"), 0);
    ASSERT_EQ(v.q.AbortXct(t), 0);
    // The insert for id 2 and the update of id 1 changed the same record, and both are undone.
    EXPECT_EQ(record(v.tbl), entry(1, 1.0));
    std::string val;
    EXPECT_EQ(v.q.FindKey_UserTable(nullptr, v.tbl, "k", val), -4228);
}

QSM_IN_BOTH_MODES(UserStores);
