// The morphological dictionaries that a test (or a tool it runs) loads go
// into shared memory under a key base of the test process's own; the suite
// removes the segments when it ends.
#pragma once

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// `slot` keeps the suites of one binary apart.
inline int DictionaryKeyBase(int slot) { return 0x40000000 + (getpid() % 0x7FFF) * 0x800 + slot * 0x200; }

inline void UseOwnDictionaryKeys(int slot) {
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(DictionaryKeyBase(slot)).c_str(), 1);
}

inline void RemoveOwnDictionarySegments(int slot) {
    for (int k : {16, 32, 48, 80, 96, 112, 128, 144, 256}) {
        const int id = shmget(key_t(DictionaryKeyBase(slot) + k), 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
}
