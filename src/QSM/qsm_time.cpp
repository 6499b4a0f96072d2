// Time values (uint32 seconds since 1970-01-01 00:00:00 UTC) and their
// 14-digit local-time text YYYYMMDDhhmmss; the update-time section.
#include <ctime>

#include <cstdio>

#include "qsm/qsm.h"

namespace {

std::string format_local(std::time_t t) {
    // The documents of a load share a few seconds of stored times: the last
    // text is kept for its second and the zone in effect (tzset changes both
    // globals named here).
    thread_local std::time_t last = 0;
    thread_local long last_zone = 0;
    thread_local const char* last_name = nullptr;
    thread_local std::string last_text;
    if (!last_text.empty() && t == last && last_zone == timezone && last_name == tzname[0]) return last_text;
    struct tm tmv;
    if (::localtime_r(&t, &tmv) == nullptr) return std::string();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
                  tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    last = t;
    last_zone = timezone;
    last_name = tzname[0];
    last_text = buf;
    return last_text;
}

}  // namespace

int qsm_m::get_time_string(std::string& text) {
    std::time_t now = std::time(nullptr);
    if (now == static_cast<std::time_t>(-1)) return -4321;
    std::string s = format_local(now);
    if (s.size() != 14) return -4321;
    text = s;
    return 0;
}

int qsm_m::get_time(std::uint32_t& now) {
    std::time_t t = std::time(nullptr);
    if (t == static_cast<std::time_t>(-1)) return -4321;
    now = static_cast<std::uint32_t>(t);
    return 0;
}

int qsm_m::get_time(std::string& text) {
    std::uint32_t now = 0;
    int rc = get_time(now);
    if (rc != 0) return rc;
    text = ui2str(now);
    return 0;
}

std::uint32_t qsm_m::conv_time(const std::string& text) {
    std::time_t now = std::time(nullptr);
    struct tm tmv;
    ::localtime_r(&now, &tmv);
    auto part = [&](std::size_t pos, std::size_t len) {
        return str2i(text.size() >= pos ? text.substr(pos, len) : "");
    };
    tmv.tm_year = part(0, 4) - 1900;
    tmv.tm_mon = part(4, 2) - 1;
    tmv.tm_mday = part(6, 2);
    tmv.tm_hour = part(8, 2);
    tmv.tm_min = part(10, 2);
    tmv.tm_sec = part(12, 2);
    // Let mktime decide daylight saving for the date itself, not the
    // current moment's.
    tmv.tm_isdst = -1;
    return static_cast<std::uint32_t>(std::mktime(&tmv));
}

std::string qsm_m::conv_time(const std::uint32_t& t) { return format_local(static_cast<std::time_t>(t)); }

int qsm_m::set_update_time(std::vector<section_t>& doc) {
    for (const section_t& s : doc)
        if (s.secName == QSM_UDATE_SECTION) return 0;
    doc.emplace_back(QSM_UDATE_SECTION, 14, QSM_NOW_MARKER);
    return 0;
}
