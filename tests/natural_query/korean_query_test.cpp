// Korean query words against morphologically indexed sections, over the
// shipped dictionaries: the words a query looks up are the ones the data
// manager stores for the same text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "common/shipped_dictionaries.h"
#include "dm/data_manager.h"
#include "dm/term_extraction.h"
#include "query/IndexTerm.h"
#include "support/query_fixture.h"

namespace {

// The analyser tests' key-base rule (a range per process, slots of 0x200
// keys); this suite takes slot 14, which they leave free.
int KeyBase() { return 0x30000000 + (getpid() % 0x7FFF) * 0x2000 + 14 * 0x200; }

class KoreanQuery : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(shipped_dictionaries::Load(KeyBase()), 0); }
    static void TearDownTestSuite() { shipped_dictionaries::Unload(KeyBase()); }

    // What the data manager stores for the text in the section kor.
    static std::set<std::string> Stored(const std::string& text) {
        const Q_TABLE_SCHEMA s = qp_test::Schema();
        STRUCT_OPTION_IDX opt{};
        unsigned char code = 0;
        for (const Basic_Section& b : s.BS)
            if (std::string(b.secName) == "kor") {
                opt.stem = b.stemming;
                opt.hj_hg = b.hanja;
                code = static_cast<unsigned char>(IndexTypeCode(b.idxType));
            }
        mapContainer m;
        EXPECT_EQ(IndexSection(1, section_t("kor", text), code, opt, m), 0);
        std::set<std::string> out;
        for (const auto& kv : m.locMap) out.insert(kv.first);
        return out;
    }

    static std::set<std::string> Queried(const std::string& text, bool vector, int expansion) {
        QueryParser p;
        p.InitParser(nullptr, qp_test::Schema());
        if (vector) p.SetQueryModeByVector();
        p.SetUseTermExpansion(expansion);
        p.SetRemoveSingleCharWord(false);
        EXPECT_EQ(p.ParseQuery("kor:" + text, true), 0);
        std::set<std::string> out;
        for (const RureDavar& n : p.queryNotation)
            for (const std::string& t : n.Terms) out.insert(t);
        return out;
    }
};

TEST_F(KoreanQuery, QueryWordsAreTheStoredIndexWords) {
    for (const std::string text : {"학교에서", "정보검색시스템을", "학생이 공부했다", "형태소분석 학교"}) {
        SCOPED_TRACE(text);
        const std::set<std::string> stored = Stored(text);
        ASSERT_FALSE(stored.empty());
        for (int level : {1, 2}) {
            EXPECT_EQ(Queried(text, false, level), stored) << "boolean, level " << level;
            EXPECT_EQ(Queried(text, true, level), stored) << "vector, level " << level;
        }
    }
}

TEST_F(KoreanQuery, ExpansionLevels) {
    using S = std::set<std::string>;
    // level 0 looks the word up as it is
    EXPECT_EQ(Queried("학교에서", false, 0), (S{"학교에서"}));
    // level 3 drops the whole word the analysis adds beside its morphemes
    EXPECT_EQ(Queried("학교에서", false, 3), (S{"학교"}));
    // a two-morpheme word at level 1: morphemes within the word, whole word OR-ed
    QueryParser p;
    p.InitParser(nullptr, qp_test::Schema());
    p.SetUseTermExpansion(1);
    ASSERT_EQ(p.ParseQuery("kor:학교에서", false), 0);
    EXPECT_EQ(qp_test::Postfix(p.queryNotation), "kor:학교 kor:학교에서 |");
    EXPECT_EQ(p.mExtendQuery, "(kor:학교 | kor:학교에서)");
}

