// Result trees of hit nodes, the depth-first walk and the tree merge.
#include <gtest/gtest.h>

#include "support/tree_check.h"
#include "support/xml_fixture.h"

using ResultTreeTest = XmlTableTest;

// The insertions build 1 [4, 2, 3 [5]] and a separate root 6. Node 4 goes left of 2, so document
// order differs from id order and a plain sort by id would fail.
TEST_F(ResultTreeTest, HitsAreListedWithTheirAncestorsInDocumentOrder) {
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id), 0);  // 1
    ASSERT_EQ(insert(1, pDOWN, id), 0);  // 2, order 1
    ASSERT_EQ(insert(1, pDOWN, id), 0);  // 3, order 2
    ASSERT_EQ(insert(2, pLEFT, id), 0);  // 4, order 1 (2 becomes 2, 3 becomes 3)
    ASSERT_EQ(insert(3, pDOWN, id), 0);  // 5, level 3
    ASSERT_EQ(insert(0, pNONE, id), 0);  // 6, a second root

    // The tree column holds the hits plus their ancestors, the sorted column the hits alone. Hits
    // {5, 3, 5} give {1, 3, 5} and {3, 5}: the repeated 5 is listed once, and 3 appears once
    // although it is both a hit and an ancestor.
    struct Case {
        const char* what;
        std::vector<q_rec_t> hits, tree, sorted;
    } cases[] = {
        {"two hits under one parent", {3, 4}, {1, 4, 3}, {4, 3}},
        {"grandparent and parent added", {5}, {1, 3, 5}, {5}},
        {"hit that is an ancestor of a hit", {5, 3, 5}, {1, 3, 5}, {3, 5}},
        {"roots only", {6, 1}, {1, 6}, {1, 6}},
        {"nothing", {}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<q_rec_t> tree, sorted;
        ASSERT_EQ(db.BuildTree(nullptr, tbl, schema, c.hits, tree), 0) << c.what;
        EXPECT_EQ(tree, c.tree) << c.what;
        ASSERT_EQ(db.SortNode(nullptr, tbl, schema, c.hits, sorted), 0) << c.what;
        EXPECT_EQ(sorted, c.sorted) << c.what;
    }
    std::vector<q_rec_t> tree;
    ASSERT_EQ(db.BuildTree(nullptr, tbl, schema, {5}, tree), 0);
    std::vector<result_sys_node_t> flat;
    // The hits are passed again beside the tree because the flag separates them from added
    // ancestors: for hit 5 the rows of 1 and 3 carry false and the row of 5 carries true.
    ASSERT_EQ(db.BuildFlatSysTree(nullptr, tbl, schema, {5}, tree, flat), 0);
    ASSERT_EQ(flat.size(), 3u);
    EXPECT_FALSE(flat[0].search_flag);
    EXPECT_FALSE(flat[1].search_flag);
    EXPECT_TRUE(flat[2].search_flag);
    EXPECT_EQ(flat[2].system_section.parent, 3u);
    EXPECT_EQ(flat[2].system_section.level, 3);
    EXPECT_EQ(flat[2].table_id, tbl.ID);
    // The merge text is stored first so that the flat row of node 3 has something to show.
    ASSERT_EQ(db.UpdateXmlDocument(nullptr, tbl, schema, {section_t("SYS.MERGE", "m3")}, 3), 0);
    std::vector<result_node_t> plain;
    ASSERT_EQ(db.BuildFlatTree(nullptr, tbl, schema, {5}, tree, plain), 0);
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[1].node_id, 3u);
    EXPECT_EQ(plain[1].level, 2);
    EXPECT_STREQ(plain[1].merge, "m3");
    EXPECT_FALSE(plain[1].search_flag);
    EXPECT_TRUE(plain[2].search_flag);

    // The walk from a root lists its whole tree and stops there.
    std::vector<q_rec_t> walk;
    // Root 6 must not appear here: roots are not chained to each other as siblings, so the walk
    // has nowhere to go after 5.
    ASSERT_EQ(db.IterTreeDFS(nullptr, tbl, schema, 1, walk), 0);
    EXPECT_EQ(walk, std::vector<q_rec_t>({1, 4, 2, 3, 5}));
    walk.clear();
    ASSERT_EQ(db.IterTreeDFS(nullptr, tbl, schema, 6, walk), 0);
    EXPECT_EQ(walk, std::vector<q_rec_t>({6}));

    // From the deepest node the walk climbs past every ancestor without a
    // following sibling: 7 [8 [9 [10]], 11].
    for (q_rec_t pivot : {0u, 7u, 8u, 9u}) ASSERT_EQ(insert(pivot, pivot ? pDOWN : pNONE, id), 0);
    ASSERT_EQ(insert(8, pRIGHT, id), 0);
    walk.clear();
    // Node 10 has no child and no next sibling, nor does its parent 9 have a next sibling, so the
    // walk must climb two levels to 8 before it can step right to 11. Climbing a single level
    // would lose 11.
    ASSERT_EQ(db.IterTreeDFS(nullptr, tbl, schema, 7, walk), 0);
    EXPECT_EQ(walk, std::vector<q_rec_t>({7, 8, 9, 10, 11}));
}

