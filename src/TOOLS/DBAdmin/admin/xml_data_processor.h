// The XML document-group processor of the XML bulk commands: reads one
// document-group file line by line and applies its documents to the tables
// of an open database (insert documents split into sections, checked and
// stored in bulk; delete, update and skip documents only counted), or, in
// a lighter pass, collects the names of the tables its documents name.
//
// The file, as read here (a line feed ends a line; a carriage return before
// it stays in the line; a line holds at most 999,999 bytes):
//   first line    the XML declaration with encoding="EUC-KR" (also euc-kr,
//                 EUCKR, euckr: values converted to UTF-8) or "UTF-8"
//                 (utf-8, UTF8, utf8: values stored as read)
//   "</DOCGRP>"   ends the documents (a "</DOCUMENT>" before it on the same
//                 line ends the open document first)
//   "<DOCUMENT"   as a whole tag name anywhere in the line: a document start
//                 with table="..." and action="..." (insert, delete, update,
//                 skip, any case), defaults from the load map
//   "</DOCUMENT>" ends the document
//   other lines   inside a document its text, else ignored
// The sections of an insert document: comments removed, then every
// <NAME>value</NAME> in order; values byte for byte (nested tags and
// entity references stay as text).
//
// While it works on a table the load pass holds that table open in the
// data manager and holds an exclusive record lock on the table's marker
// file (prefix + table) holding "LOCKFILE : for loading specified XML
// documents"; consecutive documents of one table share both, and their
// inserts go in as one bulk load of the table (DataManager::BeginBulkLoad,
// the key store compacted when the file was read to its end). Every
// returned failure closes the table and removes the marker.
//
// Messages go to standard output, the Korean ones in the console's
// character set. The processor neither owns the data manager nor opens or
// closes the database. One processor and one record serve one file, in one
// thread; the load pass reads the file ahead in a second one, which prints
// nothing (loader/document_feed.h).
#pragma once

#include <set>
#include <string>
#include <vector>

class CheckDoc;
class DataManager;
struct DocumentBody;

// One file for one pass.
struct xml_doc_t {
    int action_flag = 0;  // 2 insert, 3 delete, 4 update, 5 skip; -1 while a start line is read
    int encoding = 0;     // 1 EUC-KR, 0 UTF-8
    int force_flag = 0;   // a first line without "<?xml" is refused either way
    int total_count = 0;  // document end lines met so far
    std::string fileName;
    std::string document;  // the text of the document being ended
};

// The tally of one table in one file.
struct tbl_doc_cnt_struct {
    std::string tbl_name;
    int insertedCnt = 0;
    int deletedCnt = 0;
    int updatedCnt = 0;
    int skippedCnt = 0;
    int rejectedCnt = 0;  // insert documents left out under the force flag
};

// Equal after both are upper-cased (ASCII letters only change).
bool nocase_compare(char c1, char c2);

class XMLDataProcessor {
public:
    // Results beside the codes.
    static const int kRejected = 1;  // InsertBulkXMLDoc: left out under the force flag

    // Always 0.
    int InitXMLProcessor(xml_doc_t& moonseo, const std::string& default_table, const std::string& default_action,
                         const std::string& file_name);
    // The load pass over the record's file: 0 when it reached its end or
    // "</DOCGRP>" (the summary printed), otherwise a non-zero result after
    // the messages.
    int ProcessingXMLFile(DataManager& dm, bool force, xml_doc_t& moonseo, const std::string& temp_lock_file_name,
                          std::vector<std::string>& section_names, std::vector<std::string>& section_values,
                          std::string& log);
    // One insert document (moonseo.document, split into `body` by
    // ParseDocumentBody) into the open table, checked by `check` (made on
    // that table's schema): 0 stored, kRejected when the force flag lets it
    // be left out, else a failure.
    int InsertBulkXMLDoc(DataManager& dm, CheckDoc& check, const DocumentBody& body, bool force, xml_doc_t& moonseo,
                         const std::string& table, std::vector<std::string>& section_names,
                         std::vector<std::string>& section_values, std::string& log);
    // Appends the tables the file's documents name, each once, in order of
    // first appearance: 0, or -1 after the message.
    int GetTableNames(xml_doc_t& moonseo, std::vector<std::string>& table_names);
    // 0 taken from the line; 1 the default table; -1 no table.
    int getTableName(std::string line, std::string& table_name);
    // 1 found or defaulted; -1 the closing quote is missing.
    int getAction(std::string line, std::string& action);

    std::vector<tbl_doc_cnt_struct> m_tdcs;
    std::string defaultAction;
    std::string defaultTblName;
};
