// The user-query recorder: counts, the trim at 1,000 texts, both lists and
// the time key.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "varivuz/RedoUserQuery.h"

namespace {

// A clock that moves one second per call, from a fixed start.
int g_tick = 0;
// Returns the present tick as 14 digits and then advances: tick 0 gives 20260101000000, tick 61
// gives 20260101000101. Days wrap after 28 while months change after 30, so the strings rise
// steadily for the first 28 days of ticks, far beyond the 1,001 used here.
std::string tick() {
    char buf[32];
    const int s = g_tick++;
    std::snprintf(buf, sizeof buf, "2026%02d%02d%02d%02d%02d", 1 + s / 2592000 % 12, 1 + s / 86400 % 28, s / 3600 % 24,
                  s / 60 % 60, s % 60);
    return buf;
}

TEST(UserQuery, CountsTimesAndEmptyTexts) {
    g_tick = 0;
    RedoUserQuery q;
    q.m_clock = tick;
    q.SetUserQuery("cat");
    q.SetUserQuery("cat");
    q.SetUserQuery("");
    q.SetUserQuery("cat");
    ASSERT_EQ(q.quarvel_user_query_map.size(), 1u);
    EXPECT_EQ(q.quarvel_user_query_map["cat"].m_hit, 3u);
    // Tick 2 belongs to the third "cat", which shows that the empty text took no time from the
    // clock.
    EXPECT_EQ(q.quarvel_user_query_map["cat"].m_time, "20260101000002");
    // At the maximum the count stands still, but the time still moves on, to tick 3.
    q.quarvel_user_query_map["cat"].m_hit = RedoUserQuery::MaxHits;
    q.SetUserQuery("cat");
    EXPECT_EQ(q.quarvel_user_query_map["cat"].m_hit, RedoUserQuery::MaxHits);
    EXPECT_EQ(q.quarvel_user_query_map["cat"].m_time, "20260101000003");
}

TEST(UserQuery, AThousandTextsAndOneMore) {
    g_tick = 0;
    RedoUserQuery q;
    q.m_clock = tick;
    for (int i = 0; i < 1000; ++i) q.SetUserQuery("q" + std::to_string(i));
    ASSERT_EQ(q.quarvel_user_query_map.size(), 1000u);
    // The first 1,000 texts stay untrimmed; this one makes the size 1000 + 1 - 2 = 999.
    q.SetUserQuery("new");
    EXPECT_EQ(q.quarvel_user_query_map.size(), 999u);
    EXPECT_EQ(q.quarvel_user_query_map.count("q0"), 0u);  // the two oldest go
    EXPECT_EQ(q.quarvel_user_query_map.count("q1"), 0u);
    EXPECT_EQ(q.quarvel_user_query_map.count("q2"), 1u);
    EXPECT_EQ(q.quarvel_user_query_map.count("new"), 1u);

    // The list is appended to, newest first, and the entry already in it does not count towards
    // the limit of 3.
    std::vector<std::string> recent{"kept"};
    q.GetRealTimeKeyWord(recent, 3);
    EXPECT_EQ(recent, (std::vector<std::string>{"kept", "new", "q999", "q998"}));
    recent.clear();
    q.GetRealTimeKeyWord(recent, 0);
    EXPECT_TRUE(recent.empty());
}

TEST(UserQuery, TopList) {
    g_tick = 0;
    RedoUserQuery q;
    q.m_clock = tick;
    // Text t0 is recorded once and t11 twelve times, so no two counts tie and the order is fixed.
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k <= i; ++k) q.SetUserQuery("t" + std::to_string(i));
    std::vector<std::string> top;
    // Here 0 stands for ten entries, whereas GetRealTimeKeyWord takes it as none.
    q.GetTop10KeyWord(top, 0);
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top[0], "t11");
    EXPECT_EQ(top[9], "t2");
    top.clear();
    q.GetTop10KeyWord(top, 3);
    EXPECT_EQ(top, (std::vector<std::string>{"t11", "t10", "t9"}));
    top.clear();
    q.GetTop10KeyWord(top, 50);
    EXPECT_EQ(top.size(), 12u);
}

TEST(UserQuery, TimeKeyIsZeroPadded) {
    // The match must cover the whole key, so a month written as 1 instead of 01 would leave 13
    // digits and fail.
    const std::string key = user_query::RedoTime::getToday();
    EXPECT_TRUE(std::regex_match(key, std::regex("[0-9]{14}"))) << key;
}

}  // namespace
