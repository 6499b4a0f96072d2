// Moving and deleting nodes with their subtrees.
#include <gtest/gtest.h>

#include "support/tree_check.h"
#include "support/xml_fixture.h"

class TreeEditTest : public XmlTableTest {
protected:
    // R (1) with children A (2) and B (3); A has child A1 (4).
    void build_example() {
        q_rec_t id = 0;
        ASSERT_EQ(insert(0, pNONE, id, "R"), 0);
        ASSERT_EQ(insert(1, pDOWN, id, "A"), 0);
        ASSERT_EQ(insert(2, pRIGHT, id, "B"), 0);
        ASSERT_EQ(insert(2, pDOWN, id, "A1"), 0);
    }
    struct Link {
        q_rec_t node;
        const char* section;
        const char* value;
    };
    // The listed system sections, then the consistency of the whole tree.
    void expect_tree(std::initializer_list<Link> links) {
        for (const Link& l : links) EXPECT_EQ(sec(l.node, l.section), l.value) << l.node << " " << l.section;
        EXPECT_EQ(check_xml_tree(db, tbl, schema), "");
    }
    bool has_key(q_rec_t id) {
        std::string key;
        db.sysGenPKey(id, key);
        bool found = false;
        EXPECT_EQ(db.FindPKey(nullptr, tbl, key, found), 0);
        return found;
    }
};

TEST_F(TreeEditTest, MoveLeftOfTheOnlyOtherSibling) {
    build_example();
    ASSERT_EQ(move(3, 2, pLEFT), 0);
    expect_tree({
        {1, "SYS.FIRSTCHILD", "3"},
        {3, "SYS.PREVIOUS", "0"},
        {3, "SYS.NEXT", "2"},
        {3, "SYS.ORDER", "1"},
        {2, "SYS.PREVIOUS", "3"},
        {2, "SYS.NEXT", "0"},
        {2, "SYS.ORDER", "2"},
    });
}

TEST_F(TreeEditTest, RefusedMovesChangeNothing) {
    build_example();
    EXPECT_EQ(move(2, 2, pRIGHT), -4810);    // onto itself
    EXPECT_EQ(move(2, 4, pRIGHT), -4803);    // into its own subtree
    EXPECT_EQ(move(3, 2, pREPLACE), -4810);  // would leave the node in no tree
    EXPECT_EQ(move(3, 2, pNONE), -4803);
    EXPECT_EQ(move(3, 2, pRIGHT), 0);  // already right of A: nothing to do
    expect_tree({
        {2, "SYS.NEXT", "3"},
        {1, "SYS.FIRSTCHILD", "2"},
    });
}

TEST_F(TreeEditTest, NodeMovedBesideARootBecomesAnUnchainedRoot) {
    build_example();
    q_rec_t s = 0;
    ASSERT_EQ(insert(0, pNONE, s, "S"), 0);  // root 5
    ASSERT_EQ(move(2, 5, pLEFT), 0);
    EXPECT_EQ(roots(), std::vector<q_rec_t>({1, 2, 5}));
    expect_tree({
        {2, "SYS.PARENT", "0"},
        {2, "SYS.PREVIOUS", "0"},
        {2, "SYS.NEXT", "0"},
        {5, "SYS.PREVIOUS", "0"},
        {2, "SYS.LEVEL", "1"},
        // The subtree's levels follow even without a level index.
        {4, "SYS.LEVEL", "2"},
        {1, "SYS.FIRSTCHILD", "3"},
    });
}

TEST_F(TreeEditTest, MovingTheOnlyChildAwayMakesTheParentALeaf) {
    XmlTableOptions o;
    o.typeIndex = true;
    o.levelIndex = true;
    open_table(o);
    build_example();
    // The fixture indexes each node's type and level as the data manager does.
    auto df = [&](const char* index, const std::string& term) -> unsigned {
        Q_IDXHandler idx;
        EXPECT_EQ(db.OpenIndex(tbl, schema, index, bt_compare_t(3), idx), 0);
        postsize_t ps;
        bool exist = false;
        EXPECT_EQ(db.getPostSize(nullptr, idx, term, ps, exist), 0);
        EXPECT_EQ(db.CloseIndex(idx), 0);
        return exist ? ps.df : 0;
    };

    // A with A1 goes under B: a level deeper, with its whole subtree.
    ASSERT_EQ(move(2, 3, pDOWN), 0);
    EXPECT_EQ(sec(2, "SYS.LEVEL"), "3");
    EXPECT_EQ(sec(4, "SYS.LEVEL"), "4");
    EXPECT_EQ(df("XLEVEL", "2"), 1u);  // B only
    EXPECT_EQ(df("XLEVEL", "3"), 1u);  // A, re-indexed by the caller
    EXPECT_EQ(df("XLEVEL", "4"), 1u);  // A1, rewritten by the move
    EXPECT_EQ(sec(3, "SYS.TYPE"), "L");
    EXPECT_EQ(df("XTYPE", "l"), 3u);  // R, A and now B
    EXPECT_EQ(check_xml_tree(db, tbl, schema), "");

    // A1 goes right of B: A loses its only child and becomes a leaf.
    ASSERT_EQ(move(4, 3, pRIGHT), 0);
    EXPECT_EQ(sec(2, "SYS.FIRSTCHILD"), "0");
    EXPECT_EQ(sec(2, "SYS.TYPE"), "T");
    EXPECT_EQ(sec(4, "SYS.LEVEL"), "2");
    EXPECT_EQ(df("XTYPE", "t"), 2u);  // A1 and now A
    EXPECT_EQ(check_xml_tree(db, tbl, schema), "");
}

TEST_F(TreeEditTest, DeletingASubtreeRemovesItsRowsAndKeys) {
    build_example();
    int removed = 0;
    ASSERT_EQ(remove(2, &removed), 0);
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(exists(2));
    EXPECT_FALSE(exists(4));
    EXPECT_FALSE(has_key(2));
    EXPECT_FALSE(has_key(4));
    EXPECT_TRUE(has_key(3));
    expect_tree({
        {1, "SYS.FIRSTCHILD", "3"},
        {3, "SYS.PREVIOUS", "0"},
    });

    ASSERT_EQ(remove(3), 0);
    EXPECT_EQ(sec(1, "SYS.FIRSTCHILD"), "0");
    EXPECT_EQ(sec(1, "SYS.TYPE"), "T");
    ASSERT_EQ(remove(1), 0);
    EXPECT_TRUE(roots().empty());
    EXPECT_EQ(check_xml_tree(db, tbl, schema), "");
}

TEST_F(TreeEditTest, GatherListsTheSubtreeInPreOrder) {
    build_example();
    q_rec_t a2 = 0;
    ASSERT_EQ(insert(2, pDOWN, a2), 0);  // A: A1, A2
    std::vector<q_rec_t> ids{1};
    ASSERT_EQ(db.DeleteXmlLink(nullptr, tbl, schema, 1, ids), 0);
    EXPECT_EQ(ids, std::vector<q_rec_t>({1, 2, 4, 5, 3}));
    EXPECT_TRUE(roots().empty());
}

TEST_F(TreeEditTest, DeletingAnUnlistedRootChangesNothing) {
    build_example();
    DB_TXN* txn = begin();
    ASSERT_EQ(db.deleteRootNode(txn, tbl, 1), 0);
    commit(txn);
    EXPECT_EQ(remove(1), -4801);
    EXPECT_TRUE(exists(1));
    EXPECT_TRUE(exists(2));
    EXPECT_EQ(sec(1, "SYS.FIRSTCHILD"), "2");
}
