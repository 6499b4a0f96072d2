// User keyword weights: merging, the three strongest per section, shares
// over the whole section, the 2.5 bonus and add mode.
#include <gtest/gtest.h>

#include <cmath>

#include "support/engine_volume.h"
#include "varivuz/VadeZuvido.h"

using engine_test::EngineVolume;

namespace {

class KeywordWeightTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works on a volume that
    // did not open.
    void SetUp() override { ASSERT_EQ(vol.status(), 0); }
    static Ckeyword_weight_t kw(const std::string& sec, const std::string& word, double w) {
        Ckeyword_weight_t k;
        k.section_name = sec;
        k.keyword = word;
        k.weight = w;
        return k;
    }
    // Keys are the section name followed directly by the folded keyword, as in "TIseoul". An
    // absent key gives -1, which no stored weight here can equal, and find() is used because
    // operator[] would insert the key and upset the size checks.
    double weight(const std::string& key) {
        auto it = reg.m_userKeywordWeight.find(key);
        return it == reg.m_userKeywordWeight.end() ? -1.0 : it->second.Weight;
    }
    // The volume must stay declared before the registry: members are built in declaration order,
    // and reg takes vol.rm() in its initialiser.
    EngineVolume vol{""};
    VadeZuvido reg{vol.rm()};
};

// "Seoul" 2 and "seoul" 1 merge to 3 out of a section sum of 4, so the share is 0.75 and the bonus
// makes it 3.25. Busan gets 1/4 and no bonus.
TEST_F(KeywordWeightTest, MergedKeywordsAndTheStrongestBonus) {
    ASSERT_EQ(reg.SetUserKeywordWeight({kw("TI", "Seoul", 2), kw("TI", "seoul", 1), kw("TI", "Busan", 1)}, false), 0);
    ASSERT_EQ(reg.m_userKeywordWeight.size(), 2u);
    EXPECT_DOUBLE_EQ(weight("TIseoul"), 3.25);
    EXPECT_DOUBLE_EQ(weight("TIbusan"), 0.25);
    const REDOPostRank_t& r = reg.m_userKeywordWeight.at("TIseoul");
    EXPECT_EQ(r.Key, "seoul");
    EXPECT_EQ(r.Sec, "TI");
}

// The divisor is 15, the sum of all five weights, although d and e are then dropped. Shares are
// thus not rescaled to the three that remain.
TEST_F(KeywordWeightTest, ThreePerSectionWithSharesOverAllFive) {
    ASSERT_EQ(reg.SetUserKeywordWeight({kw("AB", "e", 1), kw("AB", "a", 5), kw("AB", "d", 2), kw("AB", "b", 4),
                                        kw("AB", "c", 3), kw("TI", "x", 2)},
                                       false),
              0);
    EXPECT_DOUBLE_EQ(weight("ABa"), 5.0 / 15 + 2.5);
    EXPECT_DOUBLE_EQ(weight("ABb"), 4.0 / 15);
    EXPECT_DOUBLE_EQ(weight("ABc"), 3.0 / 15);
    EXPECT_EQ(weight("ABd"), -1.0);
    EXPECT_EQ(weight("ABe"), -1.0);
    EXPECT_DOUBLE_EQ(weight("TIx"), 3.5);  // each section has its own strongest
}

// The first call leaves a at 3/4 + 2.5 = 3.25. In the second, "A" folds to the same key and has a
// share of 1/2, giving 3.75, while b is not named and keeps its 0.25.
TEST_F(KeywordWeightTest, AddModeAddsTheShareWithoutASecondBonus) {
    ASSERT_EQ(reg.SetUserKeywordWeight({kw("TI", "a", 3), kw("TI", "b", 1)}, false), 0);
    ASSERT_EQ(reg.SetUserKeywordWeight({kw("TI", "A", 1), kw("TI", "c", 1)}, true), 0);
    EXPECT_DOUBLE_EQ(weight("TIa"), 0.75 + 2.5 + 0.5);
    EXPECT_DOUBLE_EQ(weight("TIb"), 0.25);
    // Equal weights keep key order: a is the section's first, c (new) second.
    EXPECT_DOUBLE_EQ(weight("TIc"), 0.5);

    ASSERT_EQ(reg.SetUserKeywordWeight({}, false), 0);  // replace mode empties
    EXPECT_TRUE(reg.m_userKeywordWeight.empty());
    // The map is filled again so that the clear below has something to remove.
    ASSERT_EQ(reg.SetUserKeywordWeight({kw("TI", "a", 1)}, false), 0);
    reg.ClearUserKeywordWeight();
    EXPECT_TRUE(reg.m_userKeywordWeight.empty());
}

// The section name keeps its capital in "Ti"; only the keyword is folded, and its Korean bytes
// pass through unchanged. The literal is split before "ABC" because those letters are hex digits
// and would extend the escape.
TEST_F(KeywordWeightTest, OnlyAsciiLettersAreFoldedAndZeroSumsGiveZero) {
    ASSERT_EQ(reg.SetUserKeywordWeight({kw("Ti",
                                           "\xEC\x84\x9C\xEC\x9A\xB8"
                                           "ABC",
                                           1),
                                        kw("Z", "q", 0)},
                                       false),
              0);
    EXPECT_DOUBLE_EQ(weight("Ti\xEC\x84\x9C\xEC\x9A\xB8"
                            "abc"),
                     3.5);
    // A section whose weights sum to 0 gives shares of 0, not NaN.
    EXPECT_DOUBLE_EQ(weight("Zq"), 2.5);
    EXPECT_FALSE(std::isnan(weight("Zq")));
}

}  // namespace
