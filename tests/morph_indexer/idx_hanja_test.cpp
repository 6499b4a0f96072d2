// Hanja services: the generated map and tables (found under the build
// tree's lib/q_dic), readings and variants in the index types, the
// initial-sound rule, and the loaders' limits. The tables are loaded
// directly, so that no test attaches the shared dictionaries.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../src/IDX/IDX.2001/idx_hanja.h"
#include "idx_test_util.h"

namespace {

using Terms = std::vector<IdxTerm>;
const std::string kDicDir = std::string(QUARVEL_BUILD_DIR) + "/lib/q_dic";

class IdxHanja : public ::testing::Test {
protected:
    void SetUp() override { IDX_LoadHanjaTables(kDicDir.c_str()); }
    TermArray arr;
};

TEST_F(IdxHanja, UsualReadingsOfTheMap) {
    const std::vector<std::pair<uint32_t, const char*>> cases = {{0x4E00, "일"}, {0x5927, "대"}, {0x97D3, "한"},
                                                                 {0x5B78, "학"}, {0x6A02, "악"}, {0x3400, "구"},
                                                                 {0xF900, "개"}, {0xF9B4, "영"}, {0xFA2D, "학"}};
    for (auto [c, want] : cases) {
        char u[5] = {};
        IDX_PutUTF8(HjHgMap[c], u);
        EXPECT_STREQ(u, want) << std::hex << c;
    }
    EXPECT_EQ(HjHgMap['a'], 'a');
    EXPECT_EQ(HjHgMap[0xAC00], 0xAC00);

    char out[64];
    Hanja2Hangul_UTF8("大韓民國 2024", out);
    EXPECT_STREQ(out, "대한민국 2024");
    Hanja2Hangul_UTF8("abc 한국 \xF0\xA0\x80\x80", out);  // U+20000 stays
    EXPECT_STREQ(out, "abc 한국 \xF0\xA0\x80\x80");
}

TEST_F(IdxHanja, HanjaAsHangulInTheIndexTypes) {
    STRUCT_OPTION_IDX o = NoOptions();
    o.hj_hg = 1;
    EXPECT_EQ(Extract(arr, 104, "大韓民國 만세", o), (Terms{{"대한민국", 17, 1}, {"만세", 39, 2}}));
    EXPECT_EQ(Extract(arr, 104, "大韓民國", NoOptions()), (Terms{{"大韓民國", 17, 1}}));
    EXPECT_EQ(Extract(arr, 105, "韓國", o), (Terms{{"한", 0, 1}, {"국", 0, 2}}));
    EXPECT_EQ(Extract(arr, 102, " 大韓 ", o), (Terms{{"대한", 0, 0}}));
    EXPECT_EQ(Extract(arr, 130, "大韓民國"), (Terms{{"대한민국", 0, 1}}));
    // 107 trims the value in place but converts only its whole-value term, so
    // the analysis that follows still sees the Hanja.
    char v107[] = " 大韓 ";
    ASSERT_GE(IDX_MainProc(107, v107, arr.get(), 1, o), 1);
    EXPECT_EQ(KeyOf(arr[0]), "대한");
    EXPECT_STREQ(v107, "大韓");
    // Readings of 李 ('리 이'): each reading, then its initial-sound form.
    EXPECT_EQ(Extract(arr, 112, "李", o), (Terms{{"李", 0, 1}, {"리", 1000, 1}, {"이", 1000, 1}, {"이", 1000, 1}}));
    EXPECT_EQ(Extract(arr, 112, "李", NoOptions()), (Terms{{"李", 0, 1}}));
}

// The initial-sound rule on readings: ㄴ and ㄹ before ㅑ ㅕ ㅖ ㅛ ㅠ ㅣ become
// ㅇ, ㄹ before any other vowel ㄴ; vowel and final stay. Every syllable is
// tried: the readings that change (55 of the Hanja table's) follow the rule.
TEST_F(IdxHanja, InitialSoundRule) {
    const struct {
        const char* reading;
        const char* read_as;
    } checked[] = {{"리", "이"}, {"로", "노"}, {"녀", "여"}, {"력", "역"}, {"량", "양"},
                   {"뢰", "뇌"}, {"뉴", "유"}, {"례", "예"}, {"립", "입"}, {"냥", "양"}};
    for (const auto& c : checked) {
        char d[8] = {};
        ASSERT_EQ(DuemConv(c.reading, d), 1) << c.reading;
        EXPECT_STREQ(d, c.read_as);
    }
    auto utf8 = [](char32_t c) {
        return std::string{char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    };
    constexpr int kN = 2, kR = 5, kIeung = 11;  // initial indexes of ㄴ ㄹ ㅇ
    int changed = 0;
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c) {
        char d[8] = {};
        if (!DuemConv(utf8(c).c_str(), d)) continue;
        ++changed;
        const int cho = int(c - 0xAC00) / 588, jung = int(c - 0xAC00) % 588 / 28;
        const bool yotized = jung == 2 || jung == 6 || jung == 7 || jung == 12 || jung == 17 || jung == 20;
        ASSERT_TRUE(cho == kR || (cho == kN && yotized)) << utf8(c);
        const int to = yotized ? kIeung : kN;
        EXPECT_EQ(std::string(d), utf8(c + char32_t((to - cho) * 588))) << utf8(c);
    }
    EXPECT_EQ(changed, 55);
    char d[8] = {};
    EXPECT_EQ(DuemConv("가", d), 0);
    EXPECT_EQ(DuemConv("너", d), 0);
    EXPECT_EQ(DuemConv("", d), 0);
}

TEST_F(IdxHanja, VariantListsByOption) {
    ASSERT_EQ(LoadHanjaVariantTable(QUARVEL_TEST_DATA "/idx_hv_table"), 1);
    ASSERT_EQ(IDX_HanjaVariantCount(), 3);
    auto keys = [&](int option) {
        std::vector<std::string> k;
        int n = AppendHanjaVariableToPostInfo(0x4E00, arr.get(), 7, option, 100);
        for (int i = 0; i < n; ++i) {
            k.push_back(KeyOf(arr[i]));
            EXPECT_EQ(arr[i].wordNum, 7u);
        }
        return k;
    };
    EXPECT_EQ(keys(1110), (std::vector<std::string>{"丁", "丂", "七", "丄"}));
    EXPECT_EQ(keys(100), (std::vector<std::string>{"丂", "七"}));
    EXPECT_EQ(keys(9), (std::vector<std::string>{}));
    // The list selected last on a line carries over to the next line.
    const HVARIANT* e = GetHanjaVariantInfo(0x4E08);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->T_val[0], 0x4E09u);
    EXPECT_EQ(e->T_val[1], HVARIANT_END);
    // A list keeps nine codes.
    e = GetHanjaVariantInfo(0x4E10);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->T_val[8], 0x4E19u);
    EXPECT_EQ(e->T_val[9], HVARIANT_END);
    EXPECT_EQ(GetHanjaVariantInfo(0x4E01), nullptr);
    // Variants in INDEX_BY_MIX_CHAR follow the character.
    STRUCT_OPTION_IDX o = NoOptions();
    o.hanja = 10;
    EXPECT_EQ(Extract(arr, 112, "一", o), (Terms{{"一", 0, 1}, {"丁", 0, 1}}));

    ASSERT_EQ(LoadHanjaVariantTable(QUARVEL_TEST_DATA "/idx_hv_empty_first"), 1);
    EXPECT_EQ(IDX_HanjaVariantCount(), 0);
    EXPECT_EQ(LoadHanjaVariantTable(QUARVEL_TEST_DATA "/no_such_file"), 0);
}

