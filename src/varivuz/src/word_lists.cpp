#include "varivuz/word_lists.h"

#include <algorithm>
#include <cstring>

namespace {

bool holds(const WordList& list, const char* word) {
    // a word that fills its slot or more is none of the list's; strnlen
    // reads no further than the slot
    if (word == nullptr || strnlen(word, list.slotWidth) >= list.slotWidth) return false;
    const char* const* end = list.words + list.count;
    const char* const* it =
        std::lower_bound(list.words, end, word, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return it != end && std::strcmp(*it, word) == 0;
}

}  // namespace

bool is_verb(const char* word) { return holds(verbs, word); }
bool is_adverb(const char* word) { return holds(adverbs, word); }
bool is_manual_stopword(const char* word) { return holds(manual_stopwords, word); }
bool is_verbal_noun(const char* word) { return holds(verbal_nouns, word); }
bool is_stem_usage(const char* word) { return holds(stem_usages, word); }
