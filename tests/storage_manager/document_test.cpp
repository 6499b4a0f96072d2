// Documents: the fixed and variable record layouts, defaults, empty
// markers, dates, updates, deletes and counts.
#include <gtest/gtest.h>

#include <cstring>

#include "qsm/bdb_dbt.h"
#include "support/qsm_test_volume.h"

namespace {

// Copying is needed here: PRICE and UNUM lie at offsets 25 and 29 of the fixed record, where a
// direct 32-bit read would be misaligned.
std::uint32_t u32_at(const std::string& s, std::size_t off) {
    std::uint32_t v;
    std::memcpy(&v, s.data() + off, 4);
    return v;
}

// The example table: SYS.CDATE, SYS.UDATE QDATE, TITLE QSTRING, YEAR QINT,
// CODE QCHAR[8], FLAG QBOOL.
class Documents : public TableInBothModes {
protected:
    // The order and types of the sections fix every offset used in these tests: the dates at 0 and
    // 4, TITLE's record number at 8, YEAR at 12, CODE from 16 to 23, FLAG at 24, PRICE at 25 and
    // UNUM at 29. Inserting or reordering a section moves them, as the fields are packed without
    // padding.
    Q_TABLE_SCHEMA TableSchema() const override {
        return SchemaBuilder()
            .Add("SYS.CDATE", "QDATE", "DO_NOT_INDEX", "_QUARVEL_DATE_")
            .Add("SYS.UDATE", "QDATE")
            .Add("TITLE", "QSTRING")
            .Add("YEAR", "QINT")
            .Add("CODE", "QCHAR[8]")
            .Add("FLAG", "QBOOL")
            .Add("PRICE", "QFLOAT")
            .Add("UNUM", "QUINT", "DO_NOT_INDEX", "3")
            .schema;
    }
    int insert(const std::vector<section_t>& doc, q_rec_t& did) {
        return v.q.InsertDocument(nullptr, v.tbl, v.sc, doc, did);
    }
    // The return code goes out through rc so that tests can also check reads that are meant to
    // fail.
    std::vector<section_t> read(q_rec_t did, int& rc) {
        std::vector<section_t> d;
        rc = v.q.ReadDocument(nullptr, v.tbl, v.sc, did, d);
        return d;
    }
    // A failed read is reported with the section's name, but the test goes on with whatever s
    // holds.
    std::string value(q_rec_t did, const std::string& name) {
        section_t s;
        EXPECT_EQ(v.q.ReadSection(nullptr, v.tbl, v.sc, did, name, s), 0) << name;
        return s.secVal;
    }
};

}  // namespace

