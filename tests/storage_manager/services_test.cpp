// Sequences, transactions, time texts, conversions and error texts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstring>
#include <set>

#include "support/qsm_test_volume.h"

namespace {

class Sequences : public TableInBothModes {
protected:
    Q_TABLE_SCHEMA TableSchema() const override { return SchemaBuilder().Add("A", "QINT").schema; }
};

}  // namespace

TEST_P(Sequences, SetDrawListDelete) {
    std::uint32_t x = 0;
    // A start value of 0 is refused and creates nothing, so both reads that follow still report a
    // missing sequence.
    EXPECT_EQ(v.q.SetSequence(nullptr, v.tbl, "A", 0), -4035);
    EXPECT_EQ(v.q.GetSequence(nullptr, v.tbl, "A", x, false), -4400);
    EXPECT_EQ(v.q.GetSequence(nullptr, v.tbl, "A", x, true), -4400);
    ASSERT_EQ(v.q.SetSequence(nullptr, v.tbl, "B", 5), 0);
    // With true the call returns the stored value and advances it; with false it only looks.
    // Starting from 5, two draws return 5 and 6, and both looks then see 7.
    ASSERT_EQ(v.q.GetSequence(nullptr, v.tbl, "B", x, true), 0);
    EXPECT_EQ(x, 5u);
    ASSERT_EQ(v.q.GetSequence(nullptr, v.tbl, "B", x, true), 0);
    EXPECT_EQ(x, 6u);
    ASSERT_EQ(v.q.GetSequence(nullptr, v.tbl, "B", x, false), 0);
    EXPECT_EQ(x, 7u);
    ASSERT_EQ(v.q.GetSequence(nullptr, v.tbl, "B", x, false), 0);
    EXPECT_EQ(x, 7u);
    // The store holds the next value to hand out, as four little-endian bytes. The explicit length
    // 4 is needed because the text contains zero bytes.
    EXPECT_EQ(RawValue(v.tbl.SEQ_DB, "B"), std::string("\x07\0\0\0", 4));
    ASSERT_EQ(v.q.SetSequence(nullptr, v.tbl, "A", 1), 0);
    std::vector<std::string> names;
    std::vector<std::uint32_t> values;
    ASSERT_EQ(v.q.AllSequence(nullptr, v.tbl, names, values), 0);
    // A was set after B but is listed first, since the names come back in key order; values run
    // parallel to names.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(values, (std::vector<std::uint32_t>{1, 7}));
    EXPECT_EQ(v.q.DelSequence(nullptr, v.tbl, "A"), 0);
    EXPECT_EQ(v.q.DelSequence(nullptr, v.tbl, "A"), -4400);
}

TEST_P(Sequences, DrawsFromSeveralProcessesAreDistinct) {
    ASSERT_EQ(v.q.SetSequence(nullptr, v.tbl, "S", 1), 0);
    const int kChildren = 3, kDraws = 100;
    int pipes[kChildren][2];
    // The pipes must exist before the children start, so that they inherit the write ends.
    for (auto& p : pipes) ASSERT_EQ(::pipe(p), 0);
    // The pipes are read only after InChildren returns, so the output has to fit the pipe buffers:
    // 100 draws of 4 bytes are 400 bytes per child. The return codes 3 and 4 tell a failed draw
    // from a failed write.
    InChildren(kChildren, [&](int c, qsm_m& q, Q_TABLEHandler& t) {
        for (int i = 0; i < kDraws; ++i) {
            std::uint32_t x = 0;
            if (q.GetSequence(nullptr, t, "S", x, true) != 0) return 3;
            if (::write(pipes[c][1], &x, sizeof x) != sizeof x) return 4;
        }
        return 0;
    });
    std::set<std::uint32_t> seen;
    std::size_t total = 0;
    // The parent's own write end has to be closed first; while it is open, read() would wait for
    // more data instead of reporting the end.
    for (auto& p : pipes) {
        ::close(p[1]);
        std::uint32_t x;
        while (::read(p[0], &x, sizeof x) == sizeof x) {
            seen.insert(x);
            ++total;
        }
        ::close(p[0]);
    }
    EXPECT_EQ(total, static_cast<std::size_t>(kChildren * kDraws));
    // A number drawn twice would be counted twice in total but kept once in the set, so equal
    // sizes mean 300 distinct draws.
    EXPECT_EQ(seen.size(), total);
}

QSM_IN_BOTH_MODES(Sequences);

