// Johab codes of the Korean word lists written in the analyser's constant
// tables (kept as UTF-8 in the source for readability). Everything here is
// evaluated at compile time: the tables are read-only data of the program,
// shared by every process and thread, with nothing built at a first use.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "idx_tokenizer.h"

namespace ma_literal {

// Syllables of the longest word a list may hold.
constexpr int kMaxSyllables = 8;

// One word of a list, as Johab codes.
struct Word {
    uint16_t code[kMaxSyllables] = {};
    uint8_t len = 0;
};

// Lexicographic order of the codes, a word before the words it begins.
constexpr bool Less(const Word& a, const Word& b) {
    for (int i = 0; i < a.len && i < b.len; ++i)
        if (a.code[i] != b.code[i]) return a.code[i] < b.code[i];
    return a.len < b.len;
}

// Words of the list begin with these codes, over n syllables at most.
constexpr bool IsPrefix(const Word& word, const uint16_t* codes, int n) {
    if (word.len > n) return false;
    for (int i = 0; i < word.len; ++i)
        if (word.code[i] != codes[i]) return false;
    return true;
}

namespace detail {
// Reached only while a table is evaluated: a list that breaks the rules
// below stops the build there.
inline void ListHoldsOnlyHangulWordsOfUpToEightSyllables() {}

// The code point of the 3-byte UTF-8 Hangul syllable at s.
constexpr UTF32 Syllable(const char* s) {
    const auto b = [s](int i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i])); };
    if ((b(0) & 0xF0) != 0xE0 || (b(1) & 0xC0) != 0x80 || (b(2) & 0xC0) != 0x80)
        ListHoldsOnlyHangulWordsOfUpToEightSyllables();
    const UTF32 cp = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    if (cp < 0xAC00 || cp > 0xD7A3) ListHoldsOnlyHangulWordsOfUpToEightSyllables();
    return cp;
}
}  // namespace detail

// Calls f(word) for each blank-separated word of the list, in order.
template <class F>
constexpr void ForEachWord(const char* list, F&& f) {
    const char* p = list;
    while (*p) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        Word w;
        while (*p && *p != ' ') {
            if (w.len == kMaxSyllables) detail::ListHoldsOnlyHangulWordsOfUpToEightSyllables();
            w.code[w.len++] = ucs2_to_johab(detail::Syllable(p));
            p += 3;
        }
        f(w);
    }
}

constexpr std::size_t CountWords(const char* list) {
    std::size_t n = 0;
    ForEachWord(list, [&n](const Word&) { ++n; });
    return n;
}

// The words of a list: `constexpr auto t = WordsOf<CountWords(kList)>(kList);`
template <std::size_t N>
constexpr std::array<Word, N> WordsOf(const char* list) {
    std::array<Word, N> out{};
    std::size_t n = 0;
    ForEachWord(list, [&](const Word& w) {
        if (n == N) detail::ListHoldsOnlyHangulWordsOfUpToEightSyllables();
        out[n++] = w;
    });
    return out;
}

// The first syllable of every word of a list.
template <std::size_t N>
constexpr std::array<uint16_t, N> SyllablesOf(const char* list) {
    std::array<uint16_t, N> out{};
    const std::array<Word, N> words = WordsOf<N>(list);
    for (std::size_t i = 0; i < N; ++i) out[i] = words[i].code[0];
    return out;
}

// Sorts rows by their word (key(row) gives it), keeping the order of equal
// words.
template <class T, std::size_t N, class K>
constexpr void StableSort(std::array<T, N>& rows, std::size_t count, K key) {
    for (std::size_t i = 1; i < count; ++i) {
        T row = rows[i];
        std::size_t j = i;
        for (; j > 0 && Less(key(row), key(rows[j - 1])); --j) rows[j] = rows[j - 1];
        rows[j] = row;
    }
}

}  // namespace ma_literal
