#include "hit_ranking.h"

#include <algorithm>

namespace {

bool byWeight(const set_post_t& a, const set_post_t& b) { return a.Weight > b.Weight; }

}  // namespace

void rank_best(std::vector<set_post_t>& hits, std::uint32_t n) {
    if (n < hits.size())
        std::partial_sort(hits.begin(), hits.begin() + n, hits.end(), byWeight);
    else
        std::sort(hits.begin(), hits.end(), byWeight);
}
