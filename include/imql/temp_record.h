// One named, typed value of a temporary-database record, and one record
// (a joined row or an aggregate row) as an ordered list of them. Plain
// values, owned by whoever holds them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct temp_section_t {
    char name[256];            // NUL-terminated, at most 255 bytes
    char dataType[20];         // NUL-terminated, at most 19 bytes
    std::uint32_t length = 0;  // bytes of value
    std::string value;

    temp_section_t() {
        std::memset(name, 0, sizeof name);
        std::memset(dataType, 0, sizeof dataType);
    }
    // Longer texts are cut to their field.
    temp_section_t(const std::string& n, const std::string& type, std::uint32_t len, const std::string& v)
        : temp_section_t() {
        std::strncpy(name, n.c_str(), sizeof name - 1);
        std::strncpy(dataType, type.c_str(), sizeof dataType - 1);
        length = len;
        value = v;
    }
};

struct temp_record_t {
    std::vector<temp_section_t> sections;
    void put_section(const temp_section_t& s) { sections.push_back(s); }
};
