// The tagged catalog text: a plain-text image of one database's catalog
// (stored schemas, table entries, user entries) that catalog_print writes
// and catalog_update and catalog_create read back. The format itself is
// described at the top of catalog_text.cpp, which writes and reads it.
//
// Records are plain values owned by the caller; the writer reads through the
// caller's open storage-manager object. Nothing here is shared between
// threads; the three catalog programs link this module (it is not
// installed).
#pragma once

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "qsm/table_schema.h"

class qsm_m;

namespace catalog_text {

// One stored schema as read from the text. The segment size stays text; the
// caller converts it.
struct TABLE_SCHEMA {
    std::string schema_name;
    std::string alias;
    std::vector<Basic_Section> BS;
    std::vector<Virtual_Section> VS;
    std::vector<Union_Section> US;
    std::vector<std::string> PK;
    std::set<std::string> SW;
    bool type = false;
    bool aux_flag = false;
    std::string df_in_segment;
};

// One table entry: seven texts, converted by the caller.
struct TABLE_INFO {
    std::string table_name;
    std::string alias;
    std::string schema_name;
    std::string type;
    std::string aux_flag;
    std::string df_in_segment;
    std::string id;
};

// One entry of the catalog's user store.
struct USER_ENTITY {
    std::string key;
    std::string data;
};

// ---- writer

// The catalog's names, collected before anything is written: schemas in the
// storage manager's order, tables in ascending table id, user keys in key
// order. 0 or the first failing code.
struct CatalogNames {
    std::vector<std::string> schemas, tables, users;
};
int collect_names(qsm_m& db, CatalogNames& names);

// Writes the whole text of database `dbName` to `out`, each line flushed as
// it ends; 0, or the storage manager's code of the first failing read (the
// lines before it stay written, the block in hand unclosed). Each value the
// reader would not give back intact is named in a warning line on `warn`.
int write_catalog(qsm_m& db, const std::string& dbName, const CatalogNames& names, std::ostream& out,
                  std::ostream& warn);

// ---- reader

// Without the blanks, tabs, carriage returns and line feeds at both ends.
std::string trim(const std::string& text);

// Appends the text between every opening marker and the first closing
// marker after it (trimmed, except for "<DELIM_STRING>", "<DEL_STRING>" and
// "<STOPWORD>", taken exactly). 0 when found; 1 when neither marker occurs;
// 2 when a marker has no partner (an opening marker with no closing one
// after it or another opening one before it, or a closing marker outside
// every pair).
int get_content(const std::string& text, const std::string& open, const std::string& close,
                std::vector<std::string>& values);

// Reads the file into the three lists (appended to). 0; 2 when its DB_NAME
// is not `dbName`; 1 for every other refusal: an unreadable or empty file, a
// missing element, a marker without partner, a number field that does not
// begin with a number, a value longer than its stored field, a schema,
// table or section name that cannot be a file name, a table id outside 16
// bits, two schemas, tables, table ids or user keys of one name or number.
// `why`, when given, receives the reason of a refusal.
int readCatalogFile(const std::string& dbName, const std::string& path, std::vector<TABLE_SCHEMA>& schemas,
                    std::vector<TABLE_INFO>& tables, std::vector<USER_ENTITY>& users, std::string* why = nullptr);

// What a catalog file holds, as readCatalogFile reads it.
struct CatalogContent {
    std::vector<TABLE_SCHEMA> schemas;
    std::vector<TABLE_INFO> tables;
    std::vector<USER_ENTITY> users;
};
// readCatalogFile with the programs' report: the reason of a refusal, and a
// line end, on standard error. The reader's code.
int read_catalog(const std::string& dbName, const std::string& path, CatalogContent& content);

// ---- storing what was read

// The schema record of a read schema: flags, alias and sections copied, the
// segment size read as an unsigned decimal.
Q_TABLE_SCHEMA to_table_schema(qsm_m& db, const TABLE_SCHEMA& schema);
// Stores the table entry ("0" is false, other texts true; the id narrowed
// to 16 bits): make_table_entity's code.
int store_table_entry(qsm_m& db, const TABLE_INFO& table);

// ---- the catalog programs' argument checks

// Resolves the volume directory (failing with 3); on failure prints
// " -- Invalid DBDir" after the (empty) resolved path and returns 1.
int resolve_volume(const std::string& dir, std::string& resolved);
// The frame's database check on a resolved volume: a bad volume prints the
// path and " -- Invalid DBDir", a missing catalog data/DB.CAT the name and
// " -- Invalid DBName"; 1 after either, else 0.
int check_database(const std::string& volume, const std::string& dbName);
// Refuses (prints the text of -5145, returns 1) while another process has
// the volume open, or the text of the code when that cannot be told; 0
// when it is idle.
int refuse_in_use(const std::string& volume);
// The command line "DBDir DBName File" of catalog_update and catalog_create:
// the usage text for another count, the volume and the file resolved, the
// database checked and the volume idle. 0 with the resolved paths and the
// database name, or 1 after the failure was printed.
int replace_arguments(int argc, char** argv, std::string& volume, std::string& dbName, std::string& file);
// The rule of the catalog programs' step lines: 39 hyphens.
inline const std::string kCatalogRule(39, '-');
// The step line of catalog_update and catalog_create: a line end, the rule,
// a line end, `title` and " - " (flushed); then `step`, which prints its own
// failures, and " ok " or " failure :" with the system's text of its code,
// and a line end. 0 after " ok ", else 1.
int catalog_step(const char* title, const std::function<int()>& step);
// The catalog file of database `dbName` in the directory `sub` ("data",
// "backup") of a volume.
std::string catalog_path(const std::string& volume, const std::string& sub, const std::string& dbName);

// Moves a file over `target` (renamed; copied and removed across file
// systems): 0 or -4601.
int move_replacing(const std::string& source, const std::string& target);
// Removes a directory with everything in it, symbolic links not followed:
// 0 or -1.
int remove_tree(const std::string& dir);

}  // namespace catalog_text
