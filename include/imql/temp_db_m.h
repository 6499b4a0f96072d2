// The temporary database: numbered record tables ("temp.1", "temp.2", ...)
// in a Berkeley DB environment of their own (Concurrent Data Store, no
// logging) in the volume's "temp" directory, holding the rows of joins and
// aggregates that later requests page through. Tables are handed out in
// turn; a table is emptied when it is handed out again.
//
// Stored record (Recno, record number assigned on append from 1;
// integers little-endian):
//   0    u32  section count n
//   then per section: 256-byte name field, 20-byte data-type field (each a
//   NUL-terminated text and bytes of no meaning), u32 value length L, the
//   L value bytes.
//
// Sharing between processes: the server's parent prepares the store once
// (InitTemporaryDB empties it) and closes it; each worker joins it after
// the fork (JoinTemporaryDB, its own handles, each table opened when first
// used). The count of a table is read from the table itself, so any worker
// can page a table that another one wrote.
//
// "temp.lock" in the directory coordinates the processes; it holds 8-byte
// little-endian slots: slot 0 the number of the table that is handed out
// next (shared by all processes, so the tables go round in one turn), slot
// N the generation of table N (raised whenever the table is handed out;
// the first generation is the store's start time in microseconds, so a
// name from before a restart never matches). A fcntl lock on a slot's bytes
// guards it: slot 0 exclusively while a table is chosen, slot N exclusively
// from GetNextTable until the job that took the table ends
// (ReleaseTables), and shared while a page is read from it. A result is
// named "temp.N@G" (ResultName): paging refuses it once the table has a
// later generation or is being rewritten, so a page never shows another
// job's rows. One thread uses an object.

#pragma once

#include <db.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imql/temp_record.h"

#define TEMP_DB_DIR_NAME "temp"
#define TEMP_NO_TABLE "NO_TABLE"

struct temp_table_t {
    std::string table_name;
    unsigned table_size = 0;
    DB* table_db = nullptr;
};

struct temp_db_t {
    std::string temp_dir;
    DB_ENV* temp_env = nullptr;
    std::vector<temp_table_t> temp_tables;
    int table_count = 0;
    int next_table = 1;

    temp_table_t getTempTable(const std::string& name) const;
    void incTableSize(const std::string& name);
    void initTableSize(const std::string& name);
};

class temp_db_m {
public:
    explicit temp_db_m(const std::string& dir);
    ~temp_db_m();  // releases the held tables; closes no handle

    // Empties the directory, opens the environment and n new tables: 0 or
    // -6400 (-6421, -6422 for the directory; -1 when an old file stays).
    int InitTemporaryDB(const int& n);
    // Opens the prepared environment and its n tables without emptying
    // anything: 0 or -6400.
    int JoinTemporaryDB(const int& n);
    int CloseTemporaryDB();  // 0 or -6401

    // The next table in the shared turn that no other job holds or reads,
    // emptied, its generation raised, held for writing by this process until
    // ReleaseTables; when every table is busy, the one in turn is waited for.
    // "NO_TABLE" when there is none, the wait would deadlock, or it cannot be
    // emptied.
    std::string GetNextTable();
    // Ends the job: every table this process holds can be taken and paged.
    void ReleaseTables();
    // The name under which a result in the table is answered and paged:
    // the table name, "@" and its generation now.
    std::string ResultName(const std::string& table);
    // A page of a result: at most count records from record start + 1 of
    // the table that `result` names ("temp.N@G", or a bare table name, read
    // whatever it holds), under a shared lock unless this process holds the
    // table; `size` receives the table's record count. 0; -6412 for an
    // unknown table or a result whose table has been taken again since;
    // -6411 when the table cannot be read.
    int ReadResult(const std::string& result, unsigned start, unsigned count, std::vector<temp_record_t>& out,
                   unsigned& size);
    int temp_record_insert(const std::string& table, const temp_record_t& record);  // 0 or -6410
    // At most count records from record number start, forward or backward:
    // 0 (also past the end), -6411 for an unknown table, or Berkeley DB's code.
    int temp_record_read(const std::string& table, const unsigned& start, const bool& forward, const unsigned& count,
                         std::vector<temp_record_t>& out);
    // The number of records in the table, or -6412 as the same integer.
    int TableSize(const std::string& table);
    int GetTemporaryTable(const std::string& table, temp_table_t& out);  // 0 or -6412
    int ClearTemporaryTable(const std::string& table);                   // 0, -6412 or Berkeley DB's code

    std::string err_msg(int code);
    int absolute_path(const std::string& path, std::string& out);           // -6422
    int read_dir(const std::string& dir, std::vector<std::string>& names);  // -6421
    bool check_db_exist(const std::string& dir);
    int get_cwd(std::string& out);  // -6420

    temp_db_t TEMPDB;

private:
    int open_tables(const int& n, bool create);
    int refresh_size(temp_table_t& t);
    temp_table_t* find(const std::string& table);   // opened on first use; null when unknown
    int number_of(const std::string& table) const;  // 1..table_count, 0 when unknown
    bool holds(int table) const;
    std::uint64_t read_slot(int slot);
    bool write_slot(int slot, std::uint64_t value);
    int lock_fd_ = -1;
    std::vector<int> held_;  // numbers of the tables held for writing
};

// The process's temporary database: made by the server (or a test) and
// used by the joins and the stored REVO results; null until then.
extern temp_db_m* tdm;
