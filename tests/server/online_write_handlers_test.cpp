// The online write handlers on a running server: schema processing,
// document appends, updates, deletes and key lookups, and XML node writes
// with their reproduction, each answered as a client sees it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/requests.h"

using namespace server_test;

namespace {

Answer Nodes(const Volume& v, const std::string& name, const std::vector<CXML_node_t>& nodes, uint32_t pivot = 0,
             int direction = 0, int method = 0) {
    Cparameter_t r;
    r.nodes = nodes;
    r.pivot_node.system_section.node_id = pivot;
    r.direction = direction;
    r.method = method;
    r.element_name = "sec";
    r.attribute_name = "n";
    r.system_section_name = "SYS.LEVEL";
    return Send(v, name, r);
}

}  // namespace

TEST(OnlineWriteHandlers, SchemaProcessingAndDocumentWrites) {
    Volume v(1);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();

    // A stop-word file named by a client is never opened; nothing is made.
    Answer a = Schema(v,
                      "<CreateTableSchema name=\"S\" use-aux-db=\"no\"><Stopword file=\"/etc/passwd\"/>"
                      "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
                      "</CreateTableSchema>");
    EXPECT_EQ(a.process, "ERROR");
    EXPECT_EQ(a.record.errcode, -5030);
    EXPECT_EQ(a.record.errmsg.rfind("Stopword file does not exist - \"", 0), 0u) << a.record.errmsg;

    // Only database and sequence commands: accepted, nothing done.
    a = Schema(v, "<UseDatabase database-name=\"db\" volume-dir=\"" + v.db +
                      "\"/>"
                      "<CreateSequence table-name=\"T\" seq-name=\"q\" start=\"5\"/>");
    EXPECT_EQ(a.process, "PROCESS_DATABASE_SCHEMA_RESPONSE") << a.record.errmsg;

    // Schema, table, the same table again: the second fails, the first two stay.
    a = Schema(v, kKeyedSchema +
                      "<CreateTable table-name=\"T\" with-schema=\"S\" table-id=\"9\"/>"
                      "<CreateTable table-name=\"T\" with-schema=\"S\"/>");
    EXPECT_EQ(a.record.errcode, -5122);
    EXPECT_EQ(a.record.errmsg.rfind("Duplicated in creating a table", 0), 0u) << a.record.errmsg;

    // T has the id 1 whatever the command said, and this worker knows it.
    a = Documents(v, "APPEND_DOCUMENT",
                  {Document(1, 0, {{"ID", "k1"}, {"BODY", "alpha beta"}}),
                   Document(1, 0, {{"ID", "k2"}, {"BODY", "never stored"}})});
    ASSERT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.documents.size(), 1u);
    const uint32_t id = a.record.documents[0].document_id;
    EXPECT_NE(id, 0u);
    EXPECT_EQ(a.record.documents[0].table_id, 1);
    EXPECT_TRUE(a.record.documents[0].sections.empty());

    struct Case {
        const char* what;
        std::string name;
        std::vector<Cdocument_t> docs;
        std::vector<std::string> tables;
        int code;
        std::string text;
    } cases[] = {
        {"no document", "APPEND_DOCUMENT", {}, {}, -5501, "No table id"},
        {"table id 0", "APPEND_DOCUMENT", {Document(0, 0, {{"ID", "k3"}})}, {}, -5502, "Bad table id"},
        {"unknown table id", "DELETE_DOCUMENT", {Document(7, id, {})}, {}, -5502, "Bad table id"},
        {"key taken",
         "APPEND_DOCUMENT",
         {Document(1, 0, {{"ID", "k1"}, {"BODY", "x"}})},
         {},
         -5403,
         "Duplicated primary key error - \"primary key[k1]\""},
        {"key changed",
         "UPDATE_DOCUMENT",
         {Document(1, id, {{"ID", "k9"}, {"BODY", "x"}})},
         {},
         -5411,
         "Cannot Upddate Primary Key section"},
        {"delete of a missing id",
         "DELETE_DOCUMENT",
         {Document(1, 999, {})},
         {},
         -5201,
         "Read document error - \"document id - 999\""},
        {"lookup without document",
         "GET_DOCUMENT_ID_WITH_DOCUMENT",
         {},
         {"T"},
         -5207,
         "There isn't any section in the document"},
        {"lookup without table",
         "GET_DOCUMENT_ID_WITH_DOCUMENT",
         {Document(1, 0, {{"ID", "k1"}})},
         {},
         -5144,
         "No table name was given"},
        {"lookup of a missing key",
         "GET_DOCUMENT_ID_WITH_DOCUMENT",
         {Document(1, 0, {{"ID", "k5"}})},
         {"T"},
         -5409,
         "No Primary Key result"},
    };
    for (const Case& c : cases) {
        a = Documents(v, c.name, c.docs, c.tables);
        EXPECT_EQ(a.process, "ERROR") << c.what;
        EXPECT_EQ(a.record.errcode, c.code) << c.what;
        EXPECT_EQ(a.record.errmsg.substr(0, c.text.size()), c.text) << c.what << ": " << a.record.errmsg;
    }

    // An update that keeps the key; the key lookup over every table (other
    // names beside "_QUARVEL_ALL_TABLES_" are ignored).
    a = Documents(v, "UPDATE_DOCUMENT", {Document(1, id, {{"ID", "k1"}, {"BODY", "gamma"}})});
    ASSERT_EQ(a.process, "UPDATE_DOCUMENT_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.documents.size(), 1u);
    EXPECT_EQ(a.record.documents[0].document_id, id);
    a = Documents(v, "GET_DOCUMENT_ID_WITH_DOCUMENT", {Document(0, 0, {{"ID", "k1"}})},
                  {"nosuch", "_QUARVEL_ALL_TABLES_"});
    ASSERT_EQ(a.process, "GET_DOCUMENT_ID_WITH_DOCUMENT_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.documents.size(), 1u);
    EXPECT_EQ(a.record.documents[0].document_id, id);
    EXPECT_EQ(a.record.documents[0].table_id, 1);

    // The delete answers no document; the key is gone afterwards.
    a = Documents(v, "DELETE_DOCUMENT", {Document(1, id, {})});
    EXPECT_EQ(a.process, "DELETE_DOCUMENT_RESPONSE") << a.record.errmsg;
    EXPECT_TRUE(a.record.documents.empty());
    EXPECT_EQ(Documents(v, "GET_DOCUMENT_ID_WITH_DOCUMENT", {Document(1, 0, {{"ID", "k1"}})}, {"T"}).record.errcode,
              -5409);

    // Deleting tables: an unknown one, then T, whose id is then unknown.
    a = Schema(v, "<DeleteTable table-name=\"nosuch\"/>");
    EXPECT_EQ(a.record.errcode, -5123);
    EXPECT_EQ(a.record.errmsg, "Delete table error - \"table name does not exist : nosuch\"");
    a = Schema(v, "<DeleteTable table-name=\"T\"/>");
    EXPECT_EQ(a.process, "PROCESS_DATABASE_SCHEMA_RESPONSE") << a.record.errmsg << s.Drain();
    EXPECT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"ID", "k1"}})}).record.errcode, -5502);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

