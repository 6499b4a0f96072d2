// Retrieval in a stored set, multiple retrieval over groups of tables and
// the retrieval by a document's foreign key.
#include <gtest/gtest.h>

#include "support/query_nodes.h"
#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

// Checks retrieval that starts from something already stored: a result set, several groups of
// tables, or a document whose section value serves as a foreign key. For the first part, a set is
// written straight into the set store, narrowed with IRInResult, and both its hits and its
// describing texts are read back. For the second, MIR makes one set per table group, and these
// sets must be interchangeable with those of a plain IR. The foreign-key tests use a fixture with
// its own documents. In both fixtures the expected document ids follow the order of the add calls,
// counted per table.
class RedoSetRetrieval : public RedoTest {
protected:
    // Insertion order fixes the ids that the tests name: the i-th BOOK is document i, with ID
    // values b101 to b112.
    void SetUp() override {
        RedoTest::SetUp();
        // BOOK documents 1 to 12; "apple" in 9 and 12. PAPER 1 holds "apple" too.
        for (int i = 1; i <= 12; ++i)
            add("BOOK", {{"ID", "b" + std::to_string(100 + i)}, {"TI", i == 9 || i == 12 ? "apple" : "pear"}});
        add("PAPER", {{"ID", "p1"}, {"TI", "apple"}});
        add("NOTE", {{"TI", "memo"}});
        b = tid("BOOK");
        p = tid("PAPER");
    }
    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one; a failed read is reported and the test goes on.
    std::vector<set_post_t> read(q_rec_t set) {
        std::vector<set_post_t> hits;
        unsigned est = 0;
        EXPECT_EQ(sets->Set_read(set, est, hits), 0);
        return hits;
    }
    std::string meta(q_rec_t set, std::string* key = nullptr) {
        std::string k, query, stops, terms;
        unsigned est = 0;
        EXPECT_EQ(sets->Set_meta(set, est, k, query, stops, terms), 0);
        if (key) *key = k;
        return query;
    }
    // Stores a set for documents 5 and 9 without running a retrieval. The model number is the
    // first field of the key and the query text the sixth. Document 9 has the title "apple", so
    // exactly one stored hit also matches the narrowing query.
    q_rec_t source(int model) {
        q_rec_t n = 0;
        const std::string key = std::to_string(model) + ";BOOK ;0;0;0;pear;0;0;0;0;0; ;";
        EXPECT_EQ(sets->Set_insert(key, "pear", 2, {{b, 5, 0.5f}, {b, 9, 0.5f}}, "1;TI;of;", "0;", n), 0);
        return n;
    }
    short b = 0, p = 0;
};

TEST_F(RedoSetRetrieval, InResultIntersectsAndSumsWeights) {
    const q_rec_t set = source(0);
    ZEZORerevoVuri_v r;
    ASSERT_EQ(redo.IRInResult(set, "TI:apple", r, 0, true), 0);
    // "apple" stands in BOOK 9 and 12, but 12 is not in the stored set, so one hit is left.
    EXPECT_EQ(r.m_totalDF, 1u);
    EXPECT_EQ(r.m_guessingTotalDF, 1u);
    ASSERT_NE(r.m_setNum, 0u);
    EXPECT_NE(r.m_setNum, set);
    const std::vector<set_post_t> hits = read(r.m_setNum);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].TID, b);
    EXPECT_EQ(hits[0].DID, 9u);
    // The stored weight 0.5 plus the 1.0 that a model 0 retrieval gives a match.
    EXPECT_FLOAT_EQ(hits[0].Weight, 1.5f);
    std::string key, k, query, stops, terms;
    unsigned est = 0;
    ASSERT_EQ(sets->Set_meta(r.m_setNum, est, k, query, stops, terms), 0);
    EXPECT_EQ(query, "pear & TI:apple");
    // The eleventh field carries the number of the set that was narrowed. It is 0 in the key of an
    // ordinary retrieval, which keeps the two apart even when their query texts are equal.
    EXPECT_EQ(k, "0;BOOK ;0;0;0;pear & TI:apple;0;0;0;0;" + std::to_string(set) + "; ;");
    EXPECT_EQ(stops.substr(0, 9), "1;TI;of;");  // the stored stop words first

    // Again: the stored new set. The set's own query: the set itself.
    ZEZORerevoVuri_v again;
    ASSERT_EQ(redo.IRInResult(set, "TI:apple", again, 0, true), 0);
    EXPECT_EQ(again.m_setNum, r.m_setNum);
    ASSERT_EQ(redo.IRInResult(set, "pear", again, 0, true), 0);
    EXPECT_EQ(again.m_setNum, set);
    EXPECT_EQ(again.m_totalDF, 2u);

    // A plain retrieval of the combined text is not narrowed to the set.
    ZEZORerevoVuri_v plain;
    // The only node is the term "apple", so BOOK 9 and 12 are found. The text is made equal to the
    // narrowed set's query on purpose: if the key held the text alone, this call would be answered
    // with the one-hit set.
    ASSERT_EQ(redo.IR(0, {"BOOK"}, {engine_test::term("TI", "apple")}, "pear & TI:apple", "pear & TI:apple", {}, {}, 0,
                      0, 0, 0, false, plain, true, false, REDOFirstPage_t(), false),
              0);
    EXPECT_NE(plain.m_setNum, r.m_setNum);
    EXPECT_EQ(plain.m_totalDF, 2u);

    EXPECT_NE(redo.IRInResult(set + 50, "apple", again, 0, true), 0);
}

