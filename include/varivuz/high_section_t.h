// One highlight term of a parsed query: the section it was searched in, the
// term, the section's index type code and its Hanja-to-Hangul flag. The
// query parser fills lists of them; the engine keeps them with a stored
// result set and the highlighter reads them. A plain value type.
#pragma once

#include <string>

#include "share/index_type.h"

class high_section_t {
public:
    std::string secName;
    std::string secVal;
    unsigned char idxType = IDX_DO_NOT_INDEX;
    bool useHanjaToHangul = false;

    high_section_t() = default;
    high_section_t(const std::string& name, const std::string& term, unsigned char type, bool hanjaToHangul)
        : secName(name), secVal(term), idxType(type), useHanjaToHangul(hanjaToHangul) {}

    void clear() { *this = high_section_t(); }
};
