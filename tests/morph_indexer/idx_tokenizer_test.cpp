// Tokenizer, character classes, UTF-8 decoding and Johab arithmetic.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "../../src/IDX/IDX.2001/idx_tokenizer.h"

namespace {

// (type, UTF-8 text) of every token; text empty for separators.
std::vector<std::pair<int, std::string>> Tokens(const std::string& value, int opt, const char* dels = nullptr) {
    InitTokenizer(value.c_str(), dels);
    static std::vector<UTF32> tok(IDX_TOKEN_MAX);
    std::vector<std::pair<int, std::string>> out;
    int len = 0;
    for (int t; (t = GetNextToken(tok.data(), &len, opt)) != TOK_END;) {
        std::string s;
        if (t != TOK_SEPARATOR) {
            std::vector<char> u8(static_cast<size_t>(len) * 4 + 1);
            IDX_UTF32toUTF8(tok.data(), len, u8.data(), static_cast<int>(u8.size()));
            s = u8.data();
        }
        out.emplace_back(t, s);
    }
    return out;
}

using Toks = std::vector<std::pair<int, std::string>>;

struct TokCase {
    const char* name;
    std::string value;
    int opt;
    const char* dels;
    Toks want;
};

TEST(IdxTokenizer, TokensOfTheListedValues) {
    const std::vector<TokCase> cases = {
        {"plain splits digits", "abc123 def", 0, nullptr, {{55, "abc"}, {27, "123"}, {91, ""}, {55, "def"}}},
        {"opt1 joins", "abc123 def", 1, nullptr, {{55, "abc123"}, {91, ""}, {55, "def"}}},
        {"opt1 digit first", "123abc", 1, nullptr, {{27, "123abc"}}},
        {"special chars", "a(b", 2, nullptr, {{55, "a"}, {92, "("}, {55, "b"}}},
        {"paren is separator", "a(b", 0, nullptr, {{55, "a"}, {91, ""}, {55, "b"}}},
        {"only blanks", "    ", 0, nullptr, {}},
        {"leading blanks", "  word", 0, nullptr, {{91, ""}, {55, "word"}}},
        {"trailing jamo", "한국ㄱ", 0, nullptr, {{39, "한국"}}},
        {"fullwidth A is a symbol", "Ａ", 0, nullptr, {}},
        {"delimiters", "a b;;c", 0, ";", {{90, "a b"}, {90, "c"}}},
        {"latin 257 is one token", std::string(257, 'x'), 0, nullptr, {{55, std::string(257, 'x')}}},
        {"latin 258 is dropped",
         "a " + std::string(258, 'x') + " b",
         0,
         nullptr,
         {{55, "a"}, {91, ""}, {91, ""}, {55, "b"}}},
        // A joined run past the limit: from its 258th code point on only
        // letters are skipped, and the digits after them are a token.
        {"joined 258 leaves its last digit", std::string(250, 'x') + std::string(8, '1'), 1, nullptr, {{27, "1"}}},
        {"joined 302 leaves its digits", std::string(300, 'x') + "12 y", 1, nullptr, {{27, "12"}, {91, ""}, {55, "y"}}},
        {"joined 257 is one token", std::string(250, 'x') + std::string(7, '1'), 1, nullptr,
         {{55, std::string(250, 'x') + std::string(7, '1')}}},
    };
    for (const TokCase& c : cases) EXPECT_EQ(Tokens(c.value, c.opt, c.dels), c.want) << c.name;
}

// The tokens GetNextWord gives are GetNextToken's without the separators,
// each with the same history behind it and the same text around it.
TEST(IdxTokenizer, WordsAreTheTokensWithoutSeparators) {
    struct Seen {
        int type;
        std::vector<UTF32> text;
        std::vector<int> history;
        UTF32 glued, blank;
        bool operator==(const Seen&) const = default;
    };
    auto seen = [](int type, const UTF32* tok, int len) {
        Seen s{type, std::vector<UTF32>(tok, tok + len), {}, IDX_GluedBefore(len), IDX_BeforeBlank(len)};
        for (int k = 0; k >= -4; --k) s.history.push_back(IDX_PrevToken(k));
        return s;
    };
    const std::vector<std::pair<std::string, const char*>> values = {
        {"  a, b.. (c) 한국어 12ab ", nullptr},
        {"x (y", nullptr},
        {"a " + std::string(300, 'x') + "  b " + std::string(300, 'y'), nullptr},
        {std::string(300, 'x') + " " + std::string(258, 'z') + " q", nullptr},
        {"NPER 은, 100%로 (A1) 은  ", nullptr},
        {"a b;;c", ";"},
        {"", nullptr},
        {"   ", nullptr},
    };
    std::vector<UTF32> tok(IDX_TOKEN_MAX);
    for (const auto& [value, dels] : values)
        for (int opt = 0; opt <= 2; ++opt) {
            std::vector<Seen> tokens, words;
            int len = 0;
            InitTokenizer(value.c_str(), dels);
            for (int t; (t = GetNextToken(tok.data(), &len, opt)) != TOK_END;)
                if (t != TOK_SEPARATOR) tokens.push_back(seen(t, tok.data(), len));
            InitTokenizer(value.c_str(), dels);
            for (int t; (t = GetNextWord(tok.data(), &len, opt)) != TOK_END;) words.push_back(seen(t, tok.data(), len));
            EXPECT_TRUE(tokens == words) << value << " opt " << opt;
        }
}

TEST(IdxTokenizer, LongerValuesAfterShortOnesAndTheCodePointLimit) {
    // The value buffer grows with the values; each value is read whole and
    // only its own code points, and a value stays cut after IDX_VALUE_MAX
    // code points.
    const std::string longer = std::string(5000, ' ') + "한국어 text";
    const std::string capped = std::string(IDX_VALUE_MAX - 2, ' ') + "abcd";
    const std::vector<TokCase> cases = {
        {"short first", "ab", 0, nullptr, {{55, "ab"}}},
        {"longer next", longer, 0, nullptr, {{91, ""}, {39, "한국어"}, {91, ""}, {55, "text"}}},
        {"short again", "x", 0, nullptr, {{55, "x"}}},
        {"cut at the limit", capped, 0, nullptr, {{91, ""}, {55, "ab"}}},
        {"short after the limit", "cd", 0, nullptr, {{55, "cd"}}},
        {"empty", "", 0, nullptr, {}},
    };
    for (const TokCase& c : cases) EXPECT_EQ(Tokens(c.value, c.opt, c.dels), c.want) << c.name;
}

TEST(IdxTokenizer, PrevTokenLooksBackAtMostAsFarAsRecorded) {
    InitTokenizer("ab cd", nullptr);
    std::vector<UTF32> tok(IDX_TOKEN_MAX);
    int len;
    GetNextToken(tok.data(), &len, 0);
    GetNextToken(tok.data(), &len, 0);
    EXPECT_EQ(IDX_PrevToken(0), 91);
    EXPECT_EQ(IDX_PrevToken(-1), 55);
    EXPECT_EQ(IDX_PrevToken(-3), -1);
}

TEST(IdxTokenizer, ClassesOfBoundaryCodePoints) {
    const std::vector<std::pair<UTF32, int>> cases = {
        {'\t', 22},   {' ', 5},     {'\n', 5},     {'!', 79},      {'0', 27},    {0xD7, 79},
        {0xC0, 55},   {0x0400, 24}, {0x3042, 49},  {0x30A2, 49},   {0x3131, 45}, {0x1100, 45},
        {0x3400, 17}, {0x4DB5, 17}, {0x9FFF, 17},  {0xAC00, 39},   {0xD7A3, 39}, {0xE000, 71},
        {0xF900, 17}, {0xFF21, 81}, {0x20000, 17}, {0x110000, 45}, {0x2190, 81}};
    for (auto [c, cls] : cases) EXPECT_EQ(GetCodeType(c), cls) << std::hex << c;
}

TEST(IdxTokenizer, IllFormedUtf8SkipsTheLeadByteOnly) {
    // A stray lead byte announcing three bytes must not swallow "yz".
    const std::vector<std::pair<std::string, std::vector<UTF32>>> cases = {
        {"x\xE4yz", {'x', 'y', 'z'}},
        {"\xC0\xAF"
         "a",
         {'a'}},  // overlong: both bytes dropped, one at a time
        {"\xED\xA0\x80"
         "b",
         {'b'}},  // encoded surrogate
        {"\xF8"
         "c",
         {'c'}},
        {"\xEA\xB0\x80", {0xAC00}},  // well-formed
        // Three bytes about the leads that need no range of their own.
        {"\xE1\x80\x80\xEC\xBF\xBF\xEE\x80\x80\xEF\xBF\xBF", {0x1000, 0xCFFF, 0xE000, 0xFFFF}},
        {"\xE0\xA0\x80\xED\x9F\xBF", {0x0800, 0xD7FF}},
        {"\xED\x80\x80\xED\x95\x9C\xED\x9F\xBF", {0xD000, 0xD55C, 0xD7FF}},  // ED below the surrogates
        {"\xE0\x9F\xBF" "d", {'d'}},           // overlong: three bytes dropped
        {"\xE1\x7F\x80" "e", {0x7F, 'e'}},     // no continuation second
        {"\xE1\x80\xC0" "f", {'f'}},           // no continuation third
        {"g\xE1\x80", {'g'}},                // cut short at the end
        {"\xF0\x9F\x98\x80", {0x1F600}},   // four bytes
    };
    for (const auto& [in, want] : cases) {
        std::vector<UTF32> out(16);
        int n = IDX_UTF8toUTF32(in.c_str(), out.data(), 16);
        out.resize(n);
        EXPECT_EQ(out, want);
    }
}

// A destination shorter than the text takes its first code points, with
// the room ending at every place of an ASCII run read eight at a time.
TEST(IdxTokenizer, Utf8ToUtf32FillsTheRoomItHas) {
    const std::string text = std::string(20, 'a') + "\xED\x95\x9C" + std::string(10, 'b');
    std::vector<UTF32> whole(text.size());
    const int all = IDX_UTF8toUTF32(text.c_str(), whole.data(), static_cast<int>(whole.size()));
    ASSERT_EQ(all, 31);
    for (int cap = 0; cap <= 33; ++cap) {
        std::vector<UTF32> out(static_cast<size_t>(cap) + 1, 0xFFFFFFFF);
        const int n = IDX_UTF8toUTF32(text.c_str(), out.data(), cap);
        ASSERT_EQ(n, std::min(cap, all)) << cap;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + n, whole.begin())) << cap;
        EXPECT_EQ(out[static_cast<size_t>(cap)], 0xFFFFFFFF) << "written past the room, " << cap;
    }
}

