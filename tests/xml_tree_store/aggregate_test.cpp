// Document list in primary-key order and aggregates over a section index.
#include <gtest/gtest.h>

#include "support/xml_fixture.h"

class AggregateTest : public XmlTableTest {
protected:
    void SetUp() override {
        XmlTableOptions o;
        o.numberIndex = true;
        open_table(o);
    }
    // Postings of one indexed section: value -> documents holding it.
    void index(const char* section, const std::vector<std::pair<std::string, q_rec_t>>& postings) {
        Q_IDXHandler idx;
        ASSERT_EQ(db.OpenIndex(tbl, schema, section, bt_compare_t(3), idx), 0);
        DB_TXN* txn = begin();
        for (const auto& p : postings) {
            // One container per posting, so a value listed for two documents is appended twice,
            // once under each document id, with a single default location.
            mapContainer m(p.second, 1, false, {{p.first, {locinfo_t()}}});
            ASSERT_EQ(db.AppendIndex(txn, idx, m), 0);
        }
        commit(txn);
        ASSERT_EQ(db.CloseIndex(idx), 0);
    }
    revo_result_t run(const char* section, int func, int expectCode = 0) {
        // Failures are recorded with EXPECT because a function that returns a value cannot use the
        // ASSERT macros. The result is returned even when an error code was expected.
        revo_result_t r;
        EXPECT_EQ(db.REVO_Aggregation_Function(nullptr, tbl, schema, section, revo_function_t(func), r), expectCode)
            << section << " " << func;
        return r;
    }
};

TEST_F(AggregateTest, IntegerSection) {
    // The values tell numeric order from text order: as text "10" would be the least and "7" the
    // greatest, while the expected results are 5 and 25. The value 5 counts once per document, so
    // the sum is 5+5+7+10+25 = 52 and the average 52/5 is cut to 10.
    index("NUM", {{"5", 1}, {"5", 2}, {"7", 3}, {"10", 4}, {"25", 5}});
    struct Case {
        int func;
        const char* value;
    } cases[] = {{1, "5"}, {2, "25"}, {3, "52"}, {4, "10"}, {5, "5"}};
    for (const auto& c : cases) {
        const revo_result_t r = run("NUM", c.func);
        EXPECT_EQ(r.value, c.value) << c.func;
        EXPECT_TRUE(r.found) << c.func;
        EXPECT_EQ(r.dataType, 1);
    }
    EXPECT_EQ(run("NUM", 5).count, 5u);
}

TEST_F(AggregateTest, IntegerAverageTruncatesAndFloatAverageKeepsTheFraction) {
    index("NUM", {{"5", 1}, {"5", 2}, {"7", 3}});
    // 5+5+7 = 17, and 17/3 is cut to 5.
    EXPECT_EQ(run("NUM", 3).value, "17");
    EXPECT_EQ(run("NUM", 4).value, "5");  // integer division
    index("PRICE", {{"1", 1}, {"2", 2}});
    // (1+2)/2 keeps its half, while the whole sum below is written without a decimal point.
    EXPECT_EQ(run("PRICE", 4).value, "1.5");
    EXPECT_EQ(run("PRICE", 3).value, "3");
}

TEST_F(AggregateTest, SumDoesNotWrapAt32Bits) {
    std::vector<std::pair<std::string, q_rec_t>> p;
    // Three times 2000000000 is 6000000000, above the unsigned 32-bit limit of 4294967295 as well
    // as the signed one.
    for (q_rec_t d = 1; d <= 3; ++d) p.emplace_back("2000000000", d);
    index("NUM", p);
    EXPECT_EQ(run("NUM", 3).value, "6000000000");
    EXPECT_EQ(run("NUM", 4).value, "2000000000");
}

// Unsigned values above 2^31 keep their value in the sum and the average
// (a signed reading would clamp them, 32-bit sums would wrap).
TEST_F(AggregateTest, UnsignedValuesAboveTwoToThe31) {
    // The sum is 7000000000 + 2 * 4294967295 = 15589934590. A quarter of it is 3897483647.5, which
    // loses its fraction.
    index("BYTES", {{"3000000000", 1}, {"4000000000", 2}, {"4294967295", 3}, {"4294967295", 4}});
    struct Case {
        int func;
        const char* value;
    } cases[] = {{1, "3000000000"}, {2, "4294967295"}, {3, "15589934590"}, {4, "3897483647"}};
    for (const auto& c : cases) {
        const revo_result_t r = run("BYTES", c.func);
        EXPECT_EQ(r.value, c.value) << c.func;
        EXPECT_EQ(r.dataType, 2);
    }
}

TEST_F(AggregateTest, EmptyIndexAndRefusedSections) {
    index("NUM", {});
    Q_IDXHandler idx;  // creates the empty index files
    ASSERT_EQ(db.OpenIndex(tbl, schema, "NUM", bt_compare_t(3), idx), 0);
    ASSERT_EQ(db.CloseIndex(idx), 0);
    EXPECT_FALSE(run("NUM", 1).found);
    // With no postings the sum still carries the text "0", so a caller must look at `found` to
    // tell it from a real zero. A count of 0 is a valid answer and has `found` set.
    revo_result_t sum = run("NUM", 3);
    EXPECT_EQ(sum.value, "0");
    EXPECT_FALSE(sum.found);
    EXPECT_FALSE(run("NUM", 4).found);
    revo_result_t count = run("NUM", 5);
    EXPECT_TRUE(count.found);
    EXPECT_EQ(count.count, 0u);
    // TITLE gets a posting first, so the refusal of its sum cannot come from an empty index.
    index("TITLE", {{"x", 1}});
    run("TITLE", 3, -4603);
    run("NOSUCH", 1, -4119);
    run("DOCUMENT", 1, -4117);
}

TEST_F(AggregateTest, DocumentListFollowsThePrimaryKeys) {
    // On a table without documents the call succeeds and leaves what the vector already held.
    std::vector<q_rec_t> ids{42};
    ASSERT_EQ(db.DocListOrderByPK(tbl, ids), 0);
    EXPECT_EQ(ids, std::vector<q_rec_t>({42}));
    q_rec_t id = 0;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(insert(0, pNONE, id), 0);
    // Keys in another order than the ids.
    DB_TXN* txn = begin();
    for (q_rec_t d = 1; d <= 3; ++d) {
        std::string k;
        // Replaces the generated key of each document by a letter falling with the id: 1 gets "c",
        // 2 gets "b" and 3 gets "a", so key order is 3, 2, 1.
        db.sysGenPKey(d, k);
        ASSERT_EQ(db.DeletePKey(txn, tbl, k), 0);
        ASSERT_EQ(db.InsertPKey(txn, tbl, std::string(1, char('d' - d)), pkentity_t(d, false)), 0);
    }
    commit(txn);
    ids.clear();
    ASSERT_EQ(db.DocListOrderByPK(tbl, ids), 0);
    EXPECT_EQ(ids, std::vector<q_rec_t>({3, 2, 1}));
}
