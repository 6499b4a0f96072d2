// Classification against a small knowledge table: the key text, the
// weight, the top-three ranker, the categories of the best documents (also
// for counts of 2^31 and more) and the terms that take no part.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

class Classification : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        std::ofstream(stopDir.file("stop.txt")) << "the\n";
        ASSERT_EQ(vol.apply("<CreateTableSchema name=\"know\" use-aux-db=\"no\">"
                            "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
                            "<BasicSection name=\"CAT\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
                            "<Stopword file=\"" +
                            stopDir.file("stop.txt") +
                            "\"/>"
                            "</CreateTableSchema>"
                            "<CreateTable table-name=\"KNOW\" with-schema=\"know\"/>"),
                  0);
        add("KNOW", {{"BODY", "apple pie recipe"}, {"CAT", "A;B"}});
        add("KNOW", {{"BODY", "apple cake"}, {"CAT", "B;"}});
        add("KNOW", {{"BODY", "banana 2004 the"}, {"CAT", "C"}});
    }
    int classify(const std::string& text, std::vector<QDocument_t>& cats, q_rec_t& set, std::uint32_t& hits,
                 const std::string& delimiter = ";") {
        return redo.Classify({"KNOW"}, "BODY", text, 1, 1000, "CAT", delimiter, 10, set, hits, cats);
    }
    std::vector<set_post_t> stored(q_rec_t set) {
        unsigned estimated = 0;
        std::vector<set_post_t> hits;
        EXPECT_EQ(sets->Set_read(set, estimated, hits), 0);
        return hits;
    }
    TempDir stopDir;
};

TEST(ClassifyRankers, KeyWeightAndTopThree) {
    Redo redo;
    std::string key;
    EXPECT_EQ(redo.ClassifyKey({"KNOW"}, "BODY", 1000, 2, Redo::ClassifyTermText({"apple", "pie", "apple"}), key), 0);
    EXPECT_EQ(key, "KNOW ;BODY;1000;2;[3];apple-pie-apple-;;");
    // Every term is kept, its separators escaped.
    EXPECT_EQ(Redo::ClassifyTermText({"a-b;c\\"}), "[1];a\\-b\\;c\\\\-;");
    EXPECT_EQ(Redo::ClassifyTermText(std::vector<std::string>(250, "t")).size(), 6u + 250 * 2 + 1);

    EXPECT_NEAR(Redo::ClassifyWeight(1, 1, 1, 1, 1), std::pow(std::log(2.0) * (std::log(2.0) + 1), 2), 1e-12);
    EXPECT_NEAR(Redo::ClassifyWeight(1, 1, 1, 1, 1), 1.3773, 1e-4);

    struct Case {
        std::map<std::string, std::uint32_t> counts;
        std::string top;
    } cases[] = {{{{"a", 2}, {"b", 5}, {"c", 1}, {"d", 4}}, "b,d,a"}, {{{"x", 1}, {"y", 2}}, "y,x"}, {{}, ""}};
    for (const Case& c : cases) EXPECT_EQ(Redo::GetMaxTop3(c.counts), c.top);
}

TEST_F(Classification, CategoriesShareTheWeightOfTheTopDocuments) {
    // A stored set under the key of the text answers without evaluation.
    std::string key;
    redo.ClassifyKey({"KNOW"}, "BODY", 1000, 1, Redo::ClassifyTermText({"apple", "pie"}), key);
    const q_rec_t set = store(key, {{tid("KNOW"), 1, 3.0f}, {tid("KNOW"), 2, 1.0f}});
    std::vector<QDocument_t> cats{{"kept", 1.0}};
    q_rec_t got = 0;
    std::uint32_t hits = 0;
    ASSERT_EQ(classify("apple pie", cats, got, hits), 0);
    EXPECT_EQ(got, set);
    EXPECT_EQ(hits, 2u);
    ASSERT_EQ(cats.size(), 3u);  // appended; "B;" gives no empty category
    EXPECT_EQ(cats[1].m_knowledgeData, "B");
    EXPECT_DOUBLE_EQ(cats[1].m_weight, 100.0);
    EXPECT_EQ(cats[2].m_knowledgeData, "A");
    EXPECT_DOUBLE_EQ(cats[2].m_weight, 75.0);
}

