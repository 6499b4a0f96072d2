// The built-in word lists of the retrieval engine: Korean verbs (dictionary
// and surface forms) and adverbs that the term extraction of similar-document
// search and classification leaves out, and the manual stop words, verbal
// nouns and stem usages that the term listing (varivuz/get_terms.h) leaves
// out as well. The build writes them (ma_hunspell_conv --word-lists) from
// the open dictionary hunspell-ko merged with the hand-written lists in
// data/varivuz, as sorted arrays of fixed-width slots (byte order, as strcmp
// orders, no duplicates).
//
// Constant tables; the lookups are stateless and thread-safe.
#pragma once

#include <cstddef>

struct WordList {
    const char* slots;  // count NUL-padded words of slotWidth bytes, ascending byte order
    std::size_t count;
    std::size_t slotWidth;  // one more than the longest word's bytes
    const char* word(std::size_t i) const { return slots + i * slotWidth; }
};

extern const WordList verbs;
extern const WordList adverbs;
extern const WordList manual_stopwords;
extern const WordList verbal_nouns;
extern const WordList stem_usages;

// Whole-word lookups by binary search with byte comparison. A word that
// does not fit a list's slot is not in it.
bool is_verb(const char* word);
bool is_adverb(const char* word);
bool is_manual_stopword(const char* word);
bool is_verbal_noun(const char* word);
bool is_stem_usage(const char* word);
