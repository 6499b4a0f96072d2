/*
 * Builds a small volume with a database named lib and runs quarvel_export on it, so that the tests
 * share one known source. The constructor creates the schemas and tables and appends a two-node
 * XML document, then closes the database and leaves the result in status, which a test must check
 * first. Further documents come through add or bulk_memos, each of which opens the database and
 * closes it again before returning. The tool is then run with the output directory as its default
 * working directory, and bundle reads back files from the lib directory made there.
 */
#include "support/export_volume.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/tool_support.h"

// The words are spelled as UTF-8 bytes. In the fixture they serve as a section alias, the last
// argument for table BOOKS, a stop word and a default value, so each reaches a different part of
// the bundle.
const std::string kTitleWord = "\xEC\xA0\x9C\xEB\xAA\xA9";
const std::string kBookWord = "\xEB\x8F\x84\xEC\x84\x9C";
const std::string kAndWord = "\xEA\xB7\xB8\xEB\xA6\xAC\xEA\xB3\xA0";
const std::string kNoneWord = "\xEC\x97\x86\xEC\x9D\x8C";

namespace {

// Covers many schema features at once: a primary key on a character range, an alias, delimiters,
// stemming, stop words, a default value, and a virtual and a union section that both draw on TITLE
// and BODY.
const std::string kBookSections =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\" range-start=\"0\" range-end=\"4\"/>"
    "<BasicSection name=\"TITLE\" alias=\"" +
    kTitleWord +
    "\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" delimit-chars=\",;\" use-stemming=\"yes\"/>"
    "<BasicSection name=\"PRICE\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" default-value=\"" +
    kNoneWord +
    "\" remove-stopword=\"yes\"/>"
    "<VirtualSection name=\"ALL\" source-section=\"TITLE BODY\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<UnionSection name=\"EVERY\" include-sections=\"TITLE BODY\"/>";
const std::string kMemoSections = "<BasicSection name=\"TEXT\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>";
const std::string kNodeSections =
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"DOCUMENT\" data-type=\"QSTRING\"/>";

// Turns name and value pairs into the sections of one node, keeping their order.
CXML_node_t node(const std::vector<std::pair<std::string, std::string>>& secs) {
    CXML_node_t n;
    for (const auto& [name, value] : secs) {
        Csection_t s;
        s.section_name = name;
        s.section_value = value;
        n.sections.push_back(s);
    }
    return n;
}

}  // namespace

// Both paths are built from dir, so dir must be declared ahead of vol and base in the class, since
// members are initialised in declaration order.
ExportVolume::ExportVolume(bool blob) : vol(dir.file("vol")), base(dir.file("out")) {
    if (::mkdir(vol.c_str(), 0755) != 0 || ::mkdir(base.c_str(), 0755) != 0) return;
    // The QBLOB section is optional because its value does not survive a round trip through tagged
    // text; that test passes false.
    Q_TABLE_SCHEMA book = SchemaFromText(
        kBookSections + (blob ? "<BasicSection name=\"COVER\" data-type=\"QBLOB\" index-type=\"DO_NOT_INDEX\"/>" : ""),
        false, "book");
    // Stop words are set on the structure, as the section text has no place for them.
    book.SW = {"the", kAndWord};
    const Q_TABLE_SCHEMA memo = SchemaFromText(kMemoSections, false, "memo");
    const Q_TABLE_SCHEMA xs = SchemaFromText(kNodeSections, true, "xs");
    DataManager dm(vol, false);
    // Each step runs only if the ones before it succeeded, so rc keeps the code of the first
    // failure.
    int rc = dm.CreateDatabase("lib");
    if (rc == 0) rc = dm.OpenDatabase("lib");
    if (rc == 0) rc = dm.CreateTableSchema("book", book);
    if (rc == 0) rc = dm.CreateTableSchema("memo", memo);
    if (rc == 0) rc = dm.CreateTableSchema("xs", xs);
    // The order of creation matters: the console test expects BOOKS, MEMOS and XDOC to be listed
    // as 1, 2 and 3.
    if (rc == 0) rc = dm.CreateTable("BOOKS", "book", kBookWord);
    if (rc == 0) rc = dm.CreateTable("MEMOS", "memo", "");
    if (rc == 0) rc = dm.CreateTable("XDOC", "xs", "");
    if (rc == 0) rc = dm.OpenTable("XDOC", true);
    if (rc == 0) {
        // The links are record numbers, with 0 for no node: node 1 names 2 as its first child, and
        // node 2 names 1 as its parent, one level deeper. The header, document and tail of node 2
        // join to <r><t>leaf</t></r>.
        std::vector<CXML_node_t> tree{node({{"SYS.RECID", "1"},
                                            {"SYS.PARENT", "0"},
                                            {"SYS.PREVIOUS", "0"},
                                            {"SYS.NEXT", "0"},
                                            {"SYS.FIRSTCHILD", "2"},
                                            {"SYS.LEVEL", "1"},
                                            {"TITLE", "root " + kBookWord},
                                            {"DOCUMENT", "<r><t>root</t></r>"}}),
                                      node({{"SYS.RECID", "2"},
                                            {"SYS.PARENT", "1"},
                                            {"SYS.PREVIOUS", "0"},
                                            {"SYS.NEXT", "0"},
                                            {"SYS.FIRSTCHILD", "0"},
                                            {"SYS.LEVEL", "2"},
                                            {"TITLE", "leaf & <b>"},
                                            {"SYS.HEADER", "<r>"},
                                            {"SYS.TAIL", "</r>"},
                                            {"DOCUMENT", "<t>leaf</t>"}})};
        q_rec_t id = 0;
        rc = dm.OnlineAppendXMLDocument(tree, 0, pNONE, id);
    }
    // The database is closed even after a failure. An earlier error takes precedence over one from
    // closing.
    const int crc = dm.CloseDatabase();
    status = rc != 0 ? rc : crc;
}

int ExportVolume::add(const std::string& table,
                      const std::vector<std::vector<std::pair<std::string, std::string>>>& docs) {
    DataManager dm(vol, false);
    int rc = dm.OpenDatabase("lib");
    if (rc == 0) rc = dm.OpenTable(table, true);
    // After a failure no more documents are appended, but a test failure is recorded for each one
    // left, with the manager's message.
    for (const auto& d : docs) {
        q_rec_t id = 0;
        if (rc == 0) rc = dm.OnlineAppendDocument(Doc(d), id);
        if (rc != 0) ADD_FAILURE() << table << ": " << dm.m_errmsg;
    }
    const int crc = dm.CloseDatabase();
    return rc != 0 ? rc : crc;
}

int ExportVolume::bulk_memos(int n) {
    DataManager dm(vol, false);
    int rc = dm.OpenDatabase("lib");
    if (rc == 0) rc = dm.OpenTable("MEMOS", false);
    // Stops at the first error. The texts are the numbers 1 to n, so none has blanks at its ends
    // to cause a warning.
    for (int i = 1; rc == 0 && i <= n; ++i) {
        q_rec_t id = 0;
        rc = dm.BulkInsertDocument(Doc({{"TEXT", std::to_string(i)}}), id);
    }
    const int crc = dm.CloseDatabase();
    return rc != 0 ? rc : crc;
}

// An empty cwd means base, which puts the bundle where bundle() looks for it unless -b says
// otherwise.
int ExportVolume::run(const std::vector<std::string>& args, std::string& out, const std::string& cwd) const {
    return RunTool("quarvel_export", args, out, cwd.empty() ? base : cwd);
}

std::string ExportVolume::bundle(const std::string& path) const { return ReadFileBytes(base + "/lib/" + path); }
