// One link of a posting list read whole: its totals, its rank entries and
// (for location indexes) its location entries. Owned by the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "qsm/locinfo_t.h"
#include "qsm/rankinfo_t.h"

struct linkinfo_t {
    std::uint32_t df = 0;
    std::uint32_t ttf = 0;
    std::uint32_t start_did = 0;
    std::vector<rankinfo_t> rankInfoList;
    std::vector<locinfo_t> locInfoList;
};
