// Primary keys: key texts, entries, the indexed mark and paging.
#include <gtest/gtest.h>

#include "support/qsm_test_volume.h"

namespace {

// Checks how primary key texts are built from a document's sections, and how the entries stored
// under them are inserted, marked as indexed, deleted and paged through. The key text test needs
// no volume, while the others start from a fresh table T with no keys in it. Some checks go
// through the storage calls and others compare the raw stored bytes, which pins the entry layout
// as well as the behaviour.
class PKeys : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(v.Open(false), 0);
        ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("TITLE", "QSTRING").schema), 0);
    }
    // Document ids count up from 1 in the order given, so the order of the arguments decides the
    // ids while the store sorts the keys.
    void keys(std::initializer_list<const char*> ks) {
        q_rec_t n = 1;
        for (const char* k : ks) ASSERT_EQ(v.q.InsertPKey(nullptr, v.tbl, k, pkentity_t(n++, false)), 0);
    }
    // Lets a page be compared as one string such as "bcd". It has no separator, so it is clear
    // only for one-letter keys.
    static std::string join(const std::vector<std::string>& ks) {
        std::string s;
        for (const std::string& k : ks) s += k;
        return s;
    }
    TestVolume v;
};

}  // namespace

TEST(PKeyText, KeyTextsOfTheExamples) {
    qsm_m q;
    Q_TABLE_SCHEMA s = SchemaBuilder()
                           .Add("TITLE", "QSTRING")
                           .Add("NO", "QINT")
                           .Add("F", "QFLOAT")
                           .Add("C", "QCHAR[4]")
                           .Add("D", "QDATE")
                           .Key("TITLE")
                           .Key("NO")
                           .schema;
    struct Case {
        std::vector<std::string> pk;
        std::vector<section_t> doc;
        const char* key;
    };
    // Parts are joined with "|" in key order, and an empty part adds neither text nor separator.
    // Numbers are padded with zeros on the left to 10 characters, sign included, so -5 becomes
    // "00000000-5". Numbers are normalised first: "2.0" is padded as 2, and "000000000007" ends in
    // 7, where its first ten characters would be all zeros. The two-character text for C is 6
    // bytes; a cut at 4 would split the second character, so 3 remain.
    const Case cases[] = {
        {{"TITLE", "NO"}, {{"TITLE", "abc"}, {"NO", "7"}}, "abc|0000000007"},
        {{"TITLE", "NO"}, {{"TITLE", ""}, {"NO", "7"}}, "0000000007"},
        {{"NO"}, {{"NO", "-5"}}, "00000000-5"},
        {{"F"}, {{"F", "1.5"}}, "00000001.5"},
        {{"F"}, {{"F", "2.0"}}, "0000000002"},
        {{"C"}, {{"C", "abcdef"}}, "abcd"},
        {{"C"}, {{"C", "\xea\xb0\x80\xeb\x82\x98"}}, "\xea\xb0\x80"},  // cut at a character boundary
        // A number part is cut to 10 when the value given is longer.
        {{"NO"}, {{"NO", "000000000007"}}, "0000000007"},
        {{"NO"}, {{"NO", "-2147483647"}}, "-214748364"},
        {{"TITLE"}, {{"TITLE", " a b "}}, " a b "},
        {{"TITLE", "C"}, {{"C", "x"}}, "x"},  // a missing section adds nothing
        // Dates keep all 14 digits: cut to the year, every document of a
        // year would share one key.
        {{"D", "TITLE"}, {{"D", "20070102030405"}, {"TITLE", "t"}}, "20070102030405|t"},
    };
    for (const Case& c : cases) {
        // The case's parts replace the key set by the builder, so one schema serves them all.
        s.PK = c.pk;
        // The old text shows that genPKey replaces the string and does not append to it.
        std::string key = "old";
        EXPECT_EQ(q.genPKey(s, c.doc, key), 0);
        EXPECT_EQ(key, c.key);
    }
    std::string key;
    q.sysGenPKey(42, key);
    EXPECT_EQ(key, "0000000042");
}

