#include "varivuz/word_lists.h"

#include <algorithm>
#include <cstring>

namespace {

bool holds(const WordList& list, const char* word) {
    if (word == nullptr) return false;
    const char* const* end = list.words + list.count;
    const char* const* it = std::lower_bound(list.words, end, word,
                                             [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return it != end && std::strcmp(*it, word) == 0;
}

}  // namespace

bool is_verb(const char* word) { return holds(verbs, word); }
bool is_adverb(const char* word) { return holds(adverbs, word); }
