// Stop-word sets: registration, activation, lookup, discard and replace,
// through the public calls and requests 201-204.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "idx_test_util.h"

namespace {

class IdxStopWords : public ::testing::Test {
protected:
    void SetUp() override { IDX_CloseIDX(); }
    void TearDown() override { IDX_CloseIDX(); }

    int Req(unsigned char req, const std::string& name, const std::string& words = "") {
        std::vector<char> data(256 + words.size() + 1, '\0');
        std::copy(name.begin(), name.end(), data.begin());
        std::copy(words.begin(), words.end(), data.begin() + 256);
        return IDX_MainProc(req, data.data(), arr.get(), 1, NoOptions());
    }
    std::vector<std::string> Tokens(const std::string& v) {
        std::vector<std::string> out;
        for (const IdxTerm& t : Extract(arr, 104, v)) out.push_back(t.key);
        return out;
    }
    TermArray arr;
};

using Words = std::vector<std::string>;
using Terms = std::vector<IdxTerm>;

TEST_F(IdxStopWords, RegistrationAndExactLookup) {
    const char* ab[] = {"a", "b"};
    EXPECT_EQ(RegisterSWSet("s1", ab, 2), 1);
    EXPECT_EQ(RegisterSWSet("s1", ab, 1), 2);
    // Words given out of order are found too: the set is sorted on registration.
    const char* w[] = {"the", "of", "and"};
    ASSERT_EQ(RegisterSWSet("en", w, 3), 1);
    const char* names[] = {"en"};
    ActivateSWSet(names, 1);
    EXPECT_EQ(Tokens("the Of cat and of"), (Words{"of", "cat"}));  // 'Of' is lower-cased after the test
    Terms t = Extract(arr, 104, "the cat");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].word, 1u);  // a skipped stop word takes no number
    EXPECT_EQ(DeActivateSWSet(), 1);
    EXPECT_EQ(Tokens("the cat"), (Words{"the", "cat"}));
}

TEST_F(IdxStopWords, ActivationKeepsKnownSetsOnly) {
    const char* a[] = {"alpha"};
    const char* b[] = {"beta"};
    RegisterSWSet("A", a, 1);
    RegisterSWSet("B", b, 1);
    const char* names[] = {"A", "nosuch"};
    EXPECT_EQ(ActivateSWSet(names, 2), 1);
    EXPECT_EQ(Tokens("alpha beta"), (Words{"beta"}));
    // 203 with an unknown name answers 0 and keeps the active sets.
    EXPECT_EQ(Req(203, "nosuch"), 0);
    EXPECT_EQ(Tokens("alpha beta"), (Words{"beta"}));
    EXPECT_EQ(Req(203, "B"), 1);
    EXPECT_EQ(Tokens("alpha beta"), (Words{"alpha"}));
    EXPECT_EQ(Req(204, ""), 1);
    EXPECT_EQ(Tokens("alpha beta"), (Words{"alpha", "beta"}));
}

TEST_F(IdxStopWords, RequestsRegisterDiscardAndReuseNames) {
    EXPECT_EQ(Req(201, "sw", "the\tof\nand  a"), 1);
    EXPECT_EQ(Req(201, "sw", "other"), 1);  // exists: answered 1, left unchanged
    EXPECT_EQ(Req(201, "none", " \n\t"), 0);
    EXPECT_EQ(Req(203, "sw"), 1);
    EXPECT_EQ(Tokens("a cat of the other"), (Words{"cat", "other"}));
    // By character: a stop word gives no characters.
    EXPECT_EQ(Extract(arr, 105, "of ox").size(), 2u);

    EXPECT_EQ(Req(202, "sw"), 1);
    EXPECT_EQ(Req(202, "nosuch"), 0);
    EXPECT_EQ(Tokens("a cat"), (Words{"a", "cat"}));  // the active slot is empty now
    const char* x[] = {"x"};
    EXPECT_EQ(RegisterSWSet("sw", x, 1), 2);  // a discarded name stays taken
    EXPECT_EQ(RegisterSWSet("sw2", x, 1), 1);
    // A name is read from the first 256 bytes only and ends at a blank.
    EXPECT_EQ(Req(203, "sw2 trailing"), 1);
    EXPECT_EQ(Tokens("x y"), (Words{"y"}));
}

// A process registers one set per table it opens: the registry is not
// bounded at 100 sets, and every set keeps its own words.
TEST_F(IdxStopWords, MoreThanOneHundredSetsRegisterAndActivate) {
    constexpr int kSets = 300;
    std::vector<std::string> words;
    for (int i = 0; i < kSets; ++i) words.push_back("w" + std::to_string(i));
    for (int i = 0; i < kSets; ++i) {
        const char* w[] = {words[i].c_str()};
        ASSERT_EQ(RegisterSWSet(("set" + std::to_string(i)).c_str(), w, 1), 1) << i;
    }
    EXPECT_EQ(Req(201, "set300", "w300"), 1);
    EXPECT_EQ(Req(203, "set250"), 1);
    EXPECT_EQ(Tokens("w249 w250 w300"), (Words{"w249", "w300"}));
    // Every set active at once: each removes its word.
    std::vector<std::string> names;
    for (int i = 0; i <= kSets; ++i) names.push_back("set" + std::to_string(i));
    std::vector<const char*> ptrs;
    for (const std::string& n : names) ptrs.push_back(n.c_str());
    ActivateSWSet(ptrs.data(), static_cast<int>(ptrs.size()));
    EXPECT_EQ(Tokens("w0 keep w150 w299 w300"), (Words{"keep"}));
    // Initialisation forgets every set.
    IDX_CloseIDX();
    EXPECT_EQ(Tokens("w0 keep"), (Words{"w0", "keep"}));
    const char* w[] = {"w"};
    EXPECT_EQ(RegisterSWSet("set0", w, 1), 1);
}

TEST_F(IdxStopWords, ReplaceSwapsTheWordsInPlace) {
    const char* oldw[] = {"old"};
    const char* neww[] = {"new", "also"};
    ASSERT_EQ(RegisterSWSet("t", oldw, 1), 1);
    const char* names[] = {"t"};
    ActivateSWSet(names, 1);
    EXPECT_EQ(ReplaceSWSet("t", neww, 2), 1);
    EXPECT_EQ(Tokens("old new also"), (Words{"old"}));
    EXPECT_EQ(ReplaceSWSet("fresh", oldw, 1), 1);  // unknown name: registered
    EXPECT_EQ(RegisterSWSet("fresh", oldw, 1), 2);
}

}  // namespace
