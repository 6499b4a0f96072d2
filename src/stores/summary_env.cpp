// The summary store's environment: preparing it afresh, joining it, closing
// and removing it, and the store's path helpers.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qsm/qsm.h"
#include "share/file_util.h"
#include "stores/summary_m.h"
#include "store_common.h"

namespace {

const stores::PathCodes kSummaryPaths{-6220, -6222, -6221};

// The environment status record as the storage manager writes it for a
// volume: i32 process count 0, log-mode byte 0.
const std::string kStatusRecord(5, '\0');

// Concurrent Data Store locking: many readers or one writer, without transactions.
constexpr u_int32_t kEnvFlags = DB_INIT_CDB | DB_INIT_MPOOL;

bool is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// db_exist tells only that the directory can be resolved and opened, not that it holds an
// environment.
summary_m::summary_m(const std::string& name, const std::string& dir) {
    SUMMARYDB.DBName = name;
    SUMMARYDB.DBDir = stores::strip_one_slash(dir);
    db_exist = check_db_exist(SUMMARYDB.DBDir);
}

int summary_m::open_env(bool create) {
    if (SUMMARYDB.dbenv != nullptr) CloseSummaryDB();
    DB_ENV* env = nullptr;
    if (db_env_create(&env, 0) != 0) return -6200;
    // Berkeley DB wants the handle closed even after a failed open.
    auto fail = [&](int rc) {
        env->close(env, 0);
        return rc;
    };
    std::string home;
    if (absolute_path(SUMMARYDB.DBDir, home) != 0) return fail(-6200);

    if (create) {
        std::vector<std::string> names;
        if (read_dir(home, names) != 0) return fail(1);
        // The prefix also matches __db.stat, so the status record is written only after this loop.
        for (const std::string& n : names)
            if (n.rfind("__db.", 0) == 0 && unlink((home + "/" + n).c_str()) != 0) return fail(1);
        // Berkeley DB reads DB_CONFIG while opening the environment, so the old file goes and the
        // new one is made before env->open.
        const std::string config = home + "/DB_CONFIG";
        if (check_dir_exist(config) && unlink(config.c_str()) != 0) return fail(1);
        FileUtil files;
        if (files.WriteFile(home + "/__db.stat", kStatusRecord) != 0) return fail(1);
        const std::string data = home + "/" SUMMARY_DATA_DIR;
        if (!check_dir_exist(data) && mkdir(data.c_str(), 0755) != 0) return fail(-6200);
        if (env->set_data_dir(env, data.c_str()) != 0) return fail(-6200);
        // The same limits as a volume's environment.
        qsm_m().create_db_config_file(home);
    } else {
        const std::string data = home + "/" SUMMARY_DATA_DIR;
        if (!is_dir(data) || env->set_data_dir(env, data.c_str()) != 0) return fail(-6200);
    }
    // A join passes no DB_CREATE and so fails where no environment has been made.
    if (env->open(env, home.c_str(), create ? (DB_CREATE | kEnvFlags) : kEnvFlags, 0) != 0) return fail(-6200);
    SUMMARYDB.dbenv = env;
    return 0;
}

int summary_m::InitSummaryDB() { return open_env(true); }

int summary_m::JoinSummaryDB() { return open_env(false); }

int summary_m::CloseSummaryDB() {
    DB_ENV* env = SUMMARYDB.dbenv;
    if (env == nullptr) return 0;
    // Cleared before the close, because a DB_ENV may not be used again even when its close fails.
    SUMMARYDB.dbenv = nullptr;
    return env->close(env, 0) == 0 ? 0 : -6201;
}

// Nothing is deleted until the environment has opened and closed once. A later failure returns
// -6206 and leaves the store partly removed; on success the home directory itself stays, empty.
int summary_m::DestroySummaryDB() {
    DB_ENV* env = nullptr;
    if (db_env_create(&env, 0) != 0) return -6206;
    std::string home;
    if (absolute_path(SUMMARYDB.DBDir, home) != 0) {
        env->close(env, 0);
        return -6206;
    }
    if (env->open(env, home.c_str(), DB_CREATE | kEnvFlags, 0) != 0) {
        env->close(env, 0);
        return -6206;
    }
    if (env->close(env, 0) != 0) return -6206;
    // The data directory goes with its table files: a store is removed whole.
    std::vector<std::string> names;
    const std::string data = home + "/" SUMMARY_DATA_DIR;
    if (is_dir(data)) {
        if (read_dir(data, names) != 0) return -6206;
        for (const std::string& n : names)
            if (unlink((data + "/" + n).c_str()) != 0) return -6206;
    }
    // read_dir appends; without this the table file names would be looked for under home too.
    names.clear();
    if (read_dir(home, names) != 0) return -6206;
    for (const std::string& n : names) {
        const std::string p = home + "/" + n;
        // rmdir takes only empty directories, hence the emptying of the data directory above.
        if ((is_dir(p) ? rmdir(p.c_str()) : unlink(p.c_str())) != 0) return -6206;
    }
    return 0;
}

std::string summary_m::err_msg(int code) { return stores::err_text(code); }

int summary_m::absolute_path(const std::string& path, std::string& result) {
    return stores::absolute_path(path, result, true, kSummaryPaths);
}

int summary_m::read_dir(const std::string& dir, std::vector<std::string>& names) {
    return stores::read_dir(dir, names, kSummaryPaths);
}

int summary_m::get_cwd(std::string& dir) { return stores::get_cwd(dir, kSummaryPaths); }

bool summary_m::check_db_exist(const std::string& dir) {
    std::string resolved;
    if (absolute_path(dir, resolved) != 0) return false;
    DIR* d = opendir(resolved.c_str());
    if (d == nullptr) return false;
    closedir(d);
    return true;
}

// True for plain files as well; open_env uses it for DB_CONFIG.
bool summary_m::check_dir_exist(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
