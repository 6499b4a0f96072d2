// File sizes of the benchmarks' stores. Header-only; one thread.
#pragma once

#include <ftw.h>
#include <sys/stat.h>

#include <string>

// The bytes of the regular files below `path` (or of `path` itself).
inline long long sizeBelow(const std::string& path) {
    static long long total;
    total = 0;
    ::nftw(
        path.c_str(),
        [](const char*, const struct stat* st, int type, struct FTW*) {
            if (type == FTW_F) total += st->st_size;
            return 0;
        },
        16, FTW_PHYS);
    return total;
}
