// The engine object's texts and small services that need no volume: index
// type names, the word lists, the set key, the section-list and highlight
// texts, the special group-by form and sorted-set keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../../src/varivuz/src/redo_fields.h"
#include "common/test_files.h"
#include "common/test_programs.h"
#include "varivuz/Redo.h"
#include "varivuz/index_type_names.h"
#include "varivuz/word_lists.h"

namespace {

TEST(IndexTypeNames, NamesAndCodesConvertExactly) {
    struct Case {
        const char* name;
        unsigned char code;
    } cases[] = {{"DO_NOT_INDEX", 101},     {"INDEX_AS_IS", 102},     {"INDEX_AS_IS_MA", 107},
                 {"INDEX_AS_NUMERIC", 103}, {"INDEX_BY_CHAR", 105},   {"INDEX_BY_MIX_CHAR", 112},
                 {"INDEX_BY_MA", 106},      {"INDEX_BY_MIX_MA", 113}, {"INDEX_BY_TOKEN", 104},
                 {"INDEX_DNA", 116},        {"INDEX_TRDNA", 117},     {"INDEX_PROTEIN", 118}};
    for (const Case& c : cases) {
        EXPECT_EQ(Convert2IDXType(c.name), c.code) << c.name;
        EXPECT_EQ(Convert2idxtype(c.code), c.name) << int(c.code);
        EXPECT_TRUE(ValidIndexType(c.name)) << c.name;
    }
    EXPECT_EQ(Convert2IDXType("index_by_mix_ma"), 120);
    EXPECT_EQ(Convert2IDXType("INDEX_AS_COUNT"), 120);
    EXPECT_EQ(Convert2IDXType(""), 120);
    EXPECT_EQ(Convert2idxtype(119), "BAD_QUARVEL_INDEX_TYPE");
    EXPECT_EQ(Convert2idxtype(0), "BAD_QUARVEL_INDEX_TYPE");
    EXPECT_EQ(Convert2idxtype(120), "");
    EXPECT_TRUE(ValidIndexType(""));
    EXPECT_FALSE(ValidIndexType("INDEX_AS_COUNT"));
}

TEST(WordLists, SortedWholeWordLookups) {
    for (const WordList* list : {&verbs, &adverbs, &manual_stopwords, &verbal_nouns, &stem_usages}) {
        ASSERT_GT(list->count, 0u);
        // ascending byte order without duplicates or empty words, the slot
        // one byte wider than the longest word
        std::size_t unordered = 0, longest = 0;
        for (std::size_t i = 0; i < list->count; ++i) {
            if (i > 0 && std::strcmp(list->word(i - 1), list->word(i)) >= 0) ++unordered;
            longest = std::max(longest, strnlen(list->word(i), list->slotWidth));
        }
        EXPECT_EQ(unordered, 0u);
        EXPECT_GT(strnlen(list->word(0), list->slotWidth), 0u);
        EXPECT_EQ(list->slotWidth, longest + 1);
    }
    EXPECT_TRUE(is_verb("먹다"));
    EXPECT_TRUE(is_verb(verbs.word(0)));
    EXPECT_TRUE(is_verb(verbs.word(verbs.count - 1)));
    EXPECT_FALSE(is_verb("먹"));      // a prefix of a verb
    EXPECT_FALSE(is_verb("먹다가"));  // a verb with an ending after it
    EXPECT_FALSE(is_verb(""));
    EXPECT_TRUE(is_adverb("매우"));
    EXPECT_FALSE(is_adverb("먹다"));
}

TEST(WordLists, CommonKoreanWordsInTheirLists) {
    struct Case {
        const char* word;
        bool (*lookup)(const char*);
    };
    const Case kFound[] = {
        // verbs and adjectives in dictionary form, regular and irregular
        {"가다", is_verb}, {"먹다", is_verb}, {"하다", is_verb}, {"있다", is_verb}, {"만들다", is_verb},
        {"돕다", is_verb}, {"듣다", is_verb}, {"아름답다", is_verb}, {"빠르다", is_verb}, {"설치하다", is_verb},
        // surface forms: plain, polite, past, connective, adnominal
        {"먹는다", is_verb}, {"먹었다", is_verb}, {"먹습니다", is_verb}, {"합니다", is_verb}, {"갑니다", is_verb},
        {"있습니다", is_verb}, {"했습니다", is_verb}, {"먹어요", is_verb}, {"먹었어요", is_verb}, {"먹고", is_verb},
        {"먹어서", is_verb}, {"먹으며", is_verb}, {"먹으면", is_verb}, {"먹지만", is_verb}, {"먹는", is_verb},
        {"먹은", is_verb}, {"먹을", is_verb}, {"먹던", is_verb}, {"먹었던", is_verb}, {"봤다", is_verb},
        {"도와서", is_verb}, {"들어서", is_verb}, {"아름다운", is_verb}, {"빠르게", is_verb},
        {"설치했습니다", is_verb}, {"설치하여", is_verb}, {"사용됩니다", is_verb},
        // adverbs
        {"매우", is_adverb}, {"다시", is_adverb}, {"빨리", is_adverb}, {"자주", is_adverb}, {"천천히", is_adverb},
        {"자세히", is_adverb}, {"이미", is_adverb},
        // verbal nouns
        {"공부", is_verbal_noun}, {"설치", is_verbal_noun}, {"사용", is_verbal_noun}, {"변경", is_verbal_noun},
        {"저장", is_verbal_noun}, {"검색", is_verbal_noun}, {"연구", is_verbal_noun},
        // stem usages and manual stop words
        {"했습니다", is_stem_usage}, {"있었다", is_stem_usage}, {"되었습니다", is_stem_usage},
        {"그것", is_manual_stopword}, {"다섯", is_manual_stopword}, {"우리", is_manual_stopword},
    };
    for (const Case& c : kFound) EXPECT_TRUE(c.lookup(c.word)) << c.word;
    // Nouns, nouns with a particle after them, and the spellings that are a
    // noun as well as a verb form (가게 of 가다) or an adverb (높이) are in no
    // list; 학교 and 문서 are no verbal nouns (사고 is one, of 사고하다).
    const char* const kNone[] = {"학교", "문서", "학교에서", "사과를", "공부를", "문서가", "파일을",
                                 "학생들이", "가게", "높이", "먹다가", "먹었다가"};
    for (const char* w : kNone)
        EXPECT_FALSE(is_verb(w) || is_adverb(w) || is_verbal_noun(w) || is_manual_stopword(w) || is_stem_usage(w))
            << w;
}

// A noun that hunspell-ko pairs with N하다 is a verbal noun even where the
// hand-written main vocabulary reads it as a plain noun first (설정 32 33,
// 입력 32): the list holds every such noun of the source.
TEST(WordLists, EveryNounOfTheSourceWithHadaIsAVerbalNoun) {
    for (const char* w : {"설정", "입력", "실행", "표시", "편집", "검색", "저장", "삭제", "변경", "선택", "사용", "확인",
                          "사과", "사고", "설치", "출력", "복사"})
        EXPECT_TRUE(is_verbal_noun(w)) << w;
    // The converter counts the source's nouns with N하다 in its summary.
    TempDir d;
    const std::string src = QUARVEL_SOURCE_DIR;
    std::string out;
    ASSERT_EQ(RunProgramAt(std::string(QUARVEL_BUILD_DIR) + "/src/IDX/ma_hunspell_conv",
                           {"--word-lists", "/usr/share/hunspell/ko.aff", "/usr/share/hunspell/ko.dic",
                            src + "/data/dic/main.txt", src + "/data/varivuz", d.path() + "/lists.cpp"},
                           out),
              0)
        << out;
    const std::string tag = " nouns of the source with N하다";
    const size_t at = out.find(tag);
    ASSERT_NE(at, std::string::npos) << out;
    const size_t from = out.rfind(' ', at - 1) + 1;
    const unsigned long source_pairs = std::stoul(out.substr(from, at - from));
    EXPECT_GT(source_pairs, 4000u) << out;  // the count is read, not a lost line
    EXPECT_GE(verbal_nouns.count, source_pairs);
}

// The numbers of the key texts (similarity values, user keyword weights,
// paper counts) read as a default stream writes them: stored keys of
// earlier runs must still match.
TEST(SetKey, NumbersAsADefaultStreamWritesThem) {
    const double values[] = {0.0, -0.0, 0.25, 0.5, 1.0, 1.0 / 3, -2.5, 1e-5, 0.0001, 123456.0, 1234567.0, 1e6,
                             1e300, -1e-300, 5e-324, 0.1 + 0.2, 99999.95, HUGE_VAL, -HUGE_VAL, NAN};
    for (double v : values) {
        std::ostringstream stream;
        stream << v;
        EXPECT_EQ(redo_fields::real(v), stream.str()) << stream.str();
    }
}

TEST(SetKey, WrittenAsTheFieldListAndReadBack) {
    Redo redo;
    std::string key;
    EXPECT_EQ(redo.IRSetKey(1, {"BOOK", "PAPER"}, 0, 0, 0.0, "apple & pie", 0, 1, 0, false, key, 0, " "), 0);
    EXPECT_EQ(key, "1;BOOK PAPER ;0;0;0;apple & pie;0;1;0;0;0; ;");
    redo.IRSetKey(2, {"A"}, 3, 17, 0.25, "x", 1, 0, 1, true, key, 9, "TI ");
    EXPECT_EQ(key, "2;A ;3;17;0.25;x;1;0;1;1;9;TI ;");
    // The similarity is written as a stream writes a double by default (six
    // significant digits): stored keys are found again only in that form.
    const std::pair<double, const char*> kSims[] = {{1.0 / 3, "0.333333"}, {1234567.0, "1.23457e+06"},
                                                    {0.0001, "0.0001"},    {0.00001, "1e-05"},
                                                    {-2.5, "-2.5"},        {100000.0, "100000"}};
    for (const auto& [sim, text] : kSims) {
        redo.IRSetKey(3, {"A"}, 0, 1, sim, "x", 0, 0, 0, false, key, 0, " ");
        EXPECT_EQ(key, std::string("3;A ;0;1;") + text + ";x;0;0;0;0;0; ;") << sim;
    }
    redo.IRSetKey(2, {"A"}, 3, 17, 0.25, "x", 1, 0, 1, true, key, 9, "TI ");

    int model = -1, space = -1, expansion = -1, single = -1;
    bool recent = false;
    std::vector<std::string> tables;
    std::string query;
    ASSERT_EQ(redo.DeIRSetKey(key, model, tables, space, expansion, single, recent, query), 0);
    EXPECT_EQ(model, 2);
    EXPECT_EQ(tables, (std::vector<std::string>{"A"}));
    EXPECT_EQ(query, "x");
    EXPECT_EQ(space, 1);
    EXPECT_EQ(expansion, 0);
    EXPECT_EQ(single, 1);
    EXPECT_TRUE(recent);

    // A ';' in the query cannot cut the key into other fields.
    redo.IRSetKey(1, {"A"}, 0, 0, 0.0, "a;1;b\\", 0, 0, 0, false, key, 0, " ");
    tables.clear();
    ASSERT_EQ(redo.DeIRSetKey(key, model, tables, space, expansion, single, recent, query), 0);
    EXPECT_EQ(query, "a;1;b\\");
    EXPECT_EQ(space, 0);

    EXPECT_EQ(redo.DeIRSetKey("1;A ;0;0;0;q;0;0;0;", model, tables, space, expansion, single, recent, query), -2905);
    EXPECT_EQ(redo.DeIRSetKey("", model, tables, space, expansion, single, recent, query), -2905);
}

TEST(SetTexts, SectionListText) {
    Redo redo;
    std::string text;
    redo.Serializer(std::vector<section_t>{{"BODY", "the"}, {"BODY", "of"}}, text);
    EXPECT_EQ(text, "2;BODY;the;BODY;of;");
    std::vector<section_t> back;
    redo.Deserializer(text, back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].secName, "BODY");
    EXPECT_EQ(back[1].secVal, "of");
    EXPECT_EQ(back[1].secLen, 2);