TEST_F(KoreanQuery, HighlightTermsOfPhrasesByLevel) {
    using V = std::vector<std::string>;
    auto highlights = [](int level) {
        QueryParser p;
        p.InitParser(nullptr, qp_test::Schema());
        p.SetUseTermExpansion(level);
        EXPECT_EQ(p.ParseQuery("kor:\"학교에서 공부했다\"", true), 0);
        V out;
        for (const section_t& s : p.mAllTerms) out.push_back(s.secVal);
        return out;
    };
    EXPECT_EQ(highlights(0), (V{"학교에서", "공부했다"}));
    EXPECT_EQ(highlights(1), (V{"학교에서", "공부했다"}));
    EXPECT_EQ(highlights(2), (V{"학교", "학교에서", "공부", "공부했다"}));
}

// A section that stems stores the stems of its Latin words; a query word is
// stemmed alike at every expansion level, so an inflected word finds what
// its stem finds, in both morphological index types.
TEST_F(KoreanQuery, LatinWordsOfAStemmingSectionAreLookedUpByTheirStems) {
    Q_TABLE_SCHEMA s;
    for (const char* idx : {"INDEX_BY_MA", "INDEX_BY_MIX_MA", "INDEX_AS_IS_MA"})
        s.BS.emplace_back(std::string("s_") + idx, "", "QSTRING", idx, "", "", "", true, false, false, false, false,
                          -1, -1);
    for (const Basic_Section& b : s.BS) {
        STRUCT_OPTION_IDX opt{};
        opt.stem = 1;
        const unsigned char code = static_cast<unsigned char>(IndexTypeCode(b.idxType));
        for (const std::string word : {"neighbours", "explained", "compilers"}) {
            mapContainer m;
            ASSERT_EQ(IndexSection(1, section_t(b.secName, word), code, opt, m), 0);
            std::set<std::string> stored;
            for (const auto& kv : m.locMap) stored.insert(kv.first);
            for (auto [level, vector] : {std::pair{0, false}, {2, false}, {0, true}, {2, true}}) {
                QueryParser p;
                p.InitParser(nullptr, s);
                if (vector) p.SetQueryModeByVector();
                p.SetUseTermExpansion(level);
                ASSERT_EQ(p.ParseQuery(std::string(b.secName) + ":" + word, true), 0);
                std::set<std::string> queried;
                for (const RureDavar& n : p.queryNotation)
                    for (const std::string& t : n.Terms) queried.insert(t);
                // Every term asked for is one the document stored.
                EXPECT_FALSE(queried.empty()) << b.idxType << " " << word << " level " << level << " vector " << vector;
                for (const std::string& t : queried)
                    EXPECT_TRUE(stored.count(t)) << b.idxType << " " << word << " level " << level << " vector " << vector << ": " << t;
            }
        }
    }
}