TEST(Transactions, AbortDiscardsCommitKeeps) {
    TestVolume v;
    ASSERT_EQ(v.Open(true), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
    DB_TXN* t = nullptr;
    q_rec_t did = 0;
    ASSERT_EQ(v.q.BeginXct(nullptr, &t), 0);
    ASSERT_EQ(v.q.InsertDocument(t, v.tbl, v.sc, {{"A", "gone"}}, did), 0);
    ASSERT_EQ(v.q.AbortXct(t), 0);
    std::vector<section_t> d;
    // did still holds the id handed out inside the aborted transaction, and no document is found
    // under it.
    EXPECT_EQ(v.q.ReadDocument(nullptr, v.tbl, v.sc, did, d), -4104);
    ASSERT_EQ(v.q.BeginXct(nullptr, &t), 0);
    DB_TXN* child = nullptr;
    ASSERT_EQ(v.q.BeginXct(t, &child), 0);
    ASSERT_EQ(v.q.InsertDocument(child, v.tbl, v.sc, {{"A", "kept"}}, did), 0);
    // Committing the child only hands its changes to the parent; they become permanent with the
    // parent's commit, so the child has to finish first.
    ASSERT_EQ(v.q.CommitXct(child), 0);
    ASSERT_EQ(v.q.CommitXct(t), 0);
    ASSERT_EQ(v.q.ReadDocument(nullptr, v.tbl, v.sc, did, d), 0);
    EXPECT_EQ(d[0].secVal, "kept");
    // The checkpoint comes before the log removal because Berkeley DB gives up only log files that
    // recovery no longer needs.
    EXPECT_EQ(v.q.CheckPoint(), 0);
    EXPECT_EQ(v.q.Log_Remove(v.dir.path(), false), 0);
    EXPECT_EQ(v.q.Log_Remove(v.dir.path(), true), 0);
}

TEST(Transactions, NoneInConcurrentStoreMode) {
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    DB_TXN* t = nullptr;
    EXPECT_EQ(v.q.BeginXct(nullptr, &t), -4230);
}

TEST(TimeTexts, ConversionsAndUpdateTime) {
    qsm_m q;
    // Comparing texts after a round trip, not the number in between, keeps the test independent of
    // the time zone.
    EXPECT_EQ(q.conv_time(q.conv_time(std::string("20070101000000"))), "20070101000000");
    // Month 13 of 2007 carries over into January 2008 and is not rejected.
    EXPECT_EQ(q.conv_time(std::string("20071301000000")), q.conv_time(std::string("20080101000000")));
    std::string now;
    ASSERT_EQ(q.get_time_string(now), 0);
    EXPECT_EQ(now.size(), 14u);
    std::vector<section_t> doc{{"SYS.UDATE", "20000101000000"}};
    q.set_update_time(doc);
    ASSERT_EQ(doc.size(), 1u);
    EXPECT_EQ(doc[0].secVal, "20000101000000");
    doc.clear();
    q.set_update_time(doc);
    ASSERT_EQ(doc.size(), 1u);
    // Without a SYS.UDATE section a marker is appended in place of a time; it is 14 characters
    // long, the same as a time text.
    EXPECT_EQ(doc[0].secVal, "_QUARVEL_DATE_");
    EXPECT_EQ(doc[0].secLen, 14);
}

TEST(TextConversions, Table) {
    qsm_m q;
    EXPECT_EQ(q.str2i("12abc"), 12);
    EXPECT_EQ(q.str2i(" 7"), 7);
    EXPECT_EQ(q.str2i(""), 0);
    EXPECT_EQ(q.str2i("word"), 0);
    EXPECT_EQ(q.str2ui("42"), 42u);
    EXPECT_EQ(q.str2f("1e3"), 1000.0f);
    EXPECT_EQ(q.i2str(-7), "-7");
    EXPECT_EQ(q.f2str(1.5f), "1.5");
    EXPECT_EQ(q.f2str(2.0f), "2");
    // Floats are written with six significant digits and without trailing zeros.
    EXPECT_EQ(q.f2str(3.14159265f), "3.14159");
    EXPECT_EQ(q.f2str(1e20f), "1e+20");
    EXPECT_EQ(q.qrec2str(q.str2qrec("4000000000")), "4000000000");
    // The foundation's out-of-range rule: the nearest limit.
    EXPECT_EQ(q.str2i("99999999999"), INT_MAX);
    EXPECT_EQ(q.str2i("-2147483649"), INT_MIN);
    // A negative text gives 0 for the unsigned type and does not wrap around to 4294967295.
    EXPECT_EQ(q.str2ui("-1"), 0u);
    EXPECT_EQ(q.str2qrec("4294967296"), 4294967295u);
    EXPECT_EQ(q.str2f("-1e999"), -FLT_MAX);
}

TEST(ErrorTexts, FourSources) {
    qsm_m q;
    EXPECT_EQ(q.err_msg(0), "Successful return: 0");
    EXPECT_EQ(q.err_msg(ENOENT), std::strerror(ENOENT));
    EXPECT_EQ(q.err_msg(DB_NOTFOUND), db_strerror(DB_NOTFOUND));
    EXPECT_EQ(q.err_msg(-4400), "QSM_SEQUENCE: Sequence not found");
    // The two blanks before __db.stat belong to the expected text.
    EXPECT_EQ(q.err_msg(-4015), "QSM_DB_ENVIRONMENT: Cannot create  __db.stat file");
    // A code that no source knows gives an empty text, not an error.
    EXPECT_EQ(q.err_msg(-4999), "");
}
