// Stored records of a section index and the key comparators, without a
// database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qsm/bdb_dbt.h"
#include "qsm/qsm.h"

namespace {

// Checks the stored header record, the narrowing of locations, the choice of a link and the key
// comparators as plain values. cmpInt and cmpFloat wrap two strings as DBTs and pass a null
// database handle, so a comparator that read its handle would fail here. Records are compared with
// literal arrays, which pins the byte layout that files on disk depend on.
int cmpInt(const std::string& a, const std::string& b) {
    DBT x = bdb::dbt(a), y = bdb::dbt(b);
    return compare_int(nullptr, &x, &y);
}

// Hands back the raw result rather than its sign, because the table of differences below checks
// the magnitude too.
int cmpFloat(const std::string& a, const std::string& b) {
    DBT x = bdb::dbt(a), y = bdb::dbt(b);
    return compare_float(nullptr, &x, &y);
}

// Reduces a comparator result to -1, 0 or 1: 8 gives 1 - 0 = 1 and -2 gives 0 - 1 = -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST(IndexFormat, HeaderBytesAreDfTtfLfThenLinks) {
    postsize_t ps;
    ps.df = 3;
    ps.ttf = 7;
    ps.lf = 2;
    ps.linkList.emplace_back(11, 12, 2, 5, 100);
    ps.linkList.emplace_back(13, 0, 1, 2, 300);
    std::string b = ps.pack();
    // A head of 10 bytes and two links of 28 bytes each: 10 + 56 = 66.
    ASSERT_EQ(b.size(), 66u);
    // df and ttf take four bytes each and lf two, low byte first and with no padding before the
    // links.
    const unsigned char expectHead[10] = {3, 0, 0, 0, 7, 0, 0, 0, 2, 0};
    EXPECT_EQ(std::memcmp(b.data(), expectHead, 10), 0);
    // Link 1: rank_id 13, loc_id 0, df 1, ttf 2, start 300, sizes 0.
    const std::uint32_t link1[7] = {13, 0, 1, 2, 300, 0, 0};
    // Link 1 begins after the head and link 0, at 10 + 28 = 38.
    EXPECT_EQ(std::memcmp(b.data() + 38, link1, 28), 0);

    postsize_t back;
    ASSERT_TRUE(back.parse(b.data(), b.size()));
    EXPECT_EQ(back.df, 3u);
    EXPECT_EQ(back.ttf, 7u);
    EXPECT_EQ(back.lf, 2);
    EXPECT_EQ(back.linkList, ps.linkList);
    EXPECT_EQ(postsize_t::storedSize(1), 38u);
}

TEST(IndexFormat, MalformedHeadersAreRefused) {
    postsize_t ps;
    ps.lf = 1;
    ps.linkList.emplace_back(1, 0, 1, 1, 1);
    // One link makes this 38 bytes, so the cuts below fall one byte short of the head (9) and one
    // byte short of the link (37).
    std::string good = ps.pack();
    std::string negative = good;
    // Byte 9 is the high byte of lf, which turns the count 1 into 0x8001, or -32767 as a signed
    // 16-bit number.
    negative[9] = static_cast<char>(0x80);  // lf < 0
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {{"short", good.substr(0, 9)},
                 {"truncated link", good.substr(0, 37)},
                 {"extra bytes", good + "x"},
                 {"negative count", negative}};
    for (const Case& c : cases) {
        postsize_t out;
        EXPECT_FALSE(out.parse(c.bytes.data(), c.bytes.size())) << c.name;
        // A refused record must not leave links behind that a caller could follow.
        EXPECT_TRUE(out.linkList.empty()) << c.name;
    }
}

TEST(IndexFormat, LocationNumbersNarrowToSixteenBits) {
    struct Case {
        std::uint32_t psg, word;
        std::int16_t psg16, word16;
    } cases[] = {
        {0, 5, 0, 5},
        {7777, 32767, 7777, 32767},
        {1000, 32768, 1000, 32767},  // word numbers saturate
        {1, 4000000000u, 1, 32767},
        {~1u, 3, static_cast<std::int16_t>(~1), 3},  // a word pair's kind keeps its complement
    };
    for (const Case& c : cases) {
        // The word number stops at 32767 instead of wrapping to a negative one, while passage ~1u
        // (0xFFFFFFFE) must come back as -2, the 16-bit ~1.
        locinfo_t l = locinfo_t::fromTerm(c.psg, c.word);
        EXPECT_EQ(l.psgNum, c.psg16) << c.psg;
        EXPECT_EQ(l.wordNum, c.word16) << c.word;
    }
}

