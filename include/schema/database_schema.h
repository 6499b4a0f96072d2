// The database schema command parser.
//
// `DatabaseSchema` reads a DATABASESCHEMA document (from a file or from a
// text), checks every section definition as it reads it, checks the whole
// command list at the end, refuses attributes that no element has, and leaves
// the commands in `m_database_schema` in document order. It carries nothing
// out: callers walk the list after a result of 0. On any failure the list is
// emptied, so a failed document can never be applied in part; the code comes
// back from the parse entry and the detail text from `GetErrMsg()` (callers
// print the error table's text of the code in front of it).
//
// EUC-KR documents (their first line naming "EUC-KR", "EUCKR", "euc-kr" or
// "euckr") are converted to UTF-8 before parsing.
//
// A parser object is used by one thread. It may parse several documents in
// turn; each parse starts afresh, except that the names of every basic and
// virtual section accepted so far (`m_bs_names_of_sections`,
// `m_vs_names_of_sections`) keep growing for the object's life.
//
// Stop-word files: a STOPWORD element names a file that the parser opens.
// The administration tool reads such paths as given; a text that comes from
// a client (the server's schema request) must be parsed with
// `STOPWORD_FILES_REFUSED`, which refuses every STOPWORD path with -5030.
//
// Building test schemas: `ParseSchemaCommandText` and `ParseTableSchemaText`
// (at the end of this header) parse a schema command text in one call and
// hand back the command list or the first table schema with its system
// sections in place.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "schema/schema_command.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

class QuarvelDomParser;
class DUAttribute;

class DatabaseSchema {
public:
    enum StopwordFiles { STOPWORD_FILES_READ, STOPWORD_FILES_REFUSED };

    DatabaseSchema();
    ~DatabaseSchema();
    DatabaseSchema(const DatabaseSchema&) = delete;
    DatabaseSchema& operator=(const DatabaseSchema&) = delete;

    // Empties the error text, the unread-attribute list and the command list.
    void clear();

    // Parses the whole content of the file. A file that cannot be read counts
    // as empty (-2); a document the XML parser refuses gives its code (-1 or
    // -2) with an empty detail text.
    int ParseDatabaseSchemaFile(const std::string& filename, StopwordFiles stopwords = STOPWORD_FILES_READ);
    // Parses the text itself, a client's command text. An empty text gives
    // -2; a document the XML parser refuses, or one that carries a document
    // type declaration, gives -5001 with the parser's message.
    int ParseDatabaseSchemaBuffer(const std::string& buffer, StopwordFiles stopwords = STOPWORD_FILES_READ);

    std::string GetErrMsg() const { return m_errmsg; }

    // The command-list checks, run by both parse entries.
    int CheckBasic();
    int checkCreateDatabase(const std::string& name, const std::string& volume);
    int checkUseDatabase(const std::string& name, const std::string& volume);
    int checkDeleteDatabase(const std::string& name, const std::string& volume);
    int checkCreateTableSchema(const std::string& name, const Q_TABLE_SCHEMA& schema);
    int checkDeleteTableSchema(const std::string& name, const Q_TABLE_SCHEMA& schema);
    int checkCreateTable(const std::string& table, const std::string& schema, int16_t id, const std::string& alias);
    int checkDeleteTable(const std::string& table, const std::string& schema, int16_t id, const std::string& alias);

    // Writes the command list of the last parse to standard output.
    void dump() const;

    std::vector<database_schema_t> m_database_schema;
    std::vector<std::string> m_bs_names_of_sections;
    std::vector<std::string> m_vs_names_of_sections;

private:
    using Node = XERCES_CPP_NAMESPACE::DOMNode;

    int parse(std::string text, bool from_file, StopwordFiles stopwords);
    int parseText(std::string& text, bool from_file);
    int processDatabaseSchema(const Node* root);
    int processUserArea(const Node* node, std::string& area);
    int processTableSchema(ds_table_schema_t& ds, const Node* node);
    int processPrimaryKey(const Node* node, std::vector<std::string>& key);
    int processStopword(const Node* node, std::set<std::string>& words);
    int processBasicSection(const Node* node, Basic_Section& out);
    int processVirtualSection(const Node* node, Virtual_Section& out);
    int processUnionSection(const Node* node, Union_Section& out);
    bool IsBSec(const std::string& name) const;
    bool IsVSec(const std::string& name) const;
    bool CheckVirtualSection(const std::vector<std::string>& names) const;
    bool CheckUnionSection(const std::vector<std::string>& names) const;
    void setUnreadAttrs(const std::string& label, const std::vector<std::string>& entries);
    void checkUnread(const std::string& label, DUAttribute& attrs);
    void readAttributes(const Node* node, DUAttribute& attrs);

    std::string m_encoding;
    std::string m_errmsg;
    std::set<std::string> m_data_types;
    std::set<std::string> m_index_types;
    std::set<std::string> m_blob_sections;
    std::vector<std::string> m_unread_attrs;
    std::unique_ptr<QuarvelDomParser> dom_parser;
    std::map<std::string, std::string> m_basic_sections;
    bool m_stopword_files_allowed = true;
};

// Parses a schema command text into its command list (stop-word files are
// read). Returns the parser's code; on failure `detail`, when given, receives
// the detail text and `commands` is left empty.
int ParseSchemaCommandText(const std::string& text, std::vector<database_schema_t>& commands,
                           std::string* detail = nullptr);

// Parses a schema command text and hands back the table schema of its first
// CREATETABLESCHEMA command, with the system sections first in `BS` and its
// name copied into `schema.schema_name`, ready to be stored. A text without a
// table-schema command gives -5013.
int ParseTableSchemaText(const std::string& text, Q_TABLE_SCHEMA& schema, std::string* detail = nullptr);
