// Progress counters and the stopwatch's elapsed-time text.
#include <gtest/gtest.h>

#include "common/captured_stdout.h"

#include <iostream>
#include <sstream>

#include "share/print_count.h"
#include "share/stopwatch.h"

namespace {

// Eight backspaces bring the cursor back to the start of an 8-wide field, so the next text
// overwrites the last one.
const std::string kBack8(8, '\b');

}  // namespace

TEST(ProgressCounters, RewriteTheFieldRightAligned) {
    // 1234 has four characters, so four blanks pad it to the width of 8.
    EXPECT_EQ(CapturedStdout([] { print_count(1234, 8); }), kBack8 + "    1234");
    EXPECT_EQ(CapturedStdout([] { print_count3(100, 8); }), kBack8 + " 100%(F)");
    EXPECT_EQ(CapturedStdout([] { print_count3(0, 8); }), kBack8 + "   0%(F)");
    EXPECT_EQ(CapturedStdout([] { print_count2(5, 8); }), kBack8 + "   5%(I)");
    EXPECT_EQ(CapturedStdout([] { print_count4(12, 8); }), kBack8 + "  12%(I)");
    EXPECT_EQ(CapturedStdout([] { print_count(12345678, 8); }), kBack8 + "12345678");
    // No room: the text is written whole.
    EXPECT_EQ(CapturedStdout([] { print_count(123456789, 8); }), kBack8 + "123456789");
    // Width 0 gives neither backspaces nor padding, and the sign is printed as part of the number.
    EXPECT_EQ(CapturedStdout([] { print_count(-7, 0); }), "-7");
    // Writes the blanks without backspaces, making the room that the first print_count steps back
    // over.
    EXPECT_EQ(CapturedStdout([] { init_print_count(8); }), "        ");
    EXPECT_EQ(CapturedStdout([] { print_index_basic_section("TITLE", "INDEX_BY_MA"); }),
              "  indexing basic section ... TITLE with INDEX_BY_MA ...         ");
}

TEST(Stopwatch, ElapsedTimeText) {
    struct Case {
        int seconds;
        const char* text;
    };
    // Hours don't roll over into days: 90061 = 25 * 3600 + 60 + 1. A negative time keeps its sign
    // in the seconds.
    const Case cases[] = {{0, "0h 0m 0s"},    {59, "0h 0m 59s"},    {3599, "0h 59m 59s"}, {3600, "1h 0m 0s"},
                          {3725, "1h 2m 5s"}, {90061, "25h 1m 1s"}, {-5, "0h 0m -5s"}};
    for (const Case& c : cases) EXPECT_EQ(FormatElapsedTime(c.seconds), c.text) << c.seconds;
    UserTime t;
    t.StartTime();
    t.StopTime();
    int s = -1;
    EXPECT_GE(t.GetTime(s), 0);
    EXPECT_LE(s, 1);
    // ctime form: "Thu Mar  6 09:05:01 2008".
    std::string now = UserTime::GetCurrentTime();
    // Must stop the test on failure, because the next check indexes up to position 19.
    ASSERT_EQ(now.size(), 24u) << now;
    EXPECT_EQ(std::string() + now[3] + now[7] + now[10] + now[13] + now[16] + now[19], "   :: ") << now;
}