TEST(IndexFormat, FindLinkNumberChoosesLastLinkNotAfterDocument) {
    postsize_t ps;
    ps.lf = 3;
    // Three links starting at 10, 50 and 90. A document up to 49 belongs to link 0, since link 1
    // takes over only at its own start.
    for (q_rec_t s : {10u, 50u, 90u}) ps.linkList.emplace_back(1, 0, 1, 1, s);
    struct Case {
        q_rec_t did;
        std::int16_t link;
        bool newStart;
    } cases[] = {{5, 0, true},   {10, 0, false}, {49, 0, false},  {50, 1, false},
                 {89, 1, false}, {90, 2, false}, {1000, 2, false}};
    for (const Case& c : cases) {
        // Starts outside the expected range 0 to 2, so a call that leaves the number unset is
        // caught. For document 5, before the first start, the result is true and the link is still
        // 0.
        std::int16_t n = -1;
        EXPECT_EQ(qsm_m::findLinkNumber(ps, c.did, n), c.newStart) << c.did;
        EXPECT_EQ(n, c.link) << c.did;
    }
}

// The leading integer decides and trailing text is ignored, so different byte strings can be one
// key: 007, 7 and 7abc all compare equal.
TEST(IndexFormat, IntegerComparatorOrdersNumerically) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"10", "9", 1},
        {"-3", "2", -1},
        {"007", "7", 0},
        {"7abc", "7", 0},
        {"  +7", "7", 0},
        {"abc", "0", 0},
        // QUINT values above 2^31 keep their unsigned order.
        {"3000000000", "2147483647", 1},
        {"4294967295", "5", 1},
        // No text overflows: far beyond 64 bits still orders last.
        {"99999999999999999999999", "9223372036854775806", 1},
        {"-99999999999999999999999", "-9223372036854775807", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(sign(cmpInt(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
}

// The difference is cut toward zero, so -2.5 gives -2, but a nonzero difference must not become 0:
// 0.25 gives 1. Otherwise 2.5 and 2.25 would be the same key in the tree.
TEST(IndexFormat, FloatComparatorGivesTruncatedDifference) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"2.5", "2.25", 1},  // difference 0.25
        {"1", "3.5", -2},    // difference -2.5
        {"abc", "0", 0},     // no number reads as 0
        {"1.5", "1.50", 0}, {"10", "2", 8}, {"-0", "0", 0}, {"1e3", "999", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(cmpFloat(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST(IndexFormat, FloatComparatorIsTotalWithoutNaN) {
    // "nan" and "inf" are not numbers, and magnitudes beyond the float range
    // read as the largest float, so no key compares unordered.
    EXPECT_EQ(cmpFloat("nan", "0"), 0);
    EXPECT_LT(cmpFloat("nan", "1"), 0);
    EXPECT_EQ(cmpFloat("inf", "0"), 0);
    // Both read as the largest float, so their difference is 0 and the two keys are equal.
    EXPECT_EQ(cmpFloat("1e39", "1e40"), 0);
    // The difference of the two extremes does not fit an int, so what matters is that the sign
    // survives.
    EXPECT_GT(cmpFloat("1e39", "-1e39"), 0);
    EXPECT_LT(cmpFloat("-1e39", "1e39"), 0);
    EXPECT_GT(cmpFloat("1e39", "1"), 0);
    // Antisymmetric over a spread of keys.
    const char* ks[] = {"0", "-1", "1e-40", "3.4e38", "-3.4e38", "0.1", "nan", "12x", ".5", "-.5e1"};
    // Pairs of a key with itself are included; for them the condition holds only when the result
    // is 0.
    for (const char* a : ks)
        for (const char* b : ks) EXPECT_EQ(sign(cmpFloat(a, b)), -sign(cmpFloat(b, a))) << a << " " << b;
}

TEST(IndexFormat, ComparatorOfDataType) {
    EXPECT_EQ(bt_compare_for_type(1), &compare_int);
    EXPECT_EQ(bt_compare_for_type(2), &compare_int);
    EXPECT_EQ(bt_compare_for_type(3), &compare_float);
    // Null stands for no comparator of its own, which leaves Berkeley DB's byte order in force.
    EXPECT_EQ(bt_compare_for_type(6), nullptr);
    // Byte order: unsigned bytes, a prefix first.
    EXPECT_LT(compare_keys_for_type(6, "ab", 2, "abc", 3), 0);
    // With signed chars 0xff would be negative and sort before the letter.
    EXPECT_GT(compare_keys_for_type(6, "\xff", 1, "a", 1), 0);
    // Type 1 compares as numbers; by bytes 10 would come before 9.
    EXPECT_GT(compare_keys_for_type(1, "10", 2, "9", 1), 0);
}

TEST(IndexFormat, MapContainerSizeIsTermCount) {
    // The size is the 9 given here, not the three locations or the two terms that the map holds.
    mapContainer m(4, 9, false, {{"b", {locinfo_t(0, 1)}}, {"a", {locinfo_t(0, 2), locinfo_t(0, 3)}}});
    EXPECT_EQ(m.size(), 9u);
    // The entry already there must vanish: getTerms replaces the vector's contents rather than
    // adding to them.
    std::vector<std::string> terms{"stale"};
    m.getTerms(terms);
    EXPECT_EQ(terms, (std::vector<std::string>{"a", "b"}));
    m.clear();
    EXPECT_EQ(m.did, 0u);
    EXPECT_EQ(m.size(), 0u);
    EXPECT_TRUE(m.locMap.empty());
    EXPECT_FALSE(m.loc_flag);
}

}  // namespace
