// The user-query recorder: the query texts users search for, with how
// often and how recently each was searched, for the most-searched (top-10)
// and most-recent (real-time) keyword lists. At most 1,000 texts are kept;
// a new text at 1,000 drops the two least recent ones. Nothing is written
// to disk.
//
// The server makes one recorder per process before it forks (`userQuery`,
// varivuz/engine_state.h); each worker then records into its own copy from
// its request thread, without a lock.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct UQInfo_t {
    std::string m_time;  // time key of the latest search
    std::uint32_t m_hit = 0;
};
typedef std::map<std::string, UQInfo_t> UserQueryInfo_t;

struct SortUserQueryInfo_t {
    std::string m_key;
    std::string m_time;
    std::uint32_t m_hit = 0;
};

bool QUICK_BY_HIT(const SortUserQueryInfo_t& a, const SortUserQueryInfo_t& b);
bool QUICK_BY_RDAY(const SortUserQueryInfo_t& a, const SortUserQueryInfo_t& b);

// The time key has its own namespace: the experiment tool's stopwatch is
// named RedoTime too, and the tool links both.
namespace user_query {

class RedoTime {
public:
    // The local time as "YYYYMMDDhhmmss" (every field zero-padded, so that
    // keys order as the times do).
    static std::string getToday();
};

}  // namespace user_query

class RedoUserQuery {
public:
    static constexpr std::size_t MaxEntries = 1000;
    static constexpr std::uint32_t MaxHits = 10000000;

    int SetUserQuery(const std::string& query);
    // Appends at most cnt texts (10 when cnt is 0), highest count first.
    int GetTop10KeyWord(std::vector<std::string>& list, const std::uint32_t& cnt);
    // Appends at most cnt texts, latest first.
    int GetRealTimeKeyWord(std::vector<std::string>& list, const std::uint32_t& cnt);

    UserQueryInfo_t quarvel_user_query_map;

    // The time key used for a search; tests replace it.
    std::string (*m_clock)() = &user_query::RedoTime::getToday;

private:
    std::vector<SortUserQueryInfo_t> sorted(bool byHit) const;
};
