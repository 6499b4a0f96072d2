/*
 * Gives a database file a new identity and puts it at its target by rename; a move refused as
 * cross-device takes the copy path instead.
 */
#include "file_placement.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace reconstruct {

int reset_file_ids(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string home = slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1);
    DB_ENV* env = nullptr;
    if (db_env_create(&env, 0) != 0) return -1;
    // Both resets are environment methods, so a short-lived environment with only a memory pool is
    // opened; DB_PRIVATE keeps its regions in process memory, not in files under home.
    int rc = env->open(env, home.c_str(), DB_CREATE | DB_INIT_MPOOL | DB_PRIVATE, 0);
    if (rc == 0) rc = env->lsn_reset(env, file.c_str(), 0);
    if (rc == 0) rc = env->fileid_reset(env, file.c_str(), 0);
    // The handle has to be closed even when open failed.
    const int crc = env->close(env, 0);
    return rc == 0 && crc == 0 ? 0 : -1;
}

int place_copy(rm_m& rm, const std::string& source, const std::string& target) {
    const std::string tmp = target + ".tmp." + std::to_string(::getpid());
    std::remove(tmp.c_str());
    if (rm.copy_backup(source, tmp) != 0) return -1;
    // The ids are reset before the rename, so the target name never shows a copy with the old
    // ones.
    if (reset_file_ids(tmp) != 0 || std::rename(tmp.c_str(), target.c_str()) != 0) {
        std::remove(tmp.c_str());
        return -1;
    }
    return 0;
}

int place_move(rm_m& rm, const std::string& source, const std::string& target) {
    if (reset_file_ids(source) != 0) return -1;
    if (std::rename(source.c_str(), target.c_str()) == 0) return 0;
    if (errno != EXDEV) return -1;
    if (place_copy(rm, source, target) != 0) return -1;
    return std::remove(source.c_str()) == 0 ? 0 : -1;
}

}  // namespace reconstruct
