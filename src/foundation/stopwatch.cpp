// Wall-clock stopwatch of the tools' long jobs.
#include "share/stopwatch.h"

#include <ctime>

namespace {
// Measures elapsed time in whole seconds of the system clock. StartTime and StopTime each store
// one reading, and both GetTime overloads subtract the stored pair, so they mean something only
// after both calls.
int now_seconds() { return static_cast<int>(time(nullptr)); }
}  // namespace

void UserTime::StartTime() { m_start_time = now_seconds(); }

void UserTime::StopTime() { m_stop_time = now_seconds(); }

// For d = 3725 the seconds are 5 and the minutes 62, which then split into 1 hour and 2 minutes:
// "1h 2m 5s".
std::string FormatElapsedTime(int d) {
    int seconds = d % 60;
    int minutes = d / 60;
    int hours = 0;
    if (minutes > 59) {
        hours = minutes / 60;
        minutes = minutes % 60;
    }
    return std::to_string(hours) + "h " + std::to_string(minutes) + "m " + std::to_string(seconds) + "s";
}

int UserTime::GetTime(std::string& text) const {
    text = FormatElapsedTime(m_stop_time - m_start_time);
    return 0;
}

int UserTime::GetTime(int& seconds) const {
    seconds = m_stop_time - m_start_time;
    return seconds;
}

std::string UserTime::GetCurrentTime() {
    time_t t = time(nullptr);
    char buf[64];
    struct tm tmv;
    localtime_r(&t, &tmv);
    if (asctime_r(&tmv, buf) == nullptr) return std::string();
    std::string s(buf);
    // asctime_r ends its text with a newline, which callers do not get.
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}