TEST_F(IdxHanja, ReloadingKeepsTheFileEntriesOnce) {
    int once = IDX_HanjaVariantCount();
    ASSERT_GT(once, 0);
    IDX_LoadHanjaTables(kDicDir.c_str());
    EXPECT_EQ(IDX_HanjaVariantCount(), once);
    // A directory without tables loads none, and the readings go with them.
    IDX_LoadHanjaTables("/nonexistent-dir");
    EXPECT_EQ(IDX_HanjaVariantCount(), 0);
    char r[64];
    EXPECT_EQ(GetHangulChars(0x674E, r), 0);
    EXPECT_EQ(Extract(arr, 112, "李", NoOptions()), (Terms{{"李", 0, 1}}));
    // A root whose dictionary directory exceeds 511 bytes is refused.
    IDX_LoadHanjaTables(kDicDir.c_str());
    EXPECT_EQ(IDX_InitIDX(std::string(600, 'x').c_str()), -5300);
    EXPECT_EQ(IDX_HanjaVariantCount(), 0);  // a failed initialisation keeps no table
    EXPECT_EQ(IDX_InitIDX(nullptr), -5300);
}

// Initialisation only names the table files; the first lookup of a table
// reads it, and what it finds is what an immediate load would have found.
TEST_F(IdxHanja, TablesNamedAtInitialisationAreReadByTheirFirstLookup) {
    const int loaded = IDX_HanjaVariantCount();
    char want[64] = {};
    ASSERT_EQ(GetHangulChars(0x674E, want), 1);

    IDX_DeferHanjaTables(kDicDir.c_str());
    char r[64] = {};
    ASSERT_EQ(GetHangulChars(0x674E, r), 1);
    EXPECT_STREQ(r, want);
    EXPECT_EQ(IDX_HanjaVariantCount(), loaded);
    STRUCT_OPTION_IDX o = NoOptions();
    o.hj_hg = 1;
    IDX_DeferHanjaTables(kDicDir.c_str());
    EXPECT_EQ(Extract(arr, 112, "李", o), (Terms{{"李", 0, 1}, {"리", 1000, 1}, {"이", 1000, 1}, {"이", 1000, 1}}));
    o.hanja = 10;
    IDX_DeferHanjaTables(kDicDir.c_str());
    EXPECT_NE(GetHanjaVariantInfo(0x4E00), nullptr);

    // Missing files leave both tables empty, silently, as an immediate load does.
    IDX_DeferHanjaTables("/nonexistent-dir");
    EXPECT_EQ(GetHangulChars(0x674E, r), 0);
    EXPECT_EQ(IDX_HanjaVariantCount(), 0);
    EXPECT_EQ(Extract(arr, 112, "李", o), (Terms{{"李", 0, 1}}));

    // A table loaded directly is not replaced by the deferred read of its file.
    IDX_DeferHanjaTables(kDicDir.c_str());
    ASSERT_EQ(LoadHanjaVariantTable(QUARVEL_TEST_DATA "/idx_hv_table"), 1);
    EXPECT_EQ(IDX_HanjaVariantCount(), 3);
    EXPECT_EQ(GetHangulChars(0x674E, r), 1);  // the readings' file is still read
    // A cleared table stays empty.
    IDX_DeferHanjaTables(kDicDir.c_str());
    IDX_ClearHanjaTables();
    EXPECT_EQ(IDX_HanjaVariantCount(), 0);
    EXPECT_EQ(GetHangulChars(0x674E, r), 0);
}