    redo.Serializer(std::vector<section_t>{}, text);
    EXPECT_EQ(text, "0;");
    back.clear();
    redo.Deserializer(text, back);
    EXPECT_TRUE(back.empty());
    redo.Deserializer("3;A;x;B;", back);  // ends early: read as far as it goes
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].secVal, "x");
}

TEST(SetTexts, HighlightTextReadsBack) {
    Redo redo;
    const std::vector<high_section_t> terms{{"TI", "apple ", 104, false}, {"BODY", "a;b ", 106, true}};
    std::string text;
    redo.Serializer(terms, text);
    EXPECT_EQ(text.substr(0, 16), "2;TI;apple ;h;0;");
    std::vector<high_section_t> back;
    redo.Deserializer(text, back);
    ASSERT_EQ(back.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].secName, terms[i].secName);
        EXPECT_EQ(back[i].secVal, terms[i].secVal);
        EXPECT_EQ(back[i].idxType, terms[i].idxType);
        EXPECT_EQ(back[i].useHanjaToHangul, terms[i].useHanjaToHangul);
    }
}

// The numbers of a stored set's texts read as a stream's extraction reads
// them: blanks and a sign first, anything after the digits ignored, the
// nearest limit (and false) beyond the range, false and 0 without digits.
TEST(SetTexts, NumbersOfTheStoredFields) {
    constexpr long kMax = std::numeric_limits<long>::max(), kMin = std::numeric_limits<long>::min();
    const struct {
        const char* text;
        bool ok;
        long value;
    } kCases[] = {
        {"0", true, 0},
        {"17", true, 17},
        {" \t\n5", true, 5},
        {"+3", true, 3},
        {"-2", true, -2},
        {"12abc", true, 12},
        {"007", true, 7},
        {"9223372036854775807", true, kMax},
        {"-9223372036854775808", true, kMin},
        {"9223372036854775808", false, kMax},
        {"-9223372036854775809", false, kMin},
        {"99999999999999999999999", false, kMax},
        {"abc", false, 0},
        {"-", false, 0},
        {"+ 1", false, 0},
        {" ", false, 0},
        {"", false, 0},
    };
    for (const auto& c : kCases) {
        long value = 99;
        EXPECT_EQ(redo_fields::number(c.text, value), c.ok) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(SetTexts, FieldsSplitAtUnescapedSemicolons) {
    const std::pair<const char*, std::vector<std::string>> kCases[] = {
        {"", {}},
        {";;;", {}},
        {"ab", {"ab"}},
        {"a;;b;", {"a", "b"}},
        {"a\\;b;c", {"a;b", "c"}},
        {"\\\\;x\\y;", {"\\", "xy"}},
        {"x\\", {"x\\"}},  // a '\' at the end stands for itself
        {"\\;", {";"}},
    };
    for (const auto& [text, fields] : kCases) EXPECT_EQ(redo_fields::split(text), fields) << text;
}

TEST(SetTexts, HighlightTextCountsAndFlagsAtTheirLimits) {
    Redo redo;
    std::vector<high_section_t> many;
    for (int i = 0; i < 500; ++i)
        many.emplace_back("S" + std::to_string(i % 7), "w" + std::to_string(i), 104 + i % 3, i % 2 == 1);
    std::string text;
    redo.Serializer(many, text);
    std::vector<high_section_t> back;
    redo.Deserializer(text, back);
    ASSERT_EQ(back.size(), many.size());
    for (std::size_t i = 0; i < many.size(); ++i) {
        EXPECT_EQ(back[i].secName, many[i].secName);
        EXPECT_EQ(back[i].secVal, many[i].secVal);
        EXPECT_EQ(back[i].idxType, many[i].idxType);
        EXPECT_EQ(back[i].useHanjaToHangul, many[i].useHanjaToHangul);
    }

    const struct {
        const char* text;
        std::size_t entries;
        bool flag;  // of the first entry
    } kCases[] = {
        {"0;", 0, false},
        {"", 0, false},
        {"x;A;v;h;1;", 0, false},                      // no count
        {"99999999999999999999;A;v;h;1;", 0, false},  // the count overflows
        {"9223372036854775807;A;v;h;1;", 1, true},    // read as far as whole entries go
        {"-1;A;v;h;1;", 0, false},
        {"1;A;v;h;0;", 1, false},
        {"1;A;v;h; 1;", 1, true},
        {"1;A;v;h;+2;", 1, true},
        {"1;A;v;h;-1;", 1, true},
        {"1;A;v;h;yes;", 1, false},
        {"1;A;v;h;99999999999999999999;", 1, true},  // the nearest limit is not 0
    };
    for (const auto& c : kCases) {
        std::vector<high_section_t> got;
        EXPECT_EQ(redo.Deserializer(c.text, got), 0);
        ASSERT_EQ(got.size(), c.entries) << c.text;
        if (c.entries > 0) {
            EXPECT_EQ(got[0].useHanjaToHangul, c.flag) << c.text;
        }
    }

    std::vector<section_t> stops;
    redo.Deserializer("99999999999999999999;A;x;", stops);
    EXPECT_TRUE(stops.empty());
}

TEST(SetKey, NumberFieldsMustBeginWithDigits) {
    Redo redo;
    const struct {
        const char* key;
        int rc;
        int model;
    } kCases[] = {
        {"2;A ;3;17;0.25;x;1;0;1;1;9;TI ;", 0, 2},
        {" -1;A ;3;17;0.25;x;1;0;1;1;9;TI ;", 0, -1},
        {"2x;A ;3;17;0.25;x;1;0;1;1;9;TI ;", 0, 2},
        {"x;A ;3;17;0.25;x;1;0;1;1;9;TI ;", -2905, 0},
        {"2;A ;3;17;0.25;x;one;0;1;1;9;TI ;", -2905, 0},
        {"2;A ;3;17;0.25;x;1;0;1;+;9;TI ;", -2905, 0},
        {"99999999999999999999;A ;3;17;0.25;x;1;0;1;1;9;TI ;", -2905, 0},
    };
    for (const auto& c : kCases) {
        int model = 0, space = 0, expansion = 0, single = 0;
        bool recent = false;
        std::vector<std::string> tables;
        std::string query;
        EXPECT_EQ(redo.DeIRSetKey(c.key, model, tables, space, expansion, single, recent, query), c.rc) << c.key;
        if (c.rc == 0) {
            EXPECT_EQ(model, c.model) << c.key;
        }
    }
}

TEST(SpecialGroupBy, FormAndSplitting) {
    Redo redo;
    RedoSpecialGrp_t g;
    EXPECT_TRUE(redo.CheckingSpecialSectionName("KEYWORD.substr(0,2,;)", g));
    EXPECT_EQ(g.m_section, "KEYWORD");
    EXPECT_EQ(g.m_codeStartPos, 0u);
    EXPECT_EQ(g.m_codeSize, 2u);
    EXPECT_EQ(g.m_delimiter, ";");
    EXPECT_TRUE(redo.CheckingSpecialSectionName("PRICE.substr(1,3,|)", g));
    EXPECT_EQ(g.m_delimiter, "|");
    EXPECT_FALSE(redo.CheckingSpecialSectionName("PRICE.substr(1,3,)", g));
    EXPECT_FALSE(redo.CheckingSpecialSectionName("PRICE", g));
    EXPECT_FALSE(redo.CheckingSpecialSectionName("PRICE.substr(1,3", g));

    g.m_delimiter = ";";
    std::vector<std::string> pieces;
    redo.SpecialSectionParsing("a;b;;c", g, pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b"}));
    pieces.clear();
    redo.SpecialSectionParsing("a;b;;c;", g, pieces);
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(SortKey, FirstAndSecondForms) {
    Redo redo;
    const std::string source = "1;BOOK ;0;0;0;apple;0;1;0;0;0; ;";
    std::string key;
    bool same = true;
    ASSERT_EQ(redo.IsSortKey(source, {"TI", "N"}, true, false, key, same), 0);
    EXPECT_EQ(key, source + "1;0;TI N ;");
    EXPECT_FALSE(same);

    std::string again;
    ASSERT_EQ(redo.IsSortKey(key, {"TI", "N"}, false, false, again, same), 0);
    EXPECT_EQ(again, source + "0;0;TI N ;");
    EXPECT_TRUE(same);
    // A sort by other sections keeps the order it starts from in its key.
    ASSERT_EQ(redo.IsSortKey(key, {"N"}, false, true, again, same), 0);
    EXPECT_EQ(again, key + "0;1;N ;");
    EXPECT_FALSE(same);

    // User keyword weights stay in the sorted set's key.
    const std::string weighted = source + "TIabc 0.5 ;";
    ASSERT_EQ(redo.IsSortKey(weighted, {"N"}, true, true, key, same), 0);
    EXPECT_EQ(key, weighted + "1;1;N ;");
    ASSERT_EQ(redo.IsSortKey(key, {"N"}, false, true, again, same), 0);
    EXPECT_EQ(again, weighted + "0;1;N ;");
    EXPECT_TRUE(same);

    EXPECT_EQ(redo.IsSortKey("1;BOOK ;0;", {"N"}, true, true, key, same), -2905);
}

TEST(SeparateByTables, GroupSizesMustMatch) {
    Redo redo;
    std::vector<REDOGroupByTable> groups;
    ASSERT_EQ(redo.SeparateByTables({"A", "B", "C"}, {2, 0, 1}, groups), 0);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].m_tableList, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(groups[1].m_tableList.empty());
    EXPECT_EQ(groups[2].m_tableList, (std::vector<std::string>{"C"}));
    groups.clear();
    EXPECT_EQ(redo.SeparateByTables({"A", "B", "C"}, {2, 2}, groups), -2107);
    EXPECT_TRUE(groups.empty());
}

}  // namespace
