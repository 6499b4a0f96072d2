// Path helpers and error texts shared by the stores.
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>

#include "share/quarvel_error.h"
#include "store_common.h"

namespace stores {

// Gives the stores their error texts and path handling, with the codes for path failures supplied
// by each caller in a PathCodes. Results go out through reference parameters and a return of 0
// means success, so a result is set only then. absolute_path rests on strip_one_slash and get_cwd
// when the path need not exist.
std::string err_text(int code) {
    if (code == 0) return "Successful return: 0";
    if (code < 0) return QuarvelError::GetErrorMsg(code);
    return std::strerror(code);
}

std::string strip_one_slash(const std::string& path) {
    if (path.size() >= 2 && path.back() == '/') return path.substr(0, path.size() - 1);
    return path;
}

int get_cwd(std::string& dir, const PathCodes& codes) {
    char buf[1024];
    if (getcwd(buf, sizeof buf) == nullptr) return codes.cwd;
    dir = buf;
    return 0;
}

int absolute_path(const std::string& path, std::string& result, bool resolve, const PathCodes& codes) {
    if (resolve) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf) == nullptr) return codes.resolve;
        result = buf;
        return 0;
    }
    const std::string p = strip_one_slash(path);
    if (!p.empty() && p[0] == '/') {
        result = p;
        return 0;
    }
    std::string cwd;
    if (int rc = get_cwd(cwd, codes)) return rc;
    // With "/srv/q" as working directory, "data/" gives "/srv/q/data"; links and ".." inside the
    // path stay as written.
    result = (p == ".") ? cwd : cwd + "/" + p;
    return 0;
}

int read_dir(const std::string& dir, std::vector<std::string>& names, const PathCodes& codes) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return codes.list;
    while (struct dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // Names are appended, so a caller that reuses its vector clears it first.
        names.push_back(e->d_name);
    }
    closedir(d);
    return 0;
}

}  // namespace stores
