#include "redo_fields.h"

#include <sstream>

#include "share/Conversion.h"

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

std::string real(double value) { return Conversion::DoubleToStr(value); }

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
