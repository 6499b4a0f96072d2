// Similar-document evaluation over a small volume: weights, threshold, stop
// words, operators, and the delivery of hits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/postings.h"
#include "varivuz/SimilarHash.h"
#include "varivuz/VectorBoolean.h"

namespace {

// The stop flags run parallel to the words. Leaving them out marks every word as a normal one; a
// list that is given must have one flag per word.
RureDavar termNode(const std::vector<std::string>& words, std::vector<bool> stops = {}) {
    RureDavar n;
    n.NodeType = QNODE_UNDEF;  // a term node
    n.SectionName = "BODY";
    n.Terms = words;
    n.Stopword = stops.empty() ? std::vector<bool>(words.size(), false) : stops;
    n.VectorOption = VECTOR_OR;
    return n;
}

RureDavar andNode() {
    RureDavar n;
    n.NodeType = QNODE_OPERATOR;
    n.OperatorType = QOPERATOR_AND;
    return n;
}

struct Delivered {
    int rc = 0;
    // Starts at a value no test expects, so a total of 0 shows that Result wrote it.
    unsigned total = 7;
    std::vector<set_post_t> hits;
};

// Evaluate (which must succeed), then Result with the limit.
Delivered evaluated(SimilarHash& sim, unsigned limit = 0) {
    // A failed Evaluate is only recorded, not fatal: ASSERT macros need a void function, and this
    // one returns the hits.
    Delivered d;
    EXPECT_EQ(sim.Evaluate(), 0);
    d.rc = sim.Result(0, 0, d.hits, d.total, limit);
    return d;
}

class SimilarHashTest : public ::testing::Test {
protected:
    // Document ids follow the order of the appends: "a" is in 1 and 2, "b" in 1, "c" in 3 and 4.
    // The expected ids and weights below rest on this, so new bodies change them.
    void SetUp() override {
        ASSERT_EQ(g.vol.status(), 0);
        for (const char* body : {"a a b", "a", "c", "c"}) ASSERT_EQ(g.vol.append("t", {{"BODY", body}}), 0);
        g.refresh();
        ASSERT_EQ(g.reg->FindTable("t", tid), 0);
    }
    engine_test::EngineGlobals g{
        "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
        "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "</CreateTableSchema><CreateTable table-name=\"t\" with-schema=\"s\"/>"};
    short tid = 0;
    std::vector<std::string> tables{"t"};
};

// Document 2 holds only one of two equally weighted query words, hence 1/sqrt(2). For document 1
// the figure agrees with ln(1+tf) times idf: "a" gives ln 3 * ln 2 = 0.761, "b" gives ln 2 * ln 4
// = 0.961, and their sum 1.722 over sqrt(2) * 1.226 is about 0.993.
TEST_F(SimilarHashTest, WeighsDocumentsByTheCosineOfTheirTermVectors) {
    SimilarHash sim(tables, {termNode({"a", "b"})}, 4, 0.0);
    const Delivered d = evaluated(sim);
    const std::vector<set_post_t>& hits = d.hits;
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.total, 2u);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].TID, tid);
    EXPECT_EQ(hits[0].DID, 1u);
    EXPECT_NEAR(hits[0].Weight, 0.99337, 1e-4);
    EXPECT_EQ(hits[1].DID, 2u);
    EXPECT_NEAR(hits[1].Weight, 1 / std::sqrt(2.0), 1e-4);
}

TEST_F(SimilarHashTest, ThresholdKeepsOnlyTheSimilarEnough) {
    // 0.8 lies between the two cosines of the previous test, 0.993 and 0.707, so document 2 drops
    // out of both the hits and the total.
    SimilarHash sim(tables, {termNode({"a", "b"})}, 4, 0.8);
    EXPECT_TRUE(sim.bUserDefine);
    const Delivered d = evaluated(sim);
    EXPECT_EQ(d.rc, 0);
    EXPECT_EQ(d.total, 1u);
    ASSERT_EQ(d.hits.size(), 1u);
    EXPECT_EQ(d.hits[0].DID, 1u);
}

TEST_F(SimilarHashTest, UnknownWordsHaveIdfOne) {
    SimilarHash sim(tables, {}, 4, 0.0);
    REDOVector_t v;
    ASSERT_EQ(sim.GetSectionSimilarHashInfoList("BODY", "zzz", QOPERAND_EQUAL, v), 0);
    EXPECT_EQ(v.m_IDF, 1.0);  // never infinite, whether or not empty lists come back
    EXPECT_EQ(VadeZuvido::TotalDocSize(v.m_postInfoList), 0u);
    // The same vector takes the next word, so the lists it holds are released first.
    SimilarHash::DeleteMemoryPost(v);
    ASSERT_EQ(sim.GetSectionSimilarHashInfoList("BODY", "c", QOPERAND_EQUAL, v), 0);
    // "c" is in two of the four documents: ln(4/2).
    EXPECT_NEAR(v.m_IDF, std::log(2.0), 1e-12);
    SimilarHash::DeleteMemoryPost(v);
}

