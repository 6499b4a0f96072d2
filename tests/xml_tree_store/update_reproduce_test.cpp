// Content updates, the bulk load of renumbered nodes and XML text
// reproduction.
#include <gtest/gtest.h>

#include "support/tree_check.h"
#include "support/xml_fixture.h"

using UpdateTest = XmlTableTest;

// Passes an update sections that try to move node 2 (parent 9, level 5) beside ones it may change.
// Title and merge value are stored, while parent and level keep what the insert gave them, 1 and
// 2. An unknown node id such as 99 yields -4802.
TEST_F(UpdateTest, UpdateNeverMovesTheNode) {
    q_rec_t r = 0, a = 0;
    ASSERT_EQ(insert(0, pNONE, r), 0);
    ASSERT_EQ(insert(r, pDOWN, a), 0);
    const std::vector<section_t> doc{section_t("TITLE", "new"), section_t("SYS.PARENT", "9"),
                                     section_t("SYS.LEVEL", "5"), section_t("SYS.MERGE", "m")};
    ASSERT_EQ(db.UpdateXmlDocument(nullptr, tbl, schema, doc, a), 0);
    EXPECT_EQ(sec(a, "TITLE"), "new");
    EXPECT_EQ(sec(a, "SYS.MERGE"), "m");
    EXPECT_EQ(sec(a, "SYS.PARENT"), "1");
    EXPECT_EQ(sec(a, "SYS.LEVEL"), "2");
    EXPECT_EQ(sec(a, "SYS.DATE").size(), 14u);
    EXPECT_EQ(db.UpdateXmlDocument(nullptr, tbl, schema, doc, 99), -4802);
    // The second form also draws the next node id.
    q_rec_t drawn = 0;
    // Nodes 1 and 2 used the first two ids, so this call hands back 3 even though it updates the
    // existing node and adds none.
    ASSERT_EQ(db.UpdateXmlDocument(nullptr, tbl, schema, doc, a, drawn), 0);
    EXPECT_EQ(drawn, 3u);
}

// Checks that dumped ids are replaced by fresh ones and that the links follow. With id 1 taken,
// 100, 101 and 102 become 2, 3 and 4.
TEST_F(UpdateTest, BulkLoadRenumbersATreeLoadedInIdOrder) {
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id), 0);  // node 1 takes the first id
    // A dumped tree 100 (root) -> 101, 102.
    const std::vector<std::vector<section_t>> dumped{
        {section_t("SYS.RECID", "100"), section_t("SYS.PARENT", "0"), section_t("SYS.FIRSTCHILD", "101"),
         section_t("SYS.TYPE", "L"), section_t("SYS.LEVEL", "1"), section_t("SYS.ORDER", "1")},
        {section_t("SYS.RECID", "101"), section_t("SYS.PARENT", "100"), section_t("SYS.NEXT", "102"),
         section_t("SYS.TYPE", "T"), section_t("SYS.LEVEL", "2"), section_t("SYS.ORDER", "1")},
        {section_t("SYS.RECID", "102"), section_t("SYS.PARENT", "100"), section_t("SYS.PREVIOUS", "101"),
         section_t("SYS.TYPE", "T"), section_t("SYS.LEVEL", "2"), section_t("SYS.ORDER", "2")}};
    // Each node is committed in its own transaction, so links must resolve across commits. The
    // root comes first and already names 101 as its first child, before that node is loaded.
    for (const auto& node : dumped) {
        DB_TXN* txn = begin();
        ASSERT_EQ(db.BulkXmlDocument(txn, tbl, schema, node, id), 0);
        commit(txn);
    }
    EXPECT_EQ(roots(), std::vector<q_rec_t>({1, 2}));
    EXPECT_EQ(sec(2, "SYS.FIRSTCHILD"), "3");
    EXPECT_EQ(sec(4, "SYS.PREVIOUS"), "3");
    EXPECT_EQ(check_xml_tree(db, tbl, schema), "");

    // A node without a parent section is stored as a root, so it is listed.
    DB_TXN* t = begin();
    ASSERT_EQ(db.BulkXmlDocument(t, tbl, schema, {section_t("SYS.RECID", "300")}, id), 0);
    commit(t);
    EXPECT_EQ(roots(), std::vector<q_rec_t>({1, 2, 5}));
    EXPECT_EQ(sec(5, "SYS.PARENT"), "0");

    // A node without SYS.RECID fails after the sequence advanced.
    DB_TXN* txn = begin();
    // Ids 1 to 5 are in use, so the failed load has drawn 6. The sequence is read in the same
    // transaction, before the abort.
    EXPECT_EQ(db.BulkXmlDocument(txn, tbl, schema, {section_t("TITLE", "x")}, id), -4800);
    std::uint32_t v = 0;
    ASSERT_EQ(db.GetSequence(txn, tbl, "QUARVEL_SEQUENCE", v, false), 0);
    EXPECT_EQ(v, 6u);
    abort(txn);
}

