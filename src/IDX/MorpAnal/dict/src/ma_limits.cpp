// Counters of the analyser's capacity cuts.
#include "ma_limits.h"

namespace {
// Indexed directly by MaLimit, so callers must pass a value below kLimCount.
uint64_t g_cuts[kLimCount];
}

void MaCountCut(MaLimit which) { ++g_cuts[which]; }
uint64_t MaCuts(MaLimit which) { return g_cuts[which]; }
void MaResetCuts() {
    for (uint64_t& c : g_cuts) c = 0;
}
const char* MaLimitName(MaLimit which) {
    // The names follow the order of the MaLimit enumerators; a new limit needs its name at the
    // same position, or later names shift.
    static const char* const kNames[kLimCount] = {
        "dictionary results",       "noun codes of an entry",   "particle/ending results",  "compound-noun vertices",
        "compound-noun successors", "compound-noun walk",       "compound-noun stop at 50", "compound-noun content",
        "analyses of a word",       "morphemes of an analysis", "selected morphemes",       "selection columns",
        "index words of a word"};
    return which < kLimCount ? kNames[which] : "";
}
