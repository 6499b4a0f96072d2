// The read handlers on a running server: pages of a stored result with
// highlighting, documents by id, grouped retrieval, the descriptions of a
// result and of the database, and the XML node reads.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/requests.h"

using namespace server_test;

namespace {

// Runs read requests against a live server and checks the decoded answers, error codes included.
// Each test creates its tables on a Volume first, starts the Server on it, appends its data by
// request and only then reads. Later steps depend on earlier answers: a set id from a retrieval
// feeds the page and description requests, and node ids from an append feed the tree reads.
// Request structs are reused from step to step, so a field set once stays in force until it is
// overwritten, and reordering steps changes what is sent.
Cdisplay_t Display(const std::string& section, int method, int summary = 0, uint32_t length = 0) {
    return server_test::Display(section, method, "<b>", "</b>", summary, length);
}

// Returns the first section of that name. A missing section gives the marker text instead of an
// empty string, so a failed comparison tells an absent section from an empty one.
std::string Value(const Cdocument_t& d, const std::string& name) {
    for (const Csection_t& s : d.sections)
        if (s.section_name == name) return s.section_value;
    return "<absent>";
}

// 310 characters with a single "apple" at the very start: one hit for the position check, and long
// enough that a 100-character summary has to cut it.
const std::string kLong = "apple " + std::string(300, 'x') + " end";

}  // namespace

