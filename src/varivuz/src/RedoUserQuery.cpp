// The user-query recorder.
#include "varivuz/RedoUserQuery.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

// Newest first by comparing the time texts, which matches time order because getToday writes
// fixed-width digits from year down to second.
bool QUICK_BY_HIT(const SortUserQueryInfo_t& a, const SortUserQueryInfo_t& b) { return a.m_hit > b.m_hit; }
bool QUICK_BY_RDAY(const SortUserQueryInfo_t& a, const SortUserQueryInfo_t& b) { return a.m_time > b.m_time; }

// Local time as fourteen zero-padded digits: 5 March 2024, 07:08:09 becomes 20240305070809. The
// padding is what lets QUICK_BY_RDAY compare texts.
std::string user_query::RedoTime::getToday() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return buf;
}

// Works on a copy of the map's entries, so the caller may clear the map afterwards. Entries that
// tie keep the map's iteration order.
std::vector<SortUserQueryInfo_t> RedoUserQuery::sorted(bool byHit) const {
    std::vector<SortUserQueryInfo_t> all;
    all.reserve(quarvel_user_query_map.size());
    for (const auto& [key, info] : quarvel_user_query_map) all.push_back({key, info.m_time, info.m_hit});
    std::stable_sort(all.begin(), all.end(), byHit ? QUICK_BY_HIT : QUICK_BY_RDAY);
    return all;
}

int RedoUserQuery::SetUserQuery(const std::string& query) {
    if (query.empty()) return 0;
    const std::string now = m_clock();
    auto it = quarvel_user_query_map.find(query);
    if (it != quarvel_user_query_map.end()) {
        it->second.m_time = now;
        // The count stops at MaxHits instead of overflowing, while the time is still renewed.
        if (it->second.m_hit < MaxHits) ++it->second.m_hit;
        return 0;
    }
    // A new query arriving at a full map evicts the oldest entries. With MaxEntries at 100, the 98
    // most recent are put back and the new one makes 99, so the next new query needs no eviction.
    if (quarvel_user_query_map.size() > MaxEntries - 1) {
        std::vector<SortUserQueryInfo_t> all = sorted(false);
        quarvel_user_query_map.clear();
        for (std::size_t i = 0; i < all.size() && i < MaxEntries - 2; ++i)
            quarvel_user_query_map[all[i].m_key] = UQInfo_t{all[i].m_time, all[i].m_hit};
    }
    quarvel_user_query_map[query] = UQInfo_t{now, 1};
    return 0;
}

int RedoUserQuery::GetTop10KeyWord(std::vector<std::string>& list, const std::uint32_t& cnt) {
    // A count of 0 means ten here, whereas GetRealTimeKeyWord takes 0 literally and adds nothing.
    // Both append to list without clearing it.
    const std::uint32_t limit = cnt == 0 ? 10 : cnt;
    std::vector<SortUserQueryInfo_t> all = sorted(true);
    for (std::size_t i = 0; i < all.size() && i < limit; ++i) list.push_back(all[i].m_key);
    return 0;
}

int RedoUserQuery::GetRealTimeKeyWord(std::vector<std::string>& list, const std::uint32_t& cnt) {
    std::vector<SortUserQueryInfo_t> all = sorted(false);
    for (std::size_t i = 0; i < all.size() && i < cnt; ++i) list.push_back(all[i].m_key);
    return 0;
}
