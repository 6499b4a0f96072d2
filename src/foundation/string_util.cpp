// Byte-wise text helpers.
#include "share/string_util.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Changes case, trims, cuts, searches, splits and escapes text one byte at a time, with no regard
// to the locale. The functions share no state, so they can be called in any order. Some work in
// place on the caller's string, while others return a new one; LowerCased and UpperCased are
// copying forms of the in-place pair. Both URLencode overloads go through one encoder and differ
// in who owns the result, and convert_csv_format leaves the doubling of quotes to
// append_csv_format.
void StringUtil::LowerAscii(char* p, std::size_t n) {
    // 'A' to 'Z' change and every other byte stays, whatever the process's
    // locale: a single-byte locale's tolower would rewrite UTF-8 lead bytes.
    // Whole documents pass here (highlighting lowers every value it marks,
    // the indexer every term): sixteen bytes a step.
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // 'A'..'Z' become 0..25: exactly the bytes the minimum leaves.
        const __m128i from_a = _mm_sub_epi8(v, _mm_set1_epi8('A'));
        // SSE2 has no unsigned "less than" for bytes, so the minimum with 25 stands in for it. '@'
        // is one below 'A' and wraps to 255; its minimum is 25, not 255, so it is no letter.
        const __m128i letter = _mm_cmpeq_epi8(_mm_min_epu8(from_a, _mm_set1_epi8(25)), from_a);
        // The mask is all ones for a letter and zero otherwise, so 32 is added to letters alone:
        // 65 becomes 97.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_add_epi8(v, _mm_and_si128(letter, _mm_set1_epi8(32))));
    }
#endif
    // Takes the last bytes, fewer than sixteen, or the whole text where SSE2 is not available.
    for (; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(p[i]);
        // A byte below 'A' gives a negative difference, which turns into a huge unsigned number,
        // so one comparison checks both ends of the range.
        if (static_cast<unsigned>(b - 'A') < 26u) p[i] = static_cast<char>(b + 0x20);
    }
}

int StringUtil::ToLowerCase(std::string& text) {
    LowerAscii(text.data(), text.size());
    return 0;
}

int StringUtil::ToUpperCase(std::string& text) {
    // Names of message elements are upper-cased for every element read, so
    // without a library call a byte: 'a' to 'z' change, as in the C locale,
    // and every other byte stays.
    for (char& c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (static_cast<unsigned>(b - 'a') < 26u) c = static_cast<char>(b - 0x20);
    }
    return 0;
}

// The parameter is a copy, so the caller's string keeps its case.
std::string StringUtil::LowerCased(std::string text) {
    ToLowerCase(text);
    return text;
}

std::string StringUtil::UpperCased(std::string text) {
    ToUpperCase(text);
    return text;
}

int StringUtil::TrimString(std::string& text, const std::string& chars) {
    // The copy is what gets searched, since text is emptied first and stays empty on failure.
    const std::string work = text;
    text.clear();
    const std::string::size_type first = work.find_first_not_of(chars);
    const std::string::size_type last = work.find_last_not_of(chars);
    // Reached for an empty text and for one made only of the trimmed characters; the caller gets
    // -1 and an empty string.
    if (first == std::string::npos || last == std::string::npos) return -1;
    text = work.substr(first, last - first + 1);
    return 0;
}

