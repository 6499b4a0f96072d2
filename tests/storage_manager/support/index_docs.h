// Building documents' term containers for section-index tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qsm/qsm.h"

// A document with the given terms, each with tf occurrences at word numbers
// base, base + 1, ...; stf is the sum of the tfs unless given.
inline mapContainer indexDoc(q_rec_t did, const std::vector<std::pair<std::string, int>>& terms, bool loc = true,
                             std::int16_t base = 0, std::uint32_t stf = 0) {
    mapContainer m;
    m.did = did;
    m.loc_flag = loc;
    std::uint32_t sum = 0;
    for (const auto& [t, tf] : terms) {
        std::vector<locinfo_t>& l = m.locMap[t];
        for (int i = 0; i < tf; ++i) l.emplace_back(0, static_cast<std::int16_t>(base + sum + i));
        sum += static_cast<std::uint32_t>(tf);
    }
    m.stf = stf ? stf : sum;
    return m;
}