TEST_F(RedoSetRetrieval, InResultOfARankedSetJoinsWithABlank) {
    const q_rec_t set = source(1);
    ZEZORerevoVuri_v r;
    ASSERT_EQ(redo.IRInResult(set, "TI:apple", r, 0, true), 0);
    EXPECT_EQ(r.m_totalDF, 1u);
    EXPECT_EQ(meta(r.m_setNum), "pear TI:apple");
    const std::vector<set_post_t> hits = read(r.m_setNum);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].DID, 9u);
    // Only a lower bound is checked: the ranking adds something to the stored 0.5, and its exact
    // amount is not what this test is about.
    EXPECT_GT(hits[0].Weight, 0.5f);
}

TEST_F(RedoSetRetrieval, MultipleRetrievalGivesOneSetPerGroup) {
    const std::vector<RureDavar> nodes{engine_test::term("TI", "apple")};
    // The sizes cut the table list into consecutive groups: {1, 2} over BOOK, BOOK, PAPER gives
    // BOOK alone, then BOOK with PAPER. A table may therefore belong to more than one group.
    auto mir = [&](int model, const std::vector<std::string>& tables, const std::vector<std::uint32_t>& sizes,
                   std::vector<ZEZORerevoVuri_v>& out) {
        return redo.MIR(model, tables, sizes, nodes, "apple", "apple", {}, {}, 0, 0, 0, 0, false, out);
    };
    std::vector<ZEZORerevoVuri_v> out;
    ASSERT_EQ(mir(0, {"BOOK", "BOOK", "PAPER"}, {1, 2}, out), 0);
    ASSERT_EQ(out.size(), 2u);
    // BOOK 9 and 12 make 2; the second group adds PAPER 1 and has 3.
    EXPECT_EQ(out[0].m_totalDF, 2u);
    EXPECT_EQ(out[1].m_totalDF, 3u);
    EXPECT_NE(out[0].m_setNum, out[1].m_setNum);
    std::string key;
    meta(out[1].m_setNum, &key);
    EXPECT_EQ(key, "0;BOOK PAPER ;0;0;0;apple;0;0;0;0;0; ;");
    EXPECT_EQ(read(out[1].m_setNum).size(), 3u);

    // A group's hits in the model's walk order, as a plain retrieval keeps
    // them: PAPER first when it is named first (BOOK's id is lower).
    std::vector<ZEZORerevoVuri_v> walked;
    ASSERT_EQ(mir(0, {"PAPER", "BOOK"}, {2}, walked), 0);
    ASSERT_EQ(walked.size(), 1u);
    EXPECT_EQ(read(walked[0].m_setNum), (std::vector<set_post_t>{{p, 1, 1.0f}, {b, 9, 1.0f}, {b, 12, 1.0f}}));

    // Stored sets answer again, and a plain retrieval of a group finds its set.
    std::vector<ZEZORerevoVuri_v> again;
    ASSERT_EQ(mir(0, {"BOOK", "BOOK", "PAPER"}, {1, 2}, again), 0);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].m_setNum, out[0].m_setNum);
    EXPECT_EQ(again[1].m_setNum, out[1].m_setNum);
    EXPECT_EQ(again[1].m_totalDF, 3u);
    ZEZORerevoVuri_v plain;
    // The group of BOOK alone has the same key as this single-table request, so the set stored by
    // MIR must be found here.
    ASSERT_EQ(redo.IR(0, {"BOOK"}, nodes, "apple", "apple", {}, {}, 0, 0, 0, 0, false, plain, true, false,
                      REDOFirstPage_t(), false),
              0);
    EXPECT_EQ(plain.m_setNum, out[0].m_setNum);

    std::vector<ZEZORerevoVuri_v> all;
    ASSERT_EQ(mir(0, {"_QUARVEL_ALL_TABLES_"}, {1, 2}, all), 0);  // BOOK | PAPER, NOTE
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].m_setNum, out[0].m_setNum);
    // PAPER 1 is the only hit in this group, as the one NOTE has the title "memo".
    EXPECT_EQ(all[1].m_totalDF, 1u);

    // The sizes must add up to the number of tables: 2 + 2 is too many for three tables and 1 too
    // few, and both give -2107. Model 1 is refused with -2106 although its group fits, and an
    // empty table list gives -2100.
    struct Case {
        int model;
        std::vector<std::string> tables;
        std::vector<std::uint32_t> sizes;
        int rc;
    } cases[] = {{0, {"BOOK", "PAPER", "NOTE"}, {2, 2}, -2107},
                 {0, {"BOOK", "PAPER", "NOTE"}, {1}, -2107},
                 {1, {"BOOK"}, {1}, -2106},
                 {0, {}, {}, -2100}};
    for (const Case& c : cases) {
        std::vector<ZEZORerevoVuri_v> none;
        EXPECT_EQ(mir(c.model, c.tables, c.sizes, none), c.rc);
        // A refused request must leave the output list empty, without groups finished so far.
        EXPECT_TRUE(none.empty());
    }
}

