// The test utility that compares two databases finds what differs: a
// document value, a posting, a key, a node of an XML document.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/test_files.h"
#include "support/tool_support.h"
#include "support/volume_compare.h"

namespace {

// ID is the primary key, so the documents of P are paired by its value and reported as `key [b]`.
// BODY is indexed by token, which gives a changed body term and posting differences besides the
// changed value.
const char* const kPlain =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>";
// No key sections here: the nodes of X are matched by regenerated number instead.
const char* const kNodes = "<BasicSection name=\"DOCUMENT\" data-type=\"QSTRING\"/>";

// Builds one node record with its links as text. SYS.PREVIOUS and SYS.NEXT are fixed at 0, so the
// node can only be a root or an only child.
CXML_node_t node(const std::string& recid, const std::string& parent, const std::string& fc, const std::string& level,
                 const std::string& text) {
    CXML_node_t n;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"SYS.RECID", recid},
                                                                                      {"SYS.PARENT", parent},
                                                                                      {"SYS.PREVIOUS", "0"},
                                                                                      {"SYS.NEXT", "0"},
                                                                                      {"SYS.FIRSTCHILD", fc},
                                                                                      {"SYS.LEVEL", level},
                                                                                      {"DOCUMENT", text}}) {
        Csection_t s;
        s.section_name = name;
        s.section_value = value;
        n.sections.push_back(s);
    }
    return n;
}

// A volume of a keyed plain table and an XML table; `body` is the second
// document's body, `leaf` the XML child's text.
void make(const std::string& vol, const std::string& body, const std::string& leaf) {
    ASSERT_EQ(::mkdir(vol.c_str(), 0755), 0);
    ASSERT_EQ(MakeVolume(vol, "db",
                         {{"P", SchemaFromText(kPlain, false, "p")}, {"X", SchemaFromText(kNodes, true, "x")}}, false),
              0);
    DataManager dm(vol, false);
    ASSERT_EQ(dm.OpenDatabase("db"), 0);
    ASSERT_EQ(dm.OpenTable("P", true), 0);
    q_rec_t id = 0;
    // The order of the two insertions matters: key b must become document 2, the number the
    // posting message names.
    ASSERT_EQ(dm.OnlineAppendDocument(Doc({{"ID", "a"}, {"BODY", "red green"}}), id), 0);
    ASSERT_EQ(dm.OnlineAppendDocument(Doc({{"ID", "b"}, {"BODY", body}}), id), 0);
    ASSERT_EQ(dm.CloseTable(), 0);
    ASSERT_EQ(dm.OpenTable("X", true), 0);
    // The links must agree in both directions: node 1 names 2 as its first child, and node 2 names
    // 1 as its parent and lies one level deeper.
    std::vector<CXML_node_t> tree{node("1", "0", "2", "1", "<r></r>"), node("2", "1", "0", "2", leaf)};
    ASSERT_EQ(dm.OnlineAppendXMLDocument(tree, 0, pNONE, id), 0) << dm.m_errmsg;
}

TEST(VolumeCompare, EqualVolumesAndEachKindOfDifference) {
    TempDir dir;
    make(dir.file("a"), "green blue", "<r>x</r>");
    make(dir.file("b"), "green blue", "<r>x</r>");
    VolumeCompareOptions undated;
    undated.dates = false;
    EXPECT_EQ(CompareVolumes(dir.file("a"), "db", dir.file("b"), "db", undated), "");
    // Made at other times: the dates differ unless left out.
    make(dir.file("c"), "green blue", "<r>y</r>");
    // An exact match, not a search: it also proves that table P and the root node yield no line.
    // The changed leaf is node 2 of the only document in X.
    const std::string nodes = CompareVolumes(dir.file("a"), "db", dir.file("c"), "db", undated);
    EXPECT_EQ(nodes, "X: document 1 node 2 differs\n");

    make(dir.file("d"), "green", "<r>x</r>");
    // One shortened body shows up in several places, so the expected lines are searched for one by
    // one and other lines may stand beside them.
    const std::string body = CompareVolumes(dir.file("a"), "db", dir.file("d"), "db", undated);
    EXPECT_NE(body.find("P: key [b] BODY=green blue | BODY=green\n"), std::string::npos) << body;
    EXPECT_NE(body.find("P.BODY: term [blue] only in the first\n"), std::string::npos) << body;
    // The word green comes first and occurs once in both bodies, yet its posting must differ, so
    // finding the term on both sides is not enough for equality.
    EXPECT_NE(body.find("P.BODY: term [green] posting of document 2 differs\n"), std::string::npos) << body;
}

}  // namespace
