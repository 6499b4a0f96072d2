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
// the fork (JoinTemporaryDB, its own handles). The count of a table is read
// from the table itself, so any worker can page a table that another one
// wrote. A table handed out by GetNextTable is held for writing by the
// process (an fcntl lock on its byte of "temp.lock") until the process takes
// its next table or closes the store, so two processes never write one
// table at once and nobody empties a table whose result is still the
// newest of its writer. One thread uses an object.
#pragma once

#include <db.h>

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
    ~temp_db_m();  // releases the held table; closes no handle

    // Empties the directory, opens the environment and n new tables: 0 or
    // -6400 (-6421, -6422 for the directory; -1 when an old file stays).
    int InitTemporaryDB(const int& n);
    // Opens the prepared environment and its n tables without emptying
    // anything: 0 or -6400.
    int JoinTemporaryDB(const int& n);
    int CloseTemporaryDB();  // 0 or -6401

    // The next table, emptied, held for writing by this process; "NO_TABLE"
    // when there is none or it cannot be emptied.
    std::string GetNextTable();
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
    void release_held();
    int lock_fd_ = -1;
    int held_ = 0;  // number of the table held for writing, 0 none
};

// The process's temporary database: made by the server (or a test) and
// used by the joins and the stored REVO results; null until then.
extern temp_db_m* tdm;
