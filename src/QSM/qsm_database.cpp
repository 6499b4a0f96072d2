// Database lifecycle: create, open (recreating or joining the volume's
// environment), close and destroy.
//
// Layout of a database directory: "__db.stat", "DB_CONFIG", Berkeley DB's
// region files "__db.*", the attach lock "qsm.attach.lock" (qsm_env.cpp),
// "log", "backup" and "data"; "data" holds the catalog file (name + ".CAT")
// with the stores "CATALOG_DB" (record numbers), "SCHEMA_LIST", "TABLE_LIST"
// and "META_INFO" (B-trees; version key "__QUARVEL_DB_VERSION__" =
// "QUARVEL-3.1.30"), and the files of the tables.
//
// Opens and closes of one volume run under its gate. The first opener when
// no process is attached (proven by the attach lock, whatever the count in
// "__db.stat" says) removes the old regions and builds new ones, running
// recovery in logging mode; later openers join in the same mode. A count
// left by a dead process in concurrent-store mode means the volume may be
// damaged: the open is refused (-4024) until the environment is
// initialised again. A count left in logging mode is recovered, whatever
// mode the new opener asks for. Opens of a process that only reads are not
// counted (qsm/reading_process.h): it cannot leave a volume damaged.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "qsm/qsm.h"
#include "qsm/reading_process.h"
#include "qsm/store_flush.h"
#include "qsm_internal.h"
#include "share/quarvel_error.h"

using bdb::dbt;
using qsm_internal::Gate;

