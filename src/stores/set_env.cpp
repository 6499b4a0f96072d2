// The result-set store's files: creation, opening, closing, removal, the
// refresh that makes every stored set dirty, and the counters.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "qsm/qsm.h"
#include "share/file_util.h"
#include "stores/set_m.h"
#include "store_common.h"
#include "set_lock.h"
#include "set_wake.h"

namespace {

const stores::PathCodes kSetPaths{-8107, -8108, -8109};

struct TableSpec {
    const char* name;
    DBTYPE type;
    DB* set_db_t::*handle;
};

// The five tables, in the order they are created, opened and closed.
const TableSpec kTables[] = {
    {SET_TS_TABLE, DB_BTREE, &set_db_t::TS_DB},         {SET_QUERY_TABLE, DB_BTREE, &set_db_t::QUERY_DB},
    {SET_SETNUM_TABLE, DB_BTREE, &set_db_t::SETNUM_DB}, {SET_SETPOST_TABLE, DB_RECNO, &set_db_t::SETPOST_DB},
    {SET_WORK_TABLE, DB_BTREE, &set_db_t::WORK_DB},
};

// A page read walks a hit array's overflow pages from its start, so large
// pages and a cache that holds a large set keep a page deep in a set of
// 100,000 hits about as cheap as the first. The page size counts when the
// file is made, the cache when the environment is.
constexpr u_int32_t kPageSize = 65536;
constexpr u_int32_t kCacheBytes = 64u << 20;

const char kLockFileText[] = "set lock file..\n";
const char kDbConfigText[] =
    "set_lk_max_locks 500000\n"
    "set_lk_max_lockers 100000\n"
    "set_lk_max_objects 50000\n"
    "set_lg_regionmax 600000\n"
    "set_tx_max 500000\n";

bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int open_table(DB_ENV* env, const std::string& file, const TableSpec& t, DB*& db) {
    db = nullptr;
    DB* h = nullptr;
    if (int rc = db_create(&h, env, 0)) return rc;
    if (int rc = h->set_pagesize(h, kPageSize)) {
        h->close(h, 0);
        return rc;
    }
    if (int rc = h->open(h, nullptr, file.c_str(), t.name, t.type, DB_CREATE, 0)) {
        h->close(h, 0);
        return rc;
    }
    db = h;
    return 0;
}

int put_initial_counters(DB* ts) {
    for (const char* name : {SET_CUR_SETNUMBER, SET_CHECK_POINT, SET_TIME_SEQUENCE}) {
        unsigned char zero[4] = {0, 0, 0, 0};
        DBT key = bdb::dbt(name);
        DBT data = bdb::dbt(zero, sizeof zero);
        if (int rc = ts->put(ts, nullptr, &key, &data, DB_NOOVERWRITE)) return rc;
    }
    return 0;
}

// Removes every entry of the directory and then the directory: 0 or -8004.
int remove_dir_entries(set_m& store, const std::string& dir) {
    std::vector<std::string> names;
    store.read_dir(dir, names);  // a directory that cannot be listed counts as empty
    for (const std::string& n : names)
        if (unlink((dir + "/" + n).c_str()) != 0) return -8004;
    return rmdir(dir.c_str()) == 0 ? 0 : -8004;
}

}  // namespace

set_m::set_m(const std::string& dbName, const std::string& dir, const unsigned& setSize, bool distributed)
    : max_set_num(setSize > 1000000u ? setSize : 1000000u),
      distributed_set(distributed),
      m_wake(std::make_shared<stores::ClaimWake>()) {
    SETDB.DBName = dbName + SET_FILE_SUFFIX;
    SETDB.DBDir = stores::strip_one_slash(dir) + "/" SET_DIR_NAME;
}

