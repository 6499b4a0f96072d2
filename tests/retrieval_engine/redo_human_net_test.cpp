// The person network of a set's best documents and the topic information
// of a query.
#include <gtest/gtest.h>

#include <set>

#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

class PeopleAndTopics : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        MakePapersTable();
    }
    // A document as the top-document reader gives it.
    static Document_t doc(const std::string& authors, const std::string& jobs, const std::string& topics = "") {
        return Document_t(1, 1, 1.0, "", {{"AU", authors}, {"JOB", jobs}, {"TOPIC", topics}});
    }
    RedoHumanInfoNet_t groups(const std::vector<Document_t>& docs) {
        RedoHumanInfoNet_t out;
        EXPECT_EQ(redo.MakeHumanData("AU", "JOB", docs, out), 0);
        return out;
    }
    // Each output group's members by name.
    static std::vector<std::set<std::string>> members(const RedoHumanInfoNet_t& net) {
        std::vector<std::set<std::string>> out;
        for (const auto& [key, g] : net) {
            std::set<std::string> names;
            for (const auto& [name, man] : g.nameList) names.insert(name);
            out.push_back(names);
        }
        return out;
    }
};

TEST_F(PeopleAndTopics, GroupsByAuthorsAndJobs) {
    const std::string job15 = "Seoul Univ. CSE";  // 15 bytes
    ASSERT_EQ(job15.size(), 15u);
    using Groups = std::vector<std::set<std::string>>;
    struct Case {
        const char* what;
        std::vector<Document_t> docs;
        Groups expected;
    } cases[] = {
        {"three authors with two jobs are ignored", {doc("a;b;c", "x;y")}, {}},
        {"a 22-byte job beginning with the 15 bytes of the other agrees",
         {doc("kim;lee", job15 + ";x"), doc("kim;park", job15 + " Dept.A;y")},
         {{"kim", "lee", "park"}}},
        {"jobs with no common first byte never agree",
         {doc("kim;lee", "abc;x"), doc("kim;park", "xyz;y")},
         {{"kim", "lee"}, {"kim", "park"}}},
        {"three shared names merge whatever the jobs",
         {doc("p;q;r", "a;b;c"), doc("p;q;r;s", "x;y;z;w")},
         {{"p", "q", "r", "s"}}},
        // a1 absorbs b1 (m's jobs agree), c1 agrees only with b1's job of m:
        // b1, already absorbed, hands c1's members on to a1.
        {"members of a chained absorption are kept",
         {doc("m;a1", "AAAAAAAA;j"), doc("m;b1", "AAAABBBB;j"), doc("m;c1", "AAAABBBBCCCC;k")},
         {{"a1", "b1", "c1", "m"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(members(groups(c.docs)), c.expected) << c.what;
}

TEST_F(PeopleAndTopics, CountsAndRepresentatives) {
    // The same last author with the same job: one group, two papers.
    RedoHumanInfoNet_t net = groups({doc("lee;kim", "x;y", "t"), doc("park;kim", "z;y", "t;t;u")});
    ASSERT_EQ(net.size(), 1u);
    const RedoHumanInfo_t& g = net.begin()->second;
    EXPECT_EQ(net.begin()->first, "kim");  // the most papers
    EXPECT_EQ(g.nameList.at("kim").m_paper, 2u);
    EXPECT_EQ(g.nameList.at("lee").m_paper, 1u);
    // Topics of a shared member: present in both grows by 1, else copied.
    EXPECT_EQ(g.nameList.at("kim").m_topic, (std::map<std::string, std::uint32_t>{{"t", 2}, {"u", 1}}));

    // Everyone with one paper: the key person (the last author) represents.
    net = groups({doc("b;a;c", "x;y;z")});
    ASSERT_EQ(net.size(), 1u);
    EXPECT_EQ(net.begin()->first, "c");
}

TEST_F(PeopleAndTopics, NetworkOfAStoredSet) {
    std::vector<Document_t> out{Document_t()};
    EXPECT_EQ(redo.GetHumanNetwork(0, "AU", "JOB", out), 0);
    EXPECT_TRUE(out.empty());

    add("PAPERS", {{"AU", "lee;kim"}, {"JOB", "x;y"}, {"TOPIC", "ir;db;ml;ir"}});
    add("PAPERS", {{"AU", "kim"}, {"JOB", "y"}, {"TOPIC", "ir;db;nlp;;"}});
    const short t = tid("PAPERS");
    const q_rec_t set = store("people", {{t, 1, 1.0f}, {t, 2, 1.0f}});
    // Without section names the registry's are used.
    reg->SetAuthorSection("AU");
    reg->SetJobSection("JOB");
    ASSERT_EQ(redo.GetHumanNetwork(set, "", "", out), 0);
    ASSERT_EQ(out.size(), 1u);
    // kim: ir 2 + 1, db 1 + 1, ml 1, nlp 1; lee: ir 2, db 1, ml 1.
    EXPECT_EQ(out[0].PK, "kim@ir,db,ml");
    EXPECT_EQ(out[0].DID, 0u);
    EXPECT_EQ(out[0].Weight, 0.0);
    ASSERT_EQ(out[0].sections.size(), 2u);
    EXPECT_EQ(out[0].sections[0].secName, "kim");
    EXPECT_EQ(out[0].sections[0].secVal, "2");
    EXPECT_EQ(out[0].sections[0].secLen, 1);
    EXPECT_EQ(out[0].sections[1].secName, "lee");
    EXPECT_EQ(out[0].sections[1].secVal, "1");

    // No section names anywhere: no network.
    reg->SetAuthorSection("");
    reg->SetJobSection("");
    ASSERT_EQ(redo.GetHumanNetwork(set, "", "", out), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(PeopleAndTopics, NameOnlyGrouping) {
    RedoHumanNet_t net;
    // Equal keys merge on one shared name; N = 3 groups.
    ASSERT_EQ(redo.MergingHumanData({doc("a;k", "solo"), doc("b;k", ""), doc("c;d", "")}, net), 0);
    ASSERT_EQ(net.size(), 2u);
    auto it = net.begin();
    EXPECT_EQ(it->first, "d");
    ++it;
    EXPECT_EQ(it->first, "k");
    EXPECT_EQ(it->second.nameList, (RedoManList_t{{"a", 1}, {"b", 1}, {"k", 2}}));
}

TEST_F(PeopleAndTopics, TopicsOfClassificationAndVotes) {
    add("PAPERS", {{"BODY", "alpha beta"}, {"TOPIC", "w;x;y;z"}});
    add("PAPERS", {{"BODY", "alpha gamma"}, {"TOPIC", "x"}});
    add("PAPERS", {{"BODY", "delta"}, {"TOPIC", "a;b;c"}});
    const short t = tid("PAPERS");
    const std::vector<std::string> tables{"PAPERS"};
    auto topics = [&](std::uint32_t method, const std::string& query, const std::vector<std::string>& sections,
                      q_rec_t set) {
        std::map<std::string, double> out;
        std::vector<QDocument_t> list;
        EXPECT_EQ(redo.GetTopicInfo(method, tables, "BODY", query, sections, set, list), 0);
        for (const QDocument_t& q : list) out[q.m_knowledgeData] = q.m_weight;
        EXPECT_EQ(out.size(), list.size());
        return out;
    };
    using Topics = std::map<std::string, double>;
    const q_rec_t first = store("first", {{t, 1, 1.0f}});
    const q_rec_t third = store("third", {{t, 3, 1.0f}});
    // "delta" is in one document only: below the minimum of 2, so the
    // votes alone decide, halved.
    EXPECT_EQ(topics(0, "delta", {"TOPIC"}, first), (Topics{{"w", 0.25}, {"x", 0.15}, {"y", 0.1}, {"z", 0.05}}));
    EXPECT_EQ(topics(1, "delta", {"TOPIC"}, third), (Topics{{"a", 1.5}, {"b", 0.5}, {"c", 3.0}}));
    EXPECT_TRUE(topics(1, "alpha", {"TOPIC"}, 0).empty());
    EXPECT_TRUE(topics(0, "alpha", {}, first).empty());

    // "alpha" classifies to x 100 and w, y, z at the first document's
    // share; x, also voted 0.5, comes once with (100 + 0.5) / 2.
    const Topics only = topics(0, "alpha", {"TOPIC"}, 0);
    ASSERT_EQ(only.size(), 4u);
    EXPECT_NEAR(only.at("x"), 50.0, 1e-9);
    EXPECT_NEAR(only.at("w"), 25.0, 1e-9);  // the two documents score alike
    const q_rec_t second = store("second", {{t, 2, 1.0f}});
    const Topics both = topics(0, "alpha", {"TOPIC"}, second);
    EXPECT_NEAR(both.at("x"), (100.0 + 0.5) / 2, 1e-9);
    EXPECT_DOUBLE_EQ(both.at("w"), only.at("w"));
}

}  // namespace
