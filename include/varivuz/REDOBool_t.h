// One entry of the boolean model's evaluation stack: the section of the
// operand (of the left operand for a combined entry), its postings, one
// REDOPostInfo_t of rank records per table in the model's table order, and
// two flags. Copies share the posting buffers; the model releases them once.
#pragma once

#include <string>
#include <vector>

#include "varivuz/post_records.h"

struct REDOBool_t {
    std::string m_secName;
    std::vector<REDOPostInfo_t> m_postInfoList;
    bool m_bLocInfo = false;       // every posting carries positions
    bool m_filteringMode = false;  // became a memory filter condition

    REDOBool_t() = default;
    REDOBool_t(const std::string& sec, const std::vector<REDOPostInfo_t>& posts)
        : m_secName(sec), m_postInfoList(posts) {}
    void clear() { *this = REDOBool_t(); }
};
