#include "redo_fields.h"

#include <charconv>
#include <sstream>

namespace redo_fields {

void put(std::string& out, const std::string& field) {
    for (char c : field) {
        if (c == ';' || c == '\\') out += '\\';
        out += c;
    }
    out += ';';
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> fields;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            cur += text[++i];
        } else if (c == ';') {
            if (!cur.empty()) fields.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) fields.push_back(cur);
    return fields;
}

bool number(const std::string& field, long long& value) {
    std::istringstream in(field);
    return static_cast<bool>(in >> value);
}

std::string real(double value) {
    // to_chars with a precision writes what printf's "%.6g" writes in the C
    // locale, which is what a stream of the classic locale writes, without
    // building a stream (and its locale) per key.
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::vector<std::string> items(const std::string& value, const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        if (!value.empty()) pieces.push_back(value);
        return pieces;
    }
    std::size_t from = 0;
    for (std::size_t at; from <= value.size(); from = at + delimiter.size()) {
        at = value.find(delimiter, from);
        if (at == std::string::npos) at = value.size();
        if (at > from) pieces.push_back(value.substr(from, at - from));
    }
    return pieces;
}

}  // namespace redo_fields
