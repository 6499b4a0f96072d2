// The frame shared by the table, section and index maintenance programs:
// the checks of the volume directory, database, table and section named on
// a command line, the path resolver and directory lister, the copy of
// tables' document files into a backup directory, and the separator line.
//
// The check routines answer small positive codes (below), never the
// system's negative error codes, and never print; only table_backup prints
// its copy lines. Results are plain values owned by the caller; nothing is
// shared between threads.
#pragma once

#include <string>
#include <vector>

#include "qsm/table_schema.h"

namespace valid_check {

// Results of the checks.
enum : int {
    kOk = 0,
    kBadVolume = 1,     // volume directory missing, unreadable or incomplete
    kNoDatabase = 2,    // data/N.CAT missing
    kNoTable = 3,       // data/T.DOC missing
    kNoSection = 4,     // section not in the schema
    kBadBackupDir = 5,  // backup directory missing or unresolvable
    kBadPath = 6,       // path cannot be resolved or listed
};

// Section kinds of sectype_check.
enum : int { kUnknownKind = 0, kBasicKind = 1, kVirtualKind = 2, kUnionKind = 3 };

// The canonical absolute path (realpath). `fail` when it cannot be resolved,
// `resolved` then untouched. Some programs report -4312 or 1 or 3 instead of
// 6: they pass their code.
int absolute_path(const std::string& path, std::string& resolved, int fail = kBadPath);
// Appends every entry name but "." and ".." in directory order; `fail` when
// the directory cannot be opened.
int read_dir(const std::string& dir, std::vector<std::string>& names, int fail = kBadPath);
// 0 when the path exists (any kind of file), else 6.
int dir_check(const std::string& path);
// 0 when the directory can be listed and holds "DB_CONFIG", "data", "log"
// and "backup"; else 1.
int db_dir_check(const std::string& volume);
// 1 as db_dir_check; 2 when data/N.CAT is missing (or N cannot be a file
// name); else 0.
int db_name_check(const std::string& volume, const std::string& database);
// 1 as db_dir_check; 3 when data/T.DOC is missing (or T cannot be a file
// name); else 0.
int table_name_check(const std::string& volume, const std::string& table);

bool is_primarykey_section(const Q_TABLE_SCHEMA& schema, const std::string& section);
// 0 and the kind (1 basic, 2 virtual, 3 union), or 1 when no section has the
// name (kind 0). `variable` (the value lives in the variable store) is set
// for a basic section only.
int sectype_check(const Q_TABLE_SCHEMA& schema, const std::string& section, int& kind, bool& variable);
// 4 when the section does not exist; else 0 with the virtual sections built
// from it and the union sections holding it (or holding one of those
// virtual sections; a union may be named once per such member).
int dependency_check(const Q_TABLE_SCHEMA& schema, const std::string& section, std::vector<std::string>& virtuals,
                     std::vector<std::string>& unions);
// Copies data/T.DOC of every table into the backup directory, replacing a
// file of that name: 0; 1, 3 or 5 from the checks (nothing copied when a
// table is missing); the copy's negative code when a copy fails (tables
// copied before it stay copied).
int table_backup(const std::string& volume, const std::vector<std::string>& tables, const std::string& backup);

// The index build programs' path check: `path` resolved (the -4312
// resolver) into `resolved` and tested for existence; on failure prints the
// resolved text (empty when it did not resolve) and `what` (" -- Invalid
// DBDir", ...) and returns 1.
int resolve_existing(const std::string& path, const std::string& what, std::string& resolved);

// Appends every maximal run of non-delimiter characters; always 0.
int str_tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);
// 50 '-', a line end, and a flush of standard output.
void print_line();

}  // namespace valid_check
