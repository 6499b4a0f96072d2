// Tokenizer, character classes, UTF-8 decoding and Johab arithmetic.
#include <gtest/gtest.h>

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
    };
    for (const TokCase& c : cases) EXPECT_EQ(Tokens(c.value, c.opt, c.dels), c.want) << c.name;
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
    };
    for (const auto& [in, want] : cases) {
        std::vector<UTF32> out(16);
        int n = IDX_UTF8toUTF32(in.c_str(), out.data(), 16);
        out.resize(n);
        EXPECT_EQ(out, want);
    }
}

// The KS X 1001 syllables' codes stand in ma_codes_test (CodeTablesOfEachCharacter).
TEST(IdxTokenizer, JohabOfTheLastSyllableAndEveryRoundTrip) {
    EXPECT_EQ(ucs2_to_johab(0xD7A3), 0xD3BD);  // 힣, not in KS X 1001
    for (UTF32 c = 0xAC00; c <= 0xD7A3; ++c) ASSERT_EQ(johab_to_ucs2(ucs2_to_johab(c)), c);
}

}  // namespace
