// The term-frequency dump over a small volume: table T with a token section
// S ("x" in three of four documents, one Korean term), a numeric section NUM
// and an unindexed section RAW. Output bytes are compared exactly (terms in
// EUC-KR); failures print their line and leave the volume closed.
#include <gtest/gtest.h>

#include "common/test_files.h"
#include "dump/dump_m.h"

namespace {

// Each test gets a new volume whose index postings are written by hand, and one dump_m that reads
// it back through term_frequency(). SetUp has to close the table and the database before a test
// starts, because the dump opens the volume itself. Tests change the public fields of d between
// runs, so one object serves several dumps and whatever a run leaves in it carries over to the
// next. Every run goes through dumpToStdout, which catches stray output as well as the listing,
// and volumeClosed then shows whether the dump let go of the volume.
class TermFrequency : public ::testing::Test {
protected:
    void SetUp() override {
        qsm_m q;
        ASSERT_EQ(q.CreateDatabase("db", dir.path()), 0);
        ASSERT_EQ(q.OpenDatabase("db", dir.path(), true), 0);
        Q_TABLE_SCHEMA s;
        s.BS = {Basic_Section("S", "QSTRING", "INDEX_BY_TOKEN", ""),
                Basic_Section("NUM", "QINT", "INDEX_AS_NUMERIC", ""),
                Basic_Section("RAW", "QSTRING", "DO_NOT_INDEX", "")};
        ASSERT_EQ(q.CreateSchema(nullptr, "SCH", s), 0);
        ASSERT_EQ(q.CreateTable(nullptr, "T", "SCH", "", 1), 0);
        Q_TABLE_SCHEMA sc;
        Q_TABLEHandler t;
        ASSERT_EQ(q.OpenTable(nullptr, "T", sc, t), 0);
        // "x" is given to documents 1, 2 and 3, so it is listed with 3, while each other term is
        // in one document and is listed with 1. The Korean term goes in as six UTF-8 bytes and is
        // expected back as four EUC-KR bytes.
        add(q, t, sc, "S", {{1, {"x", "a"}}, {2, {"x", "b"}}, {3, {"x", "\xED\x95\x9C\xEA\xB8\x80"}}, {4, {"c"}}});
        add(q, t, sc, "NUM", {{1, {"10"}}, {2, {"9"}}});
        ASSERT_EQ(q.CloseTable(t), 0);
        ASSERT_EQ(q.CloseDatabase(dir.path()), 0);
        d.set_argument("home", dir.path());
        d.set_argument("db", "db");
        d.set_argument("table", "T");
        d.set_argument("secname", "S");
    }

    // Appends one mapContainer per document straight to the section's index, with no text or
    // tokenizer involved. stf is the number of terms listed, and each term gets the single
    // location (0, 0), so the dump's counts depend only on the lists passed in. The index is
    // closed here, before SetUp closes the table.
    void add(qsm_m& q, const Q_TABLEHandler& t, const Q_TABLE_SCHEMA& sc, const std::string& sec,
             const std::vector<std::pair<q_rec_t, std::vector<std::string>>>& docs) {
        Q_IDXHandler idx;
        ASSERT_EQ(q.OpenIndex(t, sc, sec, bt_compare_t(3), idx), 0);
        for (const auto& [did, terms] : docs) {
            mapContainer m;
            m.did = did;
            m.stf = static_cast<std::uint32_t>(terms.size());
            for (const std::string& term : terms) m.locMap[term].emplace_back(0, 0);
            ASSERT_EQ(q.AppendIndex(nullptr, idx, m), 0);
        }
        ASSERT_EQ(q.CloseIndex(idx), 0);
    }

    // Runs the dump with output to standard output; its return in `rc`.
    std::string dumpToStdout(std::uint32_t min, int& rc) {
        ::testing::internal::CaptureStdout();
        rc = d.term_frequency(min);
        return ::testing::internal::GetCapturedStdout();
    }

    // True when no process holds the volume: it opens in the other mode.
    bool volumeClosed() {
        qsm_m q;
        if (q.OpenDatabase("db", dir.path(), false) != 0) return false;
        return q.CloseDatabase(dir.path()) == 0;
    }

    // Declared before d, so the directory object is destroyed after the dump that works in it.
    TempDir dir;
    dump_m d;
};

}  // namespace

