// Online XML-node writes: batch append with its checks, level checks,
// update, subtree delete, reproduction, and the indexed flag.
#include <gtest/gtest.h>

#include "../../src/libdata-manager/dm_test_seam.h"
#include "support/dm_test_support.h"

using dm_test::make_doc;
using dm_test::term_stats;
using dm_test::value_of;
using dm_test::Volume;

namespace {

// Writes XML nodes through a DataManager's online calls and checks, besides the return code, what
// the table then holds: links, row count, term counts, keys and the root list. Input trees come
// from node, single and family, whose links are numbers relative to the batch; a stored batch
// carries table ids instead, and the append hands back the top node's. XmlNodeWrites opens a fresh
// volume in SetUp for each test and mode, and many of its tests start from the two rows stored by
// two_levels. XmlNodeMove and XmlBatchKeys need extra sections in the table, so they open their
// own volumes. Refusals are checked against the state before the call, because a refused write
// must leave no trace.
const char* const kNodeTable =
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"DOCUMENT\" data-type=\"QSTRING\"/>";

// The link arguments are batch numbers, not table ids, and "0" stands for no link. The title goes
// into both TITLE and DOCUMENT, so changing TITLE afterwards leaves the old text in DOCUMENT.
CXML_node_t node(const std::string& recid, const std::string& parent, const std::string& prev, const std::string& next,
                 const std::string& fc, const std::string& level, const std::string& title) {
    CXML_node_t n;
    // The order matters: the UpdateNodeId test picks sections by position, with SYS.RECID at 0,
    // SYS.PARENT at 1, SYS.PREVIOUS at 2, SYS.FIRSTCHILD at 4 and SYS.LEVEL at 5. Tests that add a
    // section push it behind these.
    const std::pair<const char*, std::string> secs[] = {{"SYS.RECID", recid},   {"SYS.PARENT", parent},
                                                        {"SYS.PREVIOUS", prev}, {"SYS.NEXT", next},
                                                        {"SYS.FIRSTCHILD", fc}, {"SYS.LEVEL", level},
                                                        {"TITLE", title},       {"SYS.HEADER", "<n>"},
                                                        {"SYS.TAIL", "</n>"},   {"DOCUMENT", "<n>" + title + "</n>"}};
    for (const auto& [name, value] : secs) {
        Csection_t s;
        s.section_name = name;
        s.section_value = value;
        n.sections.push_back(s);
    }
    return n;
}

CXML_node_t single(const std::string& level, const std::string& title) {
    // A batch of one: the node is number 1 and has no relatives, so its level and the pivot given
    // to the append decide whether it fits.
    return node("1", "0", "0", "0", "0", level, title);
}

// A top node with two children, the first of which has one child.
std::vector<CXML_node_t> family(const std::string& top_level) {
    // Levels are derived from the top: family("3") gives levels 3, 4, 4 and 5. The argument has to
    // be a number, as std::stoi throws otherwise.
    const int l = std::stoi(top_level);
    const std::string c = std::to_string(l + 1), g = std::to_string(l + 2);
    // Nodes stand in the order of their numbers, so node n is at index n - 1. Node 1 points to its
    // first child 2, nodes 2 and 3 are linked as siblings, and node 4 hangs below node 2.
    return {node("1", "0", "0", "0", "2", top_level, "top"), node("2", "1", "0", "3", "4", c, "first child"),
            node("3", "1", "2", "0", "0", c, "second child"), node("4", "2", "0", "0", "0", g, "grand child")};
}

class XmlNodeWrites : public ::testing::TestWithParam<bool> {
protected:
    // A failed assertion here is fatal, and googletest then skips the test body, so the tests may
    // rely on an open volume with an XML table.
    void SetUp() override {
        vol = std::make_unique<Volume>(kNodeTable, GetParam(), true);
        ASSERT_EQ(vol->status(), 0);
        ASSERT_TRUE(dm().IsXmlTableType());
    }
    DataManager& dm() { return vol->dm(); }
    std::string sec(q_rec_t id, const std::string& name) {
        // A failed read is recorded but does not stop the test; the caller then compares whatever
        // s holds.
        section_t s;
        EXPECT_EQ(dm().rm->ReadSection(nullptr, dm().m_table_handler, dm().m_table_schema, id, name, s), 0);
        return s.secVal;
    }
    unsigned long count() {
        unsigned long n = 0;
        EXPECT_EQ(dm().rm->DocumentCount(dm().m_table_handler, n), 0);
        return n;
    }
    std::uint32_t df(const std::string& term) {
        // Starts at zero so that a lookup that leaves the outputs alone reads as no match. Tests
        // use this count to see that postings came or went with their rows.
        std::uint32_t d = 0, t = 0;
        EXPECT_TRUE(term_stats(dm(), "TITLE", term, d, t));
        return d;
    }
    // A root (level 1) and its child (level 2).
    void two_levels(q_rec_t& root, q_rec_t& child) {
        // The assertions in this helper return from the helper, not from the calling test. After a
        // failure the caller goes on with ids that may still be 0.
        std::vector<CXML_node_t> one{single("1", "root")};
        ASSERT_EQ(dm().OnlineAppendXMLDocument(one, 0, pNONE, root), 0) << dm().m_errmsg;
        // The child goes below a level 1 pivot, so it has to be level 2.
        one = {single("2", "child")};
        ASSERT_EQ(dm().OnlineAppendXMLDocument(one, root, pDOWN, child), 0) << dm().m_errmsg;
    }
    std::unique_ptr<Volume> vol;
};

TEST_P(XmlNodeWrites, BatchBelowAPivotIsLinkedAndIndexed) {
    q_rec_t root = 0, child = 0, top = 0;
    two_levels(root, child);
    // The pivot child is at level 2, so the top of a batch placed below it must be level 3.
    auto batch = family("3");
    ASSERT_EQ(dm().OnlineAppendXMLDocument(batch, child, pDOWN, top), 0) << dm().m_errmsg;
    // Two rows from two_levels and four from the batch.
    EXPECT_EQ(count(), 6u);
    // Only the top node takes its parent from the pivot; the further nodes take theirs from the
    // batch.
    EXPECT_EQ(sec(top, "SYS.PARENT"), std::to_string(child));
    // Rows get consecutive ids from the top node on: batch number n becomes top + n - 1, so the
    // first child is top + 1 and the grandchild is top + 3.
    EXPECT_EQ(sec(top + 1, "SYS.PARENT"), std::to_string(top));
    EXPECT_EQ(sec(top + 3, "SYS.PARENT"), std::to_string(top + 1));
    // A link of "0" means no neighbour and must stay "0" instead of being shifted with the other
    // numbers.
    EXPECT_EQ(sec(top + 1, "SYS.PREVIOUS"), "0");
    // The title "child" from two_levels plus "first child", "second child" and "grand child" from
    // the batch.
    EXPECT_EQ(df("child"), 4u);
    EXPECT_EQ(dm_test::check_consistency(dm()), "");
    // Method 2 reproduces the whole tree of the node's root.
    std::string whole, from_leaf;
    ASSERT_EQ(dm().OnlineReproduceXMLDocument(root, 1, "", "", "", whole), 0) << dm().m_errmsg;
    // Starts from the deepest node, three steps below the root, so equal output shows that the
    // climb to the root works.
    ASSERT_EQ(dm().OnlineReproduceXMLDocument(top + 3, 2, "", "", "", from_leaf), 0) << dm().m_errmsg;
    EXPECT_EQ(from_leaf, whole);
    EXPECT_NE(whole.find("grand child"), std::string::npos) << whole;

    // The same batch beside the level-2 pivot does not fit.
    batch = family("3");
    // A node beside the pivot must share its level: the pivot is at 2 and the batch top at 3. The
    // count below shows that nothing was stored.
    EXPECT_EQ(dm().OnlineAppendXMLDocument(batch, child, pLEFT, top), -5200);
    EXPECT_EQ(dm().m_errmsg, "PivotLevel=2, TopNodeLevel=3");
    EXPECT_EQ(count(), 6u);
}

TEST_P(XmlNodeWrites, LevelChecksOfSingleNodesAndRootBatches) {
    q_rec_t root = 0, child = 0, id = 0;
    two_levels(root, child);
    // A single node is checked like a batch.
    std::vector<CXML_node_t> one{single("5", "deep")};
    // Below a level 1 pivot the node would have to be level 2.
    EXPECT_EQ(dm().OnlineAppendXMLDocument(one, root, pDOWN, id), -5200);
    EXPECT_EQ(dm().m_errmsg, "PivotLevel=1, TopNodeLevel=5");
    one = {single("2", "beside")};
    EXPECT_EQ(dm().OnlineAppendXMLDocument(one, child, pRIGHT, id), 0) << dm().m_errmsg;

    // A batch with pivot 0 and top level 1 is a new root; with level 2 the
    // missing pivot 0 is reported.
    auto batch = family("1");
    // The top node gets no parent even though the table already holds another root, so a table can
    // carry several trees.
    ASSERT_EQ(dm().OnlineAppendXMLDocument(batch, 0, pNONE, id), 0) << dm().m_errmsg;
    EXPECT_EQ(sec(id, "SYS.PARENT"), "0");
    // Seven rows by now: two from two_levels, one beside the child and four from the new root's
    // batch.
    const unsigned long before = count();
    batch = family("2");
    EXPECT_NE(dm().OnlineAppendXMLDocument(batch, 0, pDOWN, id), 0);
    EXPECT_EQ(dm().m_errmsg, "pivot id: 0 does not exist !");
    EXPECT_EQ(count(), before);
    EXPECT_EQ(dm_test::check_consistency(dm()), "");
}

TEST_P(XmlNodeWrites, RefusedBatchLeavesNothing) {
    q_rec_t root = 0, child = 0, id = 0;
    two_levels(root, child);
    // The root list is kept apart from the row count, so it is captured and compared separately.
    std::vector<q_rec_t> roots_before;
    ASSERT_EQ(dm().BulkMergeGetRoots(roots_before), 0);
    const unsigned long before = count();

    // The third node fails its document check.
    auto batch = family("3");
    Csection_t bad;
    bad.section_name = "NO_SUCH_SECTION";
    bad.section_value = "x";
    // Index 2 is node 3, so two sound nodes come before the one with the unknown section. This
    // shows that the nodes ahead of a bad one are not kept.
    batch[2].sections.push_back(bad);
    EXPECT_EQ(dm().OnlineAppendXMLDocument(batch, child, pDOWN, id), -5208);
    EXPECT_NE(dm().m_errmsg.find("f:OnlineAppendDocument: document id - "), std::string::npos) << dm().m_errmsg;

    // Relative links out of the batch, or numbers out of order.
    struct Case {
        // Counted from 1 like the batch numbers; the loop subtracts 1 to reach the vector index.
        int node;
        const char* section;
        const char* value;
    } cases[] = {{1, "SYS.FIRSTCHILD", "9"}, {2, "SYS.PARENT", "7"}, {3, "SYS.PREVIOUS", "3"},
                 {4, "SYS.RECID", "5"},      {4, "SYS.LEVEL", "9"},  {2, "SYS.NEXT", "-1"}};
    for (const Case& k : cases) {
        // Built anew for each case, so that a refusal comes from the one value changed below and
        // not from an earlier case. The batch has four nodes, so links to 7 or 9 point outside it,
        // while level 9 does not follow from a parent at level 4.
        batch = family("3");
        for (Csection_t& s : batch[k.node - 1].sections)
            if (s.section_name == k.section) s.section_value = k.value;
        EXPECT_EQ(dm().OnlineAppendXMLDocument(batch, child, pDOWN, id), -5200) << k.section << "=" << k.value;
    }
    EXPECT_EQ(count(), before);
    std::vector<q_rec_t> roots_after;
    ASSERT_EQ(dm().BulkMergeGetRoots(roots_after), 0);
    EXPECT_EQ(roots_after, roots_before);
    // The pivot's own link is checked too, because inserting the top node would have pointed it at
    // the batch.
    EXPECT_EQ(sec(child, "SYS.FIRSTCHILD"), "0");
    EXPECT_EQ(df("top"), 0u);
    EXPECT_EQ(dm_test::check_consistency(dm()), "");
}

TEST_P(XmlNodeWrites, UpdateKeepsThePlaceInTheTree) {
    q_rec_t root = 0, child = 0;
    two_levels(root, child);
    // The new document claims no parent and level 7. Both are ignored in favour of the stored
    // place, while SYS.MERGE, which is no link, is taken over.
    ASSERT_EQ(
        dm().OnlineUpdateXMLDocument(
            child, make_doc({{"SYS.PARENT", "0"}, {"SYS.LEVEL", "7"}, {"SYS.MERGE", "m1"}, {"TITLE", "renamed"}})),
        0)
        << dm().m_errmsg;
    EXPECT_EQ(sec(child, "SYS.PARENT"), std::to_string(root));
    EXPECT_EQ(sec(child, "SYS.LEVEL"), "2");
    EXPECT_EQ(sec(child, "SYS.MERGE"), "m1");
    // The title was replaced, so its new word must be found and the old one must be gone from the
    // index.
    EXPECT_EQ(df("renamed"), 1u);
    EXPECT_EQ(df("child"), 0u);

    // A plain document update of an XML table keeps the links as well.
    ASSERT_EQ(dm().OnlineUpdateDocument(child, make_doc({{"SYS.PARENT", "0"}, {"SYS.NEXT", "1"}, {"TITLE", "plain"}})),
              0)
        << dm().m_errmsg;
    EXPECT_EQ(sec(child, "SYS.PARENT"), std::to_string(root));
    // The node has no right neighbour; the "1" in the new document must not become a link.
    EXPECT_EQ(sec(child, "SYS.NEXT"), "0");
    EXPECT_EQ(sec(child, "TITLE"), "plain");
    EXPECT_EQ(dm_test::check_consistency(dm()), "");
}

TEST_P(XmlNodeWrites, DeleteRemovesTheSubtreeWithKeysAndPostings) {
    q_rec_t root = 0, child = 0, top = 0;
    two_levels(root, child);
    auto batch = family("3");
    ASSERT_EQ(dm().OnlineAppendXMLDocument(batch, child, pDOWN, top), 0) << dm().m_errmsg;
    int deleted = 0;
    ASSERT_EQ(dm().OnlineDeleteXMLDocument(top, deleted), 0) << dm().m_errmsg;
    // The count includes the node itself: the top, its two children and the grandchild.
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(count(), 2u);
    // One key for each of the two rows left, so no key of a deleted row survives.
    EXPECT_EQ(dm_test::all_keys(dm()).size(), 2u);
    EXPECT_EQ(df("top"), 0u);
    // Down from four: the three postings of the deleted titles are gone and the one of the
    // surviving child stays.
    EXPECT_EQ(df("child"), 1u);
    // The parent pointed at the deleted top, which had no sibling to take its place.
    EXPECT_EQ(sec(child, "SYS.FIRSTCHILD"), "0");
    EXPECT_EQ(dm_test::check_consistency(dm()), "");

    // The id no longer exists, so a second delete reports an error instead of a count of zero.
    EXPECT_EQ(dm().OnlineDeleteXMLDocument(top, deleted), -5201);
    std::string xml;
    EXPECT_EQ(dm().OnlineReproduceXMLDocument(child, 3, "", "", "", xml), -5223);
    EXPECT_EQ(dm().m_errmsg, "Wrong reproducing type !");
}

// Bulk-loaded nodes are not in the indexes: an update indexes the whole
// node, and a delete of an unindexed node touches no index.
TEST_P(XmlNodeWrites, UpdateAndDeleteHonourTheIndexedFlag) {
    q_rec_t a = 0, b = 0;
    // A root node as the bulk loader writes it.
    auto loaded = [&](const std::string& title) {
        return make_doc({{"SYS.RECID", "1"},
                         {"SYS.PARENT", "0"},
                         {"SYS.PREVIOUS", "0"},
                         {"SYS.NEXT", "0"},
                         {"SYS.FIRSTCHILD", "0"},
                         {"SYS.LEVEL", "1"},
                         {"SYS.TYPE", "T"},
                         {"TITLE", title}});
    };
    ASSERT_EQ(dm().BulkInsertDocument(loaded("loaded one"), a), 0) << dm().m_errmsg;
    ASSERT_EQ(dm().BulkInsertDocument(loaded("loaded two"), b), 0) << dm().m_errmsg;
    EXPECT_EQ(df("loaded"), 0u);
    ASSERT_EQ(dm().OnlineUpdateXMLDocument(a, make_doc({{"TITLE", "loaded again"}})), 0) << dm().m_errmsg;
    // One and not two: the update indexed a as a whole, while b holds the same word but is still
    // unindexed.
    EXPECT_EQ(df("loaded"), 1u);
    EXPECT_EQ(df("again"), 1u);
    // Row b stays unindexed, so this holds only if the first key in the map belongs to a.
    EXPECT_TRUE(dm_test::all_keys(dm()).begin()->second.indexed);
    int deleted = 0;
    // No postings exist for b, so the delete must not try to take any away; the consistency check
    // below would show the difference.
    ASSERT_EQ(dm().OnlineDeleteXMLDocument(b, deleted), 0) << dm().m_errmsg;
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(dm_test::check_consistency(dm()), "");
}

// A new tree continuing a stored one is folded into it; the rows folded
// away lose their keys and their postings in the same transaction.
TEST_P(XmlNodeWrites, MergeRemovesKeysAndPostingsOfFoldedRows) {
    // Takes the nodes by value and marks only the top one. The two trees then share a merge value
    // but differ in the title word that tells which root survived.
    auto with_merge = [](std::vector<CXML_node_t> nodes, const std::string& title) {
        Csection_t m;
        m.section_name = "SYS.MERGE";
        m.section_value = "same-tree";
        nodes[0].sections.push_back(m);
        // Only TITLE is replaced; DOCUMENT still contains "top".
        for (Csection_t& s : nodes[0].sections)
            if (s.section_name == "TITLE") s.section_value = title;
        return nodes;
    };
    q_rec_t first = 0, second = 0;
    auto a = with_merge(family("1"), "stored root");
    ASSERT_EQ(dm().OnlineAppendXMLDocument(a, 0, pNONE, first), 0) << dm().m_errmsg;
    auto b = with_merge(family("1"), "folded root");
    ASSERT_EQ(dm().OnlineAppendXMLDocument(b, 0, pNONE, second), 0) << dm().m_errmsg;
    std::vector<q_rec_t> roots;
    ASSERT_EQ(dm().BulkMergeGetRoots(roots), 0);
    // The list must be in the order of insertion, as it is passed on to the merge.
    EXPECT_EQ(roots, (std::vector<q_rec_t>{first, second}));
    bool merged = false;
    ASSERT_EQ(dm().BulkMergeTree(roots, second, merged), 0) << dm().m_errmsg;
    EXPECT_TRUE(merged);
    // The words of the two root titles show the direction: the second tree went into the first,
    // and its root's posting went with it.
    EXPECT_EQ(df("folded"), 0u);
    EXPECT_EQ(df("stored"), 1u);
    // Compared with the row count rather than a fixed number, so the check holds however many rows
    // were folded.
    EXPECT_EQ(dm_test::all_keys(dm()).size(), count());
    EXPECT_EQ(dm_test::check_consistency(dm()), "");
    ASSERT_EQ(dm().BulkMergeGetRoots(roots), 0);
    EXPECT_EQ(roots, std::vector<q_rec_t>{first});
    // Nothing matches any more.
    ASSERT_EQ(dm().BulkMergeTree(roots, first, merged), 0);
    // The variable was true from the first merge, so the call itself has to set it back to false.
    EXPECT_FALSE(merged);
}

// Every key with its entry and stored document, and the root list: the
// whole state a batch append touches.
std::string snapshot(DataManager& dm) {
    std::string out;
    // Postings are not part of the text, so callers check them separately with df and
    // check_consistency.
    for (const auto& [key, e] : dm_test::all_keys(dm)) {
        out += key + " -> " + std::to_string(e.DID) + (e.indexed ? " indexed:" : " unindexed:");
        std::vector<section_t> doc;
        // A key whose row cannot be read is written into the text instead of ending the snapshot,
        // so a dangling key shows up as a difference.
        if (dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, e.DID, doc) != 0) out += " MISSING";
        for (const section_t& s : doc) out += " " + s.secName + "=" + s.secVal;
        out += "\n";
    }
    std::vector<q_rec_t> roots;
    if (dm.BulkMergeGetRoots(roots) != 0) out += "no root list";
    for (q_rec_t r : roots) out += "root " + std::to_string(r) + "\n";
    return out;
}

