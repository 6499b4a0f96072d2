// The built-in word lists of the retrieval engine: Korean verbs and adverbs
// that the term extraction of similar-document search and classification
// leaves out. The words are data (data/varivuz/*.txt), compiled in at build
// time as sorted arrays (byte order, as strcmp orders, no duplicates).
//
// Constant tables; the lookups are stateless and thread-safe.
#pragma once

#include <cstddef>

struct WordList {
    const char* const* words;  // ascending byte order
    std::size_t count;
    std::size_t slotWidth;  // one more than the longest word's bytes
};

extern const WordList verbs;
extern const WordList adverbs;

// Whole-word lookups by binary search with byte comparison.
bool is_verb(const char* word);
bool is_adverb(const char* word);
