// Byte-wise text helpers: ASCII case conversion, trimming, substring tests,
// splitting, attribute-value replacement in an XML start tag, URL encoding,
// markup escaping.
//
// Stateless; texts are plain bytes (UTF-8 and EUC-KR pass through untouched
// except where a byte-wise operation meets them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

class StringUtil {
public:
    // ASCII letters only; always 0.
    static int ToLowerCase(std::string& text);
    // 'A' to 'Z' of `length` bytes lowered in place, every other byte kept
    // (the indexer's terms and the query's words are folded the same way).
    static void LowerAscii(char* text, std::size_t length);
    static int ToUpperCase(std::string& text);
    // A lower- or upper-cased copy (ToLowerCase, ToUpperCase).
    static std::string LowerCased(std::string text);
    static std::string UpperCased(std::string text);

    // Strips leading and trailing bytes found in chars; 0, or -1 with the
    // text left empty when nothing remains.
    static int TrimString(std::string& text, const std::string& chars);

    // The longest length up to `max` at which a UTF-8 text can be cut
    // without splitting a character (the bytes of a fixed-width value are
    // cut there, so that no half character is stored).
    static std::size_t Utf8CutLength(const char* text, std::size_t length, std::size_t max);
    static std::size_t Utf8CutLength(const std::string& text, std::size_t max) {
        return Utf8CutLength(text.data(), text.size(), max);
    }

    static bool HaveString(const std::string& text, const std::string& part);
    // True when the first occurrence of the prefix is at position 0.
    static bool StartWith(const std::string& text, const std::string& prefix);
    // True only when the FIRST occurrence of the suffix ends the text: "a*b*"
    // does not end with "*". The query lexer relies on this.
    static bool EndWith(const std::string& text, const std::string& suffix);

    // Keeps A-Z a-z 0-9 - . / _, every other byte becomes %XX (upper-case
    // hex). The char* form returns a malloc'ed buffer the caller frees.
    static char* URLencode(const char* text);
    static std::string URLencode(const std::string& text);

    // The text as markup character data or an attribute value: & < > " '
    // become &amp; &lt; &gt; &quot; &apos;.
    static std::string MarkupEscape(const std::string& text);

    // Appends the maximal runs of non-delimiter bytes (no empty tokens).
    static void SplitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& tokens);

    // Replaces the quoted value of the attribute inside the first start tag
    // that begins "<" + element; leaves the text unchanged when any argument
    // is empty or the tag, attribute or quotes are not found.
    static void ReplaceValue(std::string& text, const std::string& element, const std::string& attribute,
                             const std::string& value);
};

// A value as a CSV field holds it: every double quote doubled, nothing else
// changed and no enclosing quotes added (the writer adds them).
void convert_csv_format(std::string& value);
// The same doubled form appended to `out`, the value left as it is.
void append_csv_format(std::string& out, std::string_view value);
