// Sorting result sets by section values and grouping evaluated results.
#include <gtest/gtest.h>

#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

// Checks the ordering of hits by section values and the regrouping of finished results. Sorting is
// tried on plain hit lists first, then on stored sets, where SortingSection writes the sorted list
// as a new set and finds it again on a repeated request. For grouping, a result is built by hand
// with one group per table, and GroupByOption rewrites its group list in place by section value,
// table or schema. Because of that rewriting, the grouping tests build a fresh result before each
// successful call. Most expectations compare document ids, which follow the order of the add calls
// per table.
std::vector<q_rec_t> ids(const std::vector<set_post_t>& hits) {
    std::vector<q_rec_t> out;
    for (const set_post_t& h : hits) out.push_back(h.DID);
    return out;
}

class RedoSort : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        // V: 10, 9, abc; W groups documents 1 and 3 apart from 2.
        add("BOOK", {{"ID", "a"}, {"V", "10"}, {"W", "b"}});
        add("BOOK", {{"ID", "b"}, {"V", "9"}, {"W", "a"}});
        add("BOOK", {{"ID", "c"}, {"V", "abc"}, {"W", "b"}});
        b = tid("BOOK");
        // The weights differ, so a test can see whether a weight moves along with its document.
        hits = {{b, 1, 0.1f}, {b, 2, 0.2f}, {b, 3, 0.3f}};
    }
    short b = 0;
    std::vector<set_post_t> hits;
};

TEST_F(RedoSort, NumbersAndTexts) {
    std::vector<set_post_t> sorted;
    ASSERT_EQ(redo.SortIntSectionByOrder(hits, "V", false, sorted), 0);
    // As numbers the values are 10, 9 and 0, so rising order is document 3, 2, 1.
    EXPECT_EQ(ids(sorted), (std::vector<q_rec_t>{3, 2, 1}));  // abc counts 0
    ASSERT_EQ(redo.SortIntSectionByOrder(hits, "V", true, sorted), 0);
    EXPECT_EQ(ids(sorted), (std::vector<q_rec_t>{1, 2, 3}));
    ASSERT_EQ(redo.SortStringSectionByOrder(hits, {"V"}, false, sorted, false), 0);
    // As texts "10" comes before "9" and "9" before "abc", the opposite of the numeric order,
    // which shows that the two sorts really compare differently.
    EXPECT_EQ(ids(sorted), (std::vector<q_rec_t>{1, 2, 3}));
    EXPECT_EQ(sorted[1].Weight, 0.2f);

    EXPECT_EQ(redo.SortIntSectionByOrder(hits, "", false, sorted), -2207);
    EXPECT_EQ(redo.SortStringSectionByOrder(hits, {}, false, sorted, false), -2207);
    ASSERT_EQ(redo.SortIntSectionByOrder({{b, 0, 1.0f}, {b, 2, 1.0f}}, "V", false, sorted), 0);
    EXPECT_EQ(ids(sorted), (std::vector<q_rec_t>{2}));  // document id 0 is not carried
    // Three hits exceed a limit of 2 and the sort is refused rather than cut short. A limit of -1
    // lets the same list through again.
    reg->SetMaxSortingSize(2);
    EXPECT_EQ(redo.SortIntSectionByOrder(hits, "V", false, sorted), -2203);
    reg->SetMaxSortingSize(-1);
    EXPECT_EQ(redo.SortIntSectionByOrder(hits, "V", false, sorted), 0);
}

TEST_F(RedoSort, EqualValuesKeepThePreviousOrder) {
    std::vector<set_post_t> first, second;
    ASSERT_EQ(redo.SortStringSectionByOrder(hits, {"V"}, true, first, false), 0);
    EXPECT_EQ(ids(first), (std::vector<q_rec_t>{3, 2, 1}));
    ASSERT_EQ(redo.SortStringSectionByOrder(first, {"W"}, false, second, false), 0);
    // Document 2 has "a" and comes first. Documents 3 and 1 both have "b" and stay in the order
    // the sort by V gave them, so sorting by several sections can be done in successive passes.
    EXPECT_EQ(ids(second), (std::vector<q_rec_t>{2, 3, 1}));
    ASSERT_EQ(redo.SortStringSectionByOrder(first, {"W"}, false, second, true), 0);
    EXPECT_EQ(ids(second), (std::vector<q_rec_t>{2, 3}));  // unique: the first of equal keys
}