// Builds the chain 1 [2 [3]] to pin down the edge cases of each query.
TEST_F(ResultTreeTest, NavigationLists) {
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id), 0);  // 1
    ASSERT_EQ(insert(1, pDOWN, id), 0);  // 2
    ASSERT_EQ(insert(2, pDOWN, id), 0);  // 3
    std::vector<q_rec_t> ids;
    // Parent 0 stands for the root list here, whereas getChild below refuses node 0 with -4811.
    ASSERT_EQ(db.getChildren(nullptr, tbl, schema, 0, ids), 0);
    EXPECT_EQ(ids, std::vector<q_rec_t>({1}));
    ids.clear();
    ASSERT_EQ(db.getChildren(nullptr, tbl, schema, 3, ids), 0);
    EXPECT_TRUE(ids.empty());
    // A root has no sibling list, not even itself, while an only child such as 3 is returned as
    // its own single sibling.
    ASSERT_EQ(db.getSibling(nullptr, tbl, schema, 1, ids), 0);
    EXPECT_TRUE(ids.empty());
    ASSERT_EQ(db.getSibling(nullptr, tbl, schema, 3, ids), 0);
    EXPECT_EQ(ids, std::vector<q_rec_t>({3}));
    ids.clear();
    ASSERT_EQ(db.getAncestor(nullptr, tbl, schema, 3, ids), 0);
    // Ancestors run from the root downwards and leave out the node asked about.
    EXPECT_EQ(ids, std::vector<q_rec_t>({1, 2}));
    q_rec_t c = 0;
    EXPECT_EQ(db.getChild(nullptr, tbl, schema, 0, c), -4811);
    // A node may not be linked to itself, and the refused value must not reach the row. SYS.ORDER
    // accepts the same "3" because it is a position and not a node id.
    EXPECT_EQ(db.updateLink(nullptr, tbl, schema, 3, "SYS.NEXT", "3"), -4832);
    EXPECT_EQ(sec(3, "SYS.NEXT"), "0");
    EXPECT_EQ(db.updateLink(nullptr, tbl, schema, 3, "SYS.ORDER", "3"), 0);
}

class MergeTest : public XmlTableTest {};

