#include "redo_fields.h"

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
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        // A run without ';' or '\' is taken whole.
        std::size_t stop = i;
        while (stop < n && text[stop] != ';' && text[stop] != '\\') ++stop;
        cur.append(text, i, stop - i);
        i = stop;
        if (i == n) break;
        if (text[i] == ';') {
            if (!cur.empty()) fields.push_back(std::move(cur));
            cur.clear();
            ++i;
        } else if (i + 1 < n) {
            cur += text[i + 1];
            i += 2;
        } else {
            cur += text[i++];  // a '\' at the very end stands for itself
        }
    }
    if (!cur.empty()) fields.push_back(std::move(cur));
    return fields;
}

bool number(const std::string& field, long& value) {
    // A stream's extraction fails, with 0, on a field without a sign or digit
    // first after blanks; the rest, an overflow's limit included, is what the
    // one number reader gives.
    std::size_t i = field.find_first_not_of(" \t\n\v\f\r");
    if (i != std::string::npos && (field[i] == '+' || field[i] == '-')) ++i;
    if (i >= field.size() || field[i] < '0' || field[i] > '9') {
        value = 0;
        return false;
    }
    return Conversion::ReadNumberInRange(field, value);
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
