// The ranking order of the ranked retrievals: the N hits of greatest weight
// first, sorted by weight (no tie-break), the rest after them unsorted.
#pragma once

#include <cstdint>
#include <vector>

#include "stores/set_post_t.h"

// The N of a ranked retrieval whose request gives no limit.
constexpr std::uint32_t kDefaultTopN = 2000;

// A partial selection of the best n when there are more hits than n, then
// a sort of those n; all hits stay.
void rank_best(std::vector<set_post_t>& hits, std::uint32_t n);
