// The term listing of a text.
#include "varivuz/get_terms.h"

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>

#include "share/console_text.h"
#include "share/diagnostics.h"
#include "varivuz/word_lists.h"

namespace {

// Bytes that become blanks in the byte pass.
bool is_special_byte(unsigned char c) {
    // Bytes from 0x80 up are not matched, so multi-byte UTF-8 characters come through this pass
    // whole. Digits, letters and the dollar sign are kept too.
    switch (c) {
        case 0x02:
        case 0x05:
        case 0x06:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case 0x19:
        case 0x1B: return true;
        default:
            return (c >= 0x21 && c <= 0x23) || (c >= 0x25 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
                   (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
    }
}

// The symbols of the second pass as UTF-8, in the order they are replaced
// (U+25C6 stands twice; the second time nothing is left of it).
const char* const kSymbols[60] = {
    "\u3000", "\u00B7", "\u3003", "\u223C", "\u2019", "\u201D", "\u300C", "\u300D", "\u300E", "\u300F",
    "\u3010", "\u3011", "\u25C7", "\u25A0", "\u25B3", "\u25B2", "\u260E", "\u261E", "\u321C", "\uFF0B",
    "\uFF11", "\uFF16", "\uFF47", "\uFF4D", "\u03B1", "\u2502", "\u3396", "\u2113", "\u3398", "\u33A5",
    "\u339C", "\u33CA", "\u201C", "\u2018", "\u25B6", "\u25C6", "\u2026", "\u00B1", "\u00D7", "\u221E",
    "\u203B", "\u2606", "\u2605", "\u25CB", "\u25CF", "\u25C6", "\u25A1", "\u25A6", "\u3134", "\u2160",
    "\u2161", "\u2162", "\u2500", "\u2460", "\u2461", "\u2462", "\u2463", "\u2464", "\u2153", "\u2154",
};

bool is_ascii_alnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The lists take C strings, so a word is compared up to its first zero byte.
bool is_listed(const std::string& w) {
    const char* p = w.c_str();
    return is_manual_stopword(p) || is_verbal_noun(p) || is_adverb(p) || is_verb(p) || is_stem_usage(p);
}

}  // namespace

// Blanks out separators and lowers ASCII letters in place, then replaces the listed symbols.
// "Ab-C" becomes "ab c".
void erase_special_chars(std::string& q_str) {
    for (char& ch : q_str) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (is_special_byte(c))
            ch = ' ';
        else if (c >= 'A' && c <= 'Z')
            ch = static_cast<char>(c - 'A' + 'a');
    }
    for (const char* const text : kSymbols) {
        const std::string symbol = text;
        // Three blanks are written whatever the symbol's length: U+3000 takes three bytes and
        // leaves the size unchanged, while U+00B7 takes two and makes the text one byte longer.
        // Searching on from at + 1 is enough, as blanks cannot match a symbol.
        for (std::size_t at = q_str.find(symbol); at != std::string::npos; at = q_str.find(symbol, at + 1))
            q_str.replace(at, symbol.size(), "   ");
    }
}

// Prints the words with their counts and returns the number of distinct words, not of occurrences.
// The text is taken by value because it is changed in place.
int GetTerms(std::string doc, std::vector<std::string>&) {
    erase_special_chars(doc);
    std::map<std::string, int> counts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (doc[i] != ' ') continue;
        // Two blanks in a row give an empty word; skipping it also makes word[0] valid below.
        if (i != start) {
            const std::string word = doc.substr(start, i - start);
            // Words that begin with an ASCII letter or digit are left out, as are those found in
            // one of the word lists.
            if (!is_ascii_alnum(static_cast<unsigned char>(word[0])) && !is_listed(word)) ++counts[word];
        }
        start = i + 1;
    }
    // Sorted by falling count. Words with equal counts keep the order of insertion, which is the
    // byte order of the map.
    std::multimap<int, std::string, std::greater<int>> report;
    for (auto& [word, count] : counts) report.emplace(count, word);
    for (const auto& [count, word] : report)
        DiagnoseLine(DiagStream::Out, std::to_string(count) + " " + ToConsole(word));
    return static_cast<int>(report.size());
}

// Returns 0 once the listing is done, not the number of words, and -1 when the file cannot be
// opened or read in full.
int GetTermsOfFile(const std::string& path) {
    // The deleter closes the file on the early returns below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "r"), &std::fclose);
    if (!f) return -1;
    // a directory opens too, but has no size to read
    struct stat st;
    if (fstat(fileno(f.get()), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f.get());
    if (size < 0) return -1;
    std::rewind(f.get());
    std::string text(static_cast<std::size_t>(size), '\0');
    // An empty file skips the read and is listed as empty text. A short read counts as failure, so
    // no partial listing is printed.
    if (size > 0 && std::fread(text.data(), 1, text.size(), f.get()) != text.size()) return -1;
    f.reset();
    const std::size_t nul = text.find('\0');
    // Text after the first zero byte is dropped.
    if (nul != std::string::npos) text.resize(nul);
    std::vector<std::string> none;
    GetTerms(text, none);
    return 0;
}