TEST_F(PKeys, EntriesAndMarks) {
    ASSERT_EQ(v.q.InsertPKey(nullptr, v.tbl, "k", pkentity_t(7, false)), 0);
    EXPECT_EQ(v.q.InsertPKey(nullptr, v.tbl, "k", pkentity_t(8, false)), -4125);
    // The refused insert left document 7 in place. An entry is 8 bytes: the document id in the
    // first four, low byte first, then the indexed mark at offset 4 and three more bytes.
    EXPECT_EQ(RawValue(v.tbl.PK_DB, "k"), std::string("\x07\0\0\0\0\0\0\0", 8));
    ASSERT_EQ(v.q.SetIndexedPKey(nullptr, v.tbl, "k"), 0);
    EXPECT_EQ(RawValue(v.tbl.PK_DB, "k"), std::string("\x07\0\0\0\x01\0\0\0", 8));
    pkentity_t e;
    ASSERT_EQ(v.q.getPKEntity(nullptr, v.tbl, "k", e), 0);
    EXPECT_EQ(e.DID, 7u);
    EXPECT_TRUE(e.indexed);
    ASSERT_EQ(v.q.UnsetIndexedPKey(nullptr, v.tbl, "k"), 0);
    ASSERT_EQ(v.q.getPKEntity(nullptr, v.tbl, "k", e), 0);
    EXPECT_FALSE(e.indexed);
    // Marking a key that is not stored fails and stores nothing.
    EXPECT_EQ(v.q.SetIndexedPKey(nullptr, v.tbl, "none"), -4128);
    EXPECT_EQ(v.q.getPKEntity(nullptr, v.tbl, "none", e), DB_NOTFOUND);
    // Starts as true so the check proves that FindPKey writes the flag. A missing key is no error
    // for it, while getPKEntity answers DB_NOTFOUND.
    bool exists = true;
    EXPECT_EQ(v.q.FindPKey(nullptr, v.tbl, "none", exists), 0);
    EXPECT_FALSE(exists);
    EXPECT_EQ(v.q.FindPKey(nullptr, v.tbl, "k", exists), 0);
    EXPECT_TRUE(exists);
    EXPECT_EQ(v.q.DeletePKey(nullptr, v.tbl, "k"), 0);
    EXPECT_EQ(v.q.DeletePKey(nullptr, v.tbl, "k"), -4126);
}