TEST_F(TermFrequency, FileOfTheTermsAtOrAboveTheMinimum) {
    // The minimum is inclusive: 3 still lists "x", and 0 gives the same list as 1. The numeric
    // section is expected in number order, 9 before 10, although as text "10" would sort first.
    const std::string all = "[a]:(1)\n[b]:(1)\n[c]:(1)\n[x]:(3)\n[\xC7\xD1\xB1\xDB]:(1)\n";
    const struct {
        std::string sec;
        std::uint32_t min;
        std::string file;
    } cases[] = {
        {"S", 2, "[x]:(3)\n"}, {"S", 3, "[x]:(3)\n"}, {"S", 0, all},
        {"S", 1, all},         {"S", 10, ""},         {"NUM", 0, "[9]:(1)\n[10]:(1)\n"},
    };
    d.set_flag('f');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sec + " " + std::to_string(c.min));
        d.secname = c.sec;
        // A run leaves the suffixed name in d.output, so the base name is set again for each case.
        // All cases write the same file; the empty result for minimum 10 follows a full list, so
        // it also shows that old content is replaced.
        d.output = dir.file("out");
        std::uint32_t min = c.min;
        // Starts at a value the dump is not expected to return, so the check for 0 cannot pass on
        // a leftover.
        int rc = -1;
        EXPECT_EQ(dumpToStdout(min, rc), "");
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(d.output, dir.file("out.term.frequency"));
        EXPECT_EQ(ReadFileBytes(dir.file("out.term.frequency")), c.file);
    }
    EXPECT_TRUE(volumeClosed());
}

TEST_F(TermFrequency, StandardOutputWithoutFlagF) {
    int rc = -1;
    EXPECT_EQ(dumpToStdout(2, rc), "[x]:(3)\n");
    EXPECT_EQ(rc, 0);
    // Without the flag no file name is made up: the suffix is not added and the output stays
    // empty.
    EXPECT_EQ(d.output, "");
}

TEST_F(TermFrequency, FailuresPrintOneLineAndCloseEverything) {
    // Supplies only the expected message texts. It opens nothing, so it does not hold the volume
    // while the dump runs.
    qsm_m q;
    const struct {
        const char* what;
        std::string db, sec, output;
        std::string printed;
    } cases[] = {
        {"unknown section", "db", "NOPE", "", "Invalid Section name :NOPE\n"},
        {"unindexed section", "db", "RAW", "", q.err_msg(-4117) + "\n"},
        {"unknown database", "nodb", "S", "", q.err_msg(-4005) + "\n"},
        {"output not creatable", "db", "S", dir.file("no/such/dir/out"),
         "file[" + dir.file("no/such/dir/out") + ".term.frequency] open failed....\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        d.db = c.db;
        d.secname = c.sec;
        d.output = c.output;
        // Assigned directly rather than through set_flag, because it must also go back to false.
        // Only the last case names an output file, and the others print to standard output.
        d.f_flag = !c.output.empty();
        int rc = 0;
        EXPECT_EQ(dumpToStdout(0, rc), c.printed);
        EXPECT_EQ(rc, 1);
        // Checked after every failure, since the dump may stop before the volume is opened
        // (unknown database) or after (unknown section), and a volume left open would disturb the
        // next case.
        EXPECT_TRUE(volumeClosed());
    }
}

TEST(DumpEngine, OptionLettersAndArgumentNames) {
    dump_m d;
    // The letters are case sensitive: "i" and "I" set separate flags. An unknown letter or
    // argument name is reported by a false return, and giving an argument twice keeps the last
    // value.
    for (char c : std::string("acdiIphnxtfrs")) EXPECT_TRUE(d.set_flag(c)) << c;
    EXPECT_TRUE(d.I_flag && d.i_flag && d.s_flag);
    EXPECT_FALSE(d.set_flag('z'));
    EXPECT_TRUE(d.set_argument("home", "/a"));
    EXPECT_TRUE(d.set_argument("home", "/b"));
    EXPECT_EQ(d.home, "/b");
    EXPECT_TRUE(d.set_argument("recid", "5"));
    EXPECT_EQ(d.recid, "5");
    EXPECT_FALSE(d.set_argument("bogus", "x"));
}
