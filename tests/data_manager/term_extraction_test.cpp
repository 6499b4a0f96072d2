// Index-type codes, tag removal and the extraction of one or several
// section values into a term map.
#include <gtest/gtest.h>

#include <cstring>

#include "dm/data_manager.h"
#include "dm/term_extraction.h"
#include "../../src/libdata-manager/dm_test_seam.h"

namespace {

// Each test takes fresh options, since IndexSection can write into the ones it is passed.
STRUCT_OPTION_IDX no_options() { return STRUCT_OPTION_IDX{}; }

// The match is exact: the lower-case keyword and the empty text both end at 0x78, a code that none
// of the listed keywords has.
TEST(TermExtraction, IndexTypeCodes) {
    struct Case {
        const char* keyword;
        unsigned char code;
    } cases[] = {{"DO_NOT_INDEX", 0x65},   {"INDEX_AS_IS", 0x66},       {"INDEX_AS_NUMERIC", 0x67},
                 {"INDEX_BY_TOKEN", 0x68}, {"INDEX_BY_CHAR", 0x69},     {"INDEX_BY_MA", 0x6A},
                 {"INDEX_AS_IS_MA", 0x6B}, {"INDEX_BY_MIX_CHAR", 0x70}, {"INDEX_BY_MIX_MA", 0x71},
                 {"INDEX_DNA", 0x74},      {"INDEX_TRDNA", 0x75},       {"INDEX_PROTEIN", 0x76},
                 {"INDEX_AS_COUNT", 0x77}, {"index_by_token", 0x78},    {"", 0x78}};
    for (const Case& k : cases) EXPECT_EQ(DataManager::str2IndexType(k.keyword), k.code) << k.keyword;
}

// A tag goes without leaving a blank, so "a<b>word</b>c" becomes "awordc" with secLen 6. A "<"
// that no ">" closes stays, and entities are not decoded.
TEST(TermExtraction, ElementTagRemoval) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a<b>word</b>c", "awordc"},      {"<p>start", "start"}, {"x < y", "x < y"},
                 {"&lt;kept&gt;", "&lt;kept&gt;"}, {"<a><b>", ""},        {"tail <open", "tail <open"}};
    for (const Case& k : cases) {
        section_t s("S", k.in);
        EXPECT_EQ(dm_test_seam::Access::removeXmlElementTag(s), 0);
        EXPECT_EQ(s.secVal, k.out) << k.in;
        EXPECT_EQ(s.secLen, static_cast<int>(std::strlen(k.out))) << k.in;
    }
}

// size() counts locations and locMap.size() distinct terms: five words, of which "echo" comes
// three times, give 5 and 3. The word numbers only have to rise; their exact values are left open.
TEST(TermExtraction, RepeatedTermKeepsEveryLocation) {
    mapContainer map;
    STRUCT_OPTION_IDX opt = no_options();
    ASSERT_EQ(IndexSection(7, section_t("B", "echo x echo y echo"), 0x68, opt, map), 0);
    EXPECT_EQ(map.did, 7u);
    EXPECT_EQ(map.size(), 5u);
    ASSERT_EQ(map.locMap.count("echo"), 1u);
    const auto& locs = map.locMap["echo"];
    ASSERT_EQ(locs.size(), 3u);
    EXPECT_LT(locs[0].wordNum, locs[1].wordNum);
    EXPECT_LT(locs[1].wordNum, locs[2].wordNum);
    EXPECT_EQ(map.locMap.size(), 3u);
}

TEST(TermExtraction, NothingToExtractLeavesTheContainerAlone) {
    mapContainer map;
    // A number no call below passes, so that a container touched by mistake shows.
    map.did = 99;
    STRUCT_OPTION_IDX opt = no_options();
    // A length of 0 counts, whatever the text.
    EXPECT_EQ(IndexSection(1, section_t("B", 0, "words here"), 0x68, opt, map), 0);
    // Under 0x77, INDEX_AS_COUNT, the value "0" yields no term, while "3" further down yields one
    // and sets the document number.
    EXPECT_EQ(IndexSection(1, section_t("C", "0"), 0x77, opt, map), 0);
    EXPECT_EQ(IndexSection(1,
                           std::vector<section_t>{
                               section_t("B", ""),
                           },
                           0x68, opt, map),
              0);
    EXPECT_EQ(map.did, 99u);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_TRUE(map.locMap.empty());

    ASSERT_EQ(IndexSection(2, section_t("C", "3"), 0x77, opt, map), 0);
    EXPECT_EQ(map.did, 2u);
    EXPECT_EQ(map.locMap.size(), 1u);
}

TEST(TermExtraction, VirtualValuesAreJoinedWithTheFirstDelimiter) {
    std::vector<section_t> secs{section_t("A", "red green"), section_t("B", "blue")};
    mapContainer plain;
    STRUCT_OPTION_IDX opt = no_options();
    ASSERT_EQ(IndexSection(1, secs, 0x68, opt, plain), 0);
    // Values run together without a delimiter would give "greenblue" and only 2 terms.
    EXPECT_EQ(plain.size(), 3u);
    for (const char* t : {"red", "green", "blue"}) EXPECT_EQ(plain.locMap.count(t), 1u) << t;

    // With ";," as delimiters the values are joined by ';', and the blank
    // is no delimiter any more.
    char dels[] = ";,";
    // The options keep a pointer to the local array, which has to live until IndexSection returns.
    opt.dels = dels;
    mapContainer joined;
    ASSERT_EQ(IndexSection(1, secs, 0x68, opt, joined), 0);
    EXPECT_EQ(joined.locMap.count("blue"), 1u);
    EXPECT_EQ(joined.locMap.count("red"), 0u);
    // The joined text is "red green;blue", which splits into "red green" and "blue".
    EXPECT_EQ(joined.size(), 2u);
}

TEST(TermExtraction, MixedTypesSetTheHanjaOption) {
    mapContainer map;
    STRUCT_OPTION_IDX opt = no_options();
    // The result is not looked at, because the test is about the option that the call writes back
    // through its reference.
    IndexSection(1, section_t("B", "abc"), 0x70, opt, map);
    EXPECT_EQ(opt.hanja, 1110);
}

// The records need not be sorted: "b" comes first and third, and its places are gathered in record
// order. The array is zeroed, so psgNum is 0 wherever it is not set.
TEST(TermExtraction, MakeDocumentMapGroupsByTerm) {
    POSTINFO recs[3] = {};
    std::strcpy(recs[0].key, "b");
    recs[0].wordNum = 1;
    std::strcpy(recs[1].key, "a");
    recs[1].wordNum = 2;
    std::strcpy(recs[2].key, "b");
    recs[2].wordNum = 3;
    recs[2].psgNum = 4;
    term_location_map_t m;
    EXPECT_EQ(MakeDocumentMap(recs, 3, m), 0);
    ASSERT_EQ(m.size(), 2u);
    // A location is the pair psgNum, wordNum, so the third record gives {4, 3}.
    EXPECT_EQ(m["b"], (std::vector<locinfo_t>{{0, 1}, {4, 3}}));
    EXPECT_EQ(m["a"], (std::vector<locinfo_t>{{0, 2}}));
}

}  // namespace
