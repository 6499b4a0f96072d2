// Result-set store: the hits of evaluated retrievals kept on disk in the
// volume directory "set", found again by their set key and paged through by
// their set number.
//
// Files of the store directory D = <volume>/set:
//   N.SET            Berkeley DB file (N the database name, 64 KB pages) with
//                    five named databases, no key comparators, integers
//                    little-endian:
//     TS_TABLE       B-tree  "CUR_SETNUMBER" | "CHECK_POINT" | "TIME_SEQUENCE"
//                            -> u32 counter; "TABLE_CHANGE" -> u64, the
//                            volume's table-change mark last followed
//                            (absent in a new store or one made before it:
//                            read as 0)
//     QUERY_TABLE    B-tree  set key -> u32 set df, u32 estimated total df,
//                            u32 set number, u32 stamp (16 bytes)
//     SETNUM_TABLE   B-tree  u32 set number -> u32 set df, u32 estimated
//                            total df, u32 K, u32 Q, u32 S, u32 T, then the
//                            set key (K bytes), query text (Q), stop-word
//                            text (S) and term text (T)
//     SETPOST_TABLE  Recno   set number -> the hits, 12 bytes each
//                            (set_post_t.h), in the order stored
//     WORK_TABLE     B-tree  set key -> i32 evaluation state (1 evaluating,
//                            2 out of memory; absent: nobody); beside a
//                            state-1 entry, under the key "\0owner\0" + set
//                            key, its owner: i32 pid, u64 process start
//                            time (clock ticks after boot), u64 boot tag
//   log/             the environment's log directory (no log records)
//   _SET_LOCK_FILE   "set lock file..\n"; only its fcntl locks matter
//   DB_CONFIG        five "set_..." lines, written after creation
//   __db.*           Berkeley DB regions (Concurrent Data Store)
// A set is dirty when its stamp is below CHECK_POINT; RefreshSetDB copies
// TIME_SEQUENCE into CHECK_POINT and every store stamps the set with
// TIME_SEQUENCE and then raises it.
//
// Tables changed past the online writes (a table dropped and made again, a
// table reset, reloaded or indexed anew, by the server's schema processing
// or by an offline tool, while the server runs or while it is down with
// RESULTSET REUSE) move the volume's table-change mark (qsm/qsm.h). The
// store sits in that same volume, so Set_find and check_dirty first compare
// the mark with TABLE_CHANGE: when it moved they refresh as an online write
// does (every set stored so far becomes dirty) and record the new mark. The
// mark is kept in the volume, not written into the store by the tools,
// because an offline tool has no business opening a live server's store
// environment, and because the one comparison covers every path that
// changes tables, present or later. Stores without TABLE_CHANGE open as
// before.
//
// Sharing: the files are shared by every process of a server. Each set
// operation takes an fcntl lock on the lock file for its whole run
// (exclusive for Set_insert, Set_start and Set_finish, shared for the rest;
// the foundation's quarvel_*_lock functions, share/file_util.h).
// fcntl locks belong to the process, so a process runs one store operation at
// a time and one thread uses the object. Handles never cross fork(): each
// process calls OpenSetDB itself. The object also makes a page of shared
// memory (no file) that the processes forked after it share: a process
// waiting on a busy claim (wait_claim) is woken there when the holder
// stores the set or ends its claim with news, instead of sleeping out its
// pause.
//
// Returns: 0, a code of the -8001..-8113 family, -1 (CreateSetDB on a
// directory that cannot be made), or Berkeley DB's code / errno passed
// through (2: no store directory).
#pragma once

#include <db.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "qsm/qsm_define.h"
#include "qsm/table_change_mark.h"
#include "stores/set_post_t.h"

#define SET_DIR_NAME "set"
#define SET_LOG_DIR_NAME "log"
#define SET_FILE_SUFFIX ".SET"
#define SET_LOCK_FILE_NAME "_SET_LOCK_FILE"
#define SET_TS_TABLE "TS_TABLE"
#define SET_QUERY_TABLE "QUERY_TABLE"
#define SET_SETNUM_TABLE "SETNUM_TABLE"
#define SET_SETPOST_TABLE "SETPOST_TABLE"
#define SET_WORK_TABLE "WORK_TABLE"
#define SET_CUR_SETNUMBER "CUR_SETNUMBER"
#define SET_CHECK_POINT "CHECK_POINT"
#define SET_TIME_SEQUENCE "TIME_SEQUENCE"
#define SET_TABLE_CHANGE "TABLE_CHANGE"

// Evaluation states of a set key (WORK_TABLE).
enum { SET_STATE_FREE = 0, SET_STATE_EVALUATING = 1, SET_STATE_OUT_OF_MEMORY = 2 };

namespace stores {
class ClaimWake;
}

struct set_db_t {
    std::string DBName;  // "<database>.SET"
    std::string DBDir;   // "<volume>/set", not made absolute
    DB_ENV* dbenv = nullptr;
    DB* TS_DB = nullptr;
    DB* QUERY_DB = nullptr;
    DB* SETNUM_DB = nullptr;
    DB* SETPOST_DB = nullptr;
    DB* WORK_DB = nullptr;
};

