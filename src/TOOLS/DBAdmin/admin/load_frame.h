// What the two bulk load commands (tagged text and CSV) share: the
// preparation of the volume and database, the table checks of their loader
// schema, the job lock file of the table being loaded and the progress
// display.
//
// The tool runs the commands in one thread (a load reads its file ahead in
// a second one, loader/document_feed.h); the volume lock and
// the job lock are held by the objects here, for as long as they live. The exits here end the tool
// (the refusals that leave nothing to report).
#pragma once

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "admin_guard.h"
#include "dbadmin_error.h"
#include "dm/check_doc.h"
#include "dm/data_manager.h"
#include "share/stopwatch.h"

// The refusal texts, which differ between the two commands.
struct LoadTexts {
    const char* missing_volume;       // followed by the volume; null: a missing volume is refused as held
    const char* missing_volume_more;  // a further line, or null
    const char* server_on;
    // The first line for a volume in use in log mode; null for the load
    // commands' own.
    const char* log_mode_in_use = nullptr;
};

// Steps before the first file: the volume exists, no server holds it (the
// volume lock stays in `lock`), the environment is readable and not in use
// in log mode, the database opens and its tables are listed. 0, or the code
// to return after the message. Ends the tool for a missing volume or a
// volume held by a server (nothing is open then). With `index_root` the
// data manager loads the indexer's dictionaries from that installation
// root.
int PrepareLoad(const std::string& volume, const std::string& database, const LoadTexts& texts, VolumeLock& lock,
                std::unique_ptr<DataManager>& dm, std::vector<std::string>& tables,
                const std::string* index_root = nullptr);

// The loader schema against the open database: its tables exist and every
// loaded tag or column goes to a basic section. 0, or the code after the
// framed loader-schema report.
template <typename Schema>
int CheckSchemaTables(Schema& schema, const std::string& schema_file, DataManager& dm,
                      const std::vector<std::string>& tables) {
    int rc = schema.CheckTable(tables);
    if (rc != 0) {
        DBAdminError::PrintLSErrorMsg(schema_file, rc, schema.GetErrMsg());
        return rc;
    }
    for (const std::string& table : tables) {
        std::vector<std::string> sections;
        rc = dm.GetPrimarySections(table, sections);
        if (rc == 0) rc = schema.CheckTableSections(table, sections);
        if (rc != 0) {
            DBAdminError::PrintLSErrorMsg(schema_file, rc, schema.GetErrMsg());
            return rc;
        }
    }
    return 0;
}

// The frame of a load command around its parsed schema: the preparation,
// the table checks, `load(dm)`, and the closing of the database (-6 when it
// fails). 0, or the first failure's result.
template <typename Schema, typename Load>
int RunLoadCommand(Schema& schema, const std::string& schema_file, const LoadTexts& texts, Load load) {
    VolumeLock lock;
    std::unique_ptr<DataManager> dm;
    std::vector<std::string> tables;
    int rc = PrepareLoad(schema.m_volume_dir, schema.m_database_name, texts, lock, dm, tables);
    if (rc == 0) rc = CheckSchemaTables(schema, schema_file, *dm, tables);
    if (rc == 0) rc = load(*dm);
    if (rc != 0) return rc;
    rc = dm->CloseDatabase();
    if (rc != 0) {
        DBAdminError::PrintErrorMsg(rc);
        return -6;
    }
    return 0;
}

// Runs `load(entry, next_table)` over the entries in order, `next_table`
// being the table of the entry after it (empty for the last); the first
// non-zero result ends the run and is returned.
template <typename Entries, typename Load>
int ForEachEntry(const Entries& entries, Load load) {
    for (size_t j = 0; j < entries.size(); ++j) {
        const std::string next = j + 1 < entries.size() ? entries[j + 1].table_name : std::string();
        const int rc = load(entries[j], next);
        if (rc != 0) return rc;
    }
    return 0;
}

class JobLock;
class LoadProgress;

