// One section value of a document. A document is an ordered list
// (`std::vector<section_t>`) in the producer's order; consumers find a
// section by name (exact, case-sensitive).
//
// Values cross every interface as text: UTF-8 text, decimal text for
// numbers, "TRUE"/"FALSE" for QBOOL, 14 digits YYYYMMDDhhmmss (local time) or
// "_QUARVEL_DATE_" for QDATE. A plain value that owns its texts.
#pragma once

#include <cstdint>
#include <string>

class section_t {
public:
    std::string secName;
    std::int32_t secLen = 0;  // byte length of the value (not recomputed)
    std::string secVal;

    section_t() = default;
    section_t(const std::string& name, std::int32_t len, const std::string& val)
        : secName(name), secLen(len), secVal(val) {}
    section_t(const std::string& name, const std::string& val)
        : secName(name), secLen(static_cast<std::int32_t>(val.size())), secVal(val) {}
    section_t(const section_t&) = default;
    section_t& operator=(const section_t&) = default;
    section_t(section_t&&) = default;
    section_t& operator=(section_t&&) = default;

    void clear() {
        secName.clear();
        secLen = 0;
        secVal.clear();
    }
};
