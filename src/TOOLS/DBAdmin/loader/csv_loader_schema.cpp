// Reading and checking a CSV loader schema file (see
// loader/csv_loader_schema.h).
#include "loader/csv_loader_schema.h"

#include "schema_document.h"
#include "share/string_util.h"

using namespace loader_schema_detail;
using xercesc::DOMNode;

// Reads a CSV loader schema into one column list and a list of table and file entries, then checks
// both. CSVParseLoaderSchema drives the work: it loads the document, takes the names from the
// root, lets processLoaderSchema collect the entries and finishes with CheckBasic. CheckTable and
// CheckTableSections compare the collected entries with the caller's tables, so they need a
// successful parse first. Failures return a code and leave the detail in m_errmsg.
CSVLoaderSchema::CSVLoaderSchema()
    : m_encoding_types{"euc-kr", "euckr", "EUC-KR", "EUCKR", "UTF-8", "UTF8", "utf-8", "utf8"} {}

CSVLoaderSchema::~CSVLoaderSchema() = default;

int CSVLoaderSchema::GetTableNames(std::vector<std::string>& names) const {
    DistinctTables(m_csv_loader_map, names);
    return 0;
}

int CSVLoaderSchema::CSVParseLoaderSchema(const std::string& filename) {
    int rc = ReadSchemaDocument(filename, -10001, dom_parser, m_encoding);
    if (rc != 0) return rc;
    // The checks wait until the roots are visited, so a malformed element is reported before a
    // missing name or mapping.
    rc = VisitSchemaRoots(*dom_parser, {"LOADERSCHEMA"}, m_errmsg, [&](const DOMNode* n, const std::string&) {
        DUAttribute attrs;
        dom_parser->GetAttributes(n, attrs, m_encoding);
        ReadRootNames(attrs, m_database_name, m_volume_dir, m_quarvel_root);
        return processLoaderSchema(n);
    });
    if (rc != 0) return rc;
    return CheckBasic();
}

int CSVLoaderSchema::processLoaderSchema(const DOMNode* root) {
    for (const DOMNode* n = root->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
        // Whitespace and comments between elements are nodes too and must not count as unknown
        // elements.
        if (dom_parser->GetNodeType(n) != kElementNode) continue;
        const std::string name = dom_parser->GetNodeName(n);
        if (name == "CSVSTRUCTURE") {
            csv_struct_t columns;
            for (const DOMNode* c = n->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
                if (dom_parser->GetNodeType(c) != kElementNode) continue;
                if (dom_parser->GetNodeName(c) != "COLUMN") {
                    m_errmsg += ElementDetail(*dom_parser, c);
                    return -5031;
                }
                DUAttribute attrs;
                dom_parser->GetAttributes(c, attrs, m_encoding);
                column_t column;
                column.set(attrs.getValue("MAPPING-SECTION"), attrs.getValueBoolean("DO-SKIP"));
                columns.column_list.push_back(column);
            }
            // Assigned only after all columns were accepted. A second CSVSTRUCTURE replaces the
            // first, while LOADERMAP entries add up.
            m_csv_struct = columns;
        } else if (name == "LOADERMAP") {
            DUAttribute attrs;
            dom_parser->GetAttributes(n, attrs, m_encoding);
            const std::string file = attrs.getValue("FILE");
            const std::vector<std::string> files = ExpandInputFiles(file);
            if (files.empty()) {
                m_errmsg += "LOADERMAP '" + file + "'";
                return -5042;
            }
            csv_loader_map_t map;
            // One LOADERMAP may stand for several files: three matches give three entries with the
            // same table and encoding.
            for (const std::string& f : files) {
                // Upper-casing lets a mixed spelling such as "Euc-Kr" become "EUC-KR", which the
                // accepted list holds.
                map.set(attrs.getValue("TABLE"), f, StringUtil::UpperCased(attrs.getValue("ENCODING")));
                m_csv_loader_map.push_back(map);
            }
        } else {
            m_errmsg += ElementDetail(*dom_parser, n);
            return -5031;
        }
    }
    return 0;
}

// Stops at the first failure, so its message is not overwritten by a later check.
int CSVLoaderSchema::CheckBasic() {
    int rc = checkLoaderSchema();
    if (rc == 0) rc = checkCSVStructure();
    if (rc == 0) rc = checkLoaderMap();
    return rc;
}

int CSVLoaderSchema::checkLoaderSchema() {
    return CheckSchemaRoot(m_database_name, m_volume_dir, m_quarvel_root, m_errmsg);
}

int CSVLoaderSchema::checkCSVStructure() {
    for (const column_t& c : m_csv_struct.column_list) {
        // A skipped column may lack a mapping section, since its value has no target.
        if (!c.do_skip && c.mapping_section.empty()) {
            m_errmsg = "mapping-section in <Column>";
            return -5054;
        }
    }
    return 0;
}

int CSVLoaderSchema::checkLoaderMap() {
    for (const csv_loader_map_t& map : m_csv_loader_map) {
        const int rc = CheckMapFields(map.table_name, nullptr, map.encoding, m_encoding_types, m_errmsg);
        if (rc != 0) return rc;
    }
    return 0;
}

int CSVLoaderSchema::CheckTable(const std::vector<std::string>& tables) {
    return CheckEntryTables(m_csv_loader_map, tables, m_errmsg);
}

// The one column list applies to every entry of the table. With sections ID and TITLE, a column
// mapped to BODY returns -5041 unless it is skipped. A table without entries returns 0.
int CSVLoaderSchema::CheckTableSections(const std::string& table_name,
                                        const std::vector<std::string>& primary_sections) {
    const std::set<std::string> sections(primary_sections.begin(), primary_sections.end());
    for (const csv_loader_map_t& map : m_csv_loader_map) {
        if (map.table_name != table_name) continue;
        for (const column_t& c : m_csv_struct.column_list) {
            if (c.do_skip || sections.count(c.mapping_section) != 0) continue;
            m_errmsg = "<csvStructure mapping-section='" + c.mapping_section + "'";
            return -5041;
        }
    }
    return 0;
}
