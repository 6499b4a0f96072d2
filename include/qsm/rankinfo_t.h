// One posting of a rank block: a document, its term frequency and the number
// of terms its section value produced. The in-memory layout is the stored
// layout (12 bytes, little-endian; see postsize_t.h), so rank blocks are
// copied to and from these records byte for byte. Plain value type.
#pragma once

#include <cstdint>

#include "qsm/qsm_define.h"

struct rankinfo_t {
    q_rec_t did = 0;
    std::uint32_t tf = 0;
    std::uint32_t stf = 0;

    rankinfo_t() = default;
    explicit rankinfo_t(q_rec_t d, std::uint32_t t = 0, std::uint32_t s = 0) : did(d), tf(t), stf(s) {}
    bool operator==(const rankinfo_t&) const = default;
};

static_assert(sizeof(rankinfo_t) == 12, "rank entries are stored as 12 raw bytes");
