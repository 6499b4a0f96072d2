// The order in which a retrieval keeps its hits before it stores them, and
// the ranking order of the ranked retrievals: the N hits of greatest weight
// first, sorted by weight (no tie-break), the rest after them unsorted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stores/set_post_t.h"
#include "varivuz/result_records.h"

// The N of a ranked retrieval whose request gives no limit.
constexpr std::uint32_t kDefaultTopN = 2000;

// A partial selection of the best n when there are more hits than n, then
// a sort of those n; all hits stay.
void rank_best(std::vector<set_post_t>& hits, std::uint32_t n);

// Appends the hits of a model's result groups to `hits`. The boolean model
// walks the requested tables (`tables`, as handed to the model) in request
// order, the last first with `recent`, while its groups stand at their
// table id less one: its hits are taken in that walk order. Every other
// model's groups are taken as they stand. 0, or -2907 when the hits cannot
// be held.
int kept_hits(int model, const std::vector<std::string>& tables, bool recent, const ZEZORerevoVuri_v& result,
              std::vector<set_post_t>& hits);
