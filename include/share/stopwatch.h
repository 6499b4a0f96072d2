// A wall-clock stopwatch in whole seconds for the long jobs of the tools,
// and the current date text that stamps their run logs. One object per job;
// nothing is shared between threads.
#pragma once

#include <string>

// "<h>h <m>m <s>s" of a number of seconds (hours always present, no days).
std::string FormatElapsedTime(int seconds);

class UserTime {
public:
    void StartTime();
    void StopTime();
    // "<h>h <m>m <s>s" of stop minus start (hours always present, no days).
    int GetTime(std::string& text) const;
    // Stop minus start, in seconds.
    int GetTime(int& seconds) const;
    // The local date and time in ctime form, without the line end.
    static std::string GetCurrentTime();

private:
    int m_start_time = 0;
    int m_stop_time = 0;
};