TEST_F(RedoSort, SortedSetsAreStoredAndFoundAgain) {
    const std::string key = "1;BOOK ;0;0;0;q;0;0;0;0;0; ;";
    const q_rec_t set = store(key, hits);
    q_rec_t sorted = 0;
    std::uint32_t total = 0, estimated = 0;
    // The stored order below is 3, 2, 1, which is the numeric one (0, 9, 10); a comparison as text
    // would give 1, 2, 3.
    ASSERT_EQ(redo.SortingSection(set, {"V"}, false, sorted, total, estimated, true), 0);
    EXPECT_NE(sorted, set);
    EXPECT_EQ(total, 3u);
    std::vector<set_post_t> read;
    unsigned est = 0;
    ASSERT_EQ(sets->Set_read(sorted, est, read), 0);
    EXPECT_EQ(ids(read), (std::vector<q_rec_t>{3, 2, 1}));

    q_rec_t again = 0;
    ASSERT_EQ(redo.SortingSection(set, {"V"}, false, again, total, estimated, true), 0);
    EXPECT_EQ(again, sorted);

    // The same sections the other way round: the stored list reversed.
    q_rec_t reversed = 0;
    // Sorts the set that is already sorted, not the original one.
    ASSERT_EQ(redo.SortingSection(sorted, {"V"}, true, reversed, total, estimated, true), 0);
    read.clear();
    ASSERT_EQ(sets->Set_read(reversed, est, read), 0);
    EXPECT_EQ(ids(read), (std::vector<q_rec_t>{1, 2, 3}));

    // No section: the set reversed whatever the direction.
    q_rec_t plain = 0;
    ASSERT_EQ(redo.SortingSection(set, {}, false, plain, total, estimated, false), 0);
    read.clear();
    ASSERT_EQ(sets->Set_read(plain, est, read), 0);
    EXPECT_EQ(ids(read), (std::vector<q_rec_t>{3, 2, 1}));

    // After the refresh the old set number no longer leads to a set, so sorting it fails with
    // -8105 although the same request succeeded above.
    ASSERT_EQ(sets->RefreshSetDB(), 0);
    EXPECT_EQ(redo.SortingSection(set, {"V"}, false, again, total, estimated, true), -8105);
}

class RedoGroup : public RedoTest {
protected:
    // "Seoul" and "seoul" differ only in case, to show whether they fall into one group. The W
    // values differ in whether the last part is closed by a semicolon, which decides if it counts
    // as a key.
    void SetUp() override {
        RedoTest::SetUp();
        add("BOOK", {{"ID", "1"}, {"V", "Seoul"}, {"W", "x;y;"}});
        add("BOOK", {{"ID", "2"}, {"V", "seoul"}, {"W", "x"}});
        add("BOOK", {{"ID", "3"}, {"V", "Busan"}, {"W", "y;"}});
        add("PAPER", {{"ID", "4"}, {"V", "seoul"}, {"W", ""}});
        add("NOTE", {{"TI", "n"}, {"V", "jeju"}});
        b = tid("BOOK");
        p = tid("PAPER");
        n = tid("NOTE");
    }
    // One group per table id at position id - 1, as the models leave them.
    ZEZORerevoVuri_v result(std::uint32_t limit) {
        ZEZORerevoVuri_v r;
        r.m_groupList.resize(3);
        r.m_groupList[b - 1].m_didList = {{b, 1, 1}, {b, 2, 1}, {b, 3, 1}};
        r.m_groupList[p - 1].m_didList = {{p, 1, 1}};
        r.m_groupList[n - 1].m_didList = {{n, 1, 1}};
        // The total is taken from each list, so it starts out equal to the number of hits; the
        // limit only takes effect when the groups are rebuilt.
        for (RUVEVezideViriv_e& g : r.m_groupList) {
            g.m_totalDF = static_cast<std::uint32_t>(g.m_didList.size());
            g.m_limitedTableSize = limit;
        }
        return r;
    }
    short b = 0, p = 0, n = 0;
};

