// The administration tool's bulk index (-i, -w) and rebuild index (-r)
// commands over the tables a loader schema names.
//
// Locks: an index command holds a shared record lock on each table's job
// lock file "_db.load.<table>" while it indexes the table, so that up to
// three index commands share the table's job (through its status file) and
// a load, which locks the file exclusively, is refused meanwhile and
// refuses them. A rebuild locks it exclusively. The volume lock "_db.lock"
// is held shared for the whole command: refused while a server holds it.
//
// Every command prints its own messages on standard output and returns 0
// or a negative result; none ends the process. Single-threaded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loader/loader_schema.h"

class DataManager;
class VolumeLock;

// What the commands take from a loader schema.
struct index_info_t {
    std::string m_volume_dir;
    std::string m_quarvel_root;
    std::string m_database_name;
    std::vector<std::string> m_table_names;  // each once, ascending
};

// What every bulk index command does before its first table: the volume
// lock taken into `lock`, the data manager made with the indexer's
// dictionaries from `root`, a missing database or one in use in log mode
// refused, the database opened and the budget set. 0, or the command's
// result after the message (-1, -5103, -5145, the budget's code).
int PrepareIndexing(const std::string& volume, const std::string& root, const std::string& database,
                    std::int64_t mem_size, VolumeLock& lock, std::unique_ptr<DataManager>& dm);

// Bulk-indexes one table of the open database: opened, indexed, closed. The
// builder's report and the table's timing lines go to `desc` whether the
// build succeeds or not. 0, or -2 (open), -3 (build), -4 (close) after the
// code's report.
int IndexOneTable(DataManager& dm, const std::string& table, std::string& desc);

// The bulk index of every table of `info`: 0, or -1, -2, -3, -4, -5, -5103,
// -5145 as the failing step says; -3 also when a process of a table's job
// ended while attached (bulk_index_resume must reset the job first).
int IndexTables(const index_info_t& info, const std::string& schema_file, std::int64_t mem_size,
                std::string& _str_desc);

// Clears and rebuilds the sections of each entry in order (only the
// documents whose keys are marked indexed: the others wait for the next
// bulk index): 0, or -1, -2,
// -3, -4, -5, -5103, -5145, the budget's code; -6 when a clearing fails (the
// entry is not re-indexed, so no posting is added twice).
int RebuildIndexes(const index_info_t& info, const std::vector<re_idx_t>& entries, std::int64_t mem_size,
                   std::string& _str_desc);

// -i (data_option 0, a loader schema) and -w (any other, a CSV loader
// schema): the schema file parsed, then IndexTables. A schema that does not
// parse is reported (framed) and its code returned.
int ProcessIndexSchema(const std::string& xml_schema_filename, const long& mem_size, std::string& _str_desc,
                       int data_option);
// -r: the loader schema's rebuild entries, then RebuildIndexes.
int ProcessRebuildIndexSchema(const std::string& xml_schema_filename, const long& mem_size, std::string& _str_desc);
// The roots and tables of a loader schema / CSV loader schema: the parser's
// result.
int get_index_info(const std::string& xml_schema_filename, index_info_t& idx_info);
int get_index_info_csv(const std::string& xml_schema_filename, index_info_t& idx_info);

// 1 when the table's bulk index status file exists, else 0.
int checkOtherProcess(const std::string& vol_dir, const std::string& table_name);
int print_index_info(const index_info_t& idx_info);
