// The loader schema of tagged-text bulk loads: an XML file naming the
// database, its volume and the installation root, the document structures
// (border string and tags of a data file), the load maps (table, structure,
// input files, encoding), the rebuild entries and, under the root
// "XMLLOADERSCHEMA", the XML input files of each table.
//
// One `LoaderSchema` serves one parse: a command builds it, calls
// ParseLoaderSchema once and then reads the public members. The model owns
// its parser and the parsed document until it is destroyed. The records are
// plain values. Single-threaded use; nothing is shared between objects.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "share/QuarvelDomParser.h"

// One tag of a document structure: the text that opens a value at the start
// of a line of a data file, and the section that receives the value.
struct doc_tag_t {
    std::string tag_name;
    std::string mapping_section;
    bool do_skip = false;  // recognised (it ends the value before it), not loaded

    doc_tag_t() = default;
    doc_tag_t(const std::string& tag, const std::string& section) : tag_name(tag), mapping_section(section) {}
    void clear() { *this = doc_tag_t(); }
    void set(const std::string& tag, const std::string& section, bool skip) {
        tag_name = tag;
        mapping_section = section;
        do_skip = skip;
    }
};

// A document structure. The parser appends the tags of "SYS.CDATE" and
// "SYS.UDATE" after the file's own tags; the load command adds the system
// tags of an XML table once (add, then set_xml_tag).
struct doc_struct_t {
    bool is_set_xml_tag = false;
    std::string struct_name;
    std::string border_string;
    std::vector<doc_tag_t> tag_list;

    void clear() { *this = doc_struct_t(); }
    // Appends a tag that is not skipped, unless the XML tags were set.
    void add(const std::string& tag, const std::string& section) {
        if (!is_set_xml_tag) tag_list.emplace_back(tag, section);
    }
    void set_xml_tag() { is_set_xml_tag = true; }
};

// One input file of a table. An entry of an "XMLBULKLOAD" element has no
// structure and no encoding, and its file is the pattern as written.
struct loader_map_t {
    std::string table_name;
    std::string struct_name;
    std::string file_name;
    std::string encoding;  // upper-cased

    void clear() { *this = loader_map_t(); }
    void set(const std::string& table, const std::string& structure, const std::string& file, const std::string& enc) {
        table_name = table;
        struct_name = structure;
        file_name = file;
        encoding = enc;
    }
};

// A table and the sections to index again; "all" as the first name stands
// for every section.
struct re_idx_t {
    std::string tbl_name;
    std::vector<std::string> secnames;
};

// Index of the first structure of that exact name, or -1.
int find_struct_idx(const std::string& name, const std::vector<doc_struct_t>& structs);

class LoaderSchema {
public:
    LoaderSchema();
    ~LoaderSchema();
    LoaderSchema(const LoaderSchema&) = delete;
    LoaderSchema& operator=(const LoaderSchema&) = delete;

    // Reads and parses the file and, for the root "LOADERSCHEMA", runs the
    // basic checks. 0; -2 unreadable or empty file; -5001 XML error; -5031,
    // -1, -5042, -5066, -5067 or a code of the checks, with the detail in
    // GetErrMsg. A second parse adds to the model of the first.
    int ParseLoaderSchema(const std::string& filename);
    std::string GetErrMsg() const { return m_errmsg; }
    int FindStruct(const std::string& name) const { return find_struct_idx(name, m_doc_struct); }
    // The distinct tables of the load maps, in ascending byte order; 0.
    int GetTableNames(std::vector<std::string>& names) const;
    bool isAllowedEncodingType(const std::string& name) const { return m_encoding_types.count(name) != 0; }

    // Checks of the model; each replaces m_errmsg with its detail on failure.
    int CheckBasic();
    // Every load map names one of the database's tables: 0 or -5043.
    int CheckTable(const std::vector<std::string>& tables);
    // Every tag loaded into the table goes to one of its basic sections:
    // 0 or -5041.
    int CheckTableSections(const std::string& table_name, const std::vector<std::string>& primary_sections);

    std::string m_errmsg;
    std::unique_ptr<QuarvelDomParser> dom_parser;
    std::set<std::string> m_encoding_types;
    std::string m_encoding;
    std::string m_host_name;
    int m_port = 0;
    std::string m_database_name;
    std::string m_volume_dir;
    std::string m_quarvel_root;
    std::vector<doc_struct_t> m_doc_struct;
    std::vector<loader_map_t> m_loader_map;
    std::vector<re_idx_t> m_re_idx_structs;
    std::vector<std::string> m_xml_bulk_load_files;

private:
    int checkLoaderSchema();
    int checkDocStructure();
    int checkLoaderMap();

    int processLoaderSchema(const xercesc::DOMNode* root);
    int processDocStructure(const xercesc::DOMNode* node, doc_struct_t& doc);
    int processTag(const xercesc::DOMNode* node, doc_tag_t& tag);
    int processLoaderMap(const xercesc::DOMNode* node, loader_map_t& map);
    int processRebuildIndex(const xercesc::DOMNode* node);
    int processXMLBulkLoad(const xercesc::DOMNode* node, loader_map_t& map);
};