class set_m {
public:
    set_db_t SETDB;
    unsigned max_set_num;  // recorded only
    bool distributed_set;

    // dbName and the volume directory; set sizes up to 1,000,000 record
    // 1,000,000. The destructor closes nothing (CloseSetDB does).
    set_m(const std::string& dbName, const std::string& dir, const unsigned& setSize, bool distributed);

    int CreateSetDB();
    int OpenSetDB();
    int CloseSetDB();
    int DestroySetDB();
    int RefreshSetDB();
    int ClearSetDB();

    int get_check_point(unsigned& value);
    int get_cur_setnumber(unsigned& value);
    int get_time_sequence(unsigned& value);
    int put_check_point(const unsigned& value);
    int put_cur_setnumber(const unsigned& value);
    int put_time_sequence(const unsigned& value);

    int Set_insert(const std::string& setKey, const std::string& query, const unsigned& estimatedDF,
                   const std::vector<set_post_t>& hits, const std::string& stopWords, const std::string& terms,
                   q_rec_t& setNumber);
    // 0 with the values of a clean set, 0 with zeros for an unknown key,
    // -8105 with zeros for a dirty set.
    int Set_find(const std::string& setKey, q_rec_t& setNumber, unsigned& setDF, unsigned& estimatedDF);
    int check_dirty(const q_rec_t& setNumber, bool& dirty);
    // Appends the set's hits to `hits`.
    int Set_read(const q_rec_t& setNumber, unsigned& estimatedDF, std::vector<set_post_t>& hits);
    int Set_meta(const q_rec_t& setNumber, unsigned& estimatedDF, std::string& setKey, std::string& query,
                 std::string& stopWords, std::string& terms);
    int Set_meta(const q_rec_t& setNumber, unsigned& setDF, unsigned& estimatedDF, std::string& setKey,
                 std::string& query, std::string& stopWords, std::string& terms);
    // Appends at most `count` hits from index `start` (0 the first).
    int Set_page(const q_rec_t& setNumber, const unsigned& start, const int& count, std::vector<set_post_t>& hits);
    // state 0: the caller now owns the key (a claim whose owner died is
    // taken over); 1: another live process evaluates it, for as long as it
    // lives; 2: its evaluation ran out of memory.
    int Set_start(const std::string& setKey, int& state);
    // state 0 releases the claim; a non-zero state is recorded.
    int Set_finish(const std::string& setKey, const int& state);
    // The pause before a claim that Set_start found busy is tried again:
    // it ends early when a process that shares this object's wake-up page
    // (made with it, inherited by the processes forked after) stores a set
    // of a key like it, or ends a claim with a set found or a failure
    // recorded. Otherwise, and in a process that shares no page with the
    // holder, it lasts `most`.
    void wait_claim(std::chrono::nanoseconds most);

    std::string err_msg(int code);

    // resolve: realpath (-8108 when the path does not exist); otherwise the
    // path joined to the working directory (-8107 when that cannot be read).
    int absolute_path(const std::string& path, std::string& result, bool resolve);
    int read_dir(const std::string& dir, std::vector<std::string>& names);  // -8109
    int get_cwd(std::string& dir);                                          // -8107

private:
    // The claim wake-up page, made with the object; the slot
    // and generation Set_start read when it found a claim busy (slot -1:
    // none); the key whose clean set Set_find found last, whose release
    // then tells the waiters that an answer is stored.
    std::shared_ptr<stores::ClaimWake> m_wake;
    long m_waitSlot = -1;
    std::uint32_t m_waitSeen = 0;
    std::string m_foundKey;
    void wake_waiters(const std::string& setKey);

    std::string m_home;  // the store directory made absolute by OpenSetDB
    std::string m_lockFile = "/" SET_LOCK_FILE_NAME;  // its lock file, made with m_home
    std::string m_volume;  // the volume directory holding the store, made with m_home
    // The volume's mark file kept open and watched across operations: a
    // lookup reads the file only when the watch reported a change of it.
    qsm_mark::TableChangeMarkReader m_mark;

    // The volume's table-change mark, which a lookup reads before it takes
    // the store's lock: its writers take no lock of the store, so a mark
    // read just before the lock is as current as one read inside it.
    std::uint64_t table_change_mark();
    // Dirties every stored set when the volume's table-change mark (`mark`,
    // read by table_change_mark) moved since the store last followed it:
    // 0 or -8005.
    int follow_table_changes(std::uint64_t mark);
    // The mark this process last saw TABLE_CHANGE hold or wrote there
    // itself, since it made, opened, closed or removed the store: a lookup
    // under the same mark reads TABLE_CHANGE no more.
    bool m_markFollowed = false;
    std::uint64_t m_followedMark = 0;

    int get_counter(const char* name, unsigned& value);
    // whole: the record is known to be 4 bytes (read under the same
    // exclusive lock), so a whole put writes what the partial one would,
    // without Berkeley DB reading the record back first.
    int put_counter(const char* name, const unsigned& value, bool whole = false);
    const std::string& lock_file() const { return m_lockFile; }
};
