// Sets of all documents of tables and sets cut to distinct section values.
#include <gtest/gtest.h>

#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

using Hits = std::vector<std::pair<short, q_rec_t>>;

// Derives new result sets, either all documents of some tables or one hit per section value of an
// existing set, and checks their hits, stored key and reuse. Each test fills tables, makes a
// request, and reads the stored set back as pairs of table and document number, without weights.
// The time sequence of the set store is taken before and after a repeated request; an unchanged
// value shows that the stored set answered it.
class RedoBrowse : public RedoTest {
protected:
    Hits read(q_rec_t set) {
        std::vector<set_post_t> hits;
        unsigned est = 0;
        // EXPECT and not ASSERT, since ASSERT needs a function that returns void.
        EXPECT_EQ(sets->Set_read(set, est, hits), 0);
        Hits out;
        for (const set_post_t& h : hits) out.emplace_back(h.TID, h.DID);
        return out;
    }
    unsigned stores() {
        unsigned t = 0;
        EXPECT_EQ(sets->get_time_sequence(t), 0);
        return t;
    }
};

TEST_F(RedoBrowse, TablesInKeyOrderEachReversedWhenRecent) {
    add("BOOK", {{"ID", "k2"}, {"V", "x"}});
    add("BOOK", {{"ID", "k1"}, {"V", "y"}});
    add("PAPER", {{"ID", "p"}});
    const short b = tid("BOOK"), p = tid("PAPER");
    q_rec_t set = 0, recentSet = 0;
    std::uint32_t total = 0;
    ASSERT_EQ(redo.BrowseAllDocuments({"BOOK", "PAPER", "BOOK"}, set, total, false), 0);
    EXPECT_EQ(total, 3u);
    // Key order, not insertion order: k1 was added second and so is document 2, yet it comes
    // first. The recent form below reverses the documents inside each table but keeps the order of
    // the tables.
    EXPECT_EQ(read(set), (Hits{{b, 2}, {b, 1}, {p, 1}}));
    ASSERT_EQ(redo.BrowseAllDocuments({"BOOK", "PAPER"}, recentSet, total, true), 0);
    EXPECT_NE(recentSet, set);
    EXPECT_EQ(read(recentSet), (Hits{{b, 1}, {b, 2}, {p, 1}}));
    std::string key, query, stops, terms;
    unsigned est = 0;
    ASSERT_EQ(sets->Set_meta(set, est, key, query, stops, terms), 0);
    // BOOK was asked for twice but stands in the key once, which is why the later request without
    // the repeat finds the same set.
    EXPECT_EQ(key, "0;BOOK PAPER ;0;0;0;_QUARVEL_BROWSE_ALL_DOCUMENTS_;0;0;0;0;0; ;");
    EXPECT_EQ(query, "QUARVEL_BROWSE_ALL_DOCUMENTS");
    EXPECT_EQ(est, 3u);

    // Asked again: the stored set, nothing stored anew.
    const unsigned before = stores();
    q_rec_t again = 0;
    ASSERT_EQ(redo.BrowseAllDocuments({"BOOK", "PAPER"}, again, total, false), 0);
    EXPECT_EQ(again, set);
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(stores(), before);

    // After a write the set is read again and keeps its number.
    add("PAPER", {{"ID", "a"}});
    ASSERT_EQ(sets->RefreshSetDB(), 0);
    ASSERT_EQ(redo.BrowseAllDocuments({"BOOK", "PAPER"}, again, total, false), 0);
    EXPECT_EQ(again, set);
    EXPECT_EQ(total, 4u);
    // The new key "a" sorts before "p", so document 2 of PAPER comes first.
    EXPECT_EQ(read(set), (Hits{{b, 2}, {b, 1}, {p, 2}, {p, 1}}));

    EXPECT_EQ(redo.BrowseAllDocuments({}, again, total, false), -2100);
    // An empty table gives an empty set.
    ASSERT_EQ(redo.BrowseAllDocuments({"NOTE"}, again, total, false), 0);
    EXPECT_EQ(total, 0u);
    EXPECT_NE(again, 0u);
}

TEST_F(RedoBrowse, UniqueSetKeepsOneHitPerValue) {
    const char* values[] = {"x", "y", "x", "z"};
    for (int i = 0; i < 4; ++i) add("BOOK", {{"ID", "k" + std::to_string(i)}, {"V", values[i]}, {"W", "w"}});
    const short b = tid("BOOK");
    // In set order the documents 4, 3, 2, 1 hold z, x, y, x.
    const q_rec_t set = store("0;BOOK ;0;0;0;q;0;0;0;0;0; ;", {{b, 4, 1}, {b, 3, 1}, {b, 2, 1}, {b, 1, 1}});
    q_rec_t unique = 0;
    std::uint32_t total = 0;
    ASSERT_EQ(redo.UniqueSet(set, {"V"}, unique, total), 0);
    EXPECT_EQ(total, 3u);
    EXPECT_NE(unique, set);
    // The result follows the values and not the set: document 4 leads the source but comes last
    // here.
    EXPECT_EQ(read(unique), (Hits{{b, 3}, {b, 2}, {b, 4}}));  // x (the first of two), y, z
    std::string key, query, stops, terms;
    unsigned est = 0;
    ASSERT_EQ(sets->Set_meta(unique, est, key, query, stops, terms), 0);
    // The source's key with its last two fields filled by the source's number and the section
    // names, so another section list gives another set.
    EXPECT_EQ(key, "0;BOOK ;0;0;0;q;0;0;0;0;" + std::to_string(set) + ";V ;");
    EXPECT_EQ(query, "user query");
    EXPECT_EQ(stops, "1;TI;the;");
    // The estimate is the four hits of the source, not the three that remain.
    EXPECT_EQ(est, 4u);

    const unsigned before = stores();
    q_rec_t again = 0;
    ASSERT_EQ(redo.UniqueSet(set, {"V"}, again, total), 0);
    EXPECT_EQ(again, unique);
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(stores(), before);

    ASSERT_EQ(redo.UniqueSet(set, {"W"}, again, total), 0);
    EXPECT_NE(again, unique);
    EXPECT_EQ(total, 1u);
    reg->SetMaxSortingSize(3);
    // Four hits exceed the limit of 3. V and W were not asked for together before, so no stored
    // set can answer first.
    EXPECT_EQ(redo.UniqueSet(set, {"V", "W"}, again, total), -2203);
    EXPECT_NE(redo.UniqueSet(set + 50, {"V"}, again, total), 0);
}

}  // namespace