namespace {

const std::uint32_t kCdbFlags = DB_CREATE | DB_INIT_CDB | DB_INIT_MPOOL;
const std::uint32_t kLogFlags = DB_CREATE | DB_INIT_LOCK | DB_INIT_LOG | DB_INIT_MPOOL | DB_INIT_TXN | DB_RECOVER;

// Buffer cache of an environment: 64 MB, or QUARVEL_DB_CACHE_MB megabytes
// (0: Berkeley DB's own default). A value that is not a number of megabytes
// up to 2^20 is refused (printed, false) rather than replaced by the
// default. `given`: the variable set it.
bool wanted_cache_mb(unsigned long& mb, bool& given) {
    mb = 64;
    given = false;
    if (const char* v = std::getenv("QUARVEL_DB_CACHE_MB"); v != nullptr && *v != '\0') {
        char* end = nullptr;
        errno = 0;
        unsigned long n = std::strtoul(v, &end, 10);
        if (*v < '0' || *v > '9' || *end != '\0' || errno != 0 || n > (1ul << 20)) {
            QuarvelError::PrintError("QUARVEL_DB_CACHE_MB is not a number of megabytes from 0 to 1048576",
                                     std::string("value: ") + v);
            return false;
        }
        mb = n;
        given = true;
    }
    return true;
}

u_int32_t cache_gb(unsigned long mb) { return static_cast<u_int32_t>(mb >> 10); }
u_int32_t cache_bytes(unsigned long mb) { return static_cast<u_int32_t>((mb & 1023) << 20); }

// A process that only reads builds a concurrent-store cache of one
// megabyte: it walks its stores once, and every buffer of a larger cache is
// fresh memory of the region file, faulted in (the file's blocks allocated)
// and then dropped again when the next builder removes the regions. A
// concurrent-store writer that joins works in that cache for as long as any
// process keeps the environment open (Berkeley DB cannot grow the cache of
// an environment other processes have attached); a server cannot join it
// (the modes differ). A logging reader (a dump) builds the full cache, as a
// server started beside it works in the regions it made.
// QUARVEL_DB_CACHE_MB, when set, sizes the readers' cache as well.
const unsigned long kReaderCacheMB = 1;

// Buffer cache of an environment being built. A set_cachesize line in
// DB_CONFIG still overrides it; joiners use the regions the builder made.
bool set_cache(DB_ENV* env, bool logging) {
    unsigned long mb = 0;
    bool given = false;
    if (!wanted_cache_mb(mb, given)) return false;
    if (!given && !logging && qsm_opens_only_to_read()) mb = kReaderCacheMB;
    if (mb == 0) return true;
    return env->set_cachesize(env, cache_gb(mb), cache_bytes(mb), 1) == 0;
}

// The lock region of a concurrent-store environment: one partition and a
// small object table. Its locks are taken on whole stores, one object per
// open store, never on pages; the sizes made for the logging mode's page
// locks (150 partitions of a 65,537-bucket table on this machine) only made
// the region files large to build and to remove. DB_CONFIG's limits still
// apply, and joiners take the regions as they were built.
bool set_cdb_locks(DB_ENV* env) {
    return env->set_lk_partitions(env, 1) == 0 && env->set_lk_tablesize(env, 64) == 0;
}

// The lock table of a logging environment that a process which only reads
// builds: its own locks are a handful of page locks at a time, and the
// table Berkeley DB sizes from DB_CONFIG's object limit (65,537 buckets in
// every partition) was most of the region it built and removed. A process
// that joins it (a server started while a dump runs) shares these buckets
// until every process has closed the volume; the limits stay DB_CONFIG's.
const u_int32_t kReaderLockBuckets = 1024;

// The mutexes such a process makes at the open. Berkeley DB otherwise
// makes, and writes into the region file, one for every lock, locker and
// transaction DB_CONFIG allows (about 29,000, 3.7 MB) before the first
// record is read; the region grows by half its count whenever its free
// mutexes run out (a buffer read into the cache takes one), for this
// process and for any that joins.
const u_int32_t kReaderMutexes = 1024;

bool set_reader_locks(DB_ENV* env) {
    return !qsm_opens_only_to_read() ||
           (env->set_lk_tablesize(env, kReaderLockBuckets) == 0 && env->mutex_set_init(env, kReaderMutexes) == 0);
}

// Failures of these steps are told apart by the callers' codes.
bool set_dirs(DB_ENV* env, const std::string& abs, bool with_log) {
    std::string data = abs + "/" + QSM_DATA_DIR, log = abs + "/" + QSM_LOG_DIR;
    if (env->set_data_dir(env, data.c_str()) != 0) return false;
    return !with_log || env->set_lg_dir(env, log.c_str()) == 0;
}

// Removes the environment's region files ("__db.stat" goes with them) of
// a volume no process is attached to (the caller holds the gate and has
// proved it): their contents serve nobody once the last process is gone.
bool remove_regions(const std::string& abs) {
    DB_ENV* env = nullptr;
    if (db_env_create(&env, 0) != 0) return false;
    if (!set_dirs(env, abs, false)) {
        env->close(env, 0);
        return false;
    }
    // DB_FORCE: a dead process's region references cannot be released
    // otherwise; the attach lock proved that none is alive.
    return env->remove(env, abs.c_str(), DB_FORCE) == 0;
}

bool open_store(DB_ENV* env, DB** db, const std::string& file, const char* store, DBTYPE type, std::uint32_t flags) {
    if (qsm_internal::store_handle(env, db) != 0) return false;
    if ((*db)->open(*db, nullptr, file.c_str(), store, type, flags, 0) != 0) {
        (*db)->close(*db, 0);
        *db = nullptr;
        return false;
    }
    return true;
}

void close_catalog(Q_DBHandler& h) {
    DB** stores[] = {&h.cat_db, &h.schema_db, &h.tbl_db, &h.meta_info};
    for (DB** d : stores) {
        if (*d != nullptr) (*d)->close(*d, 0);
        *d = nullptr;
    }
}

// The database directory made absolute and kept in DBDir, after the name
// and the directory are checked.
int enter_directory(qsm_m& q, const std::string& name, const std::string& dir, std::string& abs) {
    int rc = q.absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    // The name also becomes the catalog's file name.
    if (!qsm_internal::name_is_file_safe(name) || !qsm_internal::file_name_fits(name + QSM_CATALOG_SUFFIX))
        return -4005;
    if (abs.size() >= sizeof q.QDBH.DBDir) return -4010;
    std::memset(q.QDBH.DBDir, 0, sizeof q.QDBH.DBDir);
    std::memcpy(q.QDBH.DBDir, abs.data(), abs.size());
    return 0;
}

// Removes the files of a directory that holds no subdirectories, then the
// directory: 0, -4311 when it cannot be listed, -4009 when a removal fails.
int remove_flat_dir(qsm_m& q, const std::string& path) {
    std::vector<std::string> list;
    if (q.read_dir(path, list) != 0) return -4311;
    for (const std::string& e : list)
        if (std::remove((path + "/" + e).c_str()) != 0) return -4009;
    return ::rmdir(path.c_str()) == 0 ? 0 : -4009;
}

}  // namespace

