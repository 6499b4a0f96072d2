// The shipped morphological dictionaries of the build tree, loaded by a
// test suite into System V shared memory under a key base of its own (so
// suites running in parallel never share segments) and removed afterwards.
// Header-only: for test executables that link the indexer.
#pragma once

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <string>

#include "idx/IDX_user.h"

namespace shipped_dictionaries {

// The keys of the dictionary segments above their base.
inline const int kKeys[] = {16, 32, 48, 80, 96, 112, 128, 144, 256};

// 0, or the indexer's code when the dictionaries cannot be loaded.
inline int Load(int keyBase) {
    setenv("QUARVEL_SHM_KEY_BASE", std::to_string(keyBase).c_str(), 1);
    return IDX_InitIDX(QUARVEL_BUILD_DIR);
}

// Detaches the dictionaries and removes their segments, by id.
inline void Unload(int keyBase) {
    IDX_CloseIDX();
    for (int k : kKeys) {
        const int id = shmget(key_t(keyBase + k), 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
}

}  // namespace shipped_dictionaries
