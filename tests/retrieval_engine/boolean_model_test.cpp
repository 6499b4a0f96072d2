// The boolean model over a small corpus: the operators, stop words dropped
// with their operator, proximity over sections with and without positions,
// query errors, limits and newest-first order, memory filtering lifted
// only from AND operands, LIKE operands, the group layout by table id, and
// a right truncation over more postings than a pruned merge reads.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/model_fixture.h"
#include "varivuz/Boolean.h"
#include "varivuz/RedoMemoryFiltering.h"
#include "varivuz/RedoPostInfo.h"
#include "varivuz/VectorBoolean.h"

using namespace engine_test;

namespace {

using Hits = std::set<std::pair<short, unsigned>>;

Hits hitsIn(const ZEZORerevoVuri_v& r) {
    Hits out;
    for (const RUVEVezideViriv_e& g : r.m_groupList)
        for (const set_post_t& h : g.m_didList) out.insert({h.TID, h.DID});
    return out;
}

class BooleanModel : public ModelTest {
protected:
    int run(const std::vector<RureDavar>& q, ZEZORerevoVuri_v& r, unsigned limit = 0, bool recent = false) {
        Boolean m(tables, q);
        int rc = m.Evaluate();
        if (rc != 0) return rc;
        return m.Result(limit, r, recent);
    }
    Hits hitsOf(const std::vector<RureDavar>& q) {
        ZEZORerevoVuri_v r;
        EXPECT_EQ(run(q, r), 0);
        return hits(r);
    }
};

TEST_F(BooleanModel, Operators) {
    const Hits cat{doc("t1", 1), doc("t1", 2), doc("t1", 4), doc("t2", 1)};
    EXPECT_EQ(hitsOf({term("B", "cat")}), cat);
    EXPECT_EQ(hitsOf({term("B", "cat"), term("B", "dog"), op(QOPERATOR_AND)}), (Hits{doc("t1", 1), doc("t1", 4)}));
    EXPECT_EQ(hitsOf({term("B", "bird"), term("B", "fish"), op(QOPERATOR_OR)}),
              (Hits{doc("t1", 3), doc("t1", 4), doc("t1", 5), doc("t2", 2)}));
    EXPECT_EQ(hitsOf({term("B", "cat"), term("B", "dog"), op(QOPERATOR_NOT)}), (Hits{doc("t1", 2), doc("t2", 1)}));
    EXPECT_EQ(hitsOf({term("B", "ca*", QOPERAND_CONTAIN), term("B", "fish"), op(QOPERATOR_AND)}), (Hits{doc("t1", 4)}));
    EXPECT_EQ(hitsOf({range("N", "2", "4")}), (Hits{doc("t1", 2), doc("t1", 3), doc("t1", 4)}));
    EXPECT_EQ(hitsOf({term("N", "6", QOPERAND_GREATEREQUAL)}), (Hits{doc("t2", 1), doc("t2", 2)}));
    // an unsigned section above 2^31 keeps its order
    EXPECT_EQ(hitsOf({term("Y", "2147483648", QOPERAND_GREATERTHAN)}), (Hits{doc("t1", 5)}));

    ZEZORerevoVuri_v r;
    ASSERT_EQ(run({term("B", "cat")}, r), 0);
    EXPECT_EQ(r.m_totalDF, 4u);
    EXPECT_EQ(r.m_guessingTotalDF, 4u);
    for (const RUVEVezideViriv_e& g : r.m_groupList)
        for (const set_post_t& h : g.m_didList) EXPECT_EQ(h.Weight, 1.0f);
}

TEST_F(BooleanModel, StopWordsGoWithTheirOperator) {
    const Hits cat{doc("t1", 1), doc("t1", 2), doc("t1", 4), doc("t2", 1)};
    for (QOPERATOR_TYPE o : {QOPERATOR_OR, QOPERATOR_AND, QOPERATOR_NOT, QOPERATOR_NEAR})
        EXPECT_EQ(hitsOf({term("B", "cat"), term("B", "the", QOPERAND_EQUAL, true), op(o, 1)}), cat) << o;
    EXPECT_EQ(hitsOf({term("B", "the", QOPERAND_EQUAL, true), term("B", "cat"), op(QOPERATOR_AND)}), cat);
    // nothing is left to take the right operand from
    EXPECT_EQ(hitsOf({term("B", "the", QOPERAND_EQUAL, true), term("B", "cat"), op(QOPERATOR_NOT)}), Hits{});
    ZEZORerevoVuri_v r;
    ASSERT_EQ(run({}, r), 0);
    EXPECT_EQ(r.m_totalDF, 0u);
    EXPECT_TRUE(r.m_groupList.empty());
}

TEST_F(BooleanModel, Proximity) {
    // cat at word 1: dog at 2 in t1/1, at 3 in t1/4
    EXPECT_EQ(hitsOf({term("B", "cat"), term("B", "dog"), op(QOPERATOR_WITHIN, 1)}), (Hits{doc("t1", 1)}));
    EXPECT_EQ(hitsOf({term("B", "cat"), term("B", "dog"), op(QOPERATOR_WITHIN, 2)}),
              (Hits{doc("t1", 1), doc("t1", 4)}));
    EXPECT_EQ(hitsOf({term("B", "dog"), term("B", "cat"), op(QOPERATOR_WITHIN, 2)}), Hits{});
    EXPECT_EQ(hitsOf({term("B", "dog"), term("B", "cat"), op(QOPERATOR_NEAR, 2)}), (Hits{doc("t1", 1), doc("t1", 4)}));
    // an as-is section keeps no positions: no hits, no error
    EXPECT_EQ(hitsOf({term("K", "beta"), term("B", "cat"), op(QOPERATOR_NEAR, 5)}), Hits{});
}

TEST_F(BooleanModel, QueryErrors) {
    ZEZORerevoVuri_v r;
    RureDavar set;
    set.NodeType = QNODE_SET;
    EXPECT_EQ(run({set}, r), -2400);
    RureDavar empty = term("B", "cat");
    empty.Terms.clear();
    EXPECT_EQ(run({empty}, r), -2401);
    RureDavar half = range("N", "1", "2");
    half.Terms.pop_back();
    half.Stopword.pop_back();
    EXPECT_EQ(run({half}, r), -2401);
    EXPECT_EQ(run({term("B", "cat"), term("B", "dog"), op(QOPERATOR_UNDEF)}, r), -2901);
    g.reg->SetMaxAsteriskQueryLength(3);
    EXPECT_EQ(run({term("B", "ca*", QOPERAND_CONTAIN)}, r), -2910);
    g.reg->SetMaxAsteriskQueryLength(2);
    EXPECT_EQ(run({term("B", "c*", QOPERAND_CONTAIN)}, r), -2910);
}

TEST_F(BooleanModel, LimitAndNewestFirst) {
    ZEZORerevoVuri_v r;
    ASSERT_EQ(run({term("B", "cat")}, r, 2), 0);
    EXPECT_EQ(r.m_totalDF, 2u);
    EXPECT_EQ(r.m_guessingTotalDF, 4u);
    const RUVEVezideViriv_e& g1 = r.m_groupList[tid["t1"] - 1];
    ASSERT_EQ(g1.m_didList.size(), 2u);
    EXPECT_EQ(g1.m_didList[0].DID, 1u);
    EXPECT_EQ(g1.m_totalDF, 3u);
    EXPECT_EQ(r.m_groupList[tid["t2"] - 1].m_totalDF, 1u);

    ZEZORerevoVuri_v recent;
    ASSERT_EQ(run({term("B", "cat")}, recent, 2, true), 0);
    EXPECT_EQ(recent.m_groupList[tid["t2"] - 1].m_didList.size(), 1u);  // last table first
    ASSERT_EQ(recent.m_groupList[tid["t1"] - 1].m_didList.size(), 1u);
    EXPECT_EQ(recent.m_groupList[tid["t1"] - 1].m_didList[0].DID, 4u);  // newest first
}

TEST_F(BooleanModel, MemoryConditionsAreLiftedFromAndOperandsOnly) {
    loadMemory();
    g.reg->SetMemoryFiltering(true);
    const RureDavar y2000 = term("Y", "2000");
    EXPECT_EQ(hitsOf({term("B", "cat"), y2000, op(QOPERATOR_AND)}), (Hits{doc("t1", 2), doc("t2", 1)}));
    EXPECT_EQ(hitsOf({y2000, term("B", "cat"), op(QOPERATOR_AND)}), (Hits{doc("t1", 2), doc("t2", 1)}));
    // under an OR the operand is read from its index
    EXPECT_EQ(hitsOf({term("B", "bird"), y2000, op(QOPERATOR_OR)}),
              (Hits{doc("t1", 2), doc("t1", 3), doc("t1", 5), doc("t2", 1)}));
    EXPECT_EQ(hitsOf({term("B", "cat"), y2000, op(QOPERATOR_NOT)}), (Hits{doc("t1", 1), doc("t1", 4)}));
    // two conditions: the hits that pass both
    EXPECT_EQ(hitsOf({term("B", "fish"), term("Y", "2000", QOPERAND_GREATERTHAN), op(QOPERATOR_AND),
                      term("Y", "1999", QOPERAND_GREATERTHAN), op(QOPERATOR_AND)}),
              (Hits{doc("t1", 4)}));
    // a lone condition is read from the index
    EXPECT_EQ(hitsOf({y2000}), (Hits{doc("t1", 2), doc("t1", 3), doc("t2", 1)}));
    ZEZORerevoVuri_v r;
    EXPECT_EQ(run({y2000, term("Y", "1990"), op(QOPERATOR_AND)}, r), -2800);
}

// Values and the condition's terms are both compared in lower case, so a
// condition written in capitals matches the value it names.
TEST_F(BooleanModel, MemoryConditionsCompareInLowerCase) {
    loadMemory();
    g.reg->SetMemoryFiltering(true);
    // K (text, "contains") holds Alpha in t1/1 and alphabet in t1/4
    EXPECT_EQ(hitsOf({term("B", "cat"), term("K", "ALPHA"), op(QOPERATOR_AND)}), (Hits{doc("t1", 1), doc("t1", 4)}));

    struct Case {
        const char* type;
        QOPERAND_TYPE op;
        std::vector<std::string> terms;
        const char* value;
        bool passes;
    } cases[] = {
        {"QCHAR[8]", QOPERAND_EQUAL, {"ABC"}, "ABC", true},   {"QCHAR[8]", QOPERAND_EQUAL, {"abc"}, "ABC", true},
        {"QCHAR[8]", QOPERAND_EQUAL, {"ABC"}, "abd", false},  {"QSTRING", QOPERAND_EQUAL, {"BC"}, "xAbCx", true},
        {"QSTRING", QOPERAND_GREATERTHAN, {"B"}, "a", false}, {"QSTRING", QOPERAND_RANGE, {"B", "D"}, "cat", true}};
    for (const Case& c : cases) {
        RureDavar k = terms("K", c.terms);
        k.OperandType = c.op;
        EXPECT_EQ(RedoMemoryFiltering::Passes(k, c.type, c.value), c.passes) << c.terms[0] << " " << c.value;
    }
}

TEST_F(BooleanModel, LikeOperands) {
    loadMemory();
    EXPECT_EQ(hitsOf({term("K", "alp%", QOPERAND_LIKE)}), (Hits{doc("t1", 4), doc("t2", 1)}));
    EXPECT_EQ(hitsOf({term("K", "%ta", QOPERAND_LIKE), term("B", "cat"), op(QOPERATOR_AND)}), (Hits{doc("t1", 2)}));
    ZEZORerevoVuri_v r;
    EXPECT_EQ(run({term("K", "alpha", QOPERAND_LIKE)}, r), -2050);
    EXPECT_EQ(run({term("B", "x%", QOPERAND_LIKE)}, r), -2209);
}

// Tables 7 and 3 requested in that order: each table's hits stand in the
// group at its id less one; the other groups are empty.
TEST(BooleanLayout, GroupsStandAtTableIdLessOne) {
    std::string cmds =
        "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
        "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "</CreateTableSchema>";
    for (int i = 1; i <= 7; ++i) cmds += "<CreateTable table-name=\"t" + std::to_string(i) + "\" with-schema=\"s\"/>";
    EngineGlobals g(cmds);
    ASSERT_EQ(g.vol.status(), 0);
    ASSERT_EQ(g.vol.append("t3", {{"B", "x y"}}), 0);
    ASSERT_EQ(g.vol.append("t7", {{"B", "x"}}), 0);
    ASSERT_EQ(g.vol.append("t7", {{"B", "x"}}), 0);
    g.refresh();
    short t3 = 0, t7 = 0;
    ASSERT_EQ(g.reg->FindTable("t3", t3), 0);
    ASSERT_EQ(g.reg->FindTable("t7", t7), 0);
    ASSERT_EQ(t3, 3);
    ASSERT_EQ(t7, 7);
    Boolean m({"t7", "t3"}, {term("B", "x")});
    ASSERT_EQ(m.Evaluate(), 0);
    ZEZORerevoVuri_v r;
    ASSERT_EQ(m.Result(0, r, false), 0);
    ASSERT_EQ(r.m_groupList.size(), 7u);
    EXPECT_EQ(r.m_groupList[2].m_didList, (std::vector<set_post_t>{{3, 1, 1.0f}}));
    EXPECT_EQ(r.m_groupList[6].m_didList, (std::vector<set_post_t>{{7, 1, 1.0f}, {7, 2, 1.0f}}));
    EXPECT_EQ(r.m_groupList[6].m_totalDF, 2u);
    for (int i : {0, 1, 3, 4, 5}) EXPECT_TRUE(r.m_groupList[i].m_didList.empty()) << i;
    EXPECT_EQ(r.m_totalDF, 3u);
}

// A prefix whose terms hold more postings than a pruned merge reads: 100
// documents of 4,001 words s0000 .. s4000, then one whose only s-word is
// "syn", which sorts after them all. The boolean model finds every document
// that a scan of the stored texts finds; the vector-boolean model, which
// prunes, skips "syn" once the cap is passed.
TEST(BooleanTruncation, APrefixOverThePruningCapFindsEveryDocument) {
    EngineGlobals g(
        "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
        "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "</CreateTableSchema><CreateTable table-name=\"t\" with-schema=\"s\"/>");
    ASSERT_EQ(g.vol.status(), 0);
    constexpr unsigned kWords = 4001, kDocs = 100;
    std::string many;
    for (unsigned w = 0; w < kWords; ++w) {
        char word[8];
        std::snprintf(word, sizeof word, "s%04u ", w);
        many += word;
    }
    std::vector<std::string> texts(kDocs, many);
    texts.insert(texts.begin() + 40, {"cat syn", "cat dog"});
    ASSERT_GT(std::uint64_t(kWords) * kDocs, RedoPostInfo::FetchLimit);

    DataManager& dm = g.vol.dm();
    ASSERT_EQ(dm.OpenTable("t", false), 0);
    for (const std::string& text : texts) {
        q_rec_t did = 0;
        ASSERT_EQ(dm.BulkInsertDocument({section_t("B", text)}, did), 0);
    }
    ASSERT_EQ(dm.BulkIndexTable("t"), 0);
    ASSERT_EQ(dm.CloseTable(), 0);
    g.refresh();
    g.reg->SetMaxAsteriskQueryLength(1);  // "s*" is long enough
    short tid = 0;
    ASSERT_EQ(g.reg->FindTable("t", tid), 0);

    // The scan: every stored document with a word that begins with "s".
    Hits scanned;
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i][0] == 's' || texts[i].find(" s") != std::string::npos) scanned.insert({tid, unsigned(i + 1)});
    ASSERT_EQ(scanned.size(), kDocs + 1);
    ASSERT_EQ(scanned.count({tid, 41}), 1u);

    const std::vector<RureDavar> query{term("B", "s*", QOPERAND_CONTAIN)};
    Boolean m({"t"}, query);
    ASSERT_EQ(m.Evaluate(), 0);
    ZEZORerevoVuri_v r;
    ASSERT_EQ(m.Result(0, r, false), 0);
    EXPECT_EQ(hitsIn(r), scanned);
    EXPECT_EQ(r.m_totalDF, kDocs + 1);

    VectorBoolean vb({"t"}, query, unsigned(texts.size()), false);
    ASSERT_EQ(vb.Evaluate(), 0);
    ZEZORerevoVuri_v pruned;
    ASSERT_EQ(vb.Result(pruned, 0.0), 0);
    EXPECT_EQ(hitsIn(pruned).count({tid, 41}), 0u);
    EXPECT_EQ(hitsIn(pruned).size(), kDocs);
}

}  // namespace