TEST_F(IdxHanja, GeneratedTablesRespectTheLoaderLimits) {
    std::ifstream tbl(kDicDir + "/HANJA2HANGUL.TBL", std::ios::binary);
    ASSERT_TRUE(tbl);
    std::string line;
    ASSERT_TRUE(std::getline(tbl, line));
    EXPECT_EQ(line.substr(line.size() - 3), "$$$");  // loses four bytes with the newline
    unsigned first = std::stoul(line.substr(2, 4), nullptr, 16), last = first;
    size_t rows = 1;
    while (std::getline(tbl, line)) {
        ++rows;
        unsigned c = std::stoul(line.substr(2, 4), nullptr, 16);
        ASSERT_GT(c, last) << line;
        last = c;
        ASSERT_EQ(line[6], '\t');
        ASSERT_EQ(line.back(), '$');
        ASSERT_LE(line.size() - 8, 49u) << line;
    }
    EXPECT_LT(last - first, 70000u);
    EXPECT_EQ(rows, 27786u);

    std::ifstream hv(kDicDir + "/hv_table", std::ios::binary);
    ASSERT_TRUE(hv);
    size_t entries = 0;
    unsigned prev = 0;
    while (std::getline(hv, line)) {
        ++entries;
        unsigned c = std::stoul(line.substr(2), nullptr, 16);
        ASSERT_GT(c, prev);
        prev = c;
        size_t inList = 0;
        for (size_t p = line.find(' '); p != std::string::npos; p = line.find(' ', p + 1)) {
            if (line[p + 1] == '$')
                inList = 0;
            else
                ASSERT_LE(++inList, 9u) << line;
        }
    }
    EXPECT_LE(entries, 11877u);
    EXPECT_EQ(static_cast<int>(entries), IDX_HanjaVariantCount());
    char r[64];
    ASSERT_EQ(GetHangulChars(0x6A02, r), 1);
    EXPECT_STREQ(r, "악 낙 락 요");
    ASSERT_EQ(GetHangulChars(0x3400, r), 1);  // the first line's row
    EXPECT_STREQ(r, "구");
}

}  // namespace
