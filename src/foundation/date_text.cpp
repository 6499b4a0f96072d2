// The date-text rule (share/date_text.h).
#include "share/date_text.h"

#include <ctime>
#include <limits>

namespace date_text {

namespace {

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table, so it must already be 1 to 12; parse checks that before calling.
// February 2000 gives 28 + 1 = 29 because 2000 divides by 400, while February 1900 stays at 28.
int days_in(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

}  // namespace

bool parse(const std::string& text, Fields& fields) {
    if (text.size() != 14) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    // Works without error handling because the length and digit checks above have passed, and four
    // digits at most cannot overflow an int.
    auto num = [&](std::size_t pos, std::size_t len) {
        int v = 0;
        for (std::size_t i = pos; i < pos + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    Fields f;
    f.year = num(0, 4);
    f.month = num(4, 2);
    f.day = num(6, 2);
    f.hour = num(8, 2);
    f.minute = num(10, 2);
    f.second = num(12, 2);
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.hour > 23 || f.minute > 59 || f.second > 59) return false;
    // Needs the month check of the line before, since days_in uses the month as an index.
    // "20230229000000" stops here: day 29 against 28.
    if (f.day < 1 || f.day > days_in(f.year, f.month)) return false;
    // Assigned only after every check, so a refused text leaves the caller's fields untouched.
    fields = f;
    return true;
}

// Reads the text as local time of the process. The seconds are written only on success.
bool to_seconds(const std::string& text, std::uint32_t& seconds) {
    Fields f;
    if (!parse(text, f) || f.year < 1970) return false;
    struct tm tmv = {};
    tmv.tm_year = f.year - 1900;
    tmv.tm_mon = f.month - 1;
    tmv.tm_mday = f.day;
    tmv.tm_hour = f.hour;
    tmv.tm_min = f.minute;
    tmv.tm_sec = f.second;
    // The daylight-saving flag of the date itself, not of the present.
    tmv.tm_isdst = -1;
    const std::time_t t = std::mktime(&tmv);
    // Covers mktime's failure value of -1 and also local times before the epoch: "19700101000000"
    // in a zone one hour ahead of UTC gives -3600 and is refused.
    if (t < 0 || static_cast<std::uint64_t>(t) > std::numeric_limits<std::uint32_t>::max()) return false;
    // A local time skipped by a daylight-saving change is moved by mktime:
    // it no longer names the time asked for.
    struct tm back;
    if (::localtime_r(&t, &back) == nullptr) return false;
    if (back.tm_year != f.year - 1900 || back.tm_mon != f.month - 1 || back.tm_mday != f.day ||
        back.tm_hour != f.hour || back.tm_min != f.minute || back.tm_sec != f.second)
        return false;
    seconds = static_cast<std::uint32_t>(t);
    return true;
}

}  // namespace date_text
