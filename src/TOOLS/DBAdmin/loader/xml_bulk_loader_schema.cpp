// Reading and checking an XML bulk loader schema file (see
// loader/xml_bulk_loader_schema.h).
#include "loader/xml_bulk_loader_schema.h"

#include <iostream>

#include "schema_document.h"

using namespace loader_schema_detail;
using xercesc::DOMNode;

namespace {
// What ReadSchemaDocument gives for a text the XML parser refused; told
// apart from an empty file, which is silent.
const int kXmlRefused = 1;
}  // namespace

XMLBulkLoaderSchema::XMLBulkLoaderSchema() = default;
XMLBulkLoaderSchema::~XMLBulkLoaderSchema() = default;

// Reading and checking are separate steps: the visitor stores the root's names and the file maps
// in members, and CheckXMLBulkBasic judges them only after the whole walk has returned 0.
int XMLBulkLoaderSchema::ParseXMLBulkLoaderSchema(const std::string& filename) {
    int rc = ReadSchemaDocument(filename, kXmlRefused, dom_parser, m_encoding);
    if (rc == kXmlRefused) {
        std::cout << "we can't call xerces parser" << std::endl;
        return -2;
    }
    // Only a refusal by the XML parser becomes -2; other codes from the reader go to the caller as
    // they are.
    if (rc != 0) return rc;
    rc = VisitSchemaRoots(*dom_parser, {"XMLBULKLOADERSCHEMA"}, m_errmsg, [&](const DOMNode* n, const std::string&) {
        DUAttribute attrs;
        dom_parser->GetAttributes(n, attrs, m_encoding);
        ReadRootNames(attrs, m_database_name, m_volume_dir, m_quarvel_root);
        return processXMLBulkLoaderSchema(n);
    });
    if (rc != 0) return rc;
    rc = CheckXMLBulkBasic();
    if (rc != 0) std::cout << "Found errors on xml bulk loader schema" << std::endl;
    return rc;
}

// Nodes that are not elements are passed over. The first element with another name ends the walk
// with -5031, and its description is appended to m_errmsg.
int XMLBulkLoaderSchema::processXMLBulkLoaderSchema(const DOMNode* schema) {
    for (const DOMNode* n = schema->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
        if (dom_parser->GetNodeType(n) != kElementNode) continue;
        if (dom_parser->GetNodeName(n) != "XMLBULKLOADERMAP") {
            m_errmsg += ElementDetail(*dom_parser, n);
            return -5031;
        }
        const int rc = processXMLBulkLoaderMap(n);
        if (rc != 0) return rc;
    }
    return 0;
}

int XMLBulkLoaderSchema::processXMLBulkLoaderMap(const DOMNode* element) {
    DUAttribute attrs;
    const int rc = dom_parser->GetAttributes(element, attrs, m_encoding);
    if (rc != 0) {
        std::cout << "we can't get attributes" << std::endl;
        return rc;
    }
    const std::string table = attrs.getValue("TABLE");
    const std::string action = attrs.getValue("ACTION");
    const std::string file = attrs.getValue("FILE");
    std::vector<std::string> files = ExpandInputFiles(file);
    // A FILE that expands to nothing stays in the list as written, so each element yields at least
    // one map. One that expands to two files yields two maps with the same TABLE and ACTION.
    if (files.empty()) files.push_back(file);
    xml_bulk_loader_map_t map;
    for (const std::string& f : files) {
        map.set(table, f, action);
        m_xml_bulk_loader_map.push_back(map);
    }
    return 0;
}

int XMLBulkLoaderSchema::CheckXMLBulkBasic() {
    int rc = checkXMLBulkLoaderSchema();
    if (rc == 0) rc = checkXMLBulkLoaderMap();
    return rc;
}

// On failure the shared message loses its first word, up to the first blank, and gets this
// schema's name instead: "A is empty" becomes "XMLBulkLoaderSchema is empty". Without a blank,
// npos + 1 wraps to 0 and the whole message follows the new name.
int XMLBulkLoaderSchema::checkXMLBulkLoaderSchema() {
    const int rc = CheckSchemaRoot(m_database_name, m_volume_dir, m_quarvel_root, m_errmsg);
    // The shared check names the tagged-text schema; this file's root is
    // named for itself.
    if (rc != 0) m_errmsg = "XMLBulkLoaderSchema " + m_errmsg.substr(m_errmsg.find(' ') + 1);
    return rc;
}

int XMLBulkLoaderSchema::checkXMLBulkLoaderMap() { return 0; }

void XMLBulkLoaderSchema::Dump() const {
    const std::string line(56, '#');
    std::cout << line << "\n"
              << "database name = " << m_database_name << "\n"
              << "database volume = " << m_volume_dir << "\n"
              << "quarvel-root = " << m_quarvel_root << "\n"
              << line << std::endl;
}