// UTF-32 to UTF-8: whole characters within cap - 1 bytes; a surrogate
// ends the text; above U+10FFFF is U+FFFD.
TEST(IdxTokenizer, Utf32ToUtf8OfTheBoundaryCodePoints) {
    struct Case {
        std::vector<UTF32> text;
        int cap;
        std::string want;
    };
    const std::vector<Case> cases = {
        {{0x7F}, 2, "\x7F"},
        {{0x7F}, 1, ""},
        {{0x80}, 3, "\xC2\x80"},
        {{0x80}, 2, ""},
        {{0x7FF}, 3, "\xDF\xBF"},
        {{0x800}, 4, "\xE0\xA0\x80"},
        {{0x800}, 3, ""},
        {{0xD7FF}, 4, "\xED\x9F\xBF"},
        {{'a', 0xD800, 'b'}, 16, "a"},
        {{'a', 0xDFFF, 'b'}, 16, "a"},
        {{0xE000}, 4, "\xEE\x80\x80"},
        {{0xFFFF}, 4, "\xEF\xBF\xBF"},
        {{0x10000}, 5, "\xF0\x90\x80\x80"},
        {{0x10000}, 4, ""},
        {{0x10FFFF, 'z'}, 16, "\xF4\x8F\xBF\xBF" "z"},
        {{0x110000}, 4, "\xEF\xBF\xBD"},
        {{0xD55C, 0xD55C}, 6, "\xED\x95\x9C"},
        {{0xD55C, 0xD55C}, 7, "\xED\x95\x9C\xED\x95\x9C"},
        {{'a', 0xE9, 0xD55C, 0x1F600}, 16, "a\xC3\xA9\xED\x95\x9C\xF0\x9F\x98\x80"},
        // ASCII runs of four and more, and a run that ends one short of four.
        {{'A', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 28, "Abcdefghi"},
        {{'a', 'b', 'c', 0xD55C, 'd', 'e', 'f', 'g'}, 25, "abc\xED\x95\x9C" "defg"},
        {{'a', 'b', 'c', 'd', 0xD800, 'e', 'f', 'g'}, 25, "abcd"},
        {{}, 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> out(static_cast<size_t>(c.cap) + 1, '#');
        const int n = IDX_UTF32toUTF8(c.text.data(), static_cast<int>(c.text.size()), out.data(), c.cap);
        EXPECT_EQ(std::string(out.data(), static_cast<size_t>(n)), c.want) << c.want.size() << " cap " << c.cap;
        EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
        EXPECT_EQ(out[static_cast<size_t>(c.cap)], c.cap == n ? '\0' : '#') << "written past cap";
    }
}

// The KS X 1001 syllables' codes stand in ma_codes_test (CodeTablesOfEachCharacter).
TEST(IdxTokenizer, JohabOfTheLastSyllableAndEveryRoundTrip) {
    EXPECT_EQ(ucs2_to_johab(0xD7A3), 0xD3BD);  // 힣, not in KS X 1001
    for (UTF32 c = 0xAC00; c <= 0xD7A3; ++c) ASSERT_EQ(johab_to_ucs2(ucs2_to_johab(c)), c);
}

}  // namespace