// Tree 5 "book" [6 a, 7 c2 [8 y]] is merged into 1 "book" [2 c1, 3 c2 [4 x]]. Node 6 has no
// counterpart and is appended after 3. Node 7 matches 3 and both have children, so 8 moves in
// behind 4 and 7 disappears, as does the merged root 5.
TEST_F(MergeTest, NewChildrenJoinTheStoredChainAndMatchingChildrenFold) {
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id, "", "", "", "book"), 0);  // 1 stored root
    ASSERT_EQ(insert(1, pDOWN, id, "", "", "", "c1"), 0);    // 2, order 1
    ASSERT_EQ(insert(1, pDOWN, id, "", "", "", "c2"), 0);    // 3, order 2
    ASSERT_EQ(insert(3, pDOWN, id, "", "", "", "x"), 0);     // 4 under c2
    ASSERT_EQ(insert(0, pNONE, id, "", "", "", "book"), 0);  // 5 new root
    ASSERT_EQ(insert(5, pDOWN, id, "", "", "", "a"), 0);     // 6
    ASSERT_EQ(insert(5, pDOWN, id, "", "", "", "c2"), 0);    // 7, matches 3
    ASSERT_EQ(insert(7, pDOWN, id, "", "", "", "y"), 0);     // 8 under the new c2

    DB_TXN* txn = begin();
    std::vector<std::string> keys;
    std::vector<merged_row_t> rows;
    // The candidate list includes 5 itself, so the match has to come from another root, here 1.
    ASSERT_EQ(db.MergeTree(txn, tbl, schema, roots(), 5, 1000, keys, rows), 0);
    commit(txn);
    // The keys are the ids padded to ten digits, for the nodes that were folded away, parent
    // before child. The rows list keeps their sections, which can no longer be read from the
    // table.
    EXPECT_EQ(keys, std::vector<std::string>({"0000000005", "0000000007"}));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].id, 7u);
    EXPECT_EQ(Reru::getSecVal(rows[1].sections, "SYS.MERGE"), "c2");
    EXPECT_EQ(roots(), std::vector<q_rec_t>({1}));
    EXPECT_FALSE(exists(5));
    EXPECT_FALSE(exists(7));

    std::vector<q_rec_t> kids;
    ASSERT_EQ(db.getChildren(nullptr, tbl, schema, 1, kids), 0);
    EXPECT_EQ(kids, std::vector<q_rec_t>({2, 3, 6}));
    EXPECT_EQ(sec(6, "SYS.ORDER"), "3");
    EXPECT_EQ(sec(6, "SYS.PARENT"), "1");
    kids.clear();
    ASSERT_EQ(db.getChildren(nullptr, tbl, schema, 3, kids), 0);
    EXPECT_EQ(kids, std::vector<q_rec_t>({4, 8}));
    // The key rows went too, in the caller's step; the merged tree is sound.
    txn = begin();
    // The merge removes the rows but leaves the key rows to its caller, who has to delete them
    // from the returned list.
    for (const auto& k : keys) ASSERT_EQ(db.DeletePKey(txn, tbl, k), 0);
    commit(txn);
    EXPECT_EQ(check_xml_tree(db, tbl, schema), "");
}

// Both roots have key "k" and two leaf children each, so the roots fold while the four children
// remain.
TEST_F(MergeTest, OrdersContinueAfterTheStoredLastChild) {
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id, "", "", "", "k"), 0);  // 1 with children 2, 3
    ASSERT_EQ(insert(1, pDOWN, id), 0);
    ASSERT_EQ(insert(1, pDOWN, id), 0);
    ASSERT_EQ(insert(0, pNONE, id, "", "", "", "k"), 0);  // 4 with children 5, 6
    ASSERT_EQ(insert(4, pDOWN, id), 0);
    ASSERT_EQ(insert(4, pDOWN, id), 0);
    std::vector<std::string> keys;
    DB_TXN* txn = begin();
    ASSERT_EQ(db.MergeTree(txn, tbl, schema, roots(), 4, 1000, keys), 0);
    commit(txn);
    std::vector<q_rec_t> kids;
    ASSERT_EQ(db.getChildren(nullptr, tbl, schema, 1, kids), 0);
    EXPECT_EQ(kids, std::vector<q_rec_t>({2, 3, 5, 6}));
    // Under root 4 these nodes had orders 1 and 2. They are renumbered onwards from order 2 of
    // node 3, the stored last child, and 5 now links back to it.
    EXPECT_EQ(sec(5, "SYS.ORDER"), "3");
    EXPECT_EQ(sec(6, "SYS.ORDER"), "4");
    EXPECT_EQ(sec(5, "SYS.PREVIOUS"), "3");
    // Equal (empty) keys of the children fold only non-leaves: 5 and 6 stay.
    EXPECT_EQ(keys, std::vector<std::string>({"0000000004"}));
}

// Root 2 has a child, but the only other root with key "k" is the leaf 1, so there is nothing to
// fold into. Root 4 has an empty key. Both calls return 0, so success alone does not tell whether
// a merge took place; the empty key list does.
TEST_F(MergeTest, NoMatchOrLeavesMergeNothing) {
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id, "", "", "", "k"), 0);  // 1, a leaf
    ASSERT_EQ(insert(0, pNONE, id, "", "", "", "k"), 0);  // 2
    ASSERT_EQ(insert(2, pDOWN, id), 0);
    ASSERT_EQ(insert(0, pNONE, id, "", "", "", ""), 0);  // 4: no merge key
    std::vector<std::string> keys;
    EXPECT_EQ(db.MergeTree(nullptr, tbl, schema, roots(), 2, 1000, keys), 0);
    EXPECT_EQ(db.MergeTree(nullptr, tbl, schema, roots(), 4, 1000, keys), 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(roots(), std::vector<q_rec_t>({1, 2, 4}));
}