class RedoForeignKey : public RedoTest {
protected:
    // The BOOK values are the foreign keys, and the PAPER ids are what they may hit: PAPER 2 holds
    // 1234, PAPER 3 the value with the quote. BOOK 2 holds text that looks like a query with an
    // operator, and BOOK 4 ends in a backslash.
    void SetUp() override {
        RedoTest::SetUp();
        add("BOOK", {{"ID", "1234"}, {"TI", "t"}});
        add("BOOK", {{"ID", "1234 | 1"}, {"TI", "t"}});
        add("BOOK", {{"ID", "say\"hi"}, {"TI", "t"}});
        add("BOOK", {{"ID", "ends\\"}, {"TI", "t"}});
        add("PAPER", {{"ID", "1"}});
        add("PAPER", {{"ID", "1234"}});
        add("PAPER", {{"ID", "say\"hi"}});
        b = tid("BOOK");
        p = tid("PAPER");
    }
    std::vector<q_rec_t> found(q_rec_t did, int expected = 0) {
        ZEZORerevoVuri_v r;
        EXPECT_EQ(redo.MultiSchemaRetrieval(b, did, "ID", {"PAPER"}, "ID", 0, false, r), expected) << did;
        std::vector<q_rec_t> out;
        // Set number 0 means that no set was made, so there is nothing to read; the -3002 case
        // ends here.
        if (r.m_setNum == 0) return out;
        std::vector<set_post_t> hits;
        unsigned est = 0;
        EXPECT_EQ(sets->Set_read(r.m_setNum, est, hits), 0);
        for (const set_post_t& h : hits) {
            EXPECT_EQ(h.TID, p);
            out.push_back(h.DID);
        }
        return out;
    }
    short b = 0, p = 0;
};

TEST_F(RedoForeignKey, TheValueIsOnePhrase) {
    EXPECT_EQ(found(1), (std::vector<q_rec_t>{2}));
    // Read as an operator, the bar in "1234 | 1" would bring in PAPER 1 and 2. An empty result
    // with return code 0 shows that the value is searched as one piece.
    EXPECT_EQ(found(2), (std::vector<q_rec_t>{}));  // not 1234 or 1
    EXPECT_EQ(found(3), (std::vector<q_rec_t>{3}));
    EXPECT_EQ(found(4, -3002), (std::vector<q_rec_t>{}));
    ZEZORerevoVuri_v r;
    EXPECT_NE(redo.MultiSchemaRetrieval(b, 99, "ID", {"PAPER"}, "ID", 0, false, r), 0);  // no such document
}

TEST_F(RedoForeignKey, SectionsMustBeFixed) {
    ZEZORerevoVuri_v r;
    // TI is refused on either side, first as the section the value comes from, then as the section
    // it is searched in. ID is accepted in both places by the test above.
    EXPECT_EQ(redo.MultiSchemaRetrieval(b, 1, "TI", {"PAPER"}, "ID", 0, false, r), -2205);
    EXPECT_EQ(redo.MultiSchemaRetrieval(b, 1, "ID", {"PAPER"}, "TI", 0, false, r), -2205);
    // Table id 0 and an unknown table name share one return code.
    EXPECT_EQ(redo.MultiSchemaRetrieval(0, 1, "ID", {"PAPER"}, "ID", 0, false, r), -2102);
    EXPECT_EQ(redo.MultiSchemaRetrieval(b, 1, "ID", {"NONE"}, "ID", 0, false, r), -2102);
}

}  // namespace
