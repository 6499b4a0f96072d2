// The score accumulator and the per-section accumulator of the vector-AND
// model: bucket mapping, overflow, contributions of other sections, user
// keyword terms, user section weights, and the move of qualifying entries.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/postings.h"
#include "varivuz/DidiZorAndHash.h"
#include "varivuz/DidiZorHash.h"

using namespace engine_test;

namespace {

class AccumulatorTest : public ::testing::Test {
protected:
    EngineGlobals g{
        "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
        "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "</CreateTableSchema><CreateTable table-name=\"t\" with-schema=\"s\"/>"};
};

TEST_F(AccumulatorTest, BucketMappingAndOverflow) {
    DidiZorHash h(1, 0);
    EXPECT_EQ(h.HashKey(0), 1u);
    EXPECT_EQ(h.HashKey(199999), 0u);
    EXPECT_EQ(h.HashKey(399999), 0u);
    EXPECT_EQ(h.HashKey(4294967295u), 0u);

    ASSERT_TRUE(h.Insert(1, 199999, 1.0, 1, 0));
    ASSERT_TRUE(h.Insert(1, 399999, 1.0, 1, 0));
    ASSERT_TRUE(h.Insert(2, 199999, 1.0, 1, 0));  // same id, other table: its own entry
    EXPECT_EQ(h._hashbucketcnt, 1u);
    EXPECT_EQ(h._hashlinkedcnt, 2u);
    EXPECT_TRUE(h.Find(2, 199999, 0.5, 1, 0));
    EXPECT_DOUBLE_EQ(h.entry(2).weight, 1.5);
    EXPECT_DOUBLE_EQ(h.entry(0).weight, 1.0);

    for (unsigned d = 1; h._hashcnt < DidiZorHash::Capacity; ++d) ASSERT_TRUE(h.Insert(3, d, 1.0, 1, 0));
    EXPECT_FALSE(h.Insert(4, 1, 1.0, 1, 0));
    EXPECT_EQ(h._hashcnt, DidiZorHash::Capacity);
    EXPECT_TRUE(h.Find(3, 5, 1.0, 1, 0));  // old documents still gain

    DidiZorHash fresh(1, 0);  // a new accumulator starts empty
    EXPECT_EQ(fresh._hashcnt, 0u);
    EXPECT_FALSE(fresh.Find(3, 5, 1.0, 1, 0));
    EXPECT_THROW(DidiZorHash(0, 0), int);
}

TEST_F(AccumulatorTest, SectionsHitsAndUserWeights) {
    short ti = 0, b = 0;
    ASSERT_EQ(g.reg->FindSID("TI", ti), 0);
    ASSERT_EQ(g.reg->FindSID("B", b), 0);
    g.reg->SetUserWeightingSection({"TI"});

    DidiZorHash h(1, 0);
    ASSERT_TRUE(h.Insert(1, 7, 10000.2, b, 0));
    EXPECT_EQ(h.entry(0).hitting, 1);
    ASSERT_TRUE(h.Find(1, 7, 10000.3, ti, 0));  // another section: no hit, section switched
    EXPECT_EQ(h.entry(0).hitting, 1);
    EXPECT_EQ(h.entry(0).sid, ti);
    EXPECT_NEAR(h.entry(0).weight, 20000.5, 1e-9);  // without the title's user weight
    ASSERT_TRUE(h.Find(1, 7, 10000.1, ti, 0));      // its own section again: a hit
    EXPECT_EQ(h.entry(0).hitting, 2);
    // with the title's user weight of 10000
    EXPECT_NEAR(h.entry(0).weight, 40000.6, 1e-9);
    ASSERT_TRUE(h.Insert(1, 9, 10000.2, ti, 0));
    EXPECT_NEAR(h.entry(1).weight, 20000.2, 1e-9);

    // a user keyword term raises documents present and opens none
    REDOVector_t user;
    user.m_userWeightSec = true;
    user.m_userWeight = 0.25;
    user.m_SID = b;
    user.m_postInfoList = {makeList(1, {{7}, {8}})};
    h.MakeVectorHash({user}, true);
    EXPECT_EQ(h._hashcnt, 2u);                       // document 8 not opened
    EXPECT_NEAR(h.entry(0).weight, 50000.85, 1e-9);  // another section: weight alone
    EXPECT_EQ(h.entry(0).sid, b);
    release(user.m_postInfoList);
}

TEST_F(AccumulatorTest, PerSectionHashAndTheMoveOfQualifyingEntries) {
    DidiZorAndHash sec(1, 3);
    REDOVector_t first, second;
    first.m_IDF = second.m_IDF = 1.0;
    first.m_SID = second.m_SID = 2;
    first.m_postInfoList = {makeList(1, {{1}, {2}, {3}})};
    second.m_postInfoList = {makeList(1, {{2}, {3}, {4}, {5}, {6}})};
    sec.MakeVectorAnd(first);
    sec.MakeVectorAnd(second);
    EXPECT_EQ(sec._hashcnt, 3u);  // full after the first term
    EXPECT_EQ(sec._hashtable[0].hitting, 1);
    EXPECT_EQ(sec._hashtable[1].hitting, 2);

    DidiZorHash global(1, 0);
    std::map<short, DidiZorAndHash*> list{{2, &sec}};
    global.MakeHashSections(list, 2);
    ASSERT_EQ(global._hashcnt, 2u);  // documents 2 and 3
    EXPECT_EQ(global.entry(0).did, 2u);
    EXPECT_EQ(global.entry(0).hitting, 2);
    EXPECT_GT(global.entry(0).weight, 20000.0);
    release(first.m_postInfoList);
    release(second.m_postInfoList);

    try {
        DidiZorAndHash bad(1, 0);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Hash size must be  more than 0 value");
    }
}

}  // namespace