int qsm_m::CreateDatabase(const std::string& name, const std::string& dir) {
    std::string abs;
    int rc = enter_directory(*this, name, dir, abs);
    if (rc != 0) return rc;

    Gate gate;
    if (!gate.enter(abs)) return -4000;
    // What this call made goes again when a later step fails, so that the
    // directory can take the next creation; what was there stays.
    std::vector<std::string> made;
    DB_ENV* env = nullptr;
    bool env_opened = false;
    auto undo = [&](int code) {
        close_catalog(QDBH);
        QDBH.dbenv = nullptr;
        if (env != nullptr) env->close(env, 0);
        if (env_opened) remove_regions(abs);
        for (auto it = made.rbegin(); it != made.rend(); ++it) remove_flat_dir(*this, *it);
        return code;
    };
    if (db_env_create(&env, 0) != 0) return -4000;
    std::string data = abs + "/" + QSM_DATA_DIR, log = abs + "/" + QSM_LOG_DIR, backup = abs + "/" + QSM_BACKUP_DIR;
    for (const std::string* d : {&data, &log, &backup}) {
        if (::mkdir(d->c_str(), 0755) != 0) return undo(-4001);
        made.push_back(*d);
    }
    if (env->set_data_dir(env, data.c_str()) != 0 || env->set_lg_dir(env, log.c_str()) != 0) return undo(-4001);
    env_opened = true;  // a failed open may leave region files too
    if (!set_cdb_locks(env) || env->open(env, abs.c_str(), kCdbFlags, 0) != 0) return undo(-4002);
    QDBH.dbenv = env;
    std::string file = name + QSM_CATALOG_SUFFIX;
    struct Store {
        DB** db;
        const char* name;
        DBTYPE type;
    };
    Store stores[] = {{&QDBH.cat_db, QSM_CATALOG_DB, DB_RECNO},
                      {&QDBH.schema_db, QSM_SCHEMA_LIST, DB_BTREE},
                      {&QDBH.tbl_db, QSM_TABLE_LIST, DB_BTREE},
                      {&QDBH.meta_info, QSM_META_INFO, DB_BTREE}};
    for (Store& s : stores) {
        if (!open_store(env, s.db, file, s.name, s.type, DB_CREATE)) return undo(-4002);
        if (s.db == &QDBH.meta_info) {
            DBT k = dbt(QSM_VERSION_KEY);
            DBT v = dbt(QSM_VERSION_VALUE);
            if (QDBH.meta_info->put(QDBH.meta_info, nullptr, &k, &v, DB_NOOVERWRITE) != 0) return undo(-4002);
        }
        int crc = (*s.db)->close(*s.db, 0);
        *s.db = nullptr;
        if (crc != 0) return undo(-4002);
    }
    QDBH.logging = false;
    QDBH.dbenv = nullptr;
    int erc = env->close(env, 0);
    env = nullptr;
    if (erc != 0) return undo(-4000);
    if (create_env_stat_file(abs, false) != 0) return undo(-4000);
    create_db_config_file(abs);
    MarkTablesChanged(abs);  // every table of the database is new or gone
    return 0;
}

void (*qsm_test::open_step)(int step) = nullptr;

namespace {

void step_done(int step) {
    if (qsm_test::open_step != nullptr) qsm_test::open_step(step);
}

}  // namespace