// A storage failure of a further node, after every check has passed, takes
// back the whole batch in both modes: rows, keys, postings, and the links the
// top node's insertion wrote into its neighbours and the root list.
TEST_P(XmlNodeWrites, BatchFailingInAFurtherNodeLeavesTheTableAsItWas) {
    q_rec_t root = 0, first = 0, second = 0, id = 0;
    two_levels(root, first);
    // Gives the root two children, so that the places below include one beside an existing
    // sibling.
    std::vector<CXML_node_t> one{single("2", "second")};
    ASSERT_EQ(dm().OnlineAppendXMLDocument(one, first, pRIGHT, second), 0) << dm().m_errmsg;
    // Each level fits its place, 3 below a level 2 leaf for instance, so the level check passes
    // and the failure comes from the seam.
    const struct Place {
        const char* what;
        q_rec_t pivot;
        position_t position;
        const char* level;
    } places[] = {{"below a leaf", second, pDOWN, "3"},
                  {"last child of a parent", root, pDOWN, "2"},
                  {"right of the last sibling", second, pRIGHT, "2"},
                  {"new root", 0, pNONE, "1"}};
    // Failing nodes run from 2 to 4 because node 1 is the top; by then its insertion has already
    // changed the neighbours. Every combination starts from the state the one before it left,
    // which must equal the original.
    for (const Place& p : places)
        for (int failing = 2; failing <= 4; ++failing) {
            SCOPED_TRACE(std::string(p.what) + ", node " + std::to_string(failing) + " fails");
            const std::string before = snapshot(dm());
            auto batch = family(p.level);
            // A global switch naming the batch node that fails. It has to go back to 0 right after
            // the call, or later appends would fail as well.
            dm_test_seam::fail_xml_batch_node = failing;
            EXPECT_EQ(dm().OnlineAppendXMLDocument(batch, p.pivot, p.position, id), -5200);
            dm_test_seam::fail_xml_batch_node = 0;
            EXPECT_NE(dm().m_errmsg.find("f:OnlineAppendDocument: document id - "), std::string::npos) << dm().m_errmsg;
            // The message may name only the node's failure; the undoing itself must not be
            // reported.
            EXPECT_EQ(dm().m_errmsg.find("taken back"), std::string::npos) << dm().m_errmsg;
            EXPECT_EQ(snapshot(dm()), before);
            EXPECT_EQ(df("top"), 0u);
            EXPECT_EQ(dm_test::check_consistency(dm()), "");
        }
    // The restored tree takes the same batch afterwards.
    auto batch = family("3");
    ASSERT_EQ(dm().OnlineAppendXMLDocument(batch, second, pDOWN, id), 0) << dm().m_errmsg;
    EXPECT_EQ(sec(second, "SYS.FIRSTCHILD"), std::to_string(id));
    // The attempts to the right of second would have changed its next link, so the sibling chain
    // is checked once more.
    EXPECT_EQ(sec(first, "SYS.NEXT"), std::to_string(second));
    EXPECT_EQ(sec(second, "SYS.NEXT"), "0");
    // Root, first and second, plus the four nodes of the batch.
    EXPECT_EQ(count(), 7u);
    EXPECT_EQ(dm_test::check_consistency(dm()), "");
}