// The bulk index's marks (keys in store order, as its walk gathers them):
// each entry's indexed byte is set and nothing else of it changes, a marked
// entry stays as it is, an entry of another length (damaged) gets only that
// byte, and a key that is not stored ends the run with -4128, the marks
// before it kept.
TEST_F(PKeys, MarksOfARunSetOnlyTheIndexedByte) {
    // Writes straight to the store, since InsertPKey takes a pkentity_t and could not produce the
    // short entries below. Berkeley DB requires a DBT to be zeroed before its fields are set, and
    // a put without flags overwrites an existing value.
    auto put_raw = [&](const std::string& key, const std::string& value) {
        DBT k{}, d{};
        k.data = const_cast<char*>(key.data());
        k.size = static_cast<u_int32_t>(key.size());
        d.data = const_cast<char*>(value.data());
        d.size = static_cast<u_int32_t>(value.size());
        ASSERT_EQ(v.tbl.PK_DB->put(v.tbl.PK_DB, nullptr, &k, &d, 0), 0);
    };
    struct Case {
        const char* key;
        std::string before, after;
    };
    // In "c" the mark byte 0x02 becomes 0x01 while 05 06 07 after it stay. "d" keeps its 6 bytes,
    // and "e", which ends just before the mark, grows from 4 bytes to 5.
    const Case cases[] = {
        {"a", std::string("\x07\0\0\0\0\0\0\0", 8), std::string("\x07\0\0\0\x01\0\0\0", 8)},
        {"b", std::string("\x01\x02\x03\x04\x01\0\0\0", 8), std::string("\x01\x02\x03\x04\x01\0\0\0", 8)},
        {"c", std::string("\xff\xff\xff\xff\x02\x05\x06\x07", 8), std::string("\xff\xff\xff\xff\x01\x05\x06\x07", 8)},
        {"d", std::string("\x09\0\0\0\0\0", 6), std::string("\x09\0\0\0\x01\0", 6)},
        {"e", std::string("\x0a\0\0\0", 4), std::string("\x0a\0\0\0\x01", 5)},
        {"g", std::string("\x0b\0\0\0\0\0\0\0", 8), std::string("\x0b\0\0\0\x01\0\0\0", 8)},
    };
    for (const Case& c : cases) put_raw(c.key, c.before);
    ASSERT_EQ(v.q.SetIndexedPKeys(nullptr, v.tbl, {"a", "b", "c", "d", "e", "g"}), 0);
    for (const Case& c : cases) EXPECT_EQ(RawValue(v.tbl.PK_DB, c.key), c.after) << c.key;
    // Clears the marks of the first run; otherwise "a" would already look marked, and "g" could
    // not show that the run stopped at the missing "f".
    put_raw("a", cases[0].before);
    put_raw("g", cases[5].before);
    EXPECT_EQ(v.q.SetIndexedPKeys(nullptr, v.tbl, {"a", "f", "g"}), -4128);
    EXPECT_EQ(RawValue(v.tbl.PK_DB, "a"), cases[0].after);
    EXPECT_EQ(RawValue(v.tbl.PK_DB, "g"), cases[5].before);
}

TEST_F(PKeys, Paging) {
    std::string k;
    // An empty table has its own code for each end: -4121 for the first key, -4122 for the last.
    EXPECT_EQ(v.q.FirstPK(v.tbl, k), -4121);
    EXPECT_EQ(v.q.LastPK(v.tbl, k), -4122);
    keys({"c", "a", "d", "b"});
    ASSERT_EQ(v.q.FirstPK(v.tbl, k), 0);
    EXPECT_EQ(k, "a");
    ASSERT_EQ(v.q.LastPK(v.tbl, k), 0);
    EXPECT_EQ(k, "d");
    struct Case {
        bool next;
        const char* from;
        int size;
        bool include;
        const char* expect;
    };
    // From "a" with size 3, include gives "abc", and without it the page starts one key later with
    // "bcd". A page of size 1 from "a" holds "b" even with include set. Backward pages also come
    // in ascending order, so "d" gives "bcd", and a page that runs out of keys is short but still
    // answers 0.
    const Case cases[] = {{true, "a", 3, true, "abc"}, {true, "a", 3, false, "bcd"}, {true, "a", 1, true, "b"},
                          {true, "c", 5, true, "cd"},  {false, "d", 3, true, "bcd"}, {false, "d", 3, false, "abc"}};
    for (const Case& c : cases) {
        std::vector<std::string> ks;
        std::vector<pkentity_t> es;
        int rc = c.next ? v.q.NextPKList(v.tbl, c.from, c.size, c.include, ks, es)
                        : v.q.PrevPKList(v.tbl, c.from, c.size, c.include, ks, es);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(join(ks), c.expect) << c.from << c.size << c.include;
        EXPECT_EQ(ks.size(), es.size());
    }
    std::vector<std::string> ks;
    std::vector<pkentity_t> es;
    // "zz" is not stored and lies past the last key "d". Paging backward from it fails too,
    // although four keys come before it.
    EXPECT_EQ(v.q.NextPKList(v.tbl, "zz", 3, true, ks, es), -4123);
    EXPECT_EQ(v.q.PrevPKList(v.tbl, "zz", 3, true, ks, es), -4124);
}