int qsm_m::OpenDatabase(const std::string& name, const std::string& dir, bool logging) {
    if (QDBH.dbenv != nullptr) return -4003;  // this object holds an open database already
    std::string abs;
    int rc = enter_directory(*this, name, dir, abs);
    if (rc != 0) return rc;

    Gate gate;
    if (!gate.enter(abs)) return -4003;
    env_stat_t st(0, false);
    rc = read_env_stat_file(abs, st);
    if (rc != 0) return rc;
    std::vector<std::string> entries;
    if (read_dir(abs + "/" + QSM_DATA_DIR, entries) != 0) return -4311;
    bool found = false;
    for (const std::string& e : entries) found = found || e == name + QSM_CATALOG_SUFFIX;
    if (!found) return -4005;

    const bool live = gate.anyone_attached();
    // A process that had the volume open in concurrent-store mode ended
    // without closing it: its writes may be half on disk, and this mode has
    // no log to repair them. Only the environment initialisation (which
    // resets the count) lets the volume open again.
    if (!live && st.num_of_process > 0 && !st.log_mode) return -4024;
    const env_stat_t before = st;
    bool rebuilding = false;  // "__db.stat" may be gone; the kept copy stands in
    // Every failure after the rebuild began writes the status file back as
    // it was, so later opens still find it.
    auto fail = [&](int code) {
        if (rebuilding && update_env_stat_file(abs, before) == 0) qsm_internal::drop_kept_env_stat(abs);
        return code;
    };

    DB_ENV* env = nullptr;
    if (!live) {
        // Nobody is attached: a count above 0 was left by processes that
        // died in logging mode; the old regions may be removed and the
        // environment recovered.
        if (!qsm_internal::keep_env_stat(abs, st)) return -4017;
        rebuilding = true;
        step_done(1);
        // A logging volume left by a dead process is recovered even when
        // it is now opened in concurrent-store mode.
        if (!logging && st.num_of_process > 0 && !qsm_internal::recover_env(abs)) return fail(-4003);
        if (!remove_regions(abs)) return fail(-4003);
        step_done(2);
        if (db_env_create(&env, 0) != 0) return fail(-4003);
        if (!set_dirs(env, abs, true) || !set_cache(env, logging)) {
            env->close(env, 0);
            return fail(-4003);
        }
        if (logging) {
            // The deadlock detector runs at every lock conflict and refuses
            // one request of a cycle with DB_LOCK_DEADLOCK (the youngest
            // locker's), whose caller aborts; without it the cycle's
            // processes, and every later one, wait forever. The setting
            // belongs to the regions, so joiners have it too.
            if (env->log_set_config(env, DB_LOG_AUTO_REMOVE, 1) != 0 ||
                env->set_lk_detect(env, DB_LOCK_YOUNGEST) != 0 || !set_reader_locks(env) ||
                env->open(env, abs.c_str(), kLogFlags, 0) != 0) {
                env->close(env, 0);
                return fail(-4003);
            }
        } else if (!set_cdb_locks(env) ||
                   env->open(env, abs.c_str(), kCdbFlags, 0) != 0) {
            env->close(env, 0);
            return fail(-4002);
        }
        st.num_of_process = 0;
        step_done(3);
    } else {
        if (logging && !st.log_mode) return -4013;
        if (!logging && st.log_mode) return -4014;
        if (db_env_create(&env, 0) != 0) return -4003;
        if (!set_dirs(env, abs, true) || (logging && env->log_set_config(env, DB_LOG_AUTO_REMOVE, 1) != 0) ||
            env->open(env, abs.c_str(), 0, 0) != 0) {
            env->close(env, 0);
            return -4003;
        }
        // The regions decide the subsystems: refuse a mode that does not
        // match them, whatever the status file says.
        u_int32_t oflags = 0;
        env->get_open_flags(env, &oflags);
        bool txn = (oflags & DB_INIT_TXN) != 0;
        if (txn != logging) {
            env->close(env, 0);
            return logging ? -4013 : -4014;
        }
    }

    QDBH.dbenv = env;
    QDBH.logging = logging;
    auto close_all = [&] {
        close_catalog(QDBH);
        env->close(env, 0);
        QDBH.dbenv = nullptr;
    };
    std::string file = name + QSM_CATALOG_SUFFIX;
    std::uint32_t flags = store_open_flags();
    if (!open_store(env, &QDBH.cat_db, file, QSM_CATALOG_DB, DB_RECNO, flags) ||
        !open_store(env, &QDBH.schema_db, file, QSM_SCHEMA_LIST, DB_BTREE, flags) ||
        !open_store(env, &QDBH.tbl_db, file, QSM_TABLE_LIST, DB_BTREE, flags) ||
        !open_store(env, &QDBH.meta_info, file, QSM_META_INFO, DB_BTREE, flags)) {
        close_all();
        return fail(-4004);
    }
    step_done(4);
    if (!gate.attach()) {
        close_all();
        return fail(-4003);
    }
    step_done(5);
    // A reader's open is not counted: the count tells of writers only.
    const bool counted = !qsm_opens_only_to_read();
    rc = update_env_stat_file(abs, env_stat_t(st.num_of_process + (counted ? 1 : 0), logging));
    if (rc != 0) {
        close_all();
        gate.detach();
        return fail(rc);
    }
    open_counted_ = counted;
    if (rebuilding) qsm_internal::drop_kept_env_stat(abs);
    return 0;
}