// The parameter is the flag SetUp passes to Volume; true runs under the name Logging and false
// under Concurrent.
INSTANTIATE_TEST_SUITE_P(Modes, XmlNodeWrites, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Logging" : "Concurrent"; });

// A move rewrites the node's place; the sections indexed over it follow,
// the other postings stay, and a refused move changes nothing.
TEST(XmlNodeMove, IndexesFollowTheMovedNode) {
    // Indexes the level itself, so a move, which changes no title, still shows in the term counts.
    const std::string table =
        std::string(kNodeTable) +
        "<VirtualSection name=\"XLEVEL\" source-section=\"SYS.LEVEL\" index-type=\"INDEX_AS_IS\"/>";
    for (bool use_xct : {true, false}) {
        SCOPED_TRACE(use_xct ? "Logging" : "Concurrent");
        Volume v(table, use_xct, true);
        ASSERT_EQ(v.status(), 0);
        DataManager& dm = v.dm();
        auto levelDf = [&](const std::string& level) {
            std::uint32_t d = 0, t = 0;
            EXPECT_TRUE(term_stats(dm, "XLEVEL", level, d, t));
            return d;
        };
        // Builds two trees: a at level 1 with b below it, and c at level 1 with d below it.
        q_rec_t a = 0, b = 0, c = 0, d = 0;
        std::vector<CXML_node_t> one{single("1", "alpha")};
        ASSERT_EQ(dm.OnlineAppendXMLDocument(one, 0, pNONE, a), 0) << dm.m_errmsg;
        one = {single("2", "beta")};
        ASSERT_EQ(dm.OnlineAppendXMLDocument(one, a, pDOWN, b), 0) << dm.m_errmsg;
        one = {single("1", "gamma")};
        ASSERT_EQ(dm.OnlineAppendXMLDocument(one, a, pRIGHT, c), 0) << dm.m_errmsg;
        one = {single("2", "delta")};
        ASSERT_EQ(dm.OnlineAppendXMLDocument(one, c, pDOWN, d), 0) << dm.m_errmsg;
        EXPECT_EQ(levelDf("2"), 2u);

        // Puts b below d, which is at level 2, so b goes from 2 to 3. The level counts become two
        // at 1 (a and c), one at 2 (d) and one at 3 (b).
        ASSERT_EQ(dm.OnlineMoveXMLDocument(b, d, pDOWN), 0) << dm.m_errmsg;
        section_t s;
        ASSERT_EQ(dm.rm->ReadSection(nullptr, dm.m_table_handler, dm.m_table_schema, b, "SYS.LEVEL", s), 0);
        EXPECT_EQ(s.secVal, "3");
        EXPECT_EQ(levelDf("1"), 2u);
        EXPECT_EQ(levelDf("2"), 1u);
        EXPECT_EQ(levelDf("3"), 1u);
        std::uint32_t titleDf = 0, ttf = 0;
        EXPECT_TRUE(term_stats(dm, "TITLE", "beta", titleDf, ttf));
        // The title was not touched by the move, so its posting must be there exactly once,
        // neither lost nor doubled.
        EXPECT_EQ(titleDf, 1u);
        EXPECT_EQ(dm_test::check_consistency(dm), "");

        // No row has id 999. The message names the node to be moved, not the pivot.
        EXPECT_EQ(dm.OnlineMoveXMLDocument(b, 999, pDOWN), -5205);
        EXPECT_EQ(dm.m_errmsg, "document id - " + std::to_string(b));
        EXPECT_EQ(levelDf("3"), 1u);
        EXPECT_EQ(dm_test::check_consistency(dm), "");
    }
}

// A further node carrying the top node's key would only fail once the top
// node is stored; it is refused with the other keys, before anything is.
TEST(XmlBatchKeys, FurtherNodeWithTheTopNodesKeyIsRefusedFirst) {
    const std::string keyed = std::string(
                                  "<PrimaryKey sections=\"ID\"/>"
                                  "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" "
                                  "index-type=\"INDEX_AS_IS\"/>") +
                              kNodeTable;
    for (bool use_xct : {true, false}) {
        SCOPED_TRACE(use_xct ? "with transactions" : "without transactions");
        Volume vol(keyed, use_xct, true);
        ASSERT_EQ(vol.status(), 0);
        auto batch = family("1");
        // Node 3 repeats the key of node 1, the top; the other keys differ.
        const char* ids[] = {"k1", "k2", "k1", "k4"};
        for (std::size_t i = 0; i < batch.size(); ++i) {
            Csection_t id;
            id.section_name = "ID";
            id.section_value = ids[i];
            batch[i].sections.push_back(id);
        }
        q_rec_t top = 0;
        EXPECT_EQ(vol.dm().OnlineAppendXMLDocument(batch, 0, pNONE, top), -5403);
        EXPECT_EQ(vol.dm().m_errmsg, "primary key[k1]");
        // Not even the top node's key may be there, although its own key was free.
        EXPECT_TRUE(dm_test::all_keys(vol.dm()).empty());
        EXPECT_EQ(dm_test::check_consistency(vol.dm()), "");
        // The keys of the further nodes are looked up inside the batch's
        // transaction, which holds the top node's key.
        batch[2].sections.back().section_value = "k3";
        // The same batch is used again with just node 3's key changed, so the refusal above must
        // have left its links usable.
        ASSERT_EQ(vol.dm().OnlineAppendXMLDocument(batch, 0, pNONE, top), 0) << vol.dm().m_errmsg;
        EXPECT_EQ(dm_test::all_keys(vol.dm()).size(), 4u);
    }
}

TEST(UpdateNodeId, RewritesLinksOfFurtherNodesOnly) {
    std::vector<CXML_node_t> nodes{node("1", "0", "0", "0", "2", "3", "a"), node("2", "1", "0", "0", "0", "4", "b")};
    // The shift is 41 - 1 = 40, so number 2 becomes 42 and a parent of 1 becomes 41.
    UpdateNodeId(nodes, 1, 41);
    // The top node keeps its batch-relative link to the first child.
    EXPECT_EQ(nodes[0].sections[4].section_value, "2");
    EXPECT_EQ(nodes[1].sections[0].section_value, "42");
    EXPECT_EQ(nodes[1].sections[1].section_value, "41");
    EXPECT_EQ(nodes[1].sections[2].section_value, "0");
    // The level is a depth and not a row number, so it must not be shifted.
    EXPECT_EQ(nodes[1].sections[5].section_value, "4");
}

}  // namespace
