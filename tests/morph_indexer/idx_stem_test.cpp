// English suffix stemmer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../../src/IDX/IDX.2001/idx_stem.h"

namespace {

// Stems a writable copy in place: the call rewrites the buffer and brings len down to the stem's
// length.
std::string Stem(const std::string& w) {
    std::vector<char> b(w.begin(), w.end());
    // Room for the word and its terminator only, so no step may leave the text longer than it came
    // in.
    b.push_back('\0');
    int len = static_cast<int>(w.size());
    IDX_strip_affixes(b.data(), &len);
    // The result below is cut by len, so a terminator left in the wrong place would show only
    // here.
    EXPECT_EQ(static_cast<size_t>(len), std::string(b.data()).size());
    return std::string(b.data(), len);
}

TEST(IdxStem, ListedWords) {
    // Edge cases among the rows: upper case passes through unchanged, "filing" gets its e back,
    // and "s" shrinks to an empty stem.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"caresses", "caress"},    {"ponies", "poni"},     {"cats", "cat"},
        {"caress", "caress"},      {"feed", "feed"},       {"agreed", "agre"},
        {"hopping", "hop"},        {"filing", "file"},     {"seeing", "se"},
        {"relational", "relat"},   {"happy", "happi"},     {"ies", "ie"},
        {"running", "run"},        {"RUNNING", "RUNNING"}, {"conditional", "condition"},
        {"rationalise", "ration"}, {"digitizer", "digit"}, {"s", ""}};
    for (const auto& [in, want] : cases) EXPECT_EQ(Stem(in), want) << in;
}

// One word for each rule step, so that a step left out fails its row:
// -ful, double consonant, -ness, -ization, -ical, -ative.
TEST(IdxStem, OneWordPerRuleStep) {
    // "generalization" must lose -al as well once -ization is reduced, giving "gener" rather than
    // "general".
    const std::pair<const char*, const char*> cases[] = {{"hopeful", "hope"},      {"controll", "control"},
                                                         {"goodness", "good"},     {"generalization", "gener"},
                                                         {"electrical", "electr"}, {"formative", "form"}};
    for (const auto& [in, want] : cases) EXPECT_EQ(Stem(in), want) << in;
}

}  // namespace
