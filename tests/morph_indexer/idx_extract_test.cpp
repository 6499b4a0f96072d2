// Term extraction by index type through IDX_MainProc, word pairs, request
// 130, and values that are too long, empty or ill-formed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../src/IDX/IDX.2001/idx_extract.h"
#include "../../src/IDX/IDX.2001/idx_terms.h"
#include "../../src/IDX/IDX.2001/idx_utf.h"
#include "idx_test_util.h"

namespace {

using Terms = std::vector<IdxTerm>;

class IdxExtract : public ::testing::Test {
protected:
    TermArray arr;
};

struct Case {
    const char* name;
    unsigned char req;
    std::string value;
    Terms want;
};

TEST_F(IdxExtract, TermsOfTheListedValues) {
    const std::vector<Case> cases = {
        {"as-is trims and lower-cases", 102, "  Hello World \n", {{"hello world", 0, 0}}},
        {"as-is of blanks", 102, "  \n ", {}},
        {"numeric trims", 103, " 12.50 ", {{"12.50", 0, 0}}},
        {"by char numbers across blanks", 105, "ab cd", {{"a", 0, 1}, {"b", 0, 2}, {"c", 0, 4}, {"d", 0, 5}}},
        {"by char lower-cases latin only", 105, "Aб", {{"a", 0, 1}, {"б", 0, 2}}},
        {"by token", 104, "Abc123 xyz", {{"abc123", 55, 1}, {"xyz", 55, 2}}},
        {"by token keeps hangul and digits", 104, "한국 2024", {{"한국", 39, 1}, {"2024", 27, 2}}},
        // ASCII tokens and tokens with a non-ASCII letter anywhere in them
        // take different conversions; only A-Z are lower-cased.
        {"by token latin beyond ascii",
         104,
         "ÉCOLE abcé Naïve 7é Привет",
         {{"École", 55, 1}, {"abcé", 55, 2}, {"naïve", 55, 3}, {"7é", 27, 4}, {"Привет", 24, 5}}},
        // Tokens of more than 128 code points are not indexed; the word
        // numbers skip them too.
        {"by token up to 128 code points",
         104,
         "A" + std::string(127, 'Q') + " " + std::string(129, 'b') + " Z9",
         {{"a" + std::string(127, 'q'), 55, 1}, {"z9", 55, 2}}},
        {"dna drops non-letters", 116, "ACGT-ACGT-ACG", {{"acgtacgtacg", 0, 1}}},
        {"dna two windows", 117, "acgtacgtacgt", {{"acgtacgtacg", 0, 1}, {"cgtacgtacgt", 0, 2}}},
        {"dna too short", 116, "acgtacgtac", {}},
        {"protein one window", 118, "abcde", {{"abcde", 1, 1}}},
        {"protein two windows", 118, "abcdef", {{"abcde", 1, 1}, {"bcdef", 1, 2}}},
        {"do not index", 101, "abc", {}},
        {"as count gives nothing", 119, "abc", {}},
        {"unknown code", 150, "abc", {}},
        {"only separators", 104, " ,.;\t\n ", {}},
        {"only separators by char", 105, " - - ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Extract(arr, c.req, c.value), c.want) << c.name;
}

TEST_F(IdxExtract, AsIsRangesAndDeletion) {
    STRUCT_OPTION_IDX o = NoOptions();
    o.off_num = 1;
    o.idx_offset[0] = {0, 3};
    EXPECT_EQ(Extract(arr, 102, "abcdef", o), (Terms{{"abc", 0, 0}}));
    // A range ending on the last code point is indexed.
    EXPECT_EQ(Extract(arr, 102, "ABC", o), (Terms{{"abc", 0, 0}}));
    EXPECT_EQ(Extract(arr, 102, "ab", o), Terms{});
    o.off_num = 2;
    o.idx_offset[1] = {2, 2};
    EXPECT_EQ(Extract(arr, 102, "가나다라", o), (Terms{{"가나다", 0, 0}, {"다라", 0, 0}}));
    // Ranges are a 102 option only.
    EXPECT_EQ(Extract(arr, 103, "abcdef", o), (Terms{{"abcdef", 0, 0}}));

    STRUCT_OPTION_IDX d = NoOptions();
    char dash[] = "-";
    d.dCode = dash;
    EXPECT_EQ(Extract(arr, 102, "12-34", d), (Terms{{"1234", 0, 0}}));
    EXPECT_EQ(Extract(arr, 104, "a-b c", d), (Terms{{"a", 55, 1}, {"b", 55, 2}, {"c", 55, 3}}));
}

TEST_F(IdxExtract, DelimitersApplyToTokensOnly) {
    STRUCT_OPTION_IDX o = NoOptions();
    char semi[] = ";";
    o.dels = semi;
    EXPECT_EQ(Extract(arr, 104, "New York;LA", o), (Terms{{"new york", 90, 1}, {"la", 90, 2}}));
    EXPECT_EQ(Extract(arr, 105, "a;b", o), (Terms{{"a", 0, 1}, {"b", 0, 3}}));
}

TEST_F(IdxExtract, WordPairs) {
    STRUCT_OPTION_IDX o = NoOptions();
    o.idx_bigram = 1;
    // Pairs join neighbours of one kind: 'a'(1) 'b'(2) pair, 'c'(4) does not.
    arr[0] = {};
    arr[1] = {};
    arr[2] = {};
    const char* keys[] = {"a", "b", "c"};
    const unsigned words[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(arr[i].key, keys[i]);
        arr[i].keyLen = 1;
        arr[i].psgNum = 0;
        arr[i].wordNum = words[i];
    }
    ASSERT_EQ(IDX_AddIndexBigram(arr.get(), 3, IDX_MAX_TERMS), 4);
    EXPECT_EQ(KeyOf(arr[3]), "a^b");
    EXPECT_EQ(arr[3].psgNum, ~0u);
    EXPECT_EQ(arr[3].wordNum, 1u);

    EXPECT_EQ(Extract(arr, 104, "ab cd ef", o),
              (Terms{{"ab", 55, 1}, {"cd", 55, 2}, {"ef", 55, 3}, {"ab^cd", ~55u, 1}, {"cd^ef", ~55u, 2}}));
    // 102 never gets pairs.
    EXPECT_EQ(Extract(arr, 102, "ab cd", o), (Terms{{"ab cd", 0, 0}}));
}

TEST_F(IdxExtract, TermsAndPairsAreCutAtACharacterBoundary) {
    // 100 syllables (300 bytes) as one token: the key keeps 85 whole ones.
    std::string word;
    for (int i = 0; i < 100; ++i) word += "가";
    Terms t = Extract(arr, 104, word);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].key.size(), 255u);
    EXPECT_EQ(arr[0].key[255], '\0');
    // The whole value keeps at most 255 bytes, also at a character boundary.
    t = Extract(arr, 102, word);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].key.size(), 255u);

    STRUCT_OPTION_IDX o = NoOptions();
    o.idx_bigram = 1;
    std::string w2;
    for (int i = 0; i < 60; ++i) w2 += "나";  // 180 bytes
    t = Extract(arr, 104, w2 + " " + w2, o);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].key.size(), 180u + 1 + 75u);  // cut to the 256-byte key
    EXPECT_EQ(t[2].key.substr(0, 181), w2 + "^");
}