int qsm_m::CloseDatabase(const std::string& dir) {
    // A table left open with a bulk load: its cursors and its page writer
    // go before any handle.
    EndBulkLoad();
    stop_page_writer();
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    std::string opened = QDBH.DBDir;
    Gate gate;
    if (!gate.enter(opened.empty() ? abs : opened)) return -4006;
    if (QDBH.dbenv == nullptr) return -4006;
    // Store closes that left their pages in the cache (qsm/store_flush.h)
    // are written by a checkpoint first. Every store is closed even after
    // one fails (a handle is gone after its close whatever it answers); the
    // first failure is reported.
    int result = 0;
    if (QDBH.logging && qsm_store_flushes_deferred() && CheckPoint() != 0) result = -4007;
    // The four catalog stores share the catalog file: it is synced once.
    const int crc = qsm_internal::close_file_stores({QDBH.cat_db, QDBH.schema_db, QDBH.tbl_db}, QDBH.meta_info, 0);
    QDBH.cat_db = QDBH.schema_db = QDBH.tbl_db = QDBH.meta_info = nullptr;
    if (crc != 0 && result == 0) result = -4007;
    if (store_close_failed_ && result == 0) result = -4007;
    store_close_failed_ = false;
    int erc = QDBH.dbenv->close(QDBH.dbenv, 0);
    QDBH.dbenv = nullptr;
    gate.detach();
    if (tables_changed_) mark_open_volume_changed();
    if (erc != 0 && result == 0) result = -4006;
    // A failed close leaves the open counted: what it could not write makes
    // the next open treat the volume as not closed cleanly.
    const bool counted = open_counted_;
    open_counted_ = false;
    if (result != 0 || !counted) return result;
    env_stat_t st(0, false);
    rc = read_env_stat_file(abs, st);
    if (rc != 0) return rc;
    if (st.num_of_process > 0) --st.num_of_process;
    // The last process to leave removes the regions a writer filled (its
    // whole cache of written pages, tens of megabytes): the next opener,
    // finding nobody attached, would only remove them (rather than join
    // them), and until then the system would write their pages back to
    // the disk. The status file goes with them, so a copy is kept until it
    // is written again. A process that only reads returned above (its
    // open is not counted): its regions are left to the next opener.
    const bool kept = !gate.anyone_attached() && qsm_internal::keep_env_stat(abs, st);
    if (kept) remove_regions(abs);  // when it fails, the next opener removes them
    rc = update_env_stat_file(abs, st);
    if (kept && rc == 0) qsm_internal::drop_kept_env_stat(abs);
    return rc;
}

