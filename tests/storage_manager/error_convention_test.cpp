// The storage manager's codes: a call on a handle that is not open answers a
// code of the error table (never an errno value), and every reader of a
// stored record answers -4131 for a short or inconsistent one, whatever
// store holds it, leaving the record as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "share/byte_coding.h"
#include "support/qsm_test_volume.h"

namespace {

// Expected both for a handle that is not open and for an impossible size on an open one. Some
// calls answer a code of their own instead, so the first test spells those out row by row.
constexpr int kBadArgument = -4301;
constexpr int kDamaged = -4131;

// Replaces the value of a key (or of a record number) by `bytes`.
void put_raw(DB* db, const void* key, std::size_t keySize, const std::string& bytes) {
    // Value-initialised because Berkeley DB wants the unused fields of a DBT to be zero.
    DBT k{}, d{};
    k.data = const_cast<void*>(key);
    k.size = static_cast<u_int32_t>(keySize);
    d.data = const_cast<char*>(bytes.data());
    d.size = static_cast<u_int32_t>(bytes.size());
    // Flags 0 let the put overwrite a record already stored under the key. A failed ASSERT returns
    // from this helper only, so the calling test carries on after it.
    ASSERT_EQ(db->put(db, nullptr, &k, &d, 0), 0);
}
void put_raw(DB* db, const std::string& key, const std::string& bytes) { put_raw(db, key.data(), key.size(), bytes); }
// The key is the in-memory bytes of the record number, so a plain integer argument such as 1 picks
// this overload and a string literal the one above.
void put_raw(DB* db, q_rec_t recno, const std::string& bytes) { put_raw(db, &recno, sizeof recno, bytes); }

// One call with its answer and the code expected. The answer is computed while the array is being
// built, so the listed calls have run, in order, before the first comparison.
struct Case {
    const char* call;
    int rc, want;
};

}  // namespace

TEST(ErrorConvention, HandlesNotOpenAnswerTableCodes) {
    qsm_m q;              // no database open
    Q_TABLEHandler none;  // no table open
    const Q_TABLE_SCHEMA sc = SchemaBuilder().Add("TITLE", "QSTRING").schema;
    Q_TABLE_SCHEMA out;
    Q_TABLEHandler opened;
    char buf[8] = {0};
    q_rec_t recno = 0;
    int len = 0;
    short id = 0;
    bool flag = false, flag2 = false;
    std::string s1, s2;
    std::vector<std::string> names;
    std::vector<section_t> doc;
    pkentity_t e;
    unsigned long n = 0;
    double w = 0;
    std::map<unsigned, double> weights;
    const Case cases[] = {
        {"getRecord", q.getRecord(nullptr, nullptr, 1, buf, sizeof buf), kBadArgument},
        {"putRecord", q.putRecord(nullptr, nullptr, 4, buf, recno), kBadArgument},
        {"delRecord", q.delRecord(nullptr, nullptr, 1), kBadArgument},
        {"updateRecord", q.updateRecord(nullptr, nullptr, 1, 4, 4, buf), kBadArgument},
        {"varRecordLen", q.varRecordLen(nullptr, nullptr, 1, len), kBadArgument},
        {"CheckPoint", q.CheckPoint(), kBadArgument},
        {"Log_Remove", q.Log_Remove("", false), kBadArgument},
        {"Log_Remove forced", q.Log_Remove("", true), kBadArgument},
        {"AbortXct", q.AbortXct(nullptr), -4232},
        {"get_schema_list", q.get_schema_list(names), kBadArgument},
        {"generate_table_id", q.generate_table_id(1, id), kBadArgument},
        {"TableInfo", q.TableInfo(nullptr, "T", flag, flag2, s1, id, s2), kBadArgument},
        {"OpenTable", q.OpenTable(nullptr, "T", out, opened), kBadArgument},
        {"DestroyTable", q.DestroyTable(nullptr, "T"), kBadArgument},
        {"getPKEntity", q.getPKEntity(nullptr, none, "k", e), kBadArgument},
        {"FindPKey", q.FindPKey(nullptr, none, "k", flag), -4127},
        {"ReadDocument", q.ReadDocument(nullptr, none, sc, 1, doc), -4104},
        {"DocumentCount", q.DocumentCount(none, n), -4106},
        {"Insert_User_Weighting", q.Insert_User_Weighting(nullptr, none, 1, 0.5), -4500},
        {"Delete_User_Weighting", q.Delete_User_Weighting(nullptr, none, 1), -4501},
        {"Update_User_Weighting", q.Update_User_Weighting(nullptr, none, 1, 0.5), -4502},
        {"Find_User_Weighting", q.Find_User_Weighting(nullptr, none, 1, w, flag), kBadArgument},
        {"User_WeightList", q.User_WeightList(nullptr, none, weights), kBadArgument},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rc, c.want) << c.call;
    // The code must also have its text in the error table, not just a number.
    EXPECT_EQ(q.err_msg(kBadArgument), "QSM: Invalid argument or handle not open");
}

