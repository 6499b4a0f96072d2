#include "dump_texts.h"

#include <cctype>

bool normalise_encoding(std::string& name) {
    if (name == "euckr" || name == "EUCKR" || name == "euc-kr" || name == "EUC-KR") {
        name = "euckr";
        return true;
    }
    if (name == "utf8" || name == "UTF8" || name == "utf-8" || name == "UTF-8") {
        name = "utf8";
        return true;
    }
    return false;
}

long leading_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (v < 100000000000L) v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}
