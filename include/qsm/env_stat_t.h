// The environment status record, stored raw (8 bytes) in a volume's
// "__db.stat": the number of opens not yet closed over all processes that
// may write (a process that only reads is not counted,
// qsm/reading_process.h), and the mode in which the environment was
// created or last opened.
//
// A plain value; the file it comes from is shared by every process of the
// volume and is read and written only under the volume's open/close gate
// (see qsm_env.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

class env_stat_t {
public:
    std::int32_t num_of_process;
    bool log_mode;  // true: logging mode

    env_stat_t() : num_of_process(0), log_mode(false) {}
    env_stat_t(std::int32_t count, bool mode) : num_of_process(count), log_mode(mode) {}
};

static_assert(sizeof(env_stat_t) == 8 && offsetof(env_stat_t, log_mode) == 4, "__db.stat holds 8 bytes");