// The start of the entries of `table` (the entry before went to another
// table): the job lock taken with `lock_text`, then the table opened and
// found whole (LoadTableIsWhole). 0; -1 when the lock is refused; the
// open's code, or -5124 for a table that is not whole, after its message.
int OpenLoadTable(DataManager& dm, JobLock& lock, const std::string& volume, const std::string& database,
                  const std::string& table, const char* lock_text);
// Whether the open table's stores agree, as a load needs them to: its
// stored document count, its keys (one per document) and its documents
// (the highest id at least the count, and readable). A load that died
// before the table's close leaves them apart, and a load into such a table
// would store every document again beside keys that are missing. 0; -5124
// after the framed report that names the table as unfinished and its
// rebuild (table_reset on `volume` and `database`, then the load again).
int LoadTableIsWhole(DataManager& dm, const std::string& volume, const std::string& database, const std::string& table);
// The end of the entries of `table` (the next entry goes to another
// table): the table closed (-5 after its message when that fails), then the
// job lock file removed (JobLock::Finish). 0 or -5.
int CloseLoadTable(DataManager& dm, JobLock& lock, const std::string& table, const std::string& deletion_prefix);

// One file's documents: "loading FILE into TABLE ... ", the progress
// counter, `next(check)` until it answers other than 0 (1 at the end of
// the file), and the final count, `count` as `next` left it. 0 with the
// time taken in `elapsed`, or the failing answer (the count not printed).
// The documents go in as one bulk load of the open table
// (DataManager::BeginBulkLoad): `next` writes the table only through
// BulkInsertDocument.
template <typename Next>
int TimedLoad(DataManager& dm, LoadProgress& progress, const std::string& file, const std::string& table,
              const int& count, std::string& elapsed, Next next);

// The job lock file of a table ("_db.load." + table in the volume), which
// tells the server and other runs that the table is being loaded or
// indexed. Held from Take to Finish; a stop in between leaves the file on
// disk (its lock ends with the process). A load holds it exclusively; the
// XML bulk index holds it shared, so that its runs on one table pass each
// other while a load and an index refuse each other.
class JobLock {
public:
    JobLock() = default;
    ~JobLock();
    JobLock(const JobLock&) = delete;
    JobLock& operator=(const JobLock&) = delete;
    // Opens the file (never through a symbolic link, never truncating
    // another's), locks it exclusively without waiting, then writes `text`
    // into it: 0; -1 after a message when the file cannot be made or
    // another process holds a lock on it (the command then returns, so that
    // its open database is closed).
    int Take(const std::string& volume, const std::string& table, const std::string& text);
    int TakePath(const std::string& path, const std::string& text);
    // The same with a shared lock.
    int TakeShared(const std::string& path, const std::string& text);
    // Removes the file, then releases the lock: 0; -1 when the removal
    // failed (reported, `deletion_prefix` naming it).
    int Finish(const std::string& deletion_prefix);
    // The end of a shared hold: the file goes as in Finish when no other
    // run holds it, else it stays for the last of them to remove.
    int FinishShared(const std::string& deletion_prefix);
    // Releases the lock and leaves the file on disk.
    void Keep();
    const std::string& path() const { return m_path; }

private:
    int take(const std::string& path, const std::string& text, bool exclusive);

    std::string m_path;
    int m_fd = -1;
};

// The in-place document counter of one file, shown only on a terminal; the
// final count is printed in either case.
class LoadProgress {
public:
    LoadProgress();
    void Start();
    void Show(int count);
    void Finish(int count);

private:
    bool m_tty;
    long long m_last_ms = 0;
};

template <typename Next>
int TimedLoad(DataManager& dm, LoadProgress& progress, const std::string& file, const std::string& table,
              const int& count, std::string& elapsed, Next next) {
    std::cout << "loading " << file << " into " << table << " ... ";
    progress.Start();
    CheckDoc check(dm.m_table_schema);
    UserTime timer;
    timer.StartTime();
    int rc = dm.BeginBulkLoad();
    if (rc == 0)
        while ((rc = next(check)) == 0) {
        }
    // A load stopped or interrupted gives its stores back at once.
    dm.EndBulkLoad(rc == 1);
    if (rc != 1) return rc;
    progress.Finish(count);
    timer.StopTime();
    timer.GetTime(elapsed);
    return 0;
}
