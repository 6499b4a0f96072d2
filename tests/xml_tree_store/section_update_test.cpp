// Bulk overwrite of one section in every stored document, in both modes:
// every document (one without a primary key among them) gets the value,
// fixed-record conversions, variable records kept or added, refusals that
// change nothing, and a caller's transaction.
#include <gtest/gtest.h>

#include "support/plain_table.h"

namespace {

// Each test runs twice, because the bool parameter goes to PlainVolume as its logging flag. SetUp
// builds one table with a section of each type under test and three documents that differ in what
// they leave out.
class SectionUpdate : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_EQ(v.status(), 0);
        ASSERT_EQ(v.MakeTable("T", {Basic_Section("CODE", "QCHAR[4]", "DO_NOT_INDEX", ""),
                                    Basic_Section("FLAG", "QBOOL", "DO_NOT_INDEX", ""),
                                    Basic_Section("D", "QDATE", "DO_NOT_INDEX", "20000101000000"),
                                    Basic_Section("NOTE", "QSTRING", "DO_NOT_INDEX", ""),
                                    Basic_Section("N", "QINT", "DO_NOT_INDEX", ""),
                                    Basic_Section("F", "QFLOAT", "DO_NOT_INDEX", "")}),
                  0);
        // The second document has no NOTE, so its slot starts without a variable record; the third
        // has a NOTE but no primary key. An update that walked the key store instead of the
        // documents would miss the third.
        docs = {v.Insert({{"CODE", "A1"}, {"NOTE", "old one"}, {"N", "1"}}, "A1"), v.Insert({{"CODE", "B2"}}, "B2"),
                v.Insert({{"CODE", "C3"}, {"NOTE", "old three"}})};  // no primary key
        for (q_rec_t d : docs) ASSERT_NE(d, 0u);
    }
    // The section's value in every document, in document order.
    std::vector<std::string> values(const std::string& sec) {
        std::vector<std::string> out;
        for (q_rec_t d : docs) out.push_back(v.Value(d, sec));
        return out;
    }
    std::vector<std::string> all(const std::string& x) { return std::vector<std::string>(docs.size(), x); }
    // Returns 0 when the document's NOTE slot refers to no variable record, which is different
    // from a record of length 0. Value() reads both as empty text, so tests that care about the
    // record itself must ask here.
    q_rec_t noteRecord(q_rec_t d) {
        q_rec_t r = 0;
        EXPECT_EQ(v.q.varRecordID(nullptr, v.tbl, v.sc, d, "NOTE", r), 0);
        return r;
    }

    PlainVolume v{GetParam()};
    // In insertion order, which values() keeps, so index 1 is the document without a NOTE in every
    // expected list.
    std::vector<q_rec_t> docs;
};

}  // namespace

