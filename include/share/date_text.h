// Date values as the system keeps them: a 14-digit local-time text
// YYYYMMDDhhmmss outside, uint32 seconds since 1970-01-01 00:00:00 UTC in
// stored records. One rule for every writer and every check, so that a
// document the check lets through is never refused by the store.
//
// Stateless; the seconds depend on the process's time zone (TZ), read
// through the C library, which is safe to call from several threads.
#pragma once

#include <cstdint>
#include <string>

namespace date_text {

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// True, with the fields, when `text` is exactly 14 digits naming a real
// calendar date (month lengths, leap years) and a time from 00:00:00 to
// 23:59:59.
bool parse(const std::string& text, Fields& fields);

// True, with the seconds, when `text` is a date a record can hold: a real
// date and time (parse) from the year 1970 on, naming a local time that
// exists (not skipped by a daylight-saving change) and falls between 0 and
// 2^32 - 1 seconds after 1970-01-01 00:00:00 UTC.
bool to_seconds(const std::string& text, std::uint32_t& seconds);

}  // namespace date_text