TEST(ReadHandlers, PagesOfAResultAreHighlighted) {
    Volume v(1);
    // Tables are addressed by number in the requests below: T, created first, is 1 and U is 2.
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"
                                             "<CreateTable table-name=\"U\" with-schema=\"S\"/>"),
              0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    // All three bodies hold "apple", two in T and one in U, which gives the 2 hits for T alone and
    // the 3 over both tables further down. They are appended one by one, so k1 becomes document 1
    // of table 1, the one read by id later.
    for (const auto& [table, key, body] : std::vector<std::tuple<short, std::string, std::string>>{
             {1, "k1", "red apple pie"}, {1, "k2", kLong}, {2, "u1", "apple"}}) {
        const Answer a = Documents(v, "APPEND_DOCUMENT", {Document(table, 0, {{"ID", key}, {"BODY", body}})});
        ASSERT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
    }
    Answer a = Retrieve(v, {"T"}, "BODY:apple");
    ASSERT_EQ(a.process, "RETRIEVE_RESPONSE") << a.record.errmsg;
    // Kept apart because a is overwritten by each later answer, while the set is still needed for
    // the pages and for GET_SET_INFO.
    const uint32_t set = a.record.set_id;
    ASSERT_EQ(a.record.total_df, 2u);

    // The page, tags around the hits; only the first of two entries for BODY.
    Cparameter_t page;
    page.set_id = set;
    page.counter = 10;
    page.section_namelist = {"ID", "BODY"};
    // Method 2 writes the tags into the value, method 1 reports positions. The tags looked for
    // below show that the first entry took effect.
    page.displays = {Display("BODY", 2), Display("BODY", 1)};
    a = Send(v, "GET_DOCUMENTS_FROM_RESULT", page);
    ASSERT_EQ(a.process, "GET_DOCUMENTS_FROM_RESULT_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.documents.size(), 2u);
    EXPECT_EQ(a.record.set_id, set);
    for (const Cdocument_t& d : a.record.documents) {
        const std::string body = Value(d, "BODY");
        EXPECT_NE(body.find("<b>apple</b>"), std::string::npos) << body;
        EXPECT_TRUE(d.sections.at(0).offset_list.empty());
    }

    // Positions instead of tags: one offset and length per hit, value kept.
    page.displays = {Display("BODY", 1)};
    // Asking for BODY alone makes it section 0 of each answered document, which the loop below
    // indexes directly.
    page.section_namelist = {"BODY"};
    a = Send(v, "GET_DOCUMENTS_FROM_RESULT", page);
    ASSERT_EQ(a.record.documents.size(), 2u) << a.record.errmsg;
    for (const Cdocument_t& d : a.record.documents) {
        const Csection_t& body = d.sections.at(0);
        ASSERT_EQ(body.offset_list.size(), 1u) << body.section_value;
        // The offset counts from the start of the untagged value: in "red apple pie" it is 4 with
        // length 5, in kLong it is 0.
        EXPECT_EQ(body.section_value.substr(body.offset_list[0], body.length_list.at(0)), "apple");
    }

    // A summary without marking: the first 100 characters and "...".
    page.displays = {Display("BODY", 0, 2)};
    // Summary kind 2 is sized by these two fields: 2 statements of 50 give the 100 characters
    // expected below.
    page.displays[0].statement_no = 2;
    page.displays[0].statement_length = 50;
    a = Send(v, "GET_DOCUMENTS_FROM_RESULT", page);
    bool cut = false;
    // Picks out kLong, whose summary is 103 characters with the dots; "red apple pie" has only 13
    // and is passed over. The cut flag makes the test fail if no document gets this far, since the
    // loop would otherwise check nothing.
    for (const Cdocument_t& d : a.record.documents)
        if (Value(d, "BODY").size() > 20) {
            EXPECT_EQ(Value(d, "BODY"), kLong.substr(0, 100) + "...");
            cut = true;
        }
    EXPECT_TRUE(cut);

    // More documents than the document-list limit (1000 by default).
    page.counter = 1001;
    // The limit applies to the count asked for, not to what the set holds: 1001 is refused
    // although only 2 documents could be answered.
    a = Send(v, "GET_DOCUMENTS_FROM_RESULT", page);
    EXPECT_EQ(a.record.errcode, -2200);
    EXPECT_TRUE(a.record.documents.empty());

    // By id without a set: summaries are made, tags never.
    Cparameter_t ids;
    ids.documents = {Document(1, 1, {})};
    ids.section_namelist = {"BODY"};
    // Summary kind 1 takes its size from the length argument: the first 5 characters of "red apple
    // pie" are "red a", then the dots. Method 2 is set on purpose, to show that it adds no tags
    // here.
    ids.displays = {Display("BODY", 2, 1, 5)};
    a = Send(v, "GET_DOCUMENTS_WITH_IDS", ids);
    ASSERT_EQ(a.process, "GET_DOCUMENTS_WITH_IDS_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.documents.size(), 1u);
    EXPECT_EQ(Value(a.record.documents[0], "BODY"), "red a...");

    // The stored description of the set.
    Cparameter_t info;
    info.set_id = set;
    a = Send(v, "GET_SET_INFO", info);
    ASSERT_EQ(a.process, "GET_SET_INFO_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.query, "BODY:apple");
    EXPECT_EQ(a.record.table_namelist, std::vector<std::string>{"T"});
    EXPECT_EQ(a.record.total_df, 2u);
    ASSERT_EQ(a.record.terms.size(), 1u);
    EXPECT_EQ(a.record.terms[0].section_name, "BODY");
    EXPECT_EQ(a.record.terms[0].index_type, "INDEX_BY_TOKEN");

    // Grouped by table: one group per table, counted.
    Cparameter_t grouped;
    grouped.table_namelist = {"T", "U"};
    grouped.query = "BODY:apple";
    grouped.integrate.is_used = true;
    grouped.integrate.group_type = 1;
    grouped.integrate.counter = 5;
    a = Send(v, "RETRIEVE", grouped);
    ASSERT_EQ(a.process, "RETRIEVE_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.document_groups.size(), 2u);
    // T contributes 2 and U 1. Adding them keeps the check independent of the order in which the
    // groups are answered.
    EXPECT_EQ(a.record.document_groups[0].df_per_group + a.record.document_groups[1].df_per_group, 3u);
    grouped.integrate.counter = 1001;
    // The count of a grouped retrieval is held to the same limit as a page.
    EXPECT_EQ(Send(v, "RETRIEVE", grouped).record.errcode, -2200);

    // The database: schemas with their tables, no SYS. section without the flag.
    a = Send(v, "GET_DB_INFO", Cparameter_t());
    ASSERT_EQ(a.process, "GET_DB_INFO_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.db_name, "db");
    EXPECT_EQ(a.record.db_description, "test volume");
    // T and U were both created with schema S, so one schema with two tables is expected.
    ASSERT_EQ(a.record.schemas.size(), 1u);
    EXPECT_EQ(a.record.schemas[0].volume_dir, v.db + "/");
    EXPECT_EQ(a.record.schemas[0].tables.size(), 2u);
    for (const Cbasic_section_t& b : a.record.schemas[0].basic_sections)
        EXPECT_EQ(b.section_name.find("SYS."), std::string::npos) << b.section_name;

    // The foreign-key retrieval refuses what it cannot read.
    Cparameter_t fk;
    // Each of the two requests lacks one thing, so each gets its own code: first a section but no
    // document, then a document but no section. That is why the section list is cleared before the
    // second.
    fk.table_namelist = {"T"};
    fk.section_namelist = {"ID"};
    EXPECT_EQ(Send(v, "RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY", fk).record.errcode, -2100);
    fk.documents = {Document(1, 1, {})};
    fk.section_namelist.clear();
    EXPECT_EQ(Send(v, "RETRIEVE_DOCUMENTS_WITH_FOREIGN_KEY", fk).record.errcode, -2206);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

TEST(ReadHandlers, XmlNodeReads) {
    Volume v(1);
    ASSERT_EQ(CreateTables(v, kNodeSchema + "<CreateTable table-name=\"X\" with-schema=\"N\"/>" + kKeyedSchema +
                                  "<CreateTable table-name=\"T\" with-schema=\"S\"/>"),
              0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    // Shared wrapper of the three child nodes. The attribute n starts out empty so that a value
    // written into it shows in the answer.
    const std::string h = "<doc><sec n=\"\">", t = "</sec></doc>";
    Cparameter_t append;
    // The quoted numbers link the nodes within this batch, 0 meaning none: node 3 has parent 1,
    // next sibling 4, previous sibling 2, no child and level 2. A change to one sibling must be
    // matched in its neighbours.
    append.nodes = {
        BatchNode(1, "1", "0", "0", "0", "2", "1", "node", "<doc>", "<doc><sec n=\"\">P</sec></doc>", "</doc>"),
        BatchNode(1, "2", "1", "3", "0", "0", "2", "node", h, h + "<p>one</p>" + t, t),
        BatchNode(1, "3", "1", "4", "2", "0", "2", "node", h, h + "<p>two</p>" + t, t),
        BatchNode(1, "4", "1", "0", "3", "0", "2", "node", h, h + "<p>three</p>" + t, t)};
    Answer a = Send(v, "APPEND_XML_NODE", append);
    ASSERT_EQ(a.process, "APPEND_XML_NODE_RESPONSE") << a.record.errmsg;
    // The id is taken from the answer, not assumed equal to the batch number; the later requests
    // are built on it.
    const uint32_t root = a.record.nodes.at(0).system_section.node_id;

    // The subtree: the pivot first, ids only.
    Cparameter_t tree;
    tree.pivot_node = NodeId(1, root);
    a = Send(v, "GET_XML_TREE", tree);
    ASSERT_EQ(a.process, "GET_XML_TREE_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.nodes.size(), 4u);
    EXPECT_EQ(a.record.nodes[0].system_section.node_id, root);
    EXPECT_TRUE(a.record.nodes[0].sections.empty());

    // Children: all for counter 0, at most two for 2, bare without section names.
    Cparameter_t info;
    info.pivot_node = NodeId(1, root);
    // Direction 4 selects the children of the pivot, here the three nodes under the root.
    info.direction = 4;
    a = Send(v, "GET_XML_NODES_INFO", info);
    ASSERT_EQ(a.process, "GET_XML_NODES_INFO_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.nodes.size(), 3u);
    EXPECT_TRUE(a.record.nodes[0].sections.empty());
    // Id of the child holding "one", saved for the read by id further down.
    const uint32_t first = a.record.nodes[0].system_section.node_id;
    // Stays at 2 for the requests that follow, which is why the read with sections also expects
    // two nodes.
    info.counter = 2;
    EXPECT_EQ(Send(v, "GET_XML_NODES_INFO", info).record.nodes.size(), 2u);

    // With sections, the level written into the attribute n of sec; with
    // the flag false the links are answered as 0.
    info.section_namelist = {"DOCUMENT"};
    info.element_name = "sec";
    info.attribute_name = "n";
    // The child sits at level 2, so its empty n comes back as n="2".
    info.system_section_name = "SYS.LEVEL";
    a = Send(v, "GET_XML_NODES_INFO", info);
    ASSERT_EQ(a.record.nodes.size(), 2u) << a.record.errmsg;
    EXPECT_EQ(a.record.nodes[0].sections.at(0).section_value, "<doc><sec n=\"2\"><p>one</p></sec></doc>");
    // The node's real level is 2; 0 shows that the level is blanked along with the links while the
    // flag is unset. The read by id below sets the flag and gets both.
    EXPECT_EQ(a.record.nodes[0].system_section.level, 0);
    EXPECT_EQ(a.record.nodes[0].system_section.parent_node_id, 0u);
    info.system_section_name = "SYS.DATE";
    a = Send(v, "GET_XML_NODES_INFO", info);
    // With SYS.DATE, n is empty as it was appended; the 2 from the previous request does not carry
    // over.
    EXPECT_EQ(a.record.nodes.at(0).sections.at(0).section_value, h + "<p>one</p>" + t);

    // By id, without a set: the node as read.
    Cparameter_t ids;
    ids.nodes = {NodeId(1, first)};
    ids.section_namelist = {"TITLE"};
    ids.flag = true;
    a = Send(v, "GET_XML_NODES_WITH_IDS", ids);
    ASSERT_EQ(a.process, "GET_XML_NODES_WITH_IDS_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.nodes.size(), 1u);
    EXPECT_TRUE(a.record.nodes[0].search_flag);
    EXPECT_EQ(a.record.nodes[0].system_section.parent_node_id, root);
    EXPECT_EQ(a.record.nodes[0].system_section.level, 2);

    // Node relations of a table that is not an XML table, and a direction
    // that names none.
    info.pivot_node = NodeId(2, 1);
    EXPECT_EQ(Send(v, "GET_XML_NODES_INFO", info).record.errcode, -2105);
    info.pivot_node = NodeId(1, root);
    info.direction = 7;
    EXPECT_EQ(Send(v, "GET_XML_NODES_INFO", info).record.errcode, -2904);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

// Counts of 2^31 and 2^32 - 1 from the client: a page of a result and the
// top documents of a classification read every document there is (the
// document-list limit set to its largest value, -1 read as 4,294,967,295).
TEST(ReadHandlers, HugeCountsReadEveryDocument) {
    // With the default limit of 1000 both counts below would be refused with -2200, as in the
    // first test.
    Volume v(1, "<RETRIEVE MAX_DOCUMENT_LIST_SIZE=\"-1\"/>");
    ASSERT_EQ(CreateTables(v,
                           "<CreateTableSchema name=\"K\" use-aux-db=\"no\">"
                           "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
                           "<BasicSection name=\"CAT\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
                           "</CreateTableSchema><CreateTable table-name=\"T\" with-schema=\"K\"/>"),
              0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    for (const auto& [body, cat] :
         std::vector<std::pair<std::string, std::string>>{{"apple pie", "A;B"}, {"apple cake", "B"}, {"banana", "C"}}) {
        const Answer a = Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"BODY", body}, {"CAT", cat}})});
        ASSERT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
    }
    Answer a = Retrieve(v, {"T"}, "BODY:apple");
    ASSERT_EQ(a.process, "RETRIEVE_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.total_df, 2u);

    // The two values are where narrower arithmetic breaks: as signed 32-bit numbers they read as
    // -2147483648 and -1.
    for (const uint32_t count : {2147483648u, 4294967295u}) {
        Cparameter_t page;
        page.set_id = a.record.set_id;
        page.counter = count;
        page.section_namelist = {"BODY"};
        // Answered into p, not a, because a.record.set_id is needed again in the next round.
        Answer p = Send(v, "GET_DOCUMENTS_FROM_RESULT", page);
        ASSERT_EQ(p.process, "GET_DOCUMENTS_FROM_RESULT_RESPONSE") << p.record.errmsg;
        EXPECT_EQ(p.record.documents.size(), 2u) << count;
        // With a start of 1, a 32-bit sum of start and count wraps to 0 for 4294967295, and an end
        // computed that way would leave the page empty. One of the two documents must remain.
        page.start_position = 1;
        p = Send(v, "GET_DOCUMENTS_FROM_RESULT", page);
        EXPECT_EQ(p.record.documents.size(), 1u) << count;

        Cparameter_t category;
        category.table_namelist = {"T"};
        category.section_namelist = {"BODY"};
        category.query = "apple";
        category.minDF = 1;
        category.maxDF = 1000;
        category.target_section = "CAT";
        category.delimiter = ";";
        category.top_document_no = count;
        const Answer c = Send(v, "GET_CATEGORY", category);
        ASSERT_EQ(c.process, "GET_CATEGORY_RESPONSE") << c.record.errmsg;
        EXPECT_EQ(c.record.total_df, 2u) << count;
        std::vector<std::string> found;
        for (const Cknowledge_document_t& k : c.record.knowledge_documents) found.push_back(k.knowledge_data);
        // The delimiter splits "A;B", so the two apple documents give B twice and A once, and B
        // comes first. C belongs only to the banana document and must not appear.
        EXPECT_EQ(found, (std::vector<std::string>{"B", "A"})) << count;
    }
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}
