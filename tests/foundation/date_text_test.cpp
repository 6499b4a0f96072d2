// The date-text rule: the calendar check and the seconds a record stores.
// Tests run with TZ=UTC; one case switches to a zone with daylight saving.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

#include "share/date_text.h"

namespace {

TEST(DateText, CalendarAndRange) {
    struct Case {
        const char* text;
        bool real;      // parse: a real calendar date and time
        bool storable;  // to_seconds
        std::uint32_t seconds;
    } cases[] = {
        // clang-format off
        {"20240229235959", true,  true,  1709251199u},  // leap year
        {"20230229000000", false, false, 0},            // not a leap year
        {"20000229120000", true,  true,  951825600u},   // divisible by 400
        {"19000229000000", false, false, 0},            // divisible by 100
        {"20230231000000", false, false, 0},
        {"20240431000000", false, false, 0},            // day 31 of a 30-day month
        {"20240430000000", true,  true,  1714435200u},
        {"20241301000000", false, false, 0},            // month 13
        {"20240001000000", false, false, 0},
        {"20240100000000", false, false, 0},
        {"20240101240000", false, false, 0},            // hour 24
        {"20240101006000", false, false, 0},
        {"20240101000060", false, false, 0},
        {"19691231235959", true,  false, 0},            // before 1970
        {"19600101000000", true,  false, 0},
        {"19700101000000", true,  true,  0u},
        {"21060207062815", true,  true,  4294967295u},  // the last second 32 bits hold
        {"21060207062816", true,  false, 0},
        {"29991231235959", true,  false, 0},
        {"00000101000000", false, false, 0},
        {"2024010100000",  false, false, 0},            // 13 and 15 bytes
        {"202401010000000", false, false, 0},
        {"2024011:000000", false, false, 0},            // not digits
        {"_QUARVEL_DATE_", false, false, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        date_text::Fields f;
        EXPECT_EQ(date_text::parse(c.text, f), c.real);
        std::uint32_t s = 7;
        EXPECT_EQ(date_text::to_seconds(c.text, s), c.storable);
        EXPECT_EQ(s, c.storable ? c.seconds : 7u);  // untouched when refused
    }
    date_text::Fields f;
    ASSERT_TRUE(date_text::parse("20240229235958", f));
    EXPECT_EQ(f.year, 2024);
    EXPECT_EQ(f.month, 2);
    EXPECT_EQ(f.day, 29);
    EXPECT_EQ(f.hour, 23);
    EXPECT_EQ(f.minute, 59);
    EXPECT_EQ(f.second, 58);
}

// The seconds are of local time, and a local time skipped by a
// daylight-saving change cannot be stored.
TEST(DateText, LocalTimeAndDaylightSaving) {
    if (::access("/usr/share/zoneinfo/Europe/Berlin", R_OK) != 0) GTEST_SKIP() << "no time-zone data";
    const char* old = std::getenv("TZ");
    const std::string saved = old != nullptr ? old : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    std::uint32_t s = 0;
    EXPECT_TRUE(date_text::to_seconds("20240331015959", s));
    EXPECT_EQ(s, 1711846799u);
    EXPECT_FALSE(date_text::to_seconds("20240331023000", s));  // clocks jump from 02:00 to 03:00
    EXPECT_TRUE(date_text::to_seconds("20240331030000", s));
    EXPECT_EQ(s, 1711846800u);
    EXPECT_FALSE(date_text::to_seconds("19700101000000", s));  // 1969-12-31 23:00 UTC
    if (old != nullptr)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
