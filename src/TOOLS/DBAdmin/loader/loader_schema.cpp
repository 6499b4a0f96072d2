// Reading a tagged-text loader schema file into its model (see
// loader/loader_schema.h).
//
// The file: a root "LOADERSCHEMA" (attributes HOST, PORT, DATABASE-NAME,
// VOLUME-DIR, QUARVEL-ROOT) or "XMLLOADERSCHEMA" (the last three), holding
// any number of
//   <DOCSTRUCTURE NAME BORDER-STRING> with <TAG NAME MAPPING-SECTION DO-SKIP>
//   <LOADERMAP TABLE DOC-STRUCTURE FILE ENCODING>
//   <REBUILDINDEX TABLE-NAME> with <SECTION NAME>
//   <XMLBULKLOAD FILE TABLE>
// Names are compared in upper case; values keep their case (ENCODING is
// upper-cased). Comments and text between elements do not count.
#include "loader/loader_schema.h"

#include <iostream>

#include "encoding_names.h"
#include "schema_document.h"
#include "share/Conversion.h"
#include "share/string_util.h"

using namespace loader_schema_detail;
using xercesc::DOMNode;

// Linear search that returns the first match in list order, or -1. It gives an index, not a
// pointer, so the result does not depend on where the vector keeps its elements. The comparison is
// exact, and an empty name matches a structure whose NAME was left empty.
int find_struct_idx(const std::string& name, const std::vector<doc_struct_t>& structs) {
    for (size_t i = 0; i < structs.size(); ++i)
        if (structs[i].struct_name == name) return static_cast<int>(i);
    return -1;
}

LoaderSchema::LoaderSchema() {
    // checkLoaderMap looks encodings up in this set by exact match, which is why processLoaderMap
    // upper-cases ENCODING first.
    m_encoding_types.insert(kIconvEncodingNames, kIconvEncodingNames + kIconvEncodingCount);
}

LoaderSchema::~LoaderSchema() = default;

int LoaderSchema::GetTableNames(std::vector<std::string>& names) const {
    // One LOADERMAP can stand in the list several times, once per input file, so the names are
    // reduced to distinct ones here.
    DistinctTables(m_loader_map, names);
    return 0;
}

// Loads the schema in three steps: parse the file, walk the root to fill the lists, then check the
// finished model. The first non-zero code ends the load, and whatever the walk had already stored
// stays in the members.
int LoaderSchema::ParseLoaderSchema(const std::string& filename) {
    std::unique_ptr<QuarvelDomParser> parser;
    std::string encoding;
    int rc = ReadSchemaDocument(filename, -5001, parser, encoding);
    // With -2 no new parser was created, so returning before the move keeps the document held from
    // before. After an XML error the new parser does replace it.
    if (rc == -2) return rc;
    dom_parser = std::move(parser);
    if (rc != 0) return rc;
    // Must be set before the walk, because the attribute reads below pass m_encoding on.
    m_encoding = encoding;

    bool xml_root = false;
    rc = VisitSchemaRoots(*dom_parser, {"LOADERSCHEMA", "XMLLOADERSCHEMA"}, m_errmsg,
                          [&](const DOMNode* n, const std::string& name) {
                              DUAttribute attrs;
                              dom_parser->GetAttributes(n, attrs, m_encoding);
                              if (name == "LOADERSCHEMA") {
                                  m_host_name = attrs.getValue("HOST");
                                  m_port = Conversion::StrToInt(attrs.getValue("PORT"));
                              } else {
                                  xml_root = true;
                              }
                              ReadRootNames(attrs, m_database_name, m_volume_dir, m_quarvel_root);
                              return processLoaderSchema(n);
                          });
    if (rc != 0) return rc;
    // The basic checks do not fit an XMLLOADERSCHEMA root: processXMLBulkLoad leaves the structure
    // name and encoding of its maps empty, and checkLoaderMap would refuse such a map with -5060.
    if (xml_root) return 0;
    rc = CheckBasic();
    if (rc != 0) std::cout << "Found errors on schema" << std::endl;
    return rc;
}

// Takes the child elements in document order and stops at the first error. A LOADERMAP may come
// before the DOCSTRUCTURE it names, since the names are only matched in checkLoaderMap, after the
// walk.
int LoaderSchema::processLoaderSchema(const DOMNode* root) {
    for (const DOMNode* n = root->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
        if (dom_parser->GetNodeType(n) != kElementNode) continue;
        const std::string name = dom_parser->GetNodeName(n);
        int rc = 0;
        if (name == "DOCSTRUCTURE") {
            doc_struct_t doc;
            rc = processDocStructure(n, doc);
            if (rc != 0) return rc;
            // find_struct_idx returns the first match, so a second structure of the same name
            // could never be reached. Two structures without a NAME also collide here, before
            // checkDocStructure can report -5050. The message goes to the console and m_errmsg
            // stays as it was.
            if (find_struct_idx(doc.struct_name, m_doc_struct) >= 0) {
                std::cout << "\nERROR : DocStructure.name[" << doc.struct_name << "] was duplicated\n";
                return -1;
            }
            m_doc_struct.push_back(std::move(doc));
        } else if (name == "LOADERMAP") {
            loader_map_t map;
            rc = processLoaderMap(n, map);
            if (rc != 0) return rc;
            // FILE is a pattern, and each file found becomes a map of its own with the same table,
            // structure and encoding. A pattern that finds two files adds two entries. An empty
            // FILE finds none and ends in -5042.
            const std::vector<std::string> files = ExpandInputFiles(map.file_name);
            if (files.empty()) {
                m_errmsg += "LOADERMAP '" + map.file_name + "'";
                return -5042;
            }
            for (const std::string& f : files) {
                map.file_name = f;
                m_loader_map.push_back(map);
            }
        } else if (name == "REBUILDINDEX") {
            rc = processRebuildIndex(n);
        } else if (name == "XMLBULKLOAD") {
            loader_map_t map;
            rc = processXMLBulkLoad(n, map);
            if (rc == 0) {
                // FILE is kept as written here, without expansion. The entry goes into both lists,
                // so GetTableNames and CheckTable cover these tables as well.
                m_xml_bulk_load_files.push_back(map.file_name);
                m_loader_map.push_back(map);
            }
        } else {
            m_errmsg += ElementDetail(*dom_parser, n);
            return -5031;
        }
        if (rc != 0) return rc;
    }
    return 0;
}

