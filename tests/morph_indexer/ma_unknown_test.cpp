// Unknown-word analysis over fixture tail dictionaries: the noun-tail
// score (tail length, tail frequency, boundary frequency), the two best
// candidates kept, the 0.18 limit of the predicate pass, the refused
// matches and the order of the readings.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ma_fixture.h"

using ma_test::DicRoot;
using ma_test::Jo;

namespace {

using Lists = std::map<std::string, std::vector<std::string>>;
using Readings = std::vector<std::string>;

// Frequencies are divided by this in the score.
constexpr long kScale = 17923452;

std::string Rep(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}
std::string Freq(long f) { return "&" + std::to_string(f); }

// The analyses the unknown-word analysis appends to an empty table.
Readings Unknown(const std::string& word, ITF_MA_RESULT* text = nullptr) {
    std::vector<HANGUL> w = Jo(word);
    int n = int(w.size());
    w.resize(kScratch);
    MorpResult_Index = 0;
    EXPECT_EQ(KAnalysisUnknownWord(w.data(), uint16_t(n), text), 1);
    return ma_test::Analyses();
}

struct Case {
    const char* name;
    Lists lists;
    std::string word;
    Readings want;
};

// Each case writes its own dictionaries (unlisted ones minimal).
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DicRoot root;
        root.WriteAll(c.lists);
        ASSERT_TRUE(root.Load());
        EXPECT_EQ(Unknown(c.word), c.want);
    }
}

// Word 쿠쿠타파하 (5 syllables) with noun tails of 1, 2 and 3 syllables; the
// scores are 0.7*L/5 plus the frequency parts, so frequencies reorder them.
Lists FiveSyllableTails(long f1, long f2, long f3, const std::vector<std::string>& btail) {
    Lists l = {{"ntail",
                {"하\t하/xsa" + Freq(f1), "파하\t파하/xsb_파/xsc+하/xsd" + Freq(f2), "타파하\t타파하/xse" + Freq(f3)}},
               {"ptail", {"파하\tpvg|하/ef&1"}}};
    if (!btail.empty()) l["btail"] = btail;
    return l;
}

TEST(MaUnknown, OnlyTheTwoBestNounTailCandidatesAreKeptBestFirst) {
    const Readings l3 = {"쿠쿠/nuk+타파하/xse"};
    const Readings l2 = {"쿠쿠타/nuk+파하/xsb", "쿠쿠타/nuk+파/xsc+하/xsd"};
    const Readings l1 = {"쿠쿠타파/nuk+하/xsa"};
    auto join = [](Readings a, const Readings& b) {
        a.insert(a.end(), b.begin(), b.end());
        a.push_back("쿠쿠타파하/nuk");
        return a;
    };
    RunCases({
        // 0.42 > 0.28 > 0.14: by length alone.
        {"length", FiveSyllableTails(0, 0, 0, {}), "쿠쿠타파하", join(l3, l2)},
        // 0.28 + 0.2 = 0.48 > 0.42 > 0.14 + 0.2 = 0.34.
        {"tail frequency", FiveSyllableTails(kScale, kScale, 0, {}), "쿠쿠타파하", join(l2, l3)},
        // The boundary pair 파|하 lifts the one-syllable tail to 0.44, above 0.42.
        {"boundary frequency", FiveSyllableTails(kScale, kScale, 0, {"파하\tx" + Freq(kScale)}), "쿠쿠타파하",
         join(l2, l1)},
        // A boundary pair of other syllables counts for nothing.
        {"other boundary pair", FiveSyllableTails(kScale, kScale, 0, {"타하\tx" + Freq(kScale)}), "쿠쿠타파하",
         join(l2, l3)},
    });
}

TEST(MaUnknown, ARefusedCandidateStillTakesItsPlaceAmongTheTwoBest) {
    // The three-syllable tail follows 으 and is refused, yet its score (the
    // best, above 0.18) fills a place and keeps the predicate pass off.
    RunCases({{"refused best",
               FiveSyllableTails(0, 0, 0, {}),
               "쿠으타파하",
               {"쿠으타/nuk+파하/xsb", "쿠으타/nuk+파/xsc+하/xsd", "쿠으타파하/nuk"}}});
}

TEST(MaUnknown, PredicatePassRunsUpToABestScoreOfExactly018) {
    // 15 syllables and a one-syllable tail: 0.7/15 + 0.2*f/S + 0.1*b/S. Both
    // frequency pairs below give exactly 0.18 in double arithmetic; nine more
    // in the tail frequency give 0.1800001004, one more boundary count just
    // above 0.18. A second, weaker candidate (쿠하, 0.093) shows the order.
    const std::string word = Rep("쿠", 14) + "하";
    auto lists = [](long f, long b) {
        Lists l = {{"ntail", {"하\t하/xsa" + Freq(f), "쿠하\t쿠하/xsb&0"}}, {"ptail", {"쿠하\tpvg|하/ef&1"}}};
        if (b) l["btail"] = {"쿠하\tx" + Freq(b)};
        return l;
    };
    ASSERT_EQ(0.7 * 1 / 15 + 0.2 * (11948968 / double(kScale)) + 0.1 * (0 / double(kScale)), 0.18);
    ASSERT_EQ(0.7 * 1 / 15 + 0.2 * (0 / double(kScale)) + 0.1 * (23897936 / double(kScale)), 0.18);
    const Readings with = {Rep("쿠", 14) + "/nuk+하/xsa", Rep("쿠", 13) + "/nuk+쿠하/xsb", Rep("쿠", 14) + "/pvg+하/ef",
                           word + "/nuk"};
    const Readings without = {with[0], with[1], with[3]};
    RunCases({
        {"tail frequency at 0.18", lists(11948968, 0), word, with},
        {"boundary frequency at 0.18", lists(0, 23897936), word, with},
        {"0.1800001", lists(11948977, 0), word, without},
        {"one boundary count above", lists(11948968, 1), word, without},
    });
}