TEST_F(Classification, EvaluatesOnceAndRanksByScore) {
    std::vector<QDocument_t> cats;
    q_rec_t set = 0;
    std::uint32_t hits = 0;
    ASSERT_EQ(classify("apple pie", cats, set, hits, ""), 0);  // "" cuts at ';'
    ASSERT_NE(set, 0u);
    EXPECT_EQ(hits, 2u);
    const std::vector<set_post_t> ranked = stored(set);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].DID, 1u);
    EXPECT_EQ(ranked[1].DID, 2u);
    EXPECT_GT(ranked[0].Weight, ranked[1].Weight);
    EXPECT_TRUE(std::isfinite(ranked[0].Weight));
    ASSERT_EQ(cats.size(), 2u);
    EXPECT_EQ(cats[0].m_knowledgeData, "B");
    EXPECT_DOUBLE_EQ(cats[0].m_weight, 100.0);
    EXPECT_EQ(cats[1].m_knowledgeData, "A");
    EXPECT_NEAR(cats[1].m_weight, 100.0 * ranked[0].Weight / (ranked[0].Weight + ranked[1].Weight), 1e-3);

    std::vector<QDocument_t> again;
    q_rec_t second = 0;
    ASSERT_EQ(classify("apple pie", again, second, hits), 0);
    EXPECT_EQ(second, set);
    EXPECT_EQ(again.size(), 2u);
    // A top-document count of 2^31 or more reads every document of the set.
    for (const std::uint32_t top : {2147483648u, 4294967295u}) {
        std::vector<QDocument_t> all;
        ASSERT_EQ(redo.Classify({"KNOW"}, "BODY", "apple pie", 1, 1000, "CAT", ";", top, second, hits, all), 0);
        ASSERT_EQ(all.size(), 2u) << top;
        EXPECT_EQ(all[0].m_knowledgeData, "B");
        EXPECT_DOUBLE_EQ(all[1].m_weight, cats[1].m_weight) << top;
    }
    // A write makes the set dirty: evaluated again under its number.
    ASSERT_EQ(sets->RefreshSetDB(), 0);
    ASSERT_EQ(classify("apple pie", again, second, hits), 0);
    EXPECT_EQ(second, set);
}

TEST_F(Classification, TermsThatTakeNoPart) {
    std::vector<QDocument_t> cats;
    q_rec_t set = 0;
    std::uint32_t hits = 7;
    // A digit-initial term and a stop word of the knowledge schema match
    // nothing, though the third document holds both.
    ASSERT_EQ(classify("2004 the", cats, set, hits), 0);
    EXPECT_NE(set, 0u);
    EXPECT_EQ(hits, 0u);
    EXPECT_TRUE(cats.empty());
    // A term in every document lies above a maximum of 1.
    ASSERT_EQ(redo.Classify({"KNOW"}, "BODY", "apple", 1, 1, "CAT", ";", 10, set, hits, cats), 0);
    EXPECT_EQ(hits, 0u);
    // No index term at all: nothing is stored.
    set = 9;
    ASSERT_EQ(classify("   ", cats, set, hits), 0);
    EXPECT_EQ(set, 9u);
    EXPECT_TRUE(cats.empty());
}

TEST_F(Classification, Failures) {
    std::vector<QDocument_t> cats;
    q_rec_t set = 0;
    std::uint32_t hits = 0;
    EXPECT_EQ(redo.Classify({}, "BODY", "apple", 1, 9, "CAT", ";", 10, set, hits, cats), -2100);
    EXPECT_EQ(redo.Classify({"NONE"}, "BODY", "apple", 1, 9, "CAT", ";", 10, set, hits, cats), -2102);
    EXPECT_EQ(redo.Classify({"KNOW"}, "NOPE", "apple", 1, 9, "CAT", ";", 10, set, hits, cats), -2206);
    // More terms than the engine's term array holds.
    std::string longText;
    for (int i = 0; i < 150000; ++i) longText += "word ";
    EXPECT_EQ(classify(longText, cats, set, hits), -2502);
    EXPECT_TRUE(cats.empty());
}

}  // namespace
