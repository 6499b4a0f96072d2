// UTF-8 table text to Johab codes through the indexer's converters.
#include "ma_literal.h"

#include "idx_tokenizer.h"

// Turns UTF-8 text into Johab codes, whole or reduced to the first code of each blank-separated
// word, with SyllablesOf passing each word from WordsOf through JohabOf.
std::vector<uint16_t> JohabOf(const std::string& utf8) {
    UTF32 cp[64];
    // The buffer holds 64 code points, and a count of zero or less gives an empty vector.
    int n = IDX_UTF8toUTF32(utf8.c_str(), cp, 64);
    std::vector<uint16_t> out;
    for (int i = 0; i < n; ++i) out.push_back(ucs2_to_johab(cp[i]));
    return out;
}

std::vector<std::string> WordsOf(const char* list) {
    std::vector<std::string> out;
    std::string cur;
    for (const char* p = list;; ++p) {
        if (*p == ' ' || *p == 0) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (!*p) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

std::vector<uint16_t> SyllablesOf(const char* list) {
    std::vector<uint16_t> out;
    for (const std::string& w : WordsOf(list)) {
        std::vector<uint16_t> j = JohabOf(w);
        if (!j.empty()) out.push_back(j[0]);
    }
    return out;
}