class ReproduceTest : public XmlTableTest {
protected:
    // With a null code the call must succeed; otherwise the caller receives the return code and
    // judges it. EXPECT_EQ is used because the fatal ASSERT macros need a function returning void.
    std::string reproduce(q_rec_t node, const std::string& el = "", const std::string& at = "",
                          const std::string& sys = "", int* code = nullptr) {
        std::string text;
        const int rc = db.ReproduceXmlDocument(nullptr, tbl, schema, node, text, el, at, sys);
        if (code != nullptr)
            *code = rc;
        else
            EXPECT_EQ(rc, 0);
        return text;
    }
};

TEST_F(ReproduceTest, LeafIsExactlyItsText) {
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id, "<doc><p>leaf text</p></doc>", "<doc>", "</doc>"), 0);
    EXPECT_EQ(reproduce(id), "<doc><p>leaf text</p></doc>");
}

// Each child repeats its ancestors' tags as header and tail. Those are dropped, so only the
// paragraph lands inside the root's sec. One newline separates the first two children, two
// separate the next pair.
TEST_F(ReproduceTest, ChildrenAreNestedBeforeTheClosingTag) {
    q_rec_t r = 0, id = 0;
    ASSERT_EQ(insert(0, pNONE, r, "<doc><sec n=\"\">P</sec></doc>", "<doc>", "</doc>"), 0);
    const std::string h = "<doc><sec n=\"\">", t = "</sec></doc>";
    ASSERT_EQ(insert(r, pDOWN, id, h + "<p>one</p>" + t, h, t), 0);
    ASSERT_EQ(insert(r, pDOWN, id, h + "<p>two</p>" + t, h, t), 0);
    ASSERT_EQ(insert(r, pDOWN, id, h + "<p>three</p>" + t, h, t), 0);
    EXPECT_EQ(reproduce(r), "<doc><sec n=\"\">P<p>one</p>\n<p>two</p>\n\n<p>three</p></sec></doc>");
    // Stamping the level into the first tag of an element of every node.
    EXPECT_EQ(reproduce(r, "sec", "n", "SYS.LEVEL"),
              "<doc><sec n=\"1\">P<p>one</p>\n<p>two</p>\n\n<p>three</p></sec></doc>");
}

// The root text has no group element, so the one from the child's header and tail is placed around
// the child, just before the closing doc tag.
TEST_F(ReproduceTest, GroupingElementMissingFromTheParentIsWrappedAround) {
    q_rec_t r = 0, id = 0;
    ASSERT_EQ(insert(0, pNONE, r, "<doc>P</doc>", "", ""), 0);
    const std::string h = "<doc><group>", t = "</group></doc>";
    ASSERT_EQ(insert(r, pDOWN, id, h + "<p>c</p>" + t, h, t), 0);
    EXPECT_EQ(reproduce(r), "<doc>P<group><p>c</p></group></doc>");
}

TEST_F(ReproduceTest, FailuresOfTheChildrenAreReported) {
    q_rec_t r = 0, id = 0;
    ASSERT_EQ(insert(0, pNONE, r, "<doc>P</doc>"), 0);
    ASSERT_EQ(insert(r, pDOWN, id, "<p>c</p>"), 0);  // no header: cannot be nested
    int code = 0;
    EXPECT_EQ(reproduce(r, "", "", "", &code), "");
    EXPECT_EQ(code, -4804);
    // Both failures return -4804, so the printed message is what identifies the rejected section
    // name. Capturing must begin before the call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(reproduce(id, "p", "n", "SYS.ORDER", &code), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Cannot replace system section. (SYS.LEVEL or SYS.TYPE can be allowable.)\n");
    EXPECT_EQ(code, -4804);
}