namespace {

// Table "T" with one document (TITLE "abc", N 7).
class DamagedRecords : public TableInBothModes {
protected:
    // The two sections land in different stores: TITLE in a variable record, N in the fixed
    // record. The order matters too, since the tests expect TITLE at index 0 of a read document
    // and N at index 1.
    Q_TABLE_SCHEMA TableSchema() const override {
        return SchemaBuilder().Add("TITLE", "QSTRING").Add("N", "QINT").schema;
    }
    // The base fixture goes first, because the insert needs the table handle and schema in v to be
    // ready.
    void SetUp() override {
        TableInBothModes::SetUp();
        ASSERT_EQ(v.q.InsertDocument(nullptr, v.tbl, v.sc, {section_t("TITLE", "abc"), section_t("N", "7")}, did), 0);
    }
    // Set by InsertDocument; it is also the record number of the document's fixed record in
    // STATIC_SEC_DB.
    q_rec_t did = 0;
};

}  // namespace

TEST_P(DamagedRecords, CatalogRecords) {
    bool xml = false, aux = false;
    std::string schemaName, alias;
    short id = 0;
    std::vector<std::string> names;
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;

    // A table record without its alias field: the table exists, so neither
    // "no such table" nor a listing that leaves it out.
    const std::string table = RawValue(v.q.QDBH.tbl_db, "T");
    put_raw(v.q.QDBH.tbl_db, "T", table.substr(0, 8));
    // DestroyTable sits in the middle of the list: it has to be refused, or the calls after it
    // would find no table "T". CreateTable has to report the damage as well, rather than that the
    // name is taken.
    const Case tables[] = {
        {"TableInfo", v.q.TableInfo(nullptr, "T", xml, aux, schemaName, id, alias), kDamaged},
        {"OpenTable", v.q.OpenTable(nullptr, "T", sc, t), kDamaged},
        {"DestroyTable", v.q.DestroyTable(nullptr, "T"), kDamaged},
        {"DescribeTable", v.q.DescribeTable(names), kDamaged},
        {"generate_table_id", v.q.generate_table_id(1, id), kDamaged},
        {"CreateTable", v.q.CreateTable(nullptr, "T", "S_T", "", 1), kDamaged},
    };
    for (const Case& c : tables) EXPECT_EQ(c.rc, c.want) << c.call;
    // Checked after the destroy and create attempts, so a refused call that had rewritten or
    // removed the record would show here.
    EXPECT_EQ(RawValue(v.q.QDBH.tbl_db, "T"), table.substr(0, 8));
    put_raw(v.q.QDBH.tbl_db, "T", table);
    EXPECT_EQ(v.q.TableInfo(nullptr, "T", xml, aux, schemaName, id, alias), 0);

    // A schema entry cut before its alias, and a basic-section record that
    // announces more sections than it holds.
    const std::string entry = RawValue(v.q.QDBH.schema_db, "S_T");
    // Guards the offsets used below: the cut at 28 drops the last 256 bytes, and the number read
    // at offset 8 lies inside the entry.
    ASSERT_EQ(entry.size(), 284u);
    put_raw(v.q.QDBH.schema_db, "S_T", entry.substr(0, 28));
    Q_TABLE_SCHEMA s;
    EXPECT_EQ(v.q.ReadSchema(nullptr, "S_T", s), kDamaged);
    EXPECT_EQ(v.q.DestroySchema(nullptr, "S_T"), kDamaged);
    // The table record is whole again here, so this answer comes from the schema entry that
    // opening the table has to read.
    EXPECT_EQ(v.q.OpenTable(nullptr, "T", sc, t), kDamaged);
    put_raw(v.q.QDBH.schema_db, "S_T", entry);
    // Bytes 8 to 11 of the schema entry hold the number of its basic-section record in cat_db.
    const q_rec_t basic = coding::get_u32(entry.data() + 8);
    const std::string record = RawRecord(v.q.QDBH.cat_db, basic);
    std::string forged = record;
    // The record begins with its section count. The schema has 2 sections, so writing 3 while
    // leaving the length alone promises one more than the bytes can supply.
    coding::put_u32(forged.data(), 3);
    put_raw(v.q.QDBH.cat_db, basic, forged);
    Q_TABLE_SCHEMA s2;
    EXPECT_EQ(v.q.ReadSchema(nullptr, "S_T", s2), kDamaged);
    put_raw(v.q.QDBH.cat_db, basic, record);
    // A fresh object, so the two sections counted below can only come from this read.
    Q_TABLE_SCHEMA s3;
    EXPECT_EQ(v.q.ReadSchema(nullptr, "S_T", s3), 0);
    EXPECT_EQ(s3.BS.size(), 2u);
}