TEST(OnlineWriteHandlers, XmlNodeWritesAndReproduction) {
    Volume v(1);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    ASSERT_EQ(Schema(v, kNodeSchema + "<CreateTable table-name=\"X\" with-schema=\"N\"/>").process,
              "PROCESS_DATABASE_SCHEMA_RESPONSE");

    const std::string h = "<doc><sec n=\"\">", t = "</sec></doc>";
    // A root with one child, as a tree of its own.
    Answer a = Nodes(
        v, "APPEND_XML_NODE",
        {BatchNode(1, "1", "0", "0", "0", "2", "1", "root title", "<doc>", "<doc><sec n=\"\">P</sec></doc>", "</doc>"),
         BatchNode(1, "2", "1", "0", "0", "0", "2", "first", h, h + "<p>one</p>" + t, t)});
    ASSERT_EQ(a.process, "APPEND_XML_NODE_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.nodes.size(), 1u);
    const uint32_t root = a.record.nodes[0].system_section.node_id;
    EXPECT_EQ(a.record.nodes[0].table_id, 1);
    // A second child below the root.
    a = Nodes(v, "APPEND_XML_NODE", {BatchNode(1, "1", "0", "0", "0", "0", "2", "second", h, h + "<p>two</p>" + t, t)},
              root, 4);
    ASSERT_EQ(a.process, "APPEND_XML_NODE_RESPONSE") << a.record.errmsg;
    const uint32_t second = a.record.nodes[0].system_section.node_id;

    // The whole tree from the root (method 1) and from a leaf (method 2),
    // the level written into the attribute n of sec.
    const std::string whole = "<doc><sec n=\"1\">P<p>one</p>\n\n<p>two</p></sec></doc>";
    for (auto [from, method] : {std::pair<uint32_t, int>{root, 1}, {second, 2}}) {
        a = Nodes(v, "REPRODUCE_XML_NODE", {NodeId(1, from)}, 0, 0, method);
        ASSERT_EQ(a.process, "REPRODUCE_XML_NODE_RESPONSE") << a.record.errmsg;
        ASSERT_EQ(a.record.nodes.size(), 1u);
        EXPECT_EQ(a.record.nodes[0].system_section.node_id, from);
        ASSERT_EQ(a.record.nodes[0].sections.size(), 1u);
        EXPECT_EQ(a.record.nodes[0].sections[0].section_name, "DOCUMENT");
        EXPECT_EQ(a.record.nodes[0].sections[0].section_value, whole);
    }

    // Update of the second child, then its move before the first child.
    a = Nodes(v, "UPDATE_XML_NODE", {[&] {
                  CXML_node_t n = NodeId(1, second);
                  n.sections = Sections({{"TITLE", "second again"}});
                  return n;
              }()});
    ASSERT_EQ(a.process, "UPDATE_XML_NODE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.nodes.at(0).system_section.node_id, second);
    a = Nodes(v, "MOVE_XML_NODE", {NodeId(1, second)}, root + 1, 2);
    ASSERT_EQ(a.process, "MOVE_XML_NODE_RESPONSE") << a.record.errmsg;
    a = Nodes(v, "REPRODUCE_XML_NODE", {NodeId(1, root)}, 0, 0, 1);
    EXPECT_EQ(a.record.nodes.at(0).sections.at(0).section_value,
              "<doc><sec n=\"1\">P<p>two</p>\n\n<p>one</p></sec></doc>");

    struct Case {
        const char* what;
        std::string name;
        std::vector<CXML_node_t> nodes;
        int direction, method, code;
        std::string text;
    } cases[] = {
        {"no node", "DELETE_XML_NODE", {}, 0, 0, -5501, "No table id"},
        {"table id 0", "UPDATE_XML_NODE", {NodeId(0, root)}, 0, 0, -5502, "Bad table id"},
        {"direction 1", "APPEND_XML_NODE", {NodeId(1, 0)}, 1, 0, -2904, "Invalid Message Type"},
        {"direction 5", "MOVE_XML_NODE", {NodeId(1, second)}, 5, 0, -2904, "Invalid Message Type"},
        {"method 3",
         "REPRODUCE_XML_NODE",
         {NodeId(1, root)},
         0,
         3,
         -5223,
         "Reproduce document error - \"Wrong reproducing type !\""},
        {"missing node",
         "DELETE_XML_NODE",
         {NodeId(1, 999)},
         0,
         0,
         -5201,
         "Read document error - \"document id - 999\""},
    };
    for (const Case& c : cases) {
        a = Nodes(v, c.name, c.nodes, root, c.direction, c.method);
        EXPECT_EQ(a.process, "ERROR") << c.what;
        EXPECT_EQ(a.record.errcode, c.code) << c.what;
        EXPECT_EQ(a.record.errmsg, c.text) << c.what;
    }

    // The root goes with its two children.
    a = Nodes(v, "DELETE_XML_NODE", {NodeId(1, root)});
    ASSERT_EQ(a.process, "DELETE_XML_NODE_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.total_df, 3u);
    EXPECT_EQ(Nodes(v, "REPRODUCE_XML_NODE", {NodeId(1, second)}, 0, 0, 1).record.errcode, -5223);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

// A table that another worker holds open is not deleted under it: the
// delete is refused and the table stays usable.
TEST(OnlineWriteHandlers, DeleteOfATableAnotherWorkerHoldsIsRefused) {
    Volume v(2);
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"), 0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    const Answer a = Schema(v, "<DeleteTable table-name=\"T\"/>");
    EXPECT_EQ(a.record.errcode, -5123);
    EXPECT_EQ(a.record.errmsg, "Delete table error - \"table name : T\"");
    for (int i = 0; i < 4; ++i)  // both workers still serve T
        EXPECT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"ID", "k" + std::to_string(i)}})}).process,
                  "APPEND_DOCUMENT_RESPONSE");
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