// A word's index terms keep their place among the operators: a word of one
// term stands as that term, a word of several as their group, whatever binds
// tighter or looser around it; the optimiser then drops stop words and
// repeats. Analysed (level 1), boolean.
TEST_F(KoreanQuery, WordsKeepTheirPlaceAmongTheOperators) {
    struct Case {
        const char* query;
        const char* postfix;   // not optimised
        const char* extended;  // optimised
    } cases[] = {
        {"kor:학교 ! kor:학생 & kor:시스템", "kor:학교 kor:학생 ! kor:시스템 &", "((kor:학교 ! kor:학생) & kor:시스템)"},
        {"title:a & title:b /W2 title:c", "title:a title:b title:c /W2 &", "(title:a & (title:b /W2 title:c))"},
        {"title:x ! kor:학교에서", "title:x kor:학교 kor:학교에서 | !", "(title:x ! (kor:학교 | kor:학교에서))"},
        {"kor:학교에서 /N3 title:x", "kor:학교 kor:학교에서 | title:x /N3", "((kor:학교 | kor:학교에서) /N3 title:x)"},
        {"(kor:학교 | title:x) /W1 kor:시스템", "kor:학교 title:x | kor:시스템 /W1", "((kor:학교 | title:x) /W1 kor:시스템)"},
        {"kor:학교에서 학생이", "kor:학교 kor:학교에서 | kor:학생 kor:학생이 | &",
         "((kor:학교 | kor:학교에서) & (kor:학생 | kor:학생이))"},
        {"mixma:한국어 & chars:가나", "mixma:한 mixma:국 /W1 mixma:어 /W1 mixma:한국어 | chars:가 chars:나 /W1 &",
         "((((mixma:한 /W1 mixma:국) /W1 mixma:어) | mixma:한국어) & (chars:가 /W1 chars:나))"},
        {"kor:the & title:y", "kor:the~s title:y &", "title:y"},
        {"title:the | kor:학교", "title:the~s kor:학교 |", "kor:학교"},
        {"kor:학교 학교 & kor:학교", "kor:학교 kor:학교 & kor:학교 &", "kor:학교"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const qp_test::Parsed plain = qp_test::Parse(c.query, false, false, TY_AND, 1);
        ASSERT_EQ(plain.rc, 0);
        EXPECT_EQ(plain.postfix, c.postfix);
        const qp_test::Parsed optimised = qp_test::Parse(c.query, false, true, TY_AND, 1);
        ASSERT_EQ(optimised.rc, 0);
        EXPECT_EQ(optimised.extended, c.extended);
    }
}

// A quoted phrase of an as-is section asks for the phrase whole or for its
// words in order; that alternative is one operand, so an operator beside it
// that binds tighter than | (here !, & and /W1) takes both halves.
TEST_F(KoreanQuery, AnAsIsPhraseIsOneOperandOfTheOperatorsBesideIt) {
    struct Case {
        const char* query;
        const char* postfix;
    } cases[] = {
        {"phrase:\"학교 학생\"", "phrase:학교 학생 phrase:학교 phrase:학생 /W1 |"},
        {"phrase:\"학교 학생\" ! kor:학교", "phrase:학교 학생 phrase:학교 phrase:학생 /W1 | kor:학교 !"},
        {"kor:학교 & phrase:\"학교 학생\"", "kor:학교 phrase:학교 학생 phrase:학교 phrase:학생 /W1 | &"},
        {"phrase:\"학교 학생\" /W1 title:x", "phrase:학교 학생 phrase:학교 phrase:학생 /W1 | title:x /W1"},
        {"phrase:\"학교 학생\" | title:x", "phrase:학교 학생 phrase:학교 phrase:학생 /W1 | title:x |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        const qp_test::Parsed plain = qp_test::Parse(c.query, false, false, TY_AND, 1);
        ASSERT_EQ(plain.rc, 0);
        EXPECT_EQ(plain.postfix, c.postfix);
    }
}

// The analyses a parse keeps answer only the same text with the same
// options: a word analysed for a section that stems, or one with other
// Hanja options, is analysed for itself.
TEST_F(KoreanQuery, KeptAnalysesAnswerOnlyTheSameTextAndOptions) {
    const IndexTermParseScope scope;
    IndexTerm it(false, 1);
    STRUCT_OPTION_IDX plain{}, stemmed{};
    stemmed.stem = 1;
    std::vector<std::string> a, b, c;
    it.IndexString("explained 학교에서", IDX_INDEX_BY_MA, plain, a, true);
    it.IndexString("explained 학교에서", IDX_INDEX_BY_MA, stemmed, b, true);
    it.IndexString("explained 학생이", IDX_INDEX_BY_MA, plain, c, true);
    EXPECT_EQ(a, (std::vector<std::string>{"explained", "학교", "학교에서"}));
    EXPECT_EQ(b, (std::vector<std::string>{"explain", "학교", "학교에서"}));
    EXPECT_EQ(c, (std::vector<std::string>{"explained", "학생", "학생이"}));
    // asked again, each gives what it gave
    std::vector<std::string> again;
    it.IndexString("explained 학교에서", IDX_INDEX_BY_MA, stemmed, again, true);
    EXPECT_EQ(again, b);
    it.IndexString("explained 학교에서", IDX_INDEX_BY_MA, plain, again, true);
    EXPECT_EQ(again, a);
}

TEST(IndexTerm, GroupsFiltersAndTokens) {
    STRUCT_OPTION_IDX none{};
    std::vector<index_token_t> tokens;
    unsigned char numeric = IDX_INDEX_AS_NUMERIC, asIs = IDX_INDEX_AS_IS;
    EXPECT_EQ(IndexTerm::GetTokens("12 34", tokens, numeric), 1);
    EXPECT_EQ(tokens[0].charClass, 0);
    EXPECT_EQ(IndexTerm::GetTokens("ab cd", tokens, asIs), 1);

    // word pairs cover the single characters of a character index
    STRUCT_OPTION_IDX pairs{};
    pairs.idx_bigram = 1;
    IndexTerm it(true, 0);
    ASSERT_GT(it.IndexToken(index_token_t(2, "가나다"), IDX_INDEX_BY_CHAR, pairs), 0);
    ASSERT_EQ(it.termGroups.size(), 1u);
    EXPECT_EQ(it.termGroups[0].groupTerms, (std::vector<std::string>{"가^나", "나^다"}));
    EXPECT_EQ(it.termGroups[0].termPositions, (std::vector<int>{1, 2}));
    EXPECT_TRUE(it.hasWordPairs);

    // single characters of a Latin token in a mixed morphological section go
    ASSERT_GT(it.IndexToken(index_token_t(3, "x"), IDX_INDEX_BY_MIX_MA, none), 0);
    EXPECT_TRUE(it.termGroups.empty());

    std::vector<std::string> out;
    EXPECT_EQ(it.IndexHighlightString("가나다", IDX_INDEX_BY_CHAR, none, out), 1);
    EXPECT_EQ(out, (std::vector<std::string>{"가나다"}));
}

// The distance after a Hangul word of a phrase is its byte length / 6 (two
// syllables a step), but never 0: WITHIN 0 would ask for the same word.
TEST(ParseQuery, PhraseDistanceAfterAHangulWord) {
    struct Case {
        const char* query;
        int level;
        const char* postfix;
    } cases[] = {
        {"kor:\"수 있습니다\"", 0, "kor:수 kor:있습니다 /W1"},  // one syllable
        {"kor:\"수 있습니다\"", 1, "kor:수 kor:있습니다 /W1"},
        {"kor:\"학교 가다\"", 0, "kor:학교 kor:가다 /W1"},      // two
        {"kor:\"학교에 가다\"", 1, "kor:학교에 kor:가다 /W1"},  // three
        {"kor:\"학교에서 공부했다\"", 0, "kor:학교에서 kor:공부했다 /W2"},  // four
        {"kor:\"수 수 있습니다\"", 0, "kor:수 kor:수 /W1 kor:있습니다 /W1"},
        {"phrase:\"수 있습니다\"", 0, "phrase:수 있습니다 phrase:수 phrase:있습니다 /W1 |"},
    };
    for (const Case& c : cases) {
        const qp_test::Parsed r = qp_test::Parse(c.query, false, true, TY_AND, c.level);
        ASSERT_EQ(r.rc, 0) << c.query;
        EXPECT_EQ(r.postfix, c.postfix) << c.query << " level " << c.level;
    }
}

TEST(ParseQuery, ProximityBeforeACharacterWordCountsItsCharacters) {
    const qp_test::Parsed r = qp_test::Parse("title:x /w1 chars:가나다");
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.postfix, "title:x chars:가 chars:나 /W1 chars:다 /W1 /W4");
    // A distance written past the int range reads as its limit, and the
    // characters added to it stay within the range.
    for (const char* q : {"title:x /n2147483647 chars:가나다", "title:x /n66666666666666666666 chars:가나다"}) {
        const qp_test::Parsed big = qp_test::Parse(q);
        ASSERT_EQ(big.rc, 0) << q;
        EXPECT_EQ(big.postfix, "title:x chars:가 chars:나 /W1 chars:다 /W1 /N2147483647") << q;
    }
}

}  // namespace
