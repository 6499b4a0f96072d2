// The import tool's run record and the steps that share it: reading one
// document-group file (document_group.cpp) and applying one document to the
// server (import_requests.cpp). One T_DOC lives for the whole run in one
// thread; the database information record is the server's GET_DB_INFO
// answer, read only.
//
// A step that must end the run throws ImportStop after its message; main
// catches it and exits with its status (documents already applied stay).
#pragma once

#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "protocol/ObjectClasses.h"

// The table name the server takes for "every table".
inline const std::string kAllTables = "_QUARVEL_ALL_TABLES_";

struct ImportStop {
    int status;
};

struct T_DOC {
    std::ofstream log_stream;
    int print_more_flag = 0;
    int log_flag = 0;
    int execute_flag = 0;
    int action_flag = 0;  // 1 insert, 2 delete, 3 update, 4 skip
    int encoding = 0;     // of the current file: 0 EUC-KR, 1 UTF-8
    int force_flag = 0;
    int convert_flag = 1;
    int insert_success = 0, insert_fail = 0;
    int delete_success = 0, delete_fail = 0;
    int update_success = 0, update_fail = 0;
    int skip_count = 0;
    int file_no = 0;
    int doc_no = 0;
    time_t start_time = 0, end_time = 0;
    int service_time = 0;  // milliseconds, of the current file
    std::string default_action;
    std::string default_table;
    std::string table_name;
    std::string file_name;
    std::string document_text;
    // Why the current document's lines show that it cannot be read whole
    // (text beside its closing marker); empty when they do not.
    std::string cut;
    std::string ip;
    int port = -1;
    std::set<std::string> sections;
    // Set by every failure that the run goes on after (-o): the run then
    // ends non-zero.
    bool failed = false;

    void reset_counters() {
        insert_success = insert_fail = delete_success = delete_fail = 0;
        update_success = update_fail = skip_count = 0;
    }
};

// Reads and hands on every document of doc.file_name: 0 when the file was
// read to its end, -1 when it could not be opened or (under -o) its header
// is wrong. Other errors throw ImportStop.
int ProcessingOneFile(T_DOC& doc, const Cparameter_t& db_info);

// The body's elements as parallel name and value lists, both in UTF-8 (an
// EUC-KR file's values converted, its names when they are not UTF-8
// already): 1, or -1 after printing the error.
int AnalyzeDocument(T_DOC& doc, std::vector<std::string>& names, std::vector<std::string>& values);
// Decodes "&amp;", "&lt;" and "&gt;" in one pass over each value of the
// chosen sections; 1.
int ChangeSpecialChars(T_DOC& doc, const std::vector<std::string>& names, std::vector<std::string>& values);
// 1 with the action set, or -1.
int getAction(const std::string& default_action, const std::string& line, std::string& action);
// 0 (from the attribute), 1 (from the default) or -1.
int getTableName(const std::string& default_table, const std::string& line, std::string& table);

// Applies doc.document_text by doc.action_flag; 1.
int ProcessingDocument(T_DOC& doc, const Cparameter_t& db_info);
int getTableID(const std::string& table, const Cparameter_t& db_info);
int getPKLists(const std::string& table, const Cparameter_t& db_info, std::vector<std::string>& names);
// The document's key values joined by "|" for the console, "#########" when
// no section is a key section, empty when the table or its key is unknown.
std::string printPKLists(const std::vector<std::string>& pk_names, const std::vector<std::string>& names,
                         const std::vector<std::string>& values);

// Texts of the console and the log. The sources hold Korean texts in UTF-8;
// the console shows them in the locale's character set, the log keeps them
// in EUC-KR.
std::string Con(const std::string& utf8);
std::string Log(const std::string& utf8);
// A file's text (in the file's encoding) for the console.
std::string FileTextToConsole(const std::string& text, int encoding);
// The local time as "%Y년 %m월 %d일 (%H시 %M분 %S초)", UTF-8.
std::string KoreanTime(time_t t);
// The counters' lines of a summary ("\t insert : [try-..."), each with its
// line end; only the actions that were tried.
std::string CounterLines(int insert_success, int insert_fail, int delete_success, int delete_fail, int update_success,
                         int update_fail, int skips);
// Throws ImportStop with the failure status after flushing the console.
[[noreturn]] void StopRun();