// Gives the longest length up to max that does not split a UTF-8 character. For the bytes 61 C3 A9
// and max 2, the byte at 2 is a continuation, so the cut moves back to 1 and the two-byte
// character is dropped whole. Reading text[max] stays in bounds because length is greater than max
// here.
std::size_t StringUtil::Utf8CutLength(const char* text, std::size_t length, std::size_t max) {
    if (length <= max) return length;
    std::size_t cut = max;
    // Step back over continuation bytes to the start of the cut character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

bool StringUtil::HaveString(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// An empty prefix is found at 0, so every text starts with it.
bool StringUtil::StartWith(const std::string& text, const std::string& prefix) { return text.find(prefix) == 0; }

bool StringUtil::EndWith(const std::string& text, const std::string& suffix) {
    // The first occurrence decides, not the last (see the header).
    const std::string::size_type pos = text.find(suffix);
    if (pos == std::string::npos || suffix.size() > text.size()) return false;
    // For "abab" and "ab" the search stops at 0 while the end would need 2, so the answer is
    // false.
    return pos == text.size() - suffix.size();
}

namespace {

// The slash is kept so that a path keeps its separators; a space, '%' or any byte above 127 is
// encoded.
bool keptInUrl(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '/' || c == '_';
}

std::string urlEncode(const unsigned char* p, size_t n) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Three output bytes for each input byte is the worst case, so the string does not grow again
    // in the loop.
    out.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        if (keptInUrl(p[i])) {
            out += static_cast<char>(p[i]);
        } else {
            out += '%';
            // The high half of the byte comes first: 0xE9 is written as "%E9".
            out += hex[p[i] >> 4];
            out += hex[p[i] & 15];
        }
    }
    return out;
}

}  // namespace

// The result comes from malloc and belongs to the caller, who must release it with free. It is
// null when the allocation fails. The text must be a terminated string, since strlen measures it.
char* StringUtil::URLencode(const char* text) {
    const std::string enc = urlEncode(reinterpret_cast<const unsigned char*>(text), strlen(text));
    char* out = static_cast<char*>(malloc(enc.size() + 1));
    if (out) memcpy(out, enc.c_str(), enc.size() + 1);
    return out;
}

std::string StringUtil::URLencode(const std::string& text) {
    return urlEncode(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// Each input byte is looked at once, so the '&' of an entity just written is not escaped again.
std::string StringUtil::MarkupEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c; break;
        }
    }
    return out;
}

// Runs of delimiters count as one and give no empty tokens: ",a,,b," split at "," adds "a" and
// "b". The tokens are appended, so what the vector already holds stays.
void StringUtil::SplitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& tokens) {
    std::string::size_type start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        std::string::size_type end = text.find_first_of(delimiters, start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = text.find_first_not_of(delimiters, end);
    }
}

void StringUtil::ReplaceValue(std::string& text, const std::string& element, const std::string& attribute,
                              const std::string& value) {
    if (element.empty() || attribute.empty() || value.empty()) return;
    const std::string::size_type elem = text.find("<" + element);
    if (elem == std::string::npos) return;
    const std::string::size_type attr = text.find(" " + attribute, elem);
    const std::string::size_type close = text.find('>', elem);
    // The attribute has to begin before the first '>' after the element name, so one that belongs
    // to a later element is left alone.
    if (attr == std::string::npos || close == std::string::npos || attr <= elem || attr >= close) return;
    std::string::size_type open = std::string::npos;
    std::string::size_type shut = std::string::npos;
    // In <a id="x"> the attribute match is at 2, so the scan starts at 5, just past the name, and
    // finds the quotes at 6 and 8. The one byte between them is then replaced, and the quotes
    // stay.
    for (std::string::size_type i = attr + attribute.size() + 1; i < close; ++i) {
        if (text[i] != '"' && text[i] != '\'') continue;
        if (open == std::string::npos) {
            open = i;
        } else {
            shut = i;
            break;
        }
    }
    if (open == std::string::npos || shut == std::string::npos || open == 0) return;
    text.replace(open + 1, shut - open - 1, value);
}

// Appends to out and doubles each quote, so a"b becomes a""b. The enclosing quotes of a CSV field
// are not added here.
void append_csv_format(std::string& out, std::string_view value) {
    std::size_t from = 0;
    // Up to and with each quote, then the quote again.
    for (std::size_t q = value.find('"'); q != std::string_view::npos; q = value.find('"', from)) {
        out.append(value.substr(from, q + 1 - from)).push_back('"');
        from = q + 1;
    }
    out.append(value.substr(from));
}

void convert_csv_format(std::string& value) {
    // A value without quotes needs no change, so it is left as it is without building a second
    // string.
    if (value.find('"') == std::string::npos) return;
    std::string out;
    out.reserve(value.size() + 8);
    append_csv_format(out, value);
    value.swap(out);
}
