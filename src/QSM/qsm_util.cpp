// Directory helpers of the storage manager and the file-name check of
// database and table names.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "qsm/qsm.h"
#include "qsm_internal.h"
#include "share/file_util.h"

bool qsm_m::name_is_file_safe(const std::string& name) { return IsFileSafeName(name); }

int qsm_internal::store_handle(DB_ENV* env, DB** db) {
    *db = nullptr;
    int rc = db_create(db, env, 0);
    if (rc != 0) return rc;
    rc = (*db)->set_flags(*db, DB_CHKSUM);
    if (rc != 0) {
        (*db)->close(*db, 0);
        *db = nullptr;
    }
    return rc;
}

// Berkeley DB creates a file under a temporary name, "__db." followed by the
// file's name, and renames it: five bytes more than the name itself.
bool qsm_internal::file_name_fits(const std::string& file) { return file.size() + 5 <= NAME_MAX; }

int qsm_m::get_cwd(std::string& dir) {
    char buf[1024];
    if (::getcwd(buf, sizeof buf) == nullptr) return -4300;
    dir = buf;
    return 0;
}

int qsm_m::absolute_path(const std::string& path, std::string& abs_path, bool check) {
    if (check) {
        char* r = ::realpath(path.c_str(), nullptr);
        if (r == nullptr) return -4312;
        abs_path = r;
        std::free(r);
        return 0;
    }
    std::string p = path;
    if (p.size() >= 2 && p.compare(0, 2, "./") == 0) p.erase(0, 2);
    if (p.size() >= 2 && p.back() == '/') p.pop_back();
    if (!p.empty() && p[0] == '/') {
        abs_path = p;
        return 0;
    }
    std::string cwd;
    if (get_cwd(cwd) != 0) return -4300;
    abs_path = (p == "." || p.empty()) ? cwd : cwd + "/" + p;
    return 0;
}

int qsm_m::read_dir(const std::string& dir, std::vector<std::string>& names) {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return -4311;
    while (struct dirent* e = ::readdir(d)) {
        if (e->d_ino == 0) continue;
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        names.push_back(n);
    }
    ::closedir(d);
    return 0;
}

bool qsm_m::isFileExist(const std::string& name) { return FileUtil().IsExist(name); }