TEST_F(IdxExtract, HighlightModeEmitsEveryCharacterWithItsClass) {
    STRUCT_OPTION_IDX o = NoOptions();
    o.highlight = 1;
    EXPECT_EQ(Extract(arr, 112, "a b", o), (Terms{{"a", 0, 0}, {" ", 0, 1}, {"b", 0, 2}}));
    EXPECT_EQ(arr[0].c_type, 55);
    EXPECT_EQ(arr[1].c_type, 5);
    // Not in highlight mode: Latin words whole, other words by character.
    EXPECT_EQ(Extract(arr, 112, "Word 한국", NoOptions()), (Terms{{"word", 0, 1}, {"한", 0, 3}, {"국", 0, 4}}));
}

TEST_F(IdxExtract, HanjaToHangulPieces) {
    // 300 bytes: a 256-byte piece numbered 0 and a 44-byte piece numbered 1.
    std::string v(300, 'x');
    int n = 0;
    Terms t = Extract(arr, 130, v, NoOptions(), &n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(arr[0].keyLen, 256u);
    EXPECT_EQ(arr[0].wordNum, 0u);
    EXPECT_EQ(arr[1].keyLen, 44u);
    EXPECT_EQ(arr[1].wordNum, 1u);
    t = Extract(arr, 130, std::string(200, 'y'), NoOptions(), &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(arr[0].wordNum, 1u);
    // Exactly 512 bytes: two full pieces and an empty last one.
    Extract(arr, 130, std::string(512, 'z'), NoOptions(), &n);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(arr[2].keyLen, 0u);
}

TEST_F(IdxExtract, LongAndIllFormedValues) {
    // A 1 MB value: only the first 1,000,000 code points are tokenized.
    std::string big;
    big.reserve(1 << 20);
    while (big.size() < (1u << 20)) big += "word ";
    int n = 0;
    Extract(arr, 104, big, NoOptions(), &n);
    EXPECT_EQ(n, 200000);
    Extract(arr, 105, big, NoOptions(), &n);
    EXPECT_EQ(n, 800000);
    std::string v2 = big;
    Extract(arr, 102, v2, NoOptions(), &n);
    EXPECT_EQ(n, 1);
    // The array capacity is respected.
    std::vector<char> copy(big.begin(), big.end());
    copy.push_back('\0');
    EXPECT_EQ(IDX_MainProcN(105, copy.data(), arr.get(), 1000, 1, NoOptions()), 1000);

    // A lone lead byte is dropped; the letters after it stay.
    EXPECT_EQ(Extract(arr, 104,
                      "ab\xE4"
                      "cd ef"),
              (Terms{{"abcd", 55, 1}, {"ef", 55, 2}}));
}

}  // namespace

namespace {

long ResidentPages() {
    long size = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
    std::fclose(f);
    return resident;
}

TEST(IdxTermArray, FullArrayCostsOnlyWhatIsWritten) {
    long before = ResidentPages();
    POSTINFO* t = IDX_AllocPostInfo(IDX_MAX_TERMS);
    ASSERT_NE(t, nullptr);
    char v[] = "one two three";
    EXPECT_EQ(IDX_MainProc(104, v, t, 1, NoOptions()), 3);
    t[IDX_MAX_TERMS - 1].keyLen = 1;  // the last entry is usable
    long grown = ResidentPages() - before;
    EXPECT_LT(grown * 4096, 16L << 20) << "pages of the 272 MB array were touched";
    IDX_FreePostInfo(t, IDX_MAX_TERMS);
    EXPECT_EQ(IDX_AllocPostInfo(0), nullptr);
}

}  // namespace

namespace {

bool WellFormedUtf8(const std::string& s) {
    std::vector<UTF32> out(s.size() + 1);
    int n = IDX_UTF8toUTF32(s.c_str(), out.data(), static_cast<int>(out.size()));
    std::vector<char> back(s.size() * 4 + 1);
    IDX_UTF32toUTF8(out.data(), n, back.data(), static_cast<int>(back.size()));
    return s == back.data();
}

TEST(IdxAllTypes, KeysStayWithinTheKeyAndWellFormed) {
    // Long words of every class, Hanja with readings, separators of all kinds.
    std::string value;
    for (int i = 0; i < 40; ++i) value += "大韓民國";
    value += " Ünïcödé ";
    for (int i = 0; i < 130; ++i) value += "가";
    value += " " + std::string(200, 'q') + "123 привет ひらがな \xEE\x80\x80 ★(x)+y, 12-34\n\tz";
    TermArray arr;
    const unsigned char reqs[] = {102, 103, 104, 105, 106, 107, 112, 113, 116, 117, 118};
    for (int variant = 0; variant < 4; ++variant) {
        STRUCT_OPTION_IDX o = NoOptions();
        o.idx_bigram = 1;
        o.hj_hg = variant & 1;
        o.hanja = 1110;
        o.highlight = variant >> 1;
        for (unsigned char req : reqs) {
            int n = 0;
            Terms t = Extract(arr, req, value, o, &n);
            for (int i = 0; i < n; ++i) {
                ASSERT_LE(arr[i].keyLen, 256u);
                ASSERT_TRUE(WellFormedUtf8(t[i].key)) << int(req) << " term " << i;
            }
        }
    }
    // Random bytes through every request: nothing is read or written out of bounds.
    unsigned seed = 12345;
    for (int round = 0; round < 50; ++round) {
        std::string junk(1 + round * 37, ' ');
        for (char& c : junk) {
            seed = seed * 1103515245 + 12345;
            c = static_cast<char>((seed >> 16) & 0xFF);
            if (c == 0) c = ' ';
        }
        for (unsigned char req : reqs) Extract(arr, req, junk);
        Extract(arr, 130, junk);
    }
}

}  // namespace

namespace {

// Lowering touches A-Z only, also in the bytes of UTF-8 characters (whose
// low seven bits may read as a capital) and at either side of an eight-byte
// step.
TEST(IdxStrlower, LowersAsciiCapitalsOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"AZaz@[`{09", "azaz@[`{09"},
        {"ABCDEFGH", "abcdefgh"},
        {"ABCDEFGHI", "abcdefghi"},
        {"\xC1\xDA\xE1\xFA\xC1\xDA\xE1\xFA" "AZ", "\xC1\xDA\xE1\xFA\xC1\xDA\xE1\xFA" "az"},
        {"\xED\x95\x9C\xEA\xB8\x80 QUARVEL Db", "\xED\x95\x9C\xEA\xB8\x80 quarvel db"},
    };
    for (const auto& [in, want] : cases) {
        std::string v = in;
        strlower(v.data(), v.size());
        EXPECT_EQ(v, want) << in;
    }
}

TEST(IdxFilterSecVal, TrimsBlanksAndNewlinesOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\n  a\nb  \n", "a b"}, {"    ", ""}, {"", ""}, {"\tx \r", "\tx \r"}, {"x\n\ny", "x  y"}};
    for (const auto& [in, want] : cases) {
        std::vector<char> v(in.begin(), in.end());
        v.push_back('\0');
        EXPECT_EQ(IDX_FilterSecVal(v.data()), 1);
        EXPECT_EQ(std::string(v.data()), want) << in;
    }
}

}  // namespace