TEST(MaUnknown, WholeWordReadingAndWholeWordTails) {
    RunCases({
        // No tail matches: the whole word alone.
        {"no match", {}, "쿠쿠쿠", {"쿠쿠쿠/nuk"}},
        // The longest noun tail is the whole word: no noun reading, not even of
        // the shorter tails, and (best score 0) the predicate pass runs.
        {"noun tail is the whole word",
         FiveSyllableTails(kScale, kScale, kScale, {}),
         "타파하",
         {"타파/pvg+하/ef", "타파하/nuk"}},
        // The longest predicate tail is the whole word: no predicate reading.
        {"shorter predicate tail", {{"ptail", {"파하\tpvg|하/ef&1"}}}, "쿠파하", {"쿠파/pvg+하/ef", "쿠파하/nuk"}},
        {"predicate tail is the whole word",
         {{"ptail", {"파하\tpvg|하/ef&1", "쿠파하\tpvg|파하/ef&1"}}},
         "쿠파하",
         {"쿠파하/nuk"}},
    });
}

TEST(MaUnknown, RefusedNounTailMatches) {
    const Lists l = {{"ntail",
                      {"서\t서/xsa&100", "고요\t고요/xsa&100", "라\t라/xsa&100", "나\t나/xsa&100", "다\t다/xsa&100",
                       "가\t가/jks&100", "이\t이/xsa_이/jks&100"}}};
    RunCases({
        {"tail begins with 서", l, "쿠쿠서", {"쿠쿠서/nuk"}},
        {"tail begins with 고", l, "쿠쿠고요", {"쿠쿠고요/nuk"}},
        {"tail begins with 라", l, "쿠라", {"쿠라/nuk"}},
        {"stem ends in 으", l, "쿠으나", {"쿠으나/nuk"}},
        {"stem ends in 므", l, "쿠므나", {"쿠므나/nuk"}},
        {"stem ends in 또", l, "쿠또나", {"쿠또나/nuk"}},
        {"other stem", l, "쿠쿠나", {"쿠쿠/nuk+나/xsa", "쿠쿠나/nuk"}},
        {"다 alone after three syllables", l, "쿠쿠쿠다", {"쿠쿠쿠다/nuk"}},
        {"다 alone after two syllables", l, "쿠쿠다", {"쿠쿠/nuk+다/xsa", "쿠쿠다/nuk"}},
        {"가 after a final consonant", l, "쿠쿡가", {"쿠쿡가/nuk"}},
        {"가 after a vowel", l, "쿠쿠가", {"쿠쿠/nuk+가/jks", "쿠쿠가/nuk"}},
        // 이 needs a final consonant: the particle reading is refused, the
        // reading of the earlier pattern stays.
        {"earlier pattern stays", l, "쿠쿠이", {"쿠쿠/nuk+이/xsa", "쿠쿠이/nuk"}},
        {"both patterns", l, "쿠쿡이", {"쿠쿡/nuk+이/xsa", "쿠쿡/nuk+이/jks", "쿠쿡이/nuk"}},
    });
}

TEST(MaUnknown, CandidateLoopStopsOnceMoreThan13Analyses) {
    // Fifteen patterns on the longest tail: fourteen are saved, and the
    // shorter tail 하 is never reached.
    std::string pats;
    Readings want;
    for (int k = 1; k <= 15; ++k) {
        std::string tag = "x" + std::to_string(100 + k);
        pats += (k > 1 ? "_" : "") + std::string("파하/") + tag;
        if (k <= 14) want.push_back("쿠쿠/nuk+파하/" + tag);
    }
    want.push_back("쿠쿠파하/nuk");
    RunCases({{"fifteen patterns",
               {{"ntail", {"파하\t" + pats + "&0", "하\t하/xsa&" + std::to_string(kScale)}}},
               "쿠쿠파하",
               want}});
}

TEST(MaUnknown, AppendsToTheTableAndFillsTheTextForm) {
    DicRoot root;
    root.WriteAll({{"ntail", {"하\t하/xsa&0"}}});
    ASSERT_TRUE(root.Load());
    std::vector<HANGUL> w = Jo("쿠파하");
    w.resize(kScratch);
    MorpResult_Index = 1;
    MorpResult[0].nMorp = 0;
    ITF_MA_RESULT text{};
    EXPECT_EQ(KAnalysisUnknownWord(w.data(), 3, &text), 1);
    ASSERT_EQ(MorpResult_Index, 3);
    EXPECT_EQ(MorpResult[0].nMorp, 0);
    EXPECT_EQ(ma_test::Show(MorpResult[1]), "쿠파/nuk+하/xsa");
    EXPECT_EQ(ma_test::Show(MorpResult[2]), "쿠파하/nuk");
    ASSERT_EQ(text.MARes_num, 3);
    ASSERT_EQ(text.IMR[1].nMorp, 2);
    EXPECT_STREQ(text.IMR[1].MI[1].Morpheme, "\xC7\xCF");  // 하 in KS X 1001
    ASSERT_EQ(text.IMR[2].nMorp, 1);
    EXPECT_STREQ(text.IMR[2].MI[0].Morpheme, "\xC4\xED\xC6\xC4\xC7\xCF");  // 쿠파하
}

}  // namespace