// Collects one structure without judging it: an empty NAME or BORDER-STRING passes here and is
// refused later by checkDocStructure.
int LoaderSchema::processDocStructure(const DOMNode* node, doc_struct_t& doc) {
    DUAttribute attrs;
    dom_parser->GetAttributes(node, attrs);
    doc.struct_name = attrs.getValue("NAME");
    doc.border_string = attrs.getValue("BORDER-STRING");
    for (const DOMNode* n = node->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
        if (dom_parser->GetNodeType(n) != kElementNode) continue;
        if (dom_parser->GetNodeName(n) != "TAG") {
            m_errmsg += ElementDetail(*dom_parser, n);
            return -5031;
        }
        doc_tag_t tag;
        const int rc = processTag(n, tag);
        if (rc != 0) return rc;
        doc.tag_list.push_back(tag);
    }
    // Each structure ends with these two system tags, even when the file lists no TAG at all. They
    // cannot clash with tags from the file, because processTag refuses the "#SYS." and "SYS."
    // prefixes.
    doc.tag_list.emplace_back("#SYS.CDATE=", "SYS.CDATE");
    doc.tag_list.emplace_back("#SYS.UDATE=", "SYS.UDATE");
    return 0;
}

// Reads one TAG and keeps the reserved prefixes out. The tag name is tested before the section, so
// a tag that breaks both rules gives -5066. DO-SKIP makes no difference to either test.
int LoaderSchema::processTag(const DOMNode* node, doc_tag_t& tag) {
    DUAttribute attrs;
    dom_parser->GetAttributes(node, attrs, m_encoding);
    tag.set(attrs.getValue("NAME"), attrs.getValue("MAPPING-SECTION"), attrs.getValueBoolean("DO-SKIP"));
    if (StringUtil::StartWith(tag.tag_name, "#SYS.")) {
        m_errmsg += " '" + tag.tag_name + "'";
        return -5066;
    }
    if (StringUtil::StartWith(tag.mapping_section, "SYS.")) {
        m_errmsg += " '" + tag.mapping_section + "'";
        return -5067;
    }
    return 0;
}

int LoaderSchema::processLoaderMap(const DOMNode* node, loader_map_t& map) {
    DUAttribute attrs;
    dom_parser->GetAttributes(node, attrs, m_encoding);
    // Upper-casing lets the file write "euc-kr" and still match an upper-case name in
    // m_encoding_types. Table and structure names keep their case and must match exactly.
    map.set(attrs.getValue("TABLE"), attrs.getValue("DOC-STRUCTURE"), attrs.getValue("FILE"),
            StringUtil::UpperCased(attrs.getValue("ENCODING")));
    return 0;
}

// The entry is built locally and stored only after its last child has passed, so a wrong element
// leaves no partial entry in the list.
int LoaderSchema::processRebuildIndex(const DOMNode* node) {
    DUAttribute attrs;
    dom_parser->GetAttributes(node, attrs, m_encoding);
    re_idx_t entry;
    entry.tbl_name = attrs.getValue("TABLE-NAME");
    for (const DOMNode* n = node->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
        if (dom_parser->GetNodeType(n) != kElementNode) continue;
        if (dom_parser->GetNodeName(n) != "SECTION") {
            m_errmsg += ElementDetail(*dom_parser, n);
            return -5031;
        }
        DUAttribute section;
        dom_parser->GetAttributes(n, section);
        entry.secnames.push_back(section.getValue("NAME"));
    }
    // Without any SECTION the entry gets the single name "all", so a stored entry has at least one
    // section name.
    if (entry.secnames.empty()) entry.secnames.push_back("all");
    m_re_idx_structs.push_back(std::move(entry));
    return 0;
}

int LoaderSchema::processXMLBulkLoad(const DOMNode* node, loader_map_t& map) {
    DUAttribute attrs;
    dom_parser->GetAttributes(node, attrs, m_encoding);
    // Only the table and the file are known for this kind of load. The empty structure name is
    // also what makes CheckTableSections pass over the entry when no structure has that name.
    map.set(attrs.getValue("TABLE"), "", attrs.getValue("FILE"), "");
    return 0;
}
