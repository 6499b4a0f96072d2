/*
 * Puts hits in order at two points of a retrieval, both on plain vectors of set_post_t. kept_hits
 * joins the hit lists of the result groups into one vector, and keptOrder decides which group
 * comes first. rank_best then has nothing to do with groups: it moves the heaviest hits of one
 * such vector to the front. Neither drops a hit from the vector it is given.
 */
#include "hit_ranking.h"

#include <algorithm>
#include <new>

#include "share/diagnostics.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

// A function object rather than a function pointer, so that the sort can
// inline the comparison; the sort makes the same comparisons and moves
// either way, so the order it leaves is the same.
struct ByWeight {
    bool operator()(const set_post_t& a, const set_post_t& b) const { return a.Weight > b.Weight; }
};

// The pointers lead into result.m_groupList, so they hold only while that list is left unchanged.
// With tables A (id 3) and B (id 1) and `recent`, B is walked first and the order is group 0, then
// group 2.
std::vector<const RUVEVezideViriv_e*> keptOrder(int model, const std::vector<std::string>& tables, bool recent,
                                                const ZEZORerevoVuri_v& result) {
    std::vector<const RUVEVezideViriv_e*> order;
    if (model != REDO_MODEL_BOOLEAN) {
        for (const RUVEVezideViriv_e& g : result.m_groupList) order.push_back(&g);
        return order;
    }
    std::vector<bool> taken(result.m_groupList.size(), false);
    for (std::size_t k = 0; k < tables.size(); ++k) {
        short tid = 0;
        if (!tablesInfo || tablesInfo->FindTable(tables[recent ? tables.size() - 1 - k : k], tid) != 0) continue;
        const std::size_t at = static_cast<std::size_t>(tid) - 1;
        // The id is tested as well as the index, because an id of 0 would wrap to a huge index.
        // `taken` keeps a table that is named twice from giving its hits twice.
        if (tid < 1 || at >= taken.size() || taken[at]) continue;
        taken[at] = true;
        order.push_back(&result.m_groupList[at]);
    }
    return order;
}

}  // namespace

void rank_best(std::vector<set_post_t>& hits, std::uint32_t n) {
    if (n < hits.size())
        std::partial_sort(hits.begin(), hits.begin() + n, hits.end(), ByWeight());
    else
        std::sort(hits.begin(), hits.end(), ByWeight());
}

int kept_hits(int model, const std::vector<std::string>& tables, bool recent, const ZEZORerevoVuri_v& result,
              std::vector<set_post_t>& hits) {
    try {
        hits.reserve(hits.size() + result.m_totalDF);
        for (const RUVEVezideViriv_e* g : keptOrder(model, tables, recent, result))
            hits.insert(hits.end(), g->m_didList.begin(), g->m_didList.end());
    } catch (const std::bad_alloc&) {
        DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << "(out of memory)" << std::endl;
        return -2907;
    }
    return 0;
}
