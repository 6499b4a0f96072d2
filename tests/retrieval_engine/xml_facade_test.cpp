// The XML facade over two XML tables holding the same small tree:
//   1 top
//   +- 2 first   +- 4 grand
//   +- 3 second
#include <gtest/gtest.h>

#include "reru/reru.h"
#include "varivuz/XRedo.h"

#include "common/captured_stdout.h"
#include "support/redo_fixture.h"

namespace {

// XA and XB share the schema whose doc-type is XML. PLAIN has no such type and serves the cases
// where a node call must be refused with -2105.
const char* const kXmlSchemas =
    "<CreateTableSchema name=\"xdoc\" use-aux-db=\"no\" doc-type=\"XML\">"
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"DOCUMENT\" data-type=\"QSTRING\"/>"
    "</CreateTableSchema>"
    "<CreateTableSchema name=\"flat\" use-aux-db=\"no\">"
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"XA\" with-schema=\"xdoc\"/>"
    "<CreateTable table-name=\"XB\" with-schema=\"xdoc\"/>"
    "<CreateTable table-name=\"PLAIN\" with-schema=\"flat\"/>";

// Makes one node of a batch for appendNodes. Ids are passed as text, and "0" means that there is
// no such relative. The title goes into SYS.MERGE, TITLE and DOCUMENT alike, so "top" is stored in
// DOCUMENT as "<n>top</n>".
CXML_node_t batch_node(const std::string& recid, const std::string& parent, const std::string& prev,
                       const std::string& next, const std::string& fc, const std::string& level,
                       const std::string& title) {
    CXML_node_t n;
    const std::pair<const char*, std::string> secs[] = {{"SYS.RECID", recid},
                                                        {"SYS.PARENT", parent},
                                                        {"SYS.PREVIOUS", prev},
                                                        {"SYS.NEXT", next},
                                                        {"SYS.FIRSTCHILD", fc},
                                                        {"SYS.LEVEL", level},
                                                        {"SYS.MERGE", title},
                                                        {"TITLE", title},
                                                        {"SYS.HEADER", "<n>"},
                                                        {"SYS.TAIL", "</n>"},
                                                        {"DOCUMENT", "<n>" + title + "</n>"}};
    for (const auto& [name, value] : secs) {
        Csection_t s;
        s.section_name = name;
        s.section_value = value;
        n.sections.push_back(s);
    }
    return n;
}

// Keeps the order of the nodes, so tests can compare the order of an answer as well as its
// content.
std::vector<q_rec_t> node_ids(const std::vector<CXML_node_t>& nodes) {
    std::vector<q_rec_t> ids;
    for (const CXML_node_t& n : nodes) ids.push_back(n.system_section.node_id);
    return ids;
}

// Loads the same tree into XA and XB and one ordinary document into PLAIN. Since node ids are
// equal in both trees, a node is identified by its table id and node id together.
class XmlFacade : public engine_test::RedoTest {
protected:
    XmlFacade() : RedoTest(kXmlSchemas) {}
    void SetUp() override {
        // The base class creates the registry used on the next line and installs the process-wide
        // objects, so it has to run first.
        RedoTest::SetUp();
        reg->SetMaxDocListSize(0);  // the configuration's default, 1000
        for (const char* table : {"XA", "XB"}) {
            q_rec_t top = 0;
            // The arguments run id, parent, previous, next, first child, level, title. Node 2 thus
            // has parent 1, no previous sibling, next sibling 3, first child 4 and level 2.
            ASSERT_EQ(vol.appendNodes(table,
                                      {batch_node("1", "0", "0", "0", "2", "1", "top"),
                                       batch_node("2", "1", "0", "3", "4", "2", "first"),
                                       batch_node("3", "1", "2", "0", "0", "2", "second"),
                                       batch_node("4", "2", "0", "0", "0", "3", "grand")},
                                      0, pNONE, top),
                      0)
                << vol.dm().m_errmsg;
            // The tables start empty, so the ids of the batch are also the stored ids, and the
            // tests below can name nodes 1 to 4 directly.
            ASSERT_EQ(top, 1u);
        }
        add("PLAIN", {{"TITLE", "plain"}});
        xa = tid("XA");
        xb = tid("XB");
        // The expected page order puts XA's nodes first, which rests on XA having the lower table
        // id.
        ASSERT_LT(xa, xb);
    }
    short xa = 0, xb = 0;
    XRedo x;
};

TEST_F(XmlFacade, ResultPageComesTableByTableInAscendingId) {
    // Hits in XB, XA, XB: XA's tree first.
    const q_rec_t set = store("k", {{xb, 4, 1.0f}, {xa, 3, 0.5f}, {xb, 1, 0.25f}});
    Cparameter_t answer;
    ASSERT_EQ(x.XmlNodeList(set, 0, 10, {"TITLE"}, false, answer.nodes), 0);
    // Hits bring their ancestors along as nodes that are not hits. In XA hit 3 adds 1; in XB hit 4
    // adds 2 and 1, but 1 is a hit itself, so it appears once and stays marked. That makes 2 + 3 =
    // 5 nodes.
    struct Want {
        short table;
        q_rec_t id;
        bool hit;
        const char* title;
        int level;
    } const want[] = {{xa, 1, false, "top", 1},
                      {xa, 3, true, "second", 2},
                      {xb, 1, true, "top", 1},
                      {xb, 2, false, "first", 2},
                      {xb, 4, true, "grand", 3}};
    ASSERT_EQ(answer.nodes.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const CXML_node_t& n = answer.nodes[i];
        EXPECT_EQ(n.table_id, want[i].table) << i;
        EXPECT_EQ(n.system_section.node_id, want[i].id) << i;
        EXPECT_EQ(n.search_flag, want[i].hit) << i;
        ASSERT_EQ(n.sections.size(), 1u) << i;
        EXPECT_EQ(n.sections[0].section_value, want[i].title) << i;
        EXPECT_EQ(n.system_section.title, want[i].title) << i;
        EXPECT_EQ(n.system_section.level, want[i].level) << i;
        // Without the system-section flag: node id, title and level only.
        EXPECT_EQ(n.system_section.parent_node_id, 0u) << i;
        EXPECT_EQ(n.system_section.order, 1) << i;
        // The key is the node id padded with zeros to ten digits: 4 becomes 0000000004.
        EXPECT_EQ(n.primary_key, std::string(10 - std::to_string(want[i].id).size(), '0') + std::to_string(want[i].id))
            << i;
    }

    EXPECT_EQ(engine_test::ThroughMessage("GET_XML_NODES_FROM_RESULT_RESPONSE", answer).nodes, answer.nodes);

    // With the flag the whole system section; without names no sections
    // and no key.
    std::vector<CXML_node_t> full;
    ASSERT_EQ(x.XmlNodeList(set, 0, 10, {}, true, full), 0);
    ASSERT_EQ(full.size(), 5u);
    EXPECT_TRUE(full[4].sections.empty());
    EXPECT_EQ(full[4].primary_key, "");
    // The order is that of the first answer, so full[4] is XB's node 4, full[3] is XB's node 2 and
    // full[1] is XA's node 3.
    EXPECT_EQ(full[4].system_section.parent_node_id, 2u);
    EXPECT_EQ(full[3].system_section.firstchild_node_id, 4u);
    EXPECT_EQ(full[1].system_section.left_node_id, 2u);

    // Asking for 3 results now exceeds the maximum of 2, and the call is refused before any node
    // is added.
    reg->SetMaxDocListSize(2);
    std::vector<CXML_node_t> none;
    EXPECT_EQ(x.XmlNodeList(set, 0, 3, {}, false, none), -2200);
    EXPECT_TRUE(none.empty());
}

// Nodes named by table and id come back in the order given, XB before XA here, and without the
// ancestors that a result page adds.
TEST_F(XmlFacade, NodesByIdAreMarkedAsHits) {
    std::vector<CXML_node_t> in(2);
    in[0].table_id = xb, in[0].system_section.node_id = 3;
    in[1].table_id = xa, in[1].system_section.node_id = 4;
    std::vector<CXML_node_t> out;
    ASSERT_EQ(x.XmlNodeList(in, {"TITLE"}, true, out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].search_flag);
    EXPECT_EQ(out[0].table_id, xb);
    EXPECT_EQ(out[0].sections[0].section_value, "second");
    EXPECT_EQ(out[0].system_section.title, "second");
    EXPECT_EQ(out[0].system_section.left_node_id, 2u);
    EXPECT_EQ(out[1].system_section.parent_node_id, 2u);

    std::vector<CXML_node_t> bare;
    // With neither names nor the flag a node carries its id but no title, unlike a result page,
    // which fills in title and level even then.
    ASSERT_EQ(x.XmlNodeList(in, {}, false, bare), 0);
    EXPECT_TRUE(bare[0].search_flag);
    EXPECT_TRUE(bare[0].sections.empty());
    EXPECT_EQ(bare[0].system_section.node_id, 3u);
    EXPECT_EQ(bare[0].system_section.title, "");

    // The first node is still valid, so the call fails at the second one, after the first has been
    // written to the output.
    in[1].table_id = tid("PLAIN");
    in[1].system_section.node_id = 1;
    out.clear();
    EXPECT_EQ(x.XmlNodeList(in, {"TITLE"}, true, out), -2105);
    EXPECT_EQ(out.size(), 1u);  // the node before the failure stays
}

TEST_F(XmlFacade, RelativesByMessageType) {
    // A count of 0 sets no limit on children: node 1 gives 2 and 3, while a count of 1 gives just
    // 2. Siblings include the node asked about, and ancestors run from the top down, so node 4
    // gives 1, 2. A count larger than the chain returns what there is, as with the 5 steps after
    // node 2 that find only 3.
    struct Case {
        int type;
        q_rec_t node;
        std::uint32_t count;
        std::vector<q_rec_t> ids;
    } const cases[] = {
        {XREDO_ROOTS, 0, 0, {1}},       {XREDO_PARENT, 4, 0, {2}},
        {XREDO_PREVIOUS, 2, 1, {0}},  // one step answers what it finds
        {XREDO_PREVIOUS, 2, 5, {}},     {XREDO_PREVIOUS, 3, 5, {2}},
        {XREDO_NEXT, 2, 0, {3}},        {XREDO_NEXT, 2, 5, {3}},
        {XREDO_CHILDREN, 1, 0, {2, 3}}, {XREDO_CHILDREN, 1, 1, {2}},
        {XREDO_CHILDREN, 1, 2, {2, 3}}, {XREDO_CHILDREN, 4, 2, {}},
        {XREDO_SIBLINGS, 2, 0, {2, 3}}, {XREDO_ANCESTORS, 4, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<q_rec_t> ids;
        EXPECT_EQ(x.XmlNode(c.type, xa, c.node, c.count, ids), 0) << c.type << " " << c.node << " " << c.count;
        EXPECT_EQ(ids, c.ids) << c.type << " " << c.node << " " << c.count;
    }
    std::vector<q_rec_t> ids;
    // Three separate refusals: a message type that is not handled, a table that is not XML, and a
    // table id that does not exist. None of them adds an id.
    EXPECT_EQ(x.XmlNode(7, xa, 1, 0, ids), -2904);
    EXPECT_EQ(x.XmlNode(XREDO_ROOTS, tid("PLAIN"), 1, 0, ids), -2105);
    EXPECT_EQ(x.XmlNode(XREDO_ROOTS, 99, 1, 0, ids), -2102);
    EXPECT_TRUE(ids.empty());
}

TEST_F(XmlFacade, ADamagedSiblingChainEndsAtTheRepeatedNode) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    ASSERT_EQ(reg->FindTable(xa, table, schema), 0);
    // Overwrites the link of node 3, which was the last sibling, so that following SYS.NEXT from
    // node 2 goes round in a circle.
    ASSERT_EQ(vol.rm().updateLink(nullptr, table, schema, 3, "SYS.NEXT", "2"), 0);  // 2 -> 3 -> 2
    std::vector<q_rec_t> ids;
    // With a count of 1000 it is the repeated node that ends the walk. The starting node counts as
    // seen: from 2 the walk takes 3, meets 2 again and stops.
    ASSERT_EQ(x.XmlNode(XREDO_NEXT, xa, 2, 1000, ids), 0);
    EXPECT_EQ(ids, std::vector<q_rec_t>{3});
    ids.clear();
    // The children begin with the first child itself, so here 2 is part of the answer and the walk
    // stops when it comes round again.
    ASSERT_EQ(x.XmlNode(XREDO_CHILDREN, xa, 1, 1000, ids), 0);
    EXPECT_EQ(ids, (std::vector<q_rec_t>{2, 3}));
}

TEST_F(XmlFacade, NodeInformationAndTreesAreBareNodes) {
    std::vector<CXML_node_t> out;
    int rc = -1;
    // The call runs inside a lambda while standard output is captured, so its result leaves
    // through rc. The starting value of -1 would fail the check if the call did not run.
    CapturedStdout([&] { rc = x.XmlNodeInfo(XREDO_CHILDREN, xb, 1, 0, out); });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(node_ids(out), (std::vector<q_rec_t>{2, 3}));
    for (const CXML_node_t& n : out) {
        EXPECT_FALSE(n.search_flag);
        EXPECT_EQ(n.table_id, xb);
        EXPECT_EQ(n.system_section.title, "");
    }
    // A client's count above the document-list maximum is refused.
    reg->SetMaxDocListSize(5);
    // Node 2 has a single following sibling, so it is the count asked for, 6 against a maximum of
    // 5, that is refused and not the number found.
    CapturedStdout([&] { rc = x.XmlNodeInfo(XREDO_NEXT, xb, 2, 6, out); });
    EXPECT_EQ(rc, -2200);

    std::vector<CXML_node_t> tree;
    ASSERT_EQ(x.XmlGetTree(xa, 1, tree), 0);
    // The tree is listed depth first: node 4, the child of 2, comes before 3, whereas a result
    // page goes by ascending id.
    EXPECT_EQ(node_ids(tree), (std::vector<q_rec_t>{1, 2, 4, 3}));
    EXPECT_FALSE(tree[0].search_flag);
    EXPECT_EQ(x.XmlGetTree(tid("PLAIN"), 1, tree), -2105);

    system_section_t info;
    ASSERT_EQ(x.XmlSysInfo(xa, 4, info), 0);
    // Both values are those stored with node 4 in SetUp: parent 2, level 3.
    EXPECT_EQ(info.parent, 2u);
    EXPECT_EQ(info.level, 3);
    EXPECT_EQ(x.XmlSysInfo(tid("PLAIN"), 1, info), -2105);
}

}  // namespace