TEST_P(Documents, FixedAndVariableRecordLayout) {
    int len = 0;
    v.q.fixRecordLen(v.sc, len);
    // 4 + 4 + 4 + 4 + 8 + 1 = 25, then 4 + 4 for the last two. TITLE counts as 4 however long its
    // text is, because only its record number is stored here.
    EXPECT_EQ(len, 33);  // the 25 bytes of the example, then PRICE and UNUM
    q_rec_t did = 0;
    ASSERT_EQ(insert({{"SYS.CDATE", "20070101000000"},
                      {"SYS.UDATE", "20070102030405"},
                      {"TITLE", "hello"},
                      {"YEAR", "2007"},
                      {"CODE", "ABCDEFGHIJ"},
                      {"FLAG", "TRUE"},
                      {"PRICE", "1.5"}},
                     did),
              0);
    EXPECT_EQ(did, 1u);
    std::string fixed = RawRecord(v.tbl.STATIC_SEC_DB, did);
    ASSERT_EQ(fixed.size(), 33u);
    EXPECT_EQ(u32_at(fixed, 0), 1167609600u);  // 2007-01-01 00:00:00 UTC
    // One day and 03:04:05 later: 1167609600 + 86400 + 11045.
    EXPECT_EQ(u32_at(fixed, 4), 1167707045u);
    EXPECT_EQ(u32_at(fixed, 8), 1u);  // TITLE's variable record
    EXPECT_EQ(u32_at(fixed, 12), 2007u);
    // The ten characters given are cut to the section's eight. No terminator is stored, as FLAG's
    // byte follows directly.
    EXPECT_EQ(fixed.substr(16, 8), "ABCDEFGH");
    EXPECT_EQ(fixed[24], 1);
    EXPECT_EQ(u32_at(fixed, 25), 0x3FC00000u);  // 1.5f
    EXPECT_EQ(u32_at(fixed, 29), 3u);           // the default
    // The variable record is a four-byte length, low byte first, and then the text. The 9 is
    // passed explicitly because the zero bytes would otherwise end the literal early.
    EXPECT_EQ(RawRecord(v.tbl.VARIABLE_SEC_DB, 1), std::string("\x05\0\0\0hello", 9));

    int rc;
    std::vector<section_t> d = read(did, rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(d.size(), 8u);
    // Sections come back in schema order, with CODE cut short and UNUM filled from its default
    // though the insertion never named it.
    const char* expect[] = {"20070101000000", "20070102030405", "hello", "2007", "ABCDEFGH", "TRUE", "1.5", "3"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(d[i].secVal, expect[i]) << i;
        EXPECT_EQ(d[i].secLen, static_cast<int>(std::strlen(expect[i]))) << i;
    }
}

TEST_P(Documents, DefaultsAndEmptyValues) {
    q_rec_t did = 0;
    // The time is taken before the insertion, so a stamped date can be equal or later but not
    // earlier.
    std::uint32_t before = 0;
    v.q.get_time(before);
    ASSERT_EQ(insert({{"YEAR", ""}, {"TITLE", ""}}, did), 0);
    std::string fixed = RawRecord(v.tbl.STATIC_SEC_DB, did);
    EXPECT_GE(u32_at(fixed, 0), before);  // both dates stamp the insertion time
    EXPECT_GE(u32_at(fixed, 4), before);
    EXPECT_EQ(u32_at(fixed, 8), 0u);  // no variable record
    // Numbers have no separate "empty" flag; a reserved value stands for it. It is 2147483647 for
    // YEAR and, on the next line, the float 2147483648 for PRICE. Both read back as an empty
    // string.
    EXPECT_EQ(u32_at(fixed, 12), 0x7FFFFFFFu);
    EXPECT_EQ(u32_at(fixed, 25), 0x4F000000u);
    EXPECT_EQ(value(did, "YEAR"), "");
    EXPECT_EQ(value(did, "PRICE"), "");
    EXPECT_EQ(value(did, "TITLE"), "");
    // A QBOOL has no empty state, so a FLAG left out reads as FALSE.
    EXPECT_EQ(value(did, "FLAG"), "FALSE");
    // The first non-empty value of a name given twice wins.
    ASSERT_EQ(insert({{"YEAR", ""}, {"YEAR", "5"}, {"YEAR", "6"}}, did), 0);
    EXPECT_EQ(value(did, "YEAR"), "5");
}

TEST_P(Documents, ValuesEqualToEmptyMarkersAreRefused) {
    // They would read back empty: refuse them on insert and on update.
    q_rec_t did = 0;
    ASSERT_EQ(insert({{"YEAR", "1"}}, did), 0);
    struct Case {
        const char* sec;
        const char* val;
    };
    // Floats just below 2147483648 are 128 apart, so 2147483600 lies between 2147483520 and
    // 2147483648 and rounds to the latter, which is the marker. The check therefore has to look at
    // the converted value, not at the text.
    for (const Case& c : {Case{"YEAR", "2147483647"}, Case{"UNUM", "2147483647"}, Case{"PRICE", "2147483648"},
                          Case{"PRICE", "2147483600"}, Case{"PRICE", "2.147483648e9"}}) {
        q_rec_t other = 0;
        EXPECT_EQ(insert({{c.sec, c.val}}, other), -4100) << c.sec << " " << c.val;
        // TITLE is sent along with the bad value to show that an update is refused as a whole,
        // before its good sections are written.
        EXPECT_EQ(v.q.UpdateDocument(nullptr, v.tbl, v.sc, {{c.sec, c.val}, {"TITLE", "x"}}, did), -4100) << c.val;
    }
    EXPECT_EQ(value(did, "TITLE"), "");  // the refused updates changed nothing
    unsigned long n = 0;
    ASSERT_EQ(v.q.DocumentCount(v.tbl, n), 0);
    EXPECT_EQ(n, 1u);
    // The value just below the marker and the smallest 32-bit integer are ordinary values and come
    // back unchanged.
    for (const char* ok : {"2147483646", "-2147483648"}) {
        EXPECT_EQ(insert({{"YEAR", ok}}, did), 0);
        EXPECT_EQ(value(did, "YEAR"), ok);
    }
}

TEST_P(Documents, DatesAreValidated) {
    q_rec_t did = 0;
    // In turn: 13 digits, 15 digits, month 13, 30 February, 13 digits again, hour 24, a letter, a
    // moment before 1970, and minute 60. None is rounded or carried over into a valid date.
    for (const char* bad : {"2007010100000", "200701010000000", "20071301000000", "20070230000000", "2007010124000",
                            "20070101240000", "2007a101000000", "19691231235959", "20070101006000"}) {
        EXPECT_EQ(insert({{"SYS.UDATE", bad}}, did), -4322) << bad;
    }
    // 2008 is a leap year, so 29 February passes.
    EXPECT_EQ(insert({{"SYS.UDATE", "20080229235959"}}, did), 0);
    EXPECT_EQ(value(did, "SYS.UDATE"), "20080229235959");
    // An empty date is an error on update, whereas a date left out of an insertion is stamped with
    // the current time.
    EXPECT_EQ(v.q.UpdateDocument(nullptr, v.tbl, v.sc, {{"SYS.UDATE", ""}}, did), -4322);
    unsigned long n = 0;
    ASSERT_EQ(v.q.DocumentCount(v.tbl, n), 0);
    EXPECT_EQ(n, 1u);
    // A refused document leaves no variable record behind.
    EXPECT_EQ(insert({{"TITLE", "orphan"}, {"SYS.UDATE", "bad"}}, did), -4322);
    // No earlier document in this test had a TITLE, so record 1 is the number the orphan's text
    // would have taken.
    EXPECT_EQ(RawRecord(v.tbl.VARIABLE_SEC_DB, 1), "");
}

TEST_P(Documents, ValueForms) {
    struct Case {
        const char* sec;
        const char* in;
        const char* out;
    };
    // Odd input is converted rather than refused. "T" counts as true, while "true" and "1" quietly
    // become FALSE. An integer skips leading space and stops at the first character that isn't a
    // digit, so "12abc" gives 12. A float is written with six significant digits, so 3.14159265
    // comes back as 3.14159.
    const Case cases[] = {{"FLAG", "T", "TRUE"},
                          {"FLAG", "true", "FALSE"},
                          {"FLAG", "1", "FALSE"},
                          {"CODE", "abc", "abc"},
                          {"YEAR", " 7", "7"},
                          {"YEAR", "12abc", "12"},
                          {"PRICE", "3.14159265", "3.14159"},
                          {"PRICE", "1e20", "1e+20"},
                          {"UNUM", "42", "42"}};
    for (const Case& c : cases) {
        q_rec_t did = 0;
        ASSERT_EQ(insert({{c.sec, c.in}}, did), 0) << c.in;
        EXPECT_EQ(value(did, c.sec), c.out) << c.in;
    }
}

TEST_P(Documents, UpdateDeleteAndIds) {
    q_rec_t a = 0, b = 0, c = 0;
    ASSERT_EQ(insert({{"TITLE", "one"}, {"YEAR", "1"}}, a), 0);
    ASSERT_EQ(insert({{"TITLE", "two"}}, b), 0);
    EXPECT_EQ(b, 2u);
    // An empty value in an update clears the section, which differs from leaving the name out:
    // YEAR and CODE become empty here, while the dates aren't touched.
    ASSERT_EQ(v.q.UpdateDocument(nullptr, v.tbl, v.sc,
                                 {{"TITLE", "longer title"}, {"YEAR", ""}, {"CODE", ""}, {"FLAG", "T"}}, a),
              0);
    EXPECT_EQ(value(a, "TITLE"), "longer title");
    EXPECT_EQ(value(a, "YEAR"), "");
    EXPECT_EQ(value(a, "CODE"), "");
    EXPECT_EQ(value(a, "FLAG"), "TRUE");
    // An empty variable value keeps its record with length 0; a later value
    // refills it; a section without a record gets one.
    ASSERT_EQ(v.q.UpdateDocument(nullptr, v.tbl, v.sc, {{"TITLE", ""}}, a), 0);
    EXPECT_EQ(value(a, "TITLE"), "");
    // TITLE still owns record 1, now just a zero length. An insertion with an empty TITLE makes no
    // record at all.
    EXPECT_EQ(RawRecord(v.tbl.VARIABLE_SEC_DB, 1), std::string(4, '\0'));
    // A length beyond the value never claims missing bytes.
    ASSERT_EQ(v.q.UpdateDocument(nullptr, v.tbl, v.sc, {section_t("TITLE", 50, "abc")}, a), 0);
    EXPECT_EQ(value(a, "TITLE"), "abc");

    // Reading, deleting and updating a document that is gone each answer with a code of their own:
    // -4104, -4102 and -4105.
    ASSERT_EQ(v.q.DeleteDocument(nullptr, v.tbl, v.sc, b), 0);
    int rc;
    read(b, rc);
    EXPECT_EQ(rc, -4104);
    EXPECT_EQ(v.q.DeleteDocument(nullptr, v.tbl, v.sc, b), -4102);
    EXPECT_EQ(v.q.UpdateDocument(nullptr, v.tbl, v.sc, {{"TITLE", "x"}}, b), -4105);
    // A document without any section is valid. It gets number 3, because the deleted document's 2
    // isn't handed out again, and the count is then 3 - 1 = 2.
    ASSERT_EQ(insert({}, c), 0);
    EXPECT_EQ(c, 3u);
    unsigned long n = 0;
    ASSERT_EQ(v.q.DocumentCount(v.tbl, n), 0);
    EXPECT_EQ(n, 2u);
    // The count is a stored number, not a tally of the records: setting it to 9 is answered as 9
    // with two documents present.
    ASSERT_EQ(v.q.SetDocumentCount(nullptr, v.tbl, 9), 0);
    ASSERT_EQ(v.q.DocumentCount(v.tbl, n), 0);
    EXPECT_EQ(n, 9u);
}

TEST_P(Documents, SectionReads) {
    q_rec_t did = 0;
    ASSERT_EQ(insert({{"TITLE", "t"}}, did), 0);
    section_t s("x", 3, "old");
    // An unknown section and a missing document give the same code here, so a caller can't tell
    // them apart by it.
    EXPECT_EQ(v.q.ReadSection(nullptr, v.tbl, v.sc, did, "NOSUCH", s), -4111);
    EXPECT_EQ(v.q.ReadSection(nullptr, v.tbl, v.sc, 99, "TITLE", s), -4111);
    q_rec_t rec = 0;
    // TITLE's record number is read from the fixed record. YEAR is kept in the fixed record itself
    // and has no such number, hence -4111.
    EXPECT_EQ(v.q.varRecordID(nullptr, v.tbl, v.sc, did, "TITLE", rec), 0);
    EXPECT_EQ(rec, 1u);
    EXPECT_EQ(v.q.varRecordID(nullptr, v.tbl, v.sc, did, "YEAR", rec), -4111);
    // A damaged length prefix is refused, never trusted to size a read.
    q_rec_t one = 1;
    // The literal is split because a hex escape takes every hex digit that follows, so "ab" would
    // become part of \x7F. The length claims about two billion bytes where only two follow.
    std::string bad(
        "\xF0\xFF\xFF\x7F"
        "ab",
        6);
    DBT k = bdb::dbt(&one, sizeof one), d = bdb::dbt(bad.data(), bad.size());
    // The record is overwritten directly in the store, past the document calls, which wouldn't
    // write such a length.
    ASSERT_EQ(v.tbl.VARIABLE_SEC_DB->put(v.tbl.VARIABLE_SEC_DB, nullptr, &k, &d, 0), 0);
    std::vector<section_t> doc;
    EXPECT_EQ(v.q.ReadDocument(nullptr, v.tbl, v.sc, did, doc), -4131);
    EXPECT_EQ(v.q.ReadSection(nullptr, v.tbl, v.sc, did, "TITLE", s), -4131);
    // getRecord never copies past the caller's buffer.
    char small[4];
    // The fixed record is 33 bytes and the buffer 4, so the call reports the shortage instead of
    // filling what fits and succeeding.
    EXPECT_EQ(v.q.getRecord(nullptr, v.tbl.STATIC_SEC_DB, did, small, sizeof small), DB_BUFFER_SMALL);
}

// A read of named sections answers what the whole document's read answers
// for those names, in the names' order, reading only their records.
TEST_P(Documents, NamedSectionReads) {
    q_rec_t did = 0;
    ASSERT_EQ(insert({{"SYS.CDATE", "20070101000000"},
                      {"TITLE", "hello"},
                      {"YEAR", "-12"},
                      {"CODE", "AB"},
                      {"FLAG", "TRUE"},
                      {"PRICE", "2.25"}},
                     did),
              0);
    int rc;
    const std::vector<section_t> whole = read(did, rc);
    ASSERT_EQ(rc, 0);
    // The lists cover another order than the schema's, unknown names before and after a known one,
    // a name given twice, sections filled in at insertion, no names at all and only an unknown
    // name. Unknown names are skipped without an error.
    const std::vector<std::vector<std::string>> lists = {
        {"TITLE"},
        {"YEAR", "TITLE", "SYS.CDATE"},
        {"NOSUCH", "FLAG", "NOSUCH"},
        {"TITLE", "TITLE"},
        {"UNUM", "PRICE", "CODE", "SYS.UDATE"},
        {},
        {"NOSUCH"},
    };
    for (const std::vector<std::string>& names : lists) {
        // The outer loop runs over the names, so order and repeats follow the request: TITLE twice
        // yields two entries, and NOSUCH, FLAG, NOSUCH yields one.
        std::vector<section_t> expected;
        for (const std::string& n : names)
            for (const section_t& s : whole)
                if (s.secName == n) expected.push_back(s);
        std::vector<section_t> got = {section_t("KEPT", "x")};  // appended to, never cleared
        ASSERT_EQ(v.q.ReadSections(nullptr, v.tbl, v.sc, did, names, got), 0);
        // This has to stop the round when it fails, because the loop below indexes got by the
        // expected size.
        ASSERT_EQ(got.size(), expected.size() + 1);
        EXPECT_EQ(got[0].secName, "KEPT");
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(got[i + 1].secName, expected[i].secName);
            EXPECT_EQ(got[i + 1].secVal, expected[i].secVal);
            EXPECT_EQ(got[i + 1].secLen, expected[i].secLen);
        }
    }
    std::vector<section_t> got;
    // A missing document fails the whole call with ReadDocument's code, unlike an unknown name.
    EXPECT_EQ(v.q.ReadSections(nullptr, v.tbl, v.sc, 99, {"TITLE"}, got), -4104);
    // A damaged variable record fails the reads that name its section only.
    q_rec_t one = 1;
    std::string bad("\xF0\xFF\xFF\x7F", 4);
    DBT k = bdb::dbt(&one, sizeof one), d = bdb::dbt(bad.data(), bad.size());
    ASSERT_EQ(v.tbl.VARIABLE_SEC_DB->put(v.tbl.VARIABLE_SEC_DB, nullptr, &k, &d, 0), 0);
    got.clear();
    // YEAR could be read, but one damaged record among the requested sections fails the call. The
    // next read leaves TITLE out and succeeds on the same document.
    EXPECT_EQ(v.q.ReadSections(nullptr, v.tbl, v.sc, did, {"YEAR", "TITLE"}, got), -4131);
    got.clear();
    ASSERT_EQ(v.q.ReadSections(nullptr, v.tbl, v.sc, did, {"YEAR", "CODE"}, got), 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].secVal, "-12");
    EXPECT_EQ(got[1].secVal, "AB");
}

