// The shipped dictionaries for benchmarks: the installation root they load
// from (QUARVEL_ROOT, else the build tree above bench/), and the removal of
// the shared-memory segments loaded under a benchmark's own key base.
#pragma once

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string BenchInstallRoot() {
    if (const char* r = std::getenv("QUARVEL_ROOT")) return r;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string root = n > 0 ? std::string(exe, static_cast<std::size_t>(n)) : std::string("./x");
    root = root.substr(0, root.rfind('/'));
    return root.substr(0, root.rfind('/'));
}

inline void RemoveBenchDicSegments(int base) {
    for (int k : {16, 32, 48, 80, 96, 112, 128, 144, 256}) {
        const int id = shmget(key_t(base + k), 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
}