namespace {

// The files of one database in its data directory: the catalog, and per
// table its table file, primary-key file and section index files.
std::set<std::string> database_files(qsm_m& q, const std::string& data, const std::string& name) {
    std::set<std::string> files;
    files.insert(name + QSM_CATALOG_SUFFIX);
    DB* tl = nullptr;
    if (db_create(&tl, nullptr, 0) != 0) return files;
    std::string cat = data + "/" + name + QSM_CATALOG_SUFFIX;
    if (tl->open(tl, nullptr, cat.c_str(), QSM_TABLE_LIST, DB_BTREE, DB_RDONLY, 0) != 0) {
        tl->close(tl, 0);
        return files;
    }
    std::vector<std::string> tables;
    DBC* c = nullptr;
    if (tl->cursor(tl, nullptr, &c, 0) == 0) {
        DBT k = bdb::dbt_out(), v = bdb::dbt_out();
        while (c->get(c, &k, &v, DB_NEXT) == 0) tables.emplace_back(static_cast<char*>(k.data), k.size);
        c->close(c);
    }
    tl->close(tl, 0);
    for (const std::string& t : tables) {
        if (!qsm_internal::name_is_file_safe(t)) continue;
        files.insert(t + QSM_TABLE_SUFFIX);
        files.insert("." + t + QSM_PK_SUFFIX);
        // Section names come from the table's own schema copy.
        DB* stats = nullptr;
        if (db_create(&stats, nullptr, 0) != 0) continue;
        std::string doc = data + "/" + t + QSM_TABLE_SUFFIX;
        if (stats->open(stats, nullptr, doc.c_str(), QSM_STATS_TABLE, DB_BTREE, DB_RDONLY, 0) == 0) {
            std::string tn, ta;
            Q_TABLE_SCHEMA sc;
            if (q.read_schema_from_table(nullptr, stats, tn, ta, sc) == 0) {
                std::vector<std::string> secs;
                for (const Basic_Section& b : sc.BS)
                    if (std::strcmp(b.idxType, QSM_DO_NOT_INDEX) != 0) secs.push_back(b.secName);
                for (const Virtual_Section& vs : sc.VS) secs.push_back(vs.virsecName);
                for (const std::string& s : secs) {
                    files.insert("." + t + "." + s + ".IDX");
                    files.insert("." + t + "." + s + ".POST");
                }
            }
        }
        stats->close(stats, 0);
    }
    return files;
}

}  // namespace

int qsm_m::DestroyDatabase(const std::string& name, const std::string& dir) {
    std::string abs;
    int rc = absolute_path(dir, abs, true);
    if (rc != 0) return rc;
    if (!qsm_internal::name_is_file_safe(name)) return -4005;
    Gate gate;
    if (!gate.enter(abs)) return -4008;
    // Removing files under a live process would corrupt its environment.
    if (gate.anyone_attached()) return -4009;

    std::string data = abs + "/" + QSM_DATA_DIR;
    std::vector<std::string> entries;
    if (isFileExist(data) && read_dir(data, entries) != 0) return -4311;
    const std::string catalog = name + QSM_CATALOG_SUFFIX;
    bool mine = false, others = false;
    for (const std::string& e : entries) {
        if (e == catalog)
            mine = true;
        else if (e.ends_with(QSM_CATALOG_SUFFIX))
            others = true;
    }
    if (others) {
        // The environment, "__db.stat", "DB_CONFIG" and "log" serve the
        // other databases: remove only this database's files.
        if (!mine) return -4005;
        std::set<std::string> files = database_files(*this, data, name);
        for (const std::string& e : entries) {
            if (files.count(e) != 0 && std::remove((data + "/" + e).c_str()) != 0) return -4009;
        }
        MarkTablesChanged(abs);  // every table of the database is new or gone
        return 0;
    }

    DB_ENV* env = nullptr;
    if (db_env_create(&env, 0) != 0) return -4008;
    if (!set_dirs(env, abs, true)) {
        env->close(env, 0);
        return -4008;
    }
    if (env->remove(env, abs.c_str(), DB_FORCE) != 0) return -4009;
    const char* subdirs[] = {QSM_DATA_DIR, QSM_BACKUP_DIR, QSM_LOG_DIR};
    for (const char* sd : subdirs) {
        rc = remove_flat_dir(*this, abs + "/" + sd);
        if (rc != 0) return rc;
    }
    std::vector<std::string> top;
    if (read_dir(abs, top) != 0) return -4311;
    bool config = false;
    for (const std::string& e : top) {
        if ((e.compare(0, 5, "__db.") == 0 || e == QSM_ENV_STAT_KEEP) && std::remove((abs + "/" + e).c_str()) != 0)
            return -4009;
        config = config || e == QSM_DB_CONFIG_FILE;
    }
    if (config && std::remove((abs + "/" + QSM_DB_CONFIG_FILE).c_str()) != 0) return -4009;
    MarkTablesChanged(abs);  // every table of the database is new or gone
    return 0;
}