TEST_P(DamagedRecords, DocumentRecords) {
    std::vector<section_t> doc;
    section_t s;
    int len = 0;
    // TITLE's variable record (number 1): a prefix claiming more bytes than
    // follow, then a record too short for a prefix.
    for (const std::string& bad : {std::string("\x09\0\0\0ab", 6), std::string("\x01\0", 2)}) {
        // The first value has a length prefix of 9 followed by only 2 bytes; the second is 2 bytes
        // long, less than the 4-byte prefix itself. The explicit string lengths keep the embedded
        // zero bytes.
        put_raw(v.tbl.VARIABLE_SEC_DB, 1, bad);
        doc.clear();
        EXPECT_EQ(v.q.ReadDocument(nullptr, v.tbl, v.sc, did, doc), kDamaged) << bad.size();
        EXPECT_EQ(v.q.ReadSection(nullptr, v.tbl, v.sc, did, "TITLE", s), kDamaged) << bad.size();
    }
    // The record still holds the second bad value from the loop, and the three checks here rely on
    // that. The update would replace TITLE, yet it must be refused and leave those 2 bytes in
    // place.
    EXPECT_EQ(v.q.varRecordLen(nullptr, v.tbl.VARIABLE_SEC_DB, 1, len), kDamaged);
    EXPECT_EQ(v.q.UpdateDocument(nullptr, v.tbl, v.sc, {section_t("TITLE", "new")}, did), kDamaged);
    EXPECT_EQ(RawRecord(v.tbl.VARIABLE_SEC_DB, 1), std::string("\x01\0", 2));
    // A whole record again, length 3 and then "abc", so that what fails next is due to the fixed
    // record alone.
    put_raw(v.tbl.VARIABLE_SEC_DB, 1, std::string("\x03\0\0\0abc", 7));

    // A fixed record longer than the schema's.
    const std::string fixed = RawRecord(v.tbl.STATIC_SEC_DB, did);
    put_raw(v.tbl.STATIC_SEC_DB, did, fixed + "x");
    doc.clear();
    const Case reads[] = {
        {"ReadDocument", v.q.ReadDocument(nullptr, v.tbl, v.sc, did, doc), kDamaged},
        {"ReadSection", v.q.ReadSection(nullptr, v.tbl, v.sc, did, "N", s), kDamaged},
        {"UpdateDocument", v.q.UpdateDocument(nullptr, v.tbl, v.sc, {section_t("N", "8")}, did), kDamaged},
        {"DeleteDocument", v.q.DeleteDocument(nullptr, v.tbl, v.sc, did), kDamaged},
    };
    for (const Case& c : reads) EXPECT_EQ(c.rc, c.want) << c.call;
    put_raw(v.tbl.STATIC_SEC_DB, did, fixed);
    doc.clear();
    // The document reads back complete after the refused update and delete: N is still 7, not 8,
    // and the delete did not take TITLE's variable record before noticing the bad fixed one.
    ASSERT_EQ(v.q.ReadDocument(nullptr, v.tbl, v.sc, did, doc), 0);
    EXPECT_EQ(doc[0].secVal, "abc");
    EXPECT_EQ(doc[1].secVal, "7");

    // A document count of 3 bytes; a new count replaces it whole.
    unsigned long n = 0;
    put_raw(v.tbl.STATS_DB, "QUARVEL_TABLE_DOC_COUNT", std::string("\x01\0\0", 3));
    EXPECT_EQ(v.q.DocumentCount(v.tbl, n), kDamaged);
    // Changing the count by one needs the old value, so both directions fail on the short record;
    // SetDocumentCount does not need it and so can repair the record.
    EXPECT_EQ(v.q.IncreaseDocumentCount(nullptr, v.tbl), kDamaged);
    EXPECT_EQ(v.q.DecreaseDocumentCount(nullptr, v.tbl), kDamaged);
    ASSERT_EQ(v.q.SetDocumentCount(nullptr, v.tbl, 1), 0);
    ASSERT_EQ(v.q.DocumentCount(v.tbl, n), 0);
    EXPECT_EQ(n, 1u);

    // Sizes no record can have.
    char buf[4] = {0};
    q_rec_t r = 0;
    // The store is open here, so the code comes from the size of -1. The caller's argument is at
    // fault, hence not the code for damage.
    EXPECT_EQ(v.q.putRecord(nullptr, v.tbl.VARIABLE_SEC_DB, -1, buf, r), kBadArgument);
    EXPECT_EQ(v.q.updateRecord(nullptr, v.tbl.VARIABLE_SEC_DB, 1, -1, 4, buf), kBadArgument);
}