// A worker registers a stop-word set for every table it writes to, and the
// test process one for every table it creates; neither stops at 100 tables
// (the 101st table once answered -5306 "Register stopword set to IDX").
TEST(OnlineWriteHandlers, OneWorkerAppendsToOneHundredAndFiftyTables) {
    constexpr int kTables = 150;
    Volume v(1);
    // Commits are not flushed to disk: this volume is thrown away.
    WriteFileBytes(v.db + "/DB_CONFIG", ReadFileBytes(v.db + "/DB_CONFIG") + "set_flags DB_TXN_NOSYNC\n");
    std::string tables = kKeyedSchema;
    for (int i = 1; i <= kTables; ++i)
        tables += "<CreateTable table-name=\"T" + std::to_string(i) + "\" with-schema=\"S\"/>";
    ASSERT_EQ(CreateTables(v, tables), 0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    std::vector<std::string> names;
    for (short id = 1; id <= kTables; ++id) {
        const Answer a = Documents(v, "APPEND_DOCUMENT",
                                   {Document(id, 0, {{"ID", "k" + std::to_string(id)}, {"BODY", "common"}})});
        EXPECT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE")
            << "table " << id << ": " << a.record.errcode << " " << a.record.errmsg;
        names.push_back("T" + std::to_string(id));
    }
    const Answer all = Retrieve(v, names, "BODY:common");
    EXPECT_EQ(all.process, "RETRIEVE_RESPONSE") << all.record.errmsg;
    EXPECT_EQ(all.record.total_df, static_cast<uint32_t>(kTables));
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}