int set_m::CreateSetDB() {
    m_markFollowed = false;
    stores::SetFileLock::forget();
    DB_ENV* env = nullptr;
    if (int rc = db_env_create(&env, 0)) return rc;
    auto fail = [&](int rc) {
        env->close(env, 0);
        return rc;
    };
    std::string home;
    if (int rc = absolute_path(SETDB.DBDir, home, false)) return fail(rc);
    if (mkdir(home.c_str(), 0755) != 0) return fail(-1);
    const std::string log = home + "/" SET_LOG_DIR_NAME;
    if (int rc = env->set_data_dir(env, home.c_str())) return fail(rc);
    if (mkdir(log.c_str(), 0755) != 0) return fail(-1);
    if (int rc = env->set_lg_dir(env, log.c_str())) return fail(rc);
    if (int rc = env->set_cachesize(env, 0, kCacheBytes, 1)) return fail(rc);
    if (int rc = env->open(env, home.c_str(), DB_CREATE | DB_INIT_CDB | DB_INIT_MPOOL, 0)) return fail(rc);

    for (const TableSpec& t : kTables) {
        DB* db = nullptr;
        if (int rc = open_table(env, SETDB.DBName, t, db)) return fail(rc);
        int rc = (t.handle == &set_db_t::TS_DB) ? put_initial_counters(db) : 0;
        const int crc = db->close(db, 0);
        if (rc == 0) rc = crc;
        if (rc) return fail(rc);
    }
    if (int rc = env->close(env, 0)) return rc;

    FileUtil files;
    if (files.WriteFile(home + "/" SET_LOCK_FILE_NAME, kLockFileText) != 0) return -1;
    if (files.WriteFile(home + "/DB_CONFIG", kDbConfigText) != 0) return -1;
    return 0;
}

int set_m::OpenSetDB() {
    m_markFollowed = false;
    stores::SetFileLock::forget();
    std::string home;
    if (int rc = absolute_path(SETDB.DBDir, home, false)) return rc;
    if (!is_dir(home)) return ENOENT;
    DB_ENV* env = nullptr;
    if (int rc = db_env_create(&env, 0)) return rc;
    const std::string log = home + "/" SET_LOG_DIR_NAME;
    int rc = env->set_data_dir(env, home.c_str());
    if (rc == 0) rc = env->set_lg_dir(env, log.c_str());
    if (rc == 0) rc = env->open(env, home.c_str(), 0, 0);
    if (rc) {
        env->close(env, 0);
        return rc;
    }
    set_db_t opened = SETDB;
    opened.dbenv = env;
    for (const TableSpec& t : kTables) {
        rc = open_table(env, SETDB.DBName, t, opened.*(t.handle));
        if (rc) break;
    }
    if (rc) {
        // Nothing half-open is kept: close what this call opened.
        for (const TableSpec& t : kTables)
            if (DB* db = opened.*(t.handle)) db->close(db, 0);
        env->close(env, 0);
        return rc;
    }
    SETDB = opened;
    m_home = home;
    m_lockFile = home + "/" SET_LOCK_FILE_NAME;
    m_volume = home.substr(0, home.size() - (sizeof "/" SET_DIR_NAME - 1));
    return 0;
}

int set_m::CloseSetDB() {
    m_markFollowed = false;
    stores::SetFileLock::forget();
    m_mark.close();
    for (const TableSpec& t : kTables) {
        DB*& db = SETDB.*(t.handle);
        if (db == nullptr) continue;
        DB* h = db;
        db = nullptr;
        if (int rc = h->close(h, 0)) return rc;
    }
    if (SETDB.dbenv != nullptr) {
        DB_ENV* env = SETDB.dbenv;
        SETDB.dbenv = nullptr;
        if (int rc = env->close(env, 0)) return rc;
    }
    return 0;
}

int set_m::DestroySetDB() {
    m_markFollowed = false;
    stores::SetFileLock::forget();
    std::string home;
    if (int rc = absolute_path(SETDB.DBDir, home, false)) return rc;
    if (!is_dir(home)) return ENOENT;
    DB_ENV* env = nullptr;
    if (int rc = db_env_create(&env, 0)) return rc;
    // Joining and leaving the environment once makes sure its regions are
    // consistent before their files go.
    if (int rc = env->open(env, home.c_str(), DB_CREATE | DB_INIT_CDB | DB_INIT_MPOOL, 0)) {
        env->close(env, 0);
        return rc;
    }
    if (int rc = env->close(env, 0)) return rc;
    if (int rc = remove_dir_entries(*this, home + "/" SET_LOG_DIR_NAME)) return rc;
    return remove_dir_entries(*this, home);
}

int set_m::RefreshSetDB() {
    unsigned t = 0;
    if (get_time_sequence(t) != 0) return -8005;
    if (put_check_point(t) != 0) return -8005;
    return 0;
}