TEST_P(DamagedRecords, KeySequenceAndWeightRecords) {
    // Only "b" is damaged below; "a" stays whole, so the list that starts from "a" has to fail on
    // a later record, not on its first.
    ASSERT_EQ(v.q.InsertPKey(nullptr, v.tbl, "a", pkentity_t(did, false)), 0);
    ASSERT_EQ(v.q.InsertPKey(nullptr, v.tbl, "b", pkentity_t(did, false)), 0);
    std::vector<std::string> keys;
    std::vector<pkentity_t> ents;
    pkentity_t e;
    bool exists = false;
    for (const std::string& bad : {std::string("\x01\0\0", 3), std::string(9, '\0')}) {
        put_raw(v.tbl.PK_DB, "b", bad);
        EXPECT_EQ(v.q.getPKEntity(nullptr, v.tbl, "b", e), kDamaged) << bad.size();
        // Finding the key is not enough: a bad value is reported instead of a plain yes or no.
        EXPECT_EQ(v.q.FindPKey(nullptr, v.tbl, "b", exists), kDamaged) << bad.size();
        EXPECT_EQ(v.q.NextPKList(v.tbl, "a", 5, true, keys, ents), kDamaged) << bad.size();
        EXPECT_EQ(v.q.PrevPKList(v.tbl, "b", 5, true, keys, ents), kDamaged) << bad.size();
    }

    put_raw(v.tbl.SEQ_DB, "S", std::string("\x05\0", 2));
    std::uint32_t x = 0;
    std::vector<std::string> names;
    std::vector<std::uint32_t> values;
    EXPECT_EQ(v.q.GetSequence(nullptr, v.tbl, "S", x, false), kDamaged);
    EXPECT_EQ(v.q.GetSequence(nullptr, v.tbl, "S", x, true), kDamaged);
    EXPECT_EQ(v.q.AllSequence(nullptr, v.tbl, names, values), kDamaged);
    // The failed listing must not hand back the name of the sequence it could not read.
    EXPECT_TRUE(names.empty());
    // Setting a sequence replaces the short record without needing its old value, and the next
    // read answers the 5 just stored.
    ASSERT_EQ(v.q.SetSequence(nullptr, v.tbl, "S", 5), 0);
    ASSERT_EQ(v.q.GetSequence(nullptr, v.tbl, "S", x, true), 0);
    EXPECT_EQ(x, 5u);

    // A weight record that is not a whole number of 12-byte entries.
    const std::string weightKey = "QUARVEL_USER_WEIGHTING_KEY";
    // 13 bytes are one whole entry and one stray byte, so a reader that merely stopped after the
    // last whole entry would miss the damage.
    put_raw(v.tbl.STATS_DB, weightKey, std::string(13, '\0'));
    double w = 0;
    bool found = false;
    std::map<unsigned, double> list;
    EXPECT_EQ(v.q.Find_User_Weighting(nullptr, v.tbl, 1, w, found), kDamaged);
    EXPECT_EQ(v.q.User_WeightList(nullptr, v.tbl, list), kDamaged);
    EXPECT_EQ(v.q.Insert_User_Weighting(nullptr, v.tbl, 2, 0.5), kDamaged);
    // Number 0 is what the whole entry of zero bytes would match, so the delete has to be refused
    // for the record's length even though its target seems present.
    EXPECT_EQ(v.q.Delete_User_Weighting(nullptr, v.tbl, 0), kDamaged);
    EXPECT_EQ(RawValue(v.tbl.STATS_DB, weightKey), std::string(13, '\0'));
}

// The TEST_P bodies above run only through an instantiation of the suite, which this line
// supplies.
QSM_IN_BOTH_MODES(DamagedRecords);