// Texts of every length class, read one after another in the same thread
// (short after long and long after short, a text of megabytes among them),
// come back whole, each as it was stored.
TEST_P(Documents, TextsOfAnyLengthReadInTurn) {
    // The lengths sit just below, at and just above 4096, with tiny texts placed directly after
    // large ones. The largest, 3u << 20, is 3145728 bytes.
    const std::size_t lengths[] = {5, 4095, 4096, 4097, 60000, 3, 3u << 20, 4100, 1};
    std::vector<q_rec_t> ids;
    std::vector<std::string> texts;
    for (std::size_t n : lengths) {
        std::string text(n, '\0');
        // The first letter depends on the length and each step moves on by 7, which shares no
        // factor with 26, so all letters pass before the pattern repeats. Length 5 gives "fmtah".
        // Bytes left over from another text or shifted within one would show.
        for (std::size_t i = 0; i < n; ++i) text[i] = static_cast<char>('a' + (i * 7 + n) % 26);
        q_rec_t did = 0;
        ASSERT_EQ(insert({{"TITLE", text}}, did), 0) << n;
        ids.push_back(did);
        texts.push_back(text);
    }
    // The second round reads the texts that precede the megabytes one again after it.
    for (int round = 0; round < 2; ++round)
        for (std::size_t i = 0; i < ids.size(); ++i) {
            std::vector<section_t> got;
            ASSERT_EQ(v.q.ReadSections(nullptr, v.tbl, v.sc, ids[i], {"TITLE"}, got), 0) << lengths[i];
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].secLen, static_cast<std::int32_t>(lengths[i]));
            // The texts are compared inside EXPECT_TRUE so that a failure prints the length and
            // not megabytes of text.
            EXPECT_TRUE(got[0].secVal == texts[i]) << lengths[i];
        }
}

// TEST_P bodies run only for a fixture that has been instantiated, so this line is what makes the
// tests above run at all.
QSM_IN_BOTH_MODES(Documents);
