// The CSV loader schema of CSV bulk loads: an XML file naming the database,
// its volume and the installation root, one column list that maps the
// fields of every record onto table sections, and the load maps (table,
// input files, encoding).
//
// The file: a root "LOADERSCHEMA" (DATABASE-NAME, VOLUME-DIR, QUARVEL-ROOT)
// holding any number of <CSVSTRUCTURE> (each replaces the column list of the
// one before) with <COLUMN MAPPING-SECTION DO-SKIP>, and <LOADERMAP TABLE
// FILE ENCODING>. Names are compared in upper case.
//
// One object serves one parse and owns its parser and document. Operations
// print nothing; the detail of a failure is in m_errmsg. Single-threaded.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "share/QuarvelDomParser.h"

// Field i of every record: the section it goes to, or skipped.
struct column_t {
    std::string mapping_section;
    bool do_skip = false;

    void clear() { *this = column_t(); }
    void set(const std::string& section, bool skip) {
        mapping_section = section;
        do_skip = skip;
    }
};

struct csv_struct_t {
    std::vector<column_t> column_list;
    void clear() { column_list.clear(); }
};

// One CSV file of a table.
struct csv_loader_map_t {
    std::string table_name;
    std::string file_name;
    std::string encoding;  // upper-cased

    void clear() { *this = csv_loader_map_t(); }
    void set(const std::string& table, const std::string& file, const std::string& enc) {
        table_name = table;
        file_name = file;
        encoding = enc;
    }
};

class CSVLoaderSchema {
public:
    CSVLoaderSchema();
    ~CSVLoaderSchema();
    CSVLoaderSchema(const CSVLoaderSchema&) = delete;
    CSVLoaderSchema& operator=(const CSVLoaderSchema&) = delete;

    // Reads, parses and checks the file: 0; -2 unreadable or empty; -10001
    // XML error; -5031, -5042 or a code of CheckBasic, detail in m_errmsg.
    int CSVParseLoaderSchema(const std::string& filename);
    int CheckBasic();
    // 0 or -5043.
    int CheckTable(const std::vector<std::string>& tables);
    // 0 or -5041.
    int CheckTableSections(const std::string& table_name, const std::vector<std::string>& primary_sections);
    // The distinct tables of the load maps in ascending byte order; 0.
    int GetTableNames(std::vector<std::string>& names) const;
    std::string GetErrMsg() const { return m_errmsg; }
    bool isAllowedEncodingType(const std::string& name) const { return m_encoding_types.count(name) != 0; }

    std::string m_errmsg;
    std::unique_ptr<QuarvelDomParser> dom_parser;
    std::set<std::string> m_encoding_types;
    std::string m_encoding;
    std::string m_database_name;
    std::string m_volume_dir;
    std::string m_quarvel_root;
    csv_struct_t m_csv_struct;
    std::vector<csv_loader_map_t> m_csv_loader_map;

private:
    int checkLoaderSchema();
    int checkCSVStructure();
    int checkLoaderMap();
    int processLoaderSchema(const xercesc::DOMNode* root);
};