// Evaluate succeeds in each case and leaves m_lastInfo empty. In the second case the operator
// comes when only one operand has been seen, and the whole query yields nothing, although "a" and
// "c" both occur in the volume.
TEST_F(SimilarHashTest, NodesThatLeaveNothingToDeliver) {
    struct Case {
        const char* name;
        std::vector<RureDavar> nodes;
    };
    const Case cases[] = {
        {"stop words only", {termNode({"a", "b"}, {true, true})}},
        {"operator after one node", {termNode({"a"}), andNode(), termNode({"c"})}},
        {"no nodes", {}},
    };
    for (const Case& c : cases) {
        SimilarHash sim(tables, c.nodes, 4, 0.0);
        const Delivered d = evaluated(sim);
        EXPECT_TRUE(sim.m_lastInfo.empty()) << c.name;
        EXPECT_EQ(d.rc, 0) << c.name;
        EXPECT_EQ(d.total, 0u) << c.name;
        EXPECT_TRUE(d.hits.empty()) << c.name;
    }
}

// Nodes are in postfix order, operands before their operator. "a" finds documents 1 and 2, "b"
// finds 1, so only 1 remains. The weights of both sides are added, which is why a combined weight
// can exceed 1.
TEST_F(SimilarHashTest, AndOfTwoNodesKeepsTheDocumentsOfBoth) {
    SimilarHash sim(tables, {termNode({"a"}), termNode({"b"}), andNode()}, 4, 0.0);
    ASSERT_EQ(sim.Evaluate(), 0);
    ASSERT_EQ(sim.m_lastInfo.size(), 1u);
    ASSERT_EQ(sim.m_lastInfo[0].size(), 1u);
    EXPECT_EQ(sim.m_lastInfo[0].begin()->first, 1u);
    EXPECT_DOUBLE_EQ(sim.m_lastInfo[0].begin()->second.Weight, 2.0);  // two single-term cosines of 1
}

TEST_F(SimilarHashTest, ShortTruncatedWordIsRefused) {
    // The order of the words matters: "a" has to be read before "b*" is refused, or there would be
    // no postings left to free.
    SimilarHash sim(tables, {termNode({"a", "b*"})}, 4, 0.0);
    EXPECT_EQ(sim.Evaluate(), -2910);  // the postings of "a" already read are freed with the object
}

// Needs no volume, because m_lastInfo is filled by hand and Evaluate is not called.
TEST(SimilarHashResult, DeliversTheBestFirstAndCutsAtTheLimit) {
    SimilarHash sim({"t"}, {}, 1, 0.0);
    REDOHash_t many;
    // 7919 shares no factor with 2500, so the products run through every remainder 0 to 2499 once
    // and no two weights tie. Document 1 gets 419/2500 = 0.1676, document 2500 gets 0.
    for (unsigned d = 1; d <= 2500; ++d) many.emplace(d, REDOHashInfo_t{1, (d * 7919 % 2500) / 2500.0, 0});
    sim.m_lastInfo.push_back(many);
    std::vector<set_post_t> hits{set_post_t(9, 9, 9.0f)};  // what the caller held stays in front
    unsigned total = 0;
    ASSERT_EQ(sim.Result(0, 0, hits, total, 0), 0);
    EXPECT_EQ(total, 2500u);
    ASSERT_EQ(hits.size(), 2501u);
    EXPECT_EQ(hits[0], set_post_t(9, 9, 9.0f));
    // Only the first 2000 new hits are checked for full order. Index 0 is the caller's own hit, so
    // they occupy 1 to 2000.
    EXPECT_TRUE(std::is_sorted(hits.begin() + 1, hits.begin() + 2001, Sim_quick));
    const float last = hits[2000].Weight;
    // The other 500 may come in any order, as long as none outweighs the last sorted one.
    for (std::size_t i = 2001; i < hits.size(); ++i) EXPECT_LE(hits[i].Weight, last);

    SimilarHash three({"t"}, {}, 1, 0.0);
    REDOHash_t few;
    // The map key is the document id and the first field of the value the table id, so hits of
    // tables 1 and 2 are ranked together.
    few.emplace(4, REDOHashInfo_t{1, 0.2, 0});
    few.emplace(5, REDOHashInfo_t{1, 0.9, 0});
    few.emplace(6, REDOHashInfo_t{2, 0.5, 0});
    three.m_lastInfo.push_back(few);
    std::vector<set_post_t> got;
    ASSERT_EQ(three.Result(0, 0, got, total, 10), 0);
    EXPECT_EQ(got, (std::vector<set_post_t>{{1, 5, 0.9f}, {2, 6, 0.5f}, {1, 4, 0.2f}}));
    // Result appends to what the vector holds, so the earlier hits must go first.
    got.clear();
    ASSERT_EQ(three.Result(0, 0, got, total, 2), 0);
    // The total counts the matches before the cut: 3, with 2 delivered.
    EXPECT_EQ(total, 3u);
    EXPECT_EQ(got, (std::vector<set_post_t>{{1, 5, 0.9f}, {2, 6, 0.5f}}));
}

}  // namespace
