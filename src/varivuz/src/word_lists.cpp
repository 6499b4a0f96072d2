#include "varivuz/word_lists.h"

#include <cstring>

namespace {

bool holds(const WordList& list, const char* word) {
    // a word that fills its slot or more is none of the list's; strnlen
    // reads no further than the slot
    if (word == nullptr || strnlen(word, list.slotWidth) >= list.slotWidth) return false;
    std::size_t lo = 0, hi = list.count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int c = std::strcmp(list.word(mid), word);
        if (c == 0) return true;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return false;
}

}  // namespace

bool is_verb(const char* word) { return holds(verbs, word); }
bool is_adverb(const char* word) { return holds(adverbs, word); }
bool is_manual_stopword(const char* word) { return holds(manual_stopwords, word); }
bool is_verbal_noun(const char* word) { return holds(verbal_nouns, word); }
bool is_stem_usage(const char* word) { return holds(stem_usages, word); }
