// The shipped dictionaries of the build tree, loaded once per suite under a
// shared-memory key base of the process's own and removed (by id) after the
// suite. Suites that analyse Korean text or read Hanja readings derive
// from it.
#pragma once

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "idx/IDX_user.h"

namespace qp_test {

class ShippedDictionaries : public testing::Test {
protected:
    // The analyser tests' key-base rule (a range per process, slots of
    // 0x200 keys); these suites take slot 14, which they leave free.
    static int KeyBase() { return 0x30000000 + (getpid() % 0x7FFF) * 0x2000 + 14 * 0x200; }
    static void SetUpTestSuite() {
        setenv("QUARVEL_SHM_KEY_BASE", std::to_string(KeyBase()).c_str(), 1);
        ASSERT_EQ(IDX_InitIDX(QUARVEL_BUILD_DIR), 0);
    }
    static void TearDownTestSuite() {
        IDX_CloseIDX();
        for (int k : {16, 32, 48, 80, 96, 112, 128, 144, 256}) {
            const int id = shmget(key_t(KeyBase() + k), 0, 0);
            if (id >= 0) shmctl(id, IPC_RMID, nullptr);
        }
    }
};

}  // namespace qp_test
