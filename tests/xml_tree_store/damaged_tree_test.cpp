// A damaged tree (links in a circle, levels beyond the fields) gives error
// codes from every walk, never a hang or a crash.
#include <gtest/gtest.h>

#include <cstring>

#include "qsm/bdb_dbt.h"
#include "support/xml_fixture.h"

// Every test starts from the same sound tree: root 1 with the children 2 and 3 in that order, and
// 4 below 3. The tests name these ids literally, so the order of insertions in SetUp must stay.
class DamagedTreeTest : public XmlTableTest {
protected:
    void SetUp() override {
        XmlTableTest::SetUp();
        q_rec_t id = 0;
        ASSERT_EQ(insert(0, pNONE, id, "<r></r>"), 0);  // 1
        ASSERT_EQ(insert(1, pDOWN, id), 0);             // 2
        ASSERT_EQ(insert(1, pDOWN, id), 0);             // 3
        ASSERT_EQ(insert(3, pDOWN, id), 0);             // 4
    }
    // Writes a section as stored bytes, past every check of the tree store.
    void damage(q_rec_t node, const char* section, const char* value) {
        ASSERT_EQ(db.UpdateDocument(nullptr, tbl, schema, {section_t(section, value)}, node), 0);
    }
};

TEST_F(DamagedTreeTest, CycleInTheSiblingChain) {
    damage(3, "SYS.NEXT", "2");  // 2 -> 3 -> 2 -> ...
    std::vector<q_rec_t> ids;
    EXPECT_EQ(db.getChildren(nullptr, tbl, schema, 1, ids), -4820);
    ids = {1};
    EXPECT_EQ(db.DeleteXmlLink(nullptr, tbl, schema, 1, ids), -4801);
    ids.clear();
    EXPECT_EQ(db.IterTreeDFS(nullptr, tbl, schema, 1, ids), -4820);
    std::string text;
    EXPECT_EQ(db.ReproduceXmlDocument(nullptr, tbl, schema, 1, text, "", "", ""), -4804);
    q_rec_t id = 0;
    // Node 2 has no children yet, so there is no sibling chain to follow.
    EXPECT_EQ(insert(2, pDOWN, id), 0);      // a walk-free insertion still works
    EXPECT_EQ(insert(1, pDOWN, id), -4800);  // the last-child walk is refused
    // Moving below 1 needs the end of the same circular chain, hence the refusal.
    EXPECT_EQ(move(4, 1, pDOWN), -4803);
    std::vector<std::string> keys;
    EXPECT_EQ(db.MergeTree(nullptr, tbl, schema, {1}, 1, 1000, keys), 0);
}

TEST_F(DamagedTreeTest, CycleThroughParentsAndFirstChildren) {
    damage(1, "SYS.PARENT", "4");  // 4 -> 3 -> 1 -> 4
    // Closes the circle downwards too: 1 leads to 2, 2 to its sibling 3, 3 to 4, and 4 back to 1.
    // Upward and downward walks are thus both tested.
    damage(4, "SYS.FIRSTCHILD", "1");
    std::vector<q_rec_t> ids;
    EXPECT_EQ(db.getAncestor(nullptr, tbl, schema, 4, ids), -4820);
    ids.clear();
    EXPECT_EQ(db.GatherDescendant(nullptr, tbl, schema, 1, ids), -4801);
    q_rec_t next = 0;
    EXPECT_EQ(db.IterTree(nullptr, tbl, schema, 4, next), 0);  // one step: into 1
    ids.clear();
    EXPECT_EQ(db.IterTreeDFS(nullptr, tbl, schema, 1, ids), -4820);
    std::string text;
    EXPECT_EQ(db.ReproduceXmlDocument(nullptr, tbl, schema, 1, text, "", "", ""), -4804);
}

TEST_F(DamagedTreeTest, LevelsBeyondTheFields) {
    // 120 does not fit the two digits of the level field. Reading the node, inserting below it and
    // moving it must each report this with their own code.
    damage(4, "SYS.LEVEL", "120");
    std::vector<q_rec_t> tree;
    EXPECT_EQ(db.BuildTree(nullptr, tbl, schema, {4}, tree), -4821);
    sys_section_t s;
    EXPECT_EQ(db.getSysInfo(nullptr, tbl, schema, 4, s), -4811);
    q_rec_t id = 0;
    EXPECT_EQ(insert(4, pDOWN, id), -4800);
    EXPECT_EQ(move(4, 2, pDOWN), -4803);
    // The range has a lower end as well: a negative level is refused like one too large.
    damage(2, "SYS.LEVEL", "-3");
    EXPECT_EQ(db.BuildTree(nullptr, tbl, schema, {2}, tree), -4821);
}

TEST_F(DamagedTreeTest, DamagedRootList) {
    // The record is a 32-bit count followed by 32-bit ids. Nine ids would need 4 + 9 * 4 = 40
    // bytes and only 8 are stored, so a reader going by the count alone would run past the end.
    const unsigned char bad[] = {9, 0, 0, 0, 1, 0, 0, 0};  // nine roots, one id
    DBT key = bdb::dbt("QUARVEL_XML_ROOT_NODES"), data = bdb::dbt(bad, sizeof bad);
    // Overwrites the list that the insertion of root 1 stored.
    ASSERT_EQ(tbl.STATS_DB->put(tbl.STATS_DB, nullptr, &key, &data, 0), 0);
    std::vector<q_rec_t> ids;
    EXPECT_NE(db.getRoot(nullptr, tbl, ids), 0);
    EXPECT_TRUE(ids.empty());
    q_rec_t id = 0;
    // A new root has to enter the list, so an unreadable list refuses the insertion.
    EXPECT_EQ(insert(0, pNONE, id), -4800);
}
