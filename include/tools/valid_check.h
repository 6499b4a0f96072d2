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

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"

class rm_m;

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

// Copies a regular file over `target` (a whole copy or nothing replaces
// it): 0 or -4601.
int copy_replacing(const std::string& source, const std::string& target);

// The index build programs' path check: `path` resolved (the -4312
// resolver) into `resolved` and tested for existence; on failure prints the
// resolved text (empty when it did not resolve) and `what` (" -- Invalid
// DBDir", ...) and returns 1.
int resolve_existing(const std::string& path, const std::string& what, std::string& resolved);

// Appends every maximal run of non-delimiter characters; always 0.
int str_tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);
// A number argument read as atoi would (text that is no number gives 0) into
// `value`; one outside [low, high], or beyond what a long holds, prints
// "ERROR : " + what + " [" + text + "] is out of range (low .. high)" and
// gives 1, so that a mistyped number is refused before anything changes.
int number_argument(const std::string& text, const std::string& what, long low, long high, long& value);
// The index start and end position arguments of the section programs
// through number_argument, 32 bits each: 0, or 1 after the refusal.
int index_positions(const std::string& start_text, const std::string& end_text, int& start, int& end);
// 50 '-', a line end, and a flush of standard output.
void print_line();

// The usage text of a program: "Usage:", the program as invoked and
// `arguments`, then each of `lines`, every line ended by std::endl. Always
// 1, the exit status of a run refused for its arguments.
int print_usage(const char* program, const std::string& arguments, std::initializer_list<const char*> lines);
// Each of `lines`, ended by std::endl.
void print_lines(std::initializer_list<const char*> lines);
// The usage lines of the volume directory and the database arguments.
inline constexpr const char* kDirUsage = "  -DBDir  : Directory of quarvel db (=env)";
inline constexpr const char* kDbUsage = "  -DBName : Database Name ";

// ---- Steps shared by the table and section programs (schema_change.cpp).
// Each prints the texts named with it and returns 0, 1 for a refusal it
// printed, or the failing storage code.

// The start of a run: `dir` resolved into `volume`, the volume and the
// database checked and, with a table, the table (" -- Invalid DBDir",
// " -- Invalid DBName", " -- Invalid TableName"); then the volume refused
// while a live process has it open ("DB being used by other process"). 0 or
// 1. Installs the stop of share/tool_stop.h first: the programs look at it
// between tables.
int check_run(const std::string& dir, const std::string& database, const std::string* table, std::string& volume);

// Opens the database through rm in concurrent-store (not logging) mode;
// prints the Berkeley DB text of a failure. 0 or the code.
int open_database(rm_m& rm, const std::string& volume, const std::string& database);
// Closes the database after a step that answered `rc`: after a failure
// quietly, the failure's code returned; else the close's code, the Berkeley
// DB text of a failing close printed.
int finish_database(rm_m& rm, const std::string& volume, int rc);
// The environment re-created (recovery) first, as the table creation and
// drop programs do ("Init subsystem error..  First run 'db_env_init' .."
// when that fails), then open_database. 0 or 1.
int reinit_and_open(rm_m& rm, const std::string& volume, const std::string& database);

// The refusals of a section that cannot be removed or changed: a key
// section (" is primary key section, can not drop this section.") and a
// name of no section (" is invalid section name, can not drop this
// section."). 1 after the text, else 0 with the kind and variable-store
// flag of sectype_check.
int refuse_unchangeable(const Q_TABLE_SCHEMA& schema, const std::string& section, int& kind, bool& variable);

// table_backup with the programs' report of its codes: 1 as the volume
// followed by " -- Invalid DBDir", 5 as the backup argument followed by
// " -- Invalid BackupDir", any other as its value and " -- Backup Table
// error". 0 or 1.
int backup_tables(const std::string& volume, const std::vector<std::string>& tables, const std::string& backup);

// Opens the database (not logging) and the table, runs `work` on the open
// table and the table's own schema copy, closes the table, runs `closed`
// (when given; the database still open) and closes the database. Prints the
// Berkeley DB text when the database cannot be opened or closed, the
// system's text when the table cannot be opened, "Close table error..:" and
// the system's text when it cannot be closed; `work` and `closed` print
// their own. Everything opened is closed after a failure.
int table_cycle(rm_m& rm, const std::string& volume, const std::string& database, const std::string& table,
                const std::function<int(const Q_TABLEHandler&, const Q_TABLE_SCHEMA&)>& work,
                const std::function<int(const Q_TABLE_SCHEMA&)>& closed = nullptr);

// The table's stored schema copy replaced by `schema`, under the table's
// name and alias: 0 or the failing code.
int replace_table_schema(rm_m& rm, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema);

// The schema record `name` replaced by `changed` in its own open/close
// cycle, after every table has its new copy. When storing the changed
// record fails, the old one (`before`) is stored again, so the schema is
// never lost. `report` prints a failure (at_close: the database close).
int schema_cycle(rm_m& rm, const std::string& volume, const std::string& database, const std::string& name,
                 const Q_TABLE_SCHEMA& before, const Q_TABLE_SCHEMA& changed,
                 const std::function<void(int code, bool at_close)>& report);

// The database's tables of a schema (DescribeTable), then the schema record
// (ReadSchema), in one open/close cycle, with the section programs' texts:
// "Read schema error..:" and the system's text; the system's text, ":",
// the schema name and " is wrong.."; the Berkeley DB text for the open and
// close. `schema_first` reads the schema before the list.
int read_schema_and_tables(rm_m& rm, const std::string& volume, const std::string& database, const std::string& name,
                           bool schema_first, Q_TABLE_SCHEMA& schema, std::vector<std::string>& tables);

// What the start of a section removal or widening run learnt.
struct SectionChange {
    std::string volume;
    Q_TABLE_SCHEMA schema;
    std::vector<std::string> tables;
    int kind = kUnknownKind;
    bool variable = false;
};
// The start of the section removal and widening programs: check_run (no
// table) into run.volume, read_schema_and_tables (the list first), the
// tables' documents copied into `backup` when it is given (backup_tables),
// then refuse_unchangeable. 0, or 1 after the printed text.
int start_section_change(rm_m& rm, const std::string& dir, const std::string& database, const std::string& schema,
                         const std::string& section, const char* backup, SectionChange& run);

// The refusal of the section removal and widening programs for a section
// that other sections are built from: the name, " is included the virtual
// section : ", each name followed by " , ", a line end and " first, drop
// the virtual section(s) "; the same for union sections. 1 when either list
// is not empty (both reports printed), else 0.
int refuse_dependents(const Q_TABLE_SCHEMA& schema, const std::string& section);

// Whether a live process has the volume open (the storage manager's attach
// lock, read under its gate); also when that cannot be learnt. A directory
// that does not resolve is not in use.
bool volume_in_use(const std::string& volume);

// The text of a code (qsm_m::err_msg) and a line end.
void print_db_error(int code);

}  // namespace valid_check
