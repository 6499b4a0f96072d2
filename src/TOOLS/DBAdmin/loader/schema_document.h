// What the two loader schema readers (tagged text and CSV) share: reading a
// schema file into a parsed DOM document, the element walk helpers and the
// expansion of a FILE pattern into input files. Stateless helpers.
#pragma once

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "share/QuarvelDomParser.h"

namespace loader_schema_detail {

// DOM node type codes.
constexpr int kElementNode = 1;
constexpr int kCommentNode = 8;

// Reads the whole file, converts a text whose first line names EUC-KR to
// UTF-8 and parses it (up to its first NUL byte) with a new parser that
// replaces `parser`. 0; -2 when the file cannot be read or is empty;
// `xml_error` when the XML parser fails. `encoding` becomes the encoding of
// the XML declaration, "UTF-8" without one.
int ReadSchemaDocument(const std::string& filename, int xml_error, std::unique_ptr<QuarvelDomParser>& parser,
                       std::string& encoding);

// The nodes of the document in order, comments skipped: `root(node, name)`
// for each element named one of `roots` (its result, when not 0, ends the
// visit); any other node ends it with -5031, its upper-cased name appended
// to `errmsg` as " '" + name + "'". 0 after the last node.
template <typename Root>
int VisitSchemaRoots(QuarvelDomParser& parser, std::initializer_list<const char*> roots, std::string& errmsg,
                     Root root) {
    for (const xercesc::DOMNode* n = parser.GetDocument()->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
        const int type = parser.GetNodeType(n);
        if (type == kCommentNode) continue;
        const std::string name = parser.GetNodeName(n);
        bool known = false;
        for (const char* r : roots) known = known || name == r;
        if (type != kElementNode || !known) {
            errmsg += " '" + name + "'";
            return -5031;
        }
        const int rc = root(n, name);
        if (rc != 0) return rc;
    }
    return 0;
}

// The three names of a schema's root element (absent ones empty).
void ReadRootNames(DUAttribute& attrs, std::string& database, std::string& volume, std::string& root);

// The input files of a FILE pattern, sorted by bytes; empty when none.
std::vector<std::string> ExpandInputFiles(const std::string& pattern);

// The distinct table names of the entries, in ascending byte order.
template <typename Entries>
void DistinctTables(const Entries& entries, std::vector<std::string>& names) {
    std::set<std::string> set;
    for (const auto& e : entries) set.insert(e.table_name);
    names.assign(set.begin(), set.end());
}

// Every entry names one of the tables (exact comparison): 0, or -5043 with
// the first missing one in `errmsg`.
template <typename Entries>
int CheckEntryTables(const Entries& entries, const std::vector<std::string>& tables, std::string& errmsg) {
    const std::set<std::string> known(tables.begin(), tables.end());
    for (const auto& e : entries) {
        if (known.count(e.table_name) == 0) {
            errmsg = "table name - " + e.table_name;
            return -5043;
        }
    }
    return 0;
}

// The fields of one load map, in order: the table (-5055), the structure
// when there is one to check (-5060), the encoding (-5062) and whether it is
// allowed (-5063). 0, or the code with the detail in `errmsg`.
int CheckMapFields(const std::string& table, const std::string* struct_name, const std::string& encoding,
                   const std::set<std::string>& allowed, std::string& errmsg);

// The root's three names must be given: 0, -5033, -5034 or -5035 with the
// detail in `errmsg`.
int CheckSchemaRoot(const std::string& database, const std::string& volume, const std::string& root,
                    std::string& errmsg);

// " '" + upper-cased element name + "'": the detail of an element out of place.
std::string ElementDetail(QuarvelDomParser& parser, const xercesc::DOMNode* node);

}  // namespace loader_schema_detail
