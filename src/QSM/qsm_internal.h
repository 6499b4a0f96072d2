// Private helpers of the storage manager's sources: the catalog's element
// codecs, the volume's open/close gate and attach lock, and name checks
// (Berkeley DB descriptors: qsm/bdb_dbt.h).
//
// Nothing here is part of the library's interface. The codecs and byte
// images are plain values owned by their callers. The gate (below) is
// shared between threads and processes; a page writer's thread shares the
// environment's cache with the process's own handles, never a handle.
#pragma once

#include <db.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "qsm/bdb_dbt.h"
#include "qsm/env_stat_t.h"
#include "qsm/qsm_define.h"
#include "qsm/section_type.h"
#include "qsm_codes.h"
#include "share/byte_coding.h"
#include "share/file_util.h"

namespace qsm_internal {

// The integers of stored records: share/byte_coding.h.
using coding::ByteReader;
using coding::ByteWriter;
using coding::get_u32;
using coding::put_u32;

// The bytes a basic section takes in a document's fixed record: its width
// when static, else the 4-byte number of its variable record.
inline int fixed_width(const Basic_Section& b) { return b._static_section ? (b._size > 0 ? b._size : 0) : 4; }

// The counted lists of a schema (int32 count, then the elements; layouts in
// qsm_codec.cpp), shared by the catalog records and the table's schema copy.
// Readers append to `out` and return false on a short or damaged image.
void put_list(ByteWriter& w, const std::vector<Basic_Section>& items);
void put_list(ByteWriter& w, const std::vector<Virtual_Section>& items);
void put_list(ByteWriter& w, const std::vector<Union_Section>& items);
void put_list(ByteWriter& w, const std::vector<std::string>& names);
void put_list(ByteWriter& w, const std::set<std::string>& names);
bool get_list(ByteReader& r, std::vector<Basic_Section>& out);
bool get_list(ByteReader& r, std::vector<Virtual_Section>& out);
bool get_list(ByteReader& r, std::vector<Union_Section>& out);
bool get_list(ByteReader& r, std::vector<std::string>& out);
bool get_list(ByteReader& r, std::set<std::string>& out);

// Key/value stores of user pairs (qsm_userdb.cpp). read_value: the whole
// value of `key` into `value` (untouched on failure); 0, kBadArgument for a
// null store, or Berkeley DB's code. append_keys: every key of `db` in key
// order, through a cursor of no transaction; 0 at the end of the walk,
// -4140 / -4141 when the cursor cannot be opened / closed, else Berkeley
// DB's code of the failing step.
int read_value(DB* db, DB_TXN* txn, const std::string& key, std::string& value);
int append_keys(DB* db, std::vector<std::string>& keys);

// True when the name can become part of a file name (share/file_util.h).
inline bool name_is_file_safe(const std::string& name) { return IsFileSafeName(name); }
// A store handle in `env` (0 or Berkeley DB's code). A store it creates
// carries page checksums, so that a damaged page is refused with an error
// instead of being read as other values (or crashing the reader); a store
// made without them opens as it was made.
int store_handle(DB_ENV* env, DB** db);

// The flags of a table or index store's close (qsm/store_flush.h): a close
// that leaves its pages to the checkpoints in logging mode when the process
// deferred its store flushes, else one that writes them.
std::uint32_t store_close_flags(bool logging);

// Closes the stores of one file: `others` first, without a sync of their
// own, then `last` with `flags`. The stores of a file share its pages in
// the cache, and a synced close writes and syncs the whole file, so the
// file is synced once instead of once per store. Null handles are skipped;
// with `last` null every store closes with `flags`. Every handle is closed
// (it is gone after its close whatever it answers); 0, or the first
// failing close's code.
int close_file_stores(std::initializer_list<DB*> others, DB* last, std::uint32_t flags);

// True when Berkeley DB can create a file of this name: 250 bytes at most.
bool file_name_fits(const std::string& file);

// The copy of "__db.stat" that stands in for it while an environment is
// rebuilt (qsm_env.cpp): written before the rebuild (false when it cannot
// be), removed once "__db.stat" is written again. Called under the volume's
// gate.
bool keep_env_stat(const std::string& abs, const env_stat_t& st);
void drop_kept_env_stat(const std::string& abs);
// Normal recovery of the closed environment of the volume at `abs` (logging
// subsystems, DB_RECOVER), leaving it closed: true when it succeeded.
bool recover_env(const std::string& abs);

// Reads the value of `key` in `db` and writes the value `next` makes of it
// (qsm_update.cpp), with no other writer in between: under a write cursor in
// concurrent-store mode; in logging mode under a write lock inside `txn`, or
// inside a transaction of its own when txn is null. `next` gets the stored
// value (null when the key is missing) and returns false to write nothing.
enum class Update { kDone, kRefused, kReadFailed, kWriteFailed };
Update update_value(DB_ENV* env, bool logging, DB* db, DB_TXN* txn, const std::string& key,
                    const std::function<bool(const DBT* value, std::string& next)>& next);

// The volume's open/close gate and attach lock (qsm_env.cpp). Holding a
// Gate serialises opens, closes, creation, removal and recovery of one
// volume across threads (a process mutex) and processes (an fcntl write lock
// on byte 1 of the attach lock file).
class Gate {
public:
    Gate() = default;
    ~Gate() { leave(); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // False when the lock file cannot be opened or locked, or when this
    // thread holds a gate already (the wait would never end).
    bool enter(const std::string& absdir);
    void leave();
    bool held() const { return held_; }
    // True when some process (this one included) is attached to the volume.
    bool anyone_attached();
    // This process attaches (takes the shared lock on byte 0; false when it
    // cannot) or detaches.
    bool attach();
    void detach();

private:
    std::string dir_;
    int fd_ = -1;
    bool held_ = false;
    std::unique_lock<std::mutex> lk_;
};

}  // namespace qsm_internal

namespace qsm_internal {

// Takes part of a bulk run's page writing from a thread of its own
// (qsm_page_writer.cpp): with `write_cache`, it writes the cache's dirty
// pages while an index build goes on; in either case it starts the system's
// writeback of the named stores' files, so that their closes find little
// left to write and to wait for. Owned by the session that started it; the
// thread stops and its handles close with the object. Null when it cannot
// be set up: the work goes on without it.
class PageWriter {
public:
    static std::shared_ptr<PageWriter> start(const std::string& volume, std::initializer_list<DB*> stores,
                                             bool write_cache);
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

private:
    PageWriter() = default;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qsm_internal