std::uint64_t set_m::table_change_mark() { return m_volume.empty() ? 0 : m_mark.read(m_volume); }

int set_m::follow_table_changes(std::uint64_t mark) {
    if (SETDB.TS_DB == nullptr || m_volume.empty()) return 0;
    // The refresh for this mark was made (or seen made) by this process
    // already: a stamp is never given again, so the tables have not changed
    // since, and a refresh would dirty nothing more. No mark (0) comes back
    // after a mark file is removed, so it is always compared with the store.
    if (mark != 0 && m_markFollowed && mark == m_followedMark) return 0;
    DBT key = bdb::dbt(SET_TABLE_CHANGE);
    unsigned char buf[8];
    DBT data = bdb::dbt_user(buf, sizeof buf);
    const int rc = SETDB.TS_DB->get(SETDB.TS_DB, nullptr, &key, &data, 0);
    if (rc != 0 && rc != DB_NOTFOUND && rc != DB_BUFFER_SMALL) return -8005;
    const std::uint64_t seen = (rc == 0 && data.size == sizeof buf) ? stores::le64(buf) : 0;
    auto followed = [&](std::uint64_t m) {
        m_markFollowed = true;
        m_followedMark = m;
        return 0;
    };
    if (seen == mark) return followed(mark);
    // The mark was read before the lock: read again now, so that a lookup
    // that read it just before another one followed a newer mark does not
    // record the older one and refresh once more for nothing.
    mark = table_change_mark();
    if (seen == mark) return followed(mark);
    // Dirty first, then recorded: a failure between the two refreshes once
    // more, never misses the change.
    if (RefreshSetDB() != 0) return -8005;
    stores::put_le64(buf, mark);
    DBT put = bdb::dbt(buf, sizeof buf);
    if (SETDB.TS_DB->put(SETDB.TS_DB, nullptr, &key, &put, 0) != 0) return -8005;
    return followed(mark);
}

int set_m::ClearSetDB() {
    if (DestroySetDB() != 0) return -8004;
    if (CreateSetDB() != 0) return -8001;
    return 0;
}

int set_m::get_counter(const char* name, unsigned& value) {
    if (SETDB.TS_DB == nullptr) return EINVAL;
    DBT key = bdb::dbt(name);
    unsigned char buf[4];
    DBT data = bdb::dbt_user(buf, sizeof buf);
    if (int rc = SETDB.TS_DB->get(SETDB.TS_DB, nullptr, &key, &data, 0)) return rc;
    if (data.size != sizeof buf) return EINVAL;
    value = stores::le32(buf);
    return 0;
}

int set_m::put_counter(const char* name, const unsigned& value, bool whole) {
    if (SETDB.TS_DB == nullptr) return EINVAL;
    unsigned char buf[4];
    stores::put_le32(buf, value);
    DBT key = bdb::dbt(name);
    DBT data = whole ? bdb::dbt(buf, sizeof buf) : bdb::dbt_partial(buf, sizeof buf, 0, sizeof buf);
    return SETDB.TS_DB->put(SETDB.TS_DB, nullptr, &key, &data, 0);
}

int set_m::get_check_point(unsigned& value) { return get_counter(SET_CHECK_POINT, value); }
int set_m::get_cur_setnumber(unsigned& value) { return get_counter(SET_CUR_SETNUMBER, value); }
int set_m::get_time_sequence(unsigned& value) { return get_counter(SET_TIME_SEQUENCE, value); }
int set_m::put_check_point(const unsigned& value) { return put_counter(SET_CHECK_POINT, value); }
int set_m::put_cur_setnumber(const unsigned& value) { return put_counter(SET_CUR_SETNUMBER, value); }
int set_m::put_time_sequence(const unsigned& value) { return put_counter(SET_TIME_SEQUENCE, value); }

std::string set_m::err_msg(int code) { return stores::err_text(code); }

int set_m::absolute_path(const std::string& path, std::string& result, bool resolve) {
    return stores::absolute_path(path, result, resolve, kSetPaths);
}

int set_m::read_dir(const std::string& dir, std::vector<std::string>& names) {
    return stores::read_dir(dir, names, kSetPaths);
}

int set_m::get_cwd(std::string& dir) { return stores::get_cwd(dir, kSetPaths); }
