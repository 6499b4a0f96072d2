// The XML bulk loader schema of the XML bulk load and bulk index commands:
// an XML file naming the database, its volume and the installation root,
// and its load maps, each giving a document-group file (or a pattern of
// files), the default table and the default action of that file's
// documents.
//
// The file: a root "XMLBULKLOADERSCHEMA" (DATABASE-NAME, VOLUME-DIR,
// QUARVEL-ROOT) holding any number of <XMLBULKLOADERMAP TABLE ACTION FILE>.
// Names are compared in upper case; comments may stand beside the root.
// Table, action and file are not examined here: the document-group
// processor does that when it reads the files.
//
// One object serves one parse and owns its parser and document. The three
// messages of a failed parse go to standard output; the detail is in
// m_errmsg. The pattern expansion uses the process-wide file list of
// FileUtil, so two objects must not parse at the same time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "share/QuarvelDomParser.h"

// One document-group file with its defaults. `encoding` is never set by the
// parse (each file names its own).
struct xml_bulk_loader_map_t {
    std::string table_name;
    std::string file_name;
    std::string encoding;
    std::string action;

    void set(const std::string& table, const std::string& file, const std::string& act) {
        table_name = table;
        file_name = file;
        action = act;
    }
    void clear() {
        table_name.clear();
        file_name.clear();
        action.clear();
    }
};

class XMLBulkLoaderSchema {
public:
    XMLBulkLoaderSchema();
    ~XMLBulkLoaderSchema();
    XMLBulkLoaderSchema(const XMLBulkLoaderSchema&) = delete;
    XMLBulkLoaderSchema& operator=(const XMLBulkLoaderSchema&) = delete;

    // Reads, parses, expands and checks the file: 0; -2 when it is empty or
    // unreadable (silent); the XML parser's -1 or -2 after "we can't call
    // xerces parser"; -5031 for an element out of place (its name appended
    // to m_errmsg); -5033, -5034 or -5035 after "Found errors on xml bulk
    // loader schema".
    int ParseXMLBulkLoaderSchema(const std::string& filename);
    std::string GetErrMsg() const { return m_errmsg; }
    int CheckXMLBulkBasic();
    // The five header lines on standard output.
    void Dump() const;

    // The load commands' table checks before any file is read: the load
    // maps name their tables only inside the files, so every table passes.
    int CheckTable(const std::vector<std::string>&) { return 0; }
    int CheckTableSections(const std::string&, const std::vector<std::string>&) { return 0; }

    std::string m_errmsg;
    std::unique_ptr<QuarvelDomParser> dom_parser;
    std::string m_encoding;
    std::string m_database_name;
    std::string m_volume_dir;
    std::string m_quarvel_root;
    std::vector<xml_bulk_loader_map_t> m_xml_bulk_loader_map;

private:
    int processXMLBulkLoaderSchema(const xercesc::DOMNode* schema);
    int processXMLBulkLoaderMap(const xercesc::DOMNode* map);
    int checkXMLBulkLoaderSchema();
    int checkXMLBulkLoaderMap();
};