TEST_F(RedoGroup, BySectionValues) {
    REDOFirstPage_t page;
    page.m_bGroupByOption = 2;
    page.m_secList = {"V"};
    ZEZORerevoVuri_v r = result(10);
    ASSERT_EQ(redo.GroupByOption(page, false, r), 0);
    ASSERT_EQ(r.m_groupList.size(), 3u);
    // Keys come out in lower case and rising order. "Seoul" and "seoul" fall together: BOOK 1,
    // BOOK 2 and PAPER 1 give the total of 3.
    EXPECT_EQ(r.m_groupList[0].m_group_by_key, "busan");
    EXPECT_EQ(r.m_groupList[1].m_group_by_key, "jeju");
    EXPECT_EQ(r.m_groupList[2].m_group_by_key, "seoul");
    EXPECT_EQ(r.m_groupList[2].m_totalDF, 3u);
    short sid = 0;
    reg->FindSID("V", sid);
    EXPECT_EQ(r.m_groupList[2].m_SID, sid);

    r = result(2);
    page.m_limitedGroupSize = 1;
    ASSERT_EQ(redo.GroupByOption(page, true, r), 0);
    ASSERT_EQ(r.m_groupList.size(), 1u);
    // With true as the second argument the group that survives the limit of one is the largest,
    // seoul, and not busan, which is first by key.
    EXPECT_EQ(r.m_groupList[0].m_totalDF, 3u);
    // The list is cut to the limit of 2 while the total still counts all 3 hits.
    EXPECT_EQ(r.m_groupList[0].m_didList.size(), 2u);  // the group's limit

    r = result(1);
    page.m_secList = {"NOPE"};
    // An unknown section and an empty section list have different return codes.
    EXPECT_EQ(redo.GroupByOption(page, false, r), -2210);
    page.m_secList.clear();
    EXPECT_EQ(redo.GroupByOption(page, false, r), -2207);
}

TEST_F(RedoGroup, BySplitValues) {
    REDOFirstPage_t page;
    page.m_bGroupByOption = 2;
    page.m_secList = {"W.substr(0,0,;)"};
    ZEZORerevoVuri_v r = result(5);
    r.m_groupList.resize(2);  // NOTE has no W
    ASSERT_EQ(redo.GroupByOption(page, false, r), 0);
    // "x;y;" puts BOOK 1 into both groups, so one document can be counted more than once. The
    // empty W of PAPER 1 makes no group of its own.
    ASSERT_EQ(r.m_groupList.size(), 2u);
    EXPECT_EQ(r.m_groupList[0].m_group_by_key, "x");
    EXPECT_EQ(ids(r.m_groupList[0].m_didList), (std::vector<q_rec_t>{1}));  // "x" alone is no key
    EXPECT_EQ(r.m_groupList[1].m_group_by_key, "y");
    EXPECT_EQ(ids(r.m_groupList[1].m_didList), (std::vector<q_rec_t>{1, 3}));
}

TEST_F(RedoGroup, ByTableAndBySchema) {
    REDOFirstPage_t page;
    page.m_bGroupByOption = 1;
    ZEZORerevoVuri_v r = result(3);
    // A table without hits keeps its place in the list, but its key stays empty.
    r.m_groupList[p - 1].m_didList.clear();
    ASSERT_EQ(redo.GroupByOption(page, false, r), 0);
    ASSERT_EQ(r.m_groupList.size(), 3u);
    EXPECT_EQ(r.m_groupList[b - 1].m_group_by_key, "BOOK");
    EXPECT_EQ(r.m_groupList[p - 1].m_group_by_key, "");

    page.m_bGroupByOption = 0;
    page.m_secList = {"V"};
    page.m_bSortingByKey = 0;
    page.m_limitedTableSize = 9;
    r = result(3);
    // Option 0 merges the tables of one schema: BOOK with its three hits and PAPER with one give a
    // group of 4, and NOTE stays apart.
    ASSERT_EQ(redo.GroupByOption(page, false, r), 0);
    ASSERT_EQ(r.m_groupList.size(), 2u);  // lib, misc
    EXPECT_EQ(r.m_groupList[0].m_totalDF, 4u);
    // The limit of the page, 9, replaces the 3 that the incoming groups carried.
    EXPECT_EQ(r.m_groupList[0].m_limitedTableSize, 9u);
    // busan, seoul (BOOK 1), seoul (BOOK 2), seoul (PAPER 1): equal values keep their order.
    std::vector<std::pair<short, q_rec_t>> order;
    for (const set_post_t& h : r.m_groupList[0].m_didList) order.emplace_back(h.TID, h.DID);
    EXPECT_EQ(order, (std::vector<std::pair<short, q_rec_t>>{{b, 3}, {b, 1}, {b, 2}, {p, 1}}));
}

}  // namespace
