// Summary store: pre-pruned postings, one record per term of a section of a
// table, built by the retrieval experiment tool and read by the posting
// reader in pruning mode.
//
// Files of the store directory D (<volume>/summaryDB):
//   data/N.T      one Berkeley DB file per table T (N the store's name,
//                 "<database>.summaryDB"), one B-tree per section named by
//                 the section; keys are terms (no terminator), ordered by
//                 compare_int for QINT/QUINT sections, compare_float for
//                 QFLOAT, byte order otherwise
//   DB_CONFIG     six "set_..." lines, rewritten by InitSummaryDB
//   __db.stat     5 zero bytes (an i32 process count and a log-mode byte)
//   __db.*        Berkeley DB regions (Concurrent Data Store)
// Record of a term, little-endian, 8 + 12 * n + 1 bytes:
//   0  u32  n: entries kept
//   4  u32  the term's document frequency before pruning
//   8  n entries, ascending document id: u32 document id, f64 weight
//   8 + 12 * n  one trailing byte of no meaning
// A term is written once.
//
// Sharing: the server's processes only read. InitSummaryDB rebuilds the
// environment from nothing and runs once, before any other process uses the
// store; every other process joins the prepared environment with
// JoinSummaryDB (handles never cross fork()). Section handles are opened
// and closed around each lookup by one thread.
#pragma once

#include <db.h>

#include <string>
#include <vector>

#define SUMMARY_DIR_NAME "summaryDB"
#define SUMMARY_DATA_DIR "data"

enum { SUMMARY_WRITE_MODE = 1, SUMMARY_READ_MODE = 2 };

struct summary_db_t {
    std::string DBName;  // the store's name
    std::string DBDir;   // the store directory
    DB_ENV* dbenv = nullptr;
};

// One opened section index; lives for one lookup.
struct summary_section_t {
    std::string TableName;
    std::string secName;
    std::string dataType;
    DB* SDB = nullptr;
};

class summary_m {
public:
    summary_db_t SUMMARYDB;
    bool db_exist;  // the store directory resolved and opened at construction

    summary_m(const std::string& name, const std::string& dir);

    // Removes the old regions, status file and DB_CONFIG, writes them anew
    // and opens the environment: 0, 1 (the directory could not be listed or
    // cleared, or the status file written) or -6200.
    int InitSummaryDB();
    // Opens the environment that InitSummaryDB prepared, changing no file:
    // 0 or -6200.
    int JoinSummaryDB();
    int CloseSummaryDB();  // 0 or -6201

    // mode SUMMARY_WRITE_MODE (creates) or SUMMARY_READ_MODE: 0, -6202, -6203.
    int OpenSummaryIndex(const std::string& table, const std::string& section, const std::string& dataType,
                         const int& mode, summary_section_t& handle);
    int CloseSummaryIndex(const summary_section_t& handle);  // 0 or -6204

    // Stores n, df and the first `bytes` entry bytes under the term: 0 or
    // -6210 (also for a term already stored).
    int summaryInsert(const summary_section_t& handle, const std::string& term, const unsigned& n, const unsigned& df,
                      const unsigned& bytes, const char* entries);
    // n, df and into `buffer` the first min(limit, n) entries (and the
    // trailing byte when limit >= n): `buffer` holds 12 * limit + 1 bytes.
    // 0, DB_NOTFOUND, or -6211 (also for a record shorter than its n).
    int summaryFind(const summary_section_t& handle, const std::string& term, const unsigned& limit, unsigned& n,
                    unsigned& df, char* buffer);
    // The same for all n entries and the trailing byte: `buffer` holds
    // 12 * n + 1 bytes (summarySize gives n).
    int summaryFind(const summary_section_t& handle, const std::string& term, unsigned& n, unsigned& df, char* buffer);
    // n alone: 0, DB_NOTFOUND or -6212.
    int summarySize(const summary_section_t& handle, const std::string& term, unsigned& n);

    int DestroySummaryIndex(const std::string& table);  // 0, -6205 or -6206
    int DestroySummaryDB();                             // 0 or -6206

    std::string err_msg(int code);

    int absolute_path(const std::string& path, std::string& result);        // -6222
    int read_dir(const std::string& dir, std::vector<std::string>& names);  // -6221
    int get_cwd(std::string& dir);                                          // -6220
    bool check_db_exist(const std::string& dir);
    bool check_dir_exist(const std::string& path);

private:
    int open_env(bool create);
};