TEST_P(SectionUpdate, FixedRecordValues) {
    // The cases run in order on the same documents, so each one overwrites what the previous one
    // left. That matters for CODE: "abcdef" is cut to the four bytes "abcd", and "ab" written next
    // would still read "abcd" if the last two bytes were not cleared. For FLAG, "T" and "true" in
    // any letter case read back as TRUE, while "1" does not.
    const struct {
        const char* sec;
        const char* value;
        const char* reads;
    } cases[] = {
        {"CODE", "abcdef", "abcd"}, {"CODE", "ab", "ab"},  // the rest of the field is zeroed
        {"CODE", "", ""},           {"FLAG", "T", "TRUE"},
        {"FLAG", "1", "FALSE"},     {"FLAG", "true", "TRUE"},
        {"FLAG", "F", "FALSE"},     {"FLAG", "TrUe", "TRUE"},
        {"FLAG", "", "FALSE"},      {"D", "20240102030405", "20240102030405"},
        {"N", "-42", "-42"},        {"F", "2.5", "2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sec) + "=" + c.value);
        ASSERT_EQ(v.q.UpdateStaticSection(nullptr, v.tbl, v.sc, c.sec, c.value), 0);
        EXPECT_EQ(values(c.sec), all(c.reads));
    }
    // The date keyword stands for the current time, which cannot be compared with a fixed text.
    // Clock readings taken before and after the update bound it instead; both bounds are inclusive
    // because the clock may not advance between the calls.
    std::uint32_t before = 0, after = 0;
    ASSERT_EQ(v.q.get_time(before), 0);
    ASSERT_EQ(v.q.UpdateStaticSection(nullptr, v.tbl, v.sc, "D", "_QUARVEL_DATE_"), 0);
    ASSERT_EQ(v.q.get_time(after), 0);
    for (const std::string& d : values("D")) {
        const std::uint32_t t = v.q.conv_time(d);
        EXPECT_TRUE(t >= before && t <= after) << d;
    }
    // The other sections are as they were.
    EXPECT_EQ(values("NOTE"), (std::vector<std::string>{"old one", "", "old three"}));
}

TEST_P(SectionUpdate, RefusalsChangeNothing) {
    // A known valid date goes in first, so that a refused value which had reached even one record
    // would show in the comparison after the loop.
    ASSERT_EQ(v.q.UpdateStaticSection(nullptr, v.tbl, v.sc, "D", "20240102030405"), 0);
    // The values fail in different ways: too few digits, month 13, a letter in the last place, and
    // a time before 1970.
    for (const char* bad : {"2024", "20241301000000", "2024010203040x", "19691231235959", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(v.q.UpdateStaticSection(nullptr, v.tbl, v.sc, "D", bad), -4322);
    }
    EXPECT_EQ(values("D"), all("20240102030405"));
    // The code depends on the call: the fixed-record update answers -4119 both for a variable
    // section and for an unknown name, while the variable update answers -4111 for a fixed section
    // and -4119 for an unknown one.
    EXPECT_EQ(v.q.UpdateStaticSection(nullptr, v.tbl, v.sc, "NOTE", "x"), -4119);
    EXPECT_EQ(v.q.UpdateStaticSection(nullptr, v.tbl, v.sc, "NOPE", "x"), -4119);
    EXPECT_EQ(v.q.UpdateVariableSection(nullptr, v.tbl, v.sc, "CODE", "x"), -4111);
    EXPECT_EQ(v.q.UpdateVariableSection(nullptr, v.tbl, v.sc, "NOPE", "x"), -4119);
    EXPECT_EQ(values("NOTE"), (std::vector<std::string>{"old one", "", "old three"}));
    EXPECT_EQ(values("CODE"), (std::vector<std::string>{"A1", "B2", "C3"}));
}

TEST_P(SectionUpdate, VariableRecordsKeptOrAdded) {
    // The ids are taken before the update so that the later comparison can prove the existing
    // records were rewritten in place, even though the new text is longer than "old one" and "old
    // three".
    const q_rec_t r1 = noteRecord(docs[0]), r3 = noteRecord(docs[2]);
    ASSERT_NE(r1, 0u);
    ASSERT_EQ(noteRecord(docs[1]), 0u);
    ASSERT_EQ(v.q.UpdateVariableSection(nullptr, v.tbl, v.sc, "NOTE", "a longer new text"), 0);
    EXPECT_EQ(values("NOTE"), all("a longer new text"));
    EXPECT_EQ(noteRecord(docs[0]), r1);
    EXPECT_EQ(noteRecord(docs[2]), r3);
    // The document that had no record must get one of its own; sharing r1 or r3 would tie two
    // documents to the same text.
    const q_rec_t r2 = noteRecord(docs[1]);
    EXPECT_NE(r2, 0u);
    EXPECT_NE(r2, r1);
    EXPECT_NE(r2, r3);

    // Empty text empties the records but does not remove them: each slot still leads to a record,
    // now of length 0.
    ASSERT_EQ(v.q.UpdateVariableSection(nullptr, v.tbl, v.sc, "NOTE", ""), 0);
    EXPECT_EQ(values("NOTE"), all(""));
    for (q_rec_t d : docs) {
        // Starts at -1 so that the 0 expected below can only come from the call.
        int len = -1;
        ASSERT_EQ(v.q.varRecordLen(nullptr, v.tbl.VARIABLE_SEC_DB, noteRecord(d), len), 0);
        EXPECT_EQ(len, 0);
    }
    EXPECT_EQ(noteRecord(docs[1]), r2);
    EXPECT_EQ(values("CODE"), (std::vector<std::string>{"A1", "B2", "C3"}));
}

// MakeTable closes the table from SetUp and points v.tbl and v.sc at "E", so the ids in docs do
// not belong to the open table here. With no document to change, both updates succeed and no
// variable record is created.
TEST_P(SectionUpdate, EmptyTable) {
    ASSERT_EQ(v.MakeTable("E", {Basic_Section("CODE", "QCHAR[4]", "DO_NOT_INDEX", ""),
                                Basic_Section("NOTE", "QSTRING", "DO_NOT_INDEX", "")}),
              0);
    EXPECT_EQ(v.q.UpdateStaticSection(nullptr, v.tbl, v.sc, "CODE", "x"), 0);
    EXPECT_EQ(v.q.UpdateVariableSection(nullptr, v.tbl, v.sc, "NOTE", "x"), 0);
    EXPECT_EQ(RecordCount(v.tbl.VARIABLE_SEC_DB), 0u);
}

INSTANTIATE_TEST_SUITE_P(BothModes, SectionUpdate, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Logging" : "ConcurrentStore"; });

// Runs in logging mode only and passes its own transaction to both updates. Document b has no
// NOTE, so the variable update has to add a record and fill its slot; the abort must undo that as
// well as the overwritten values.
TEST(SectionUpdateLogging, AbortedTransactionChangesNothing) {
    PlainVolume v(true);
    ASSERT_EQ(v.status(), 0);
    ASSERT_EQ(v.MakeTable("T", {Basic_Section("CODE", "QCHAR[4]", "DO_NOT_INDEX", ""),
                                Basic_Section("NOTE", "QSTRING", "DO_NOT_INDEX", "")}),
              0);
    const q_rec_t a = v.Insert({{"CODE", "A"}, {"NOTE", "kept"}}), b = v.Insert({{"CODE", "B"}});
    DB_TXN* t = nullptr;
    ASSERT_EQ(v.q.BeginXct(nullptr, &t), 0);
    ASSERT_EQ(v.q.UpdateStaticSection(t, v.tbl, v.sc, "CODE", "ZZ"), 0);
    ASSERT_EQ(v.q.UpdateVariableSection(t, v.tbl, v.sc, "NOTE", "gone"), 0);
    ASSERT_EQ(v.q.AbortXct(t), 0);
    EXPECT_EQ(v.Value(a, "CODE"), "A");
    EXPECT_EQ(v.Value(b, "CODE"), "B");
    EXPECT_EQ(v.Value(a, "NOTE"), "kept");
    EXPECT_EQ(v.Value(b, "NOTE"), "");
    // Starts at 1 so that the 0 expected below shows that the call reported an empty slot.
    q_rec_t r = 1;
    EXPECT_EQ(v.q.varRecordID(nullptr, v.tbl, v.sc, b, "NOTE", r), 0);
    EXPECT_EQ(r, 0u);
}
