// Descriptor limit and count of the process.
#include "share/descriptors.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cerrno>
#include <climits>

namespace descriptors {

// Returns 0 on success or when the soft limit already equals the hard one, otherwise the errno of
// the failing call.
int raise_soft_limit() {
    struct rlimit lim;
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return errno;
    if (lim.rlim_cur == lim.rlim_max) return 0;
    lim.rlim_cur = lim.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &lim) == 0 ? 0 : errno;
}

// A failed query, an unlimited setting and a value too large for long all come back as LONG_MAX,
// so callers need no special case for them.
long soft_limit() {
    struct rlimit lim;
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur > LONG_MAX)
        return LONG_MAX;
    return static_cast<long>(lim.rlim_cur);
}

// Counts the entries of /proc/self/fd, one per open descriptor, leaving out "." and "..". Returns
// -1 when the directory cannot be opened.
long in_use() {
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    long n = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.') ++n;
    ::closedir(dir);
    // The directory's own descriptor was listed too.
    return n > 0 ? n - 1 : 0;
}

}  // namespace descriptors
