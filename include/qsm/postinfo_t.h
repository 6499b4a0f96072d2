// One term's posting list read whole, link by link. Owned by the caller.
#pragma once

#include <cstdint>
#include <vector>

#include "qsm/linkinfo_t.h"

struct postinfo_t {
    std::uint32_t DF = 0;
    std::uint32_t TTF = 0;
    std::int16_t LF = 0;
    std::vector<linkinfo_t> postList;
};
