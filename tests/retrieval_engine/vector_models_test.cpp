// The vector-boolean, vector-space and vector-AND models over a small
// corpus, and their result steps over accumulators filled by hand: weights
// and normalisation (against the formulas, with user-weighting sections),
// the threshold, NOT operands, LIKE operands, term counts, the 0.3 floor
// and the estimates.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "support/model_fixture.h"
#include "varivuz/RedoHash.h"
#include "varivuz/RedoThread.h"
#include "varivuz/VectorAnd.h"
#include "varivuz/VectorBoolean.h"
#include "varivuz/VectorHash.h"

using namespace engine_test;

namespace {

using Hits = std::set<std::pair<short, unsigned>>;

class VectorModels : public ModelTest {
protected:
    const unsigned dbSize = 7;
    std::map<std::pair<short, unsigned>, float> weights(const ZEZORerevoVuri_v& r) {
        std::map<std::pair<short, unsigned>, float> out;
        for (const RUVEVezideViriv_e& g : r.m_groupList)
            for (const set_post_t& h : g.m_didList) out[{h.TID, h.DID}] = h.Weight;
        return out;
    }
    int vb(const std::vector<RureDavar>& q, ZEZORerevoVuri_v& r, double sim = 0.0) {
        VectorBoolean m(tables, q, dbSize, false);
        int rc = m.Evaluate();
        return rc != 0 ? rc : m.Result(r, sim);
    }
    template <class Model>
    int acc(const std::vector<RureDavar>& q, ZEZORerevoVuri_v& r, double sim = 0.0, short tid = 0, unsigned did = 0) {
        try {
            Model m(tables, q, dbSize, true);
            int rc = m.Evaluate();
            return rc != 0 ? rc : m.Result(r, sim, tid, did);
        } catch (int code) {
            return code;
        }
    }
};

TEST_F(VectorModels, VectorBooleanWeightsRelativeToTheBest) {
    ZEZORerevoVuri_v r;
    ASSERT_EQ(vb({term("B", "fish")}, r), 0);
    auto w = weights(r);
    ASSERT_EQ(w.size(), 3u);
    // t2/2 holds fish twice in a shorter section: the best hit
    EXPECT_FLOAT_EQ(w[doc("t2", 2)], 1.0f);
    EXPECT_LT(w[doc("t1", 3)], 1.0f);
    EXPECT_GT(w[doc("t1", 3)], 0.0f);

    // a document holding both terms of an OR outranks those with one
    ZEZORerevoVuri_v o;
    ASSERT_EQ(vb({term("B", "cat"), term("B", "dog"), op(QOPERATOR_OR)}, o), 0);
    auto ow = weights(o);
    EXPECT_GT(ow[doc("t1", 1)], ow[doc("t1", 2)]);
    EXPECT_GT(ow[doc("t1", 4)], ow[doc("t2", 1)]);
    EXPECT_GT(ow[doc("t1", 3)], 0.0f);

    ZEZORerevoVuri_v cut;
    ASSERT_EQ(vb({term("B", "cat"), term("B", "dog"), op(QOPERATOR_OR)}, cut, 0.9), 0);
    EXPECT_EQ(hits(cut), (Hits{doc("t1", 1), doc("t1", 4)}));
    EXPECT_EQ(cut.m_totalDF, 2u);
    EXPECT_EQ(cut.m_guessingTotalDF, 2u);

    ZEZORerevoVuri_v lim;
    lim.m_limitedTableSize = 2;
    ASSERT_EQ(vb({term("B", "cat")}, lim), 0);
    EXPECT_EQ(lim.m_totalDF, 2u);
}

// The threshold and the hit limit thin each table's group after the best
// weight is known: the hits kept stand in ascending document id with the
// weights of the unthinned result, the limit counts kept hits across the
// tables in table order, and every group keeps its table's document count.
TEST_F(VectorModels, VectorBooleanThinsGroupsInTableOrder) {
    const std::vector<RureDavar> q = {term("B", "cat"), term("B", "dog"), op(QOPERATOR_OR)};
    ZEZORerevoVuri_v whole;
    ASSERT_EQ(vb(q, whole), 0);
    const auto best = weights(whole);
    ASSERT_EQ(best.size(), 5u);
    const struct {
        double sim;
        std::uint32_t limit;
        std::vector<std::pair<short, unsigned>> kept;  // in group order
    } cases[] = {
        {0.0, 0, {doc("t1", 1), doc("t1", 2), doc("t1", 3), doc("t1", 4), doc("t2", 1)}},
        {0.0, 4, {doc("t1", 1), doc("t1", 2), doc("t1", 3), doc("t1", 4)}},
        {0.0, 2, {doc("t1", 1), doc("t1", 2)}},
        {0.9, 0, {doc("t1", 1), doc("t1", 4)}},
        {0.9, 1, {doc("t1", 1)}},
        {0.5, 0, {doc("t1", 1), doc("t1", 3), doc("t1", 4)}},
        {0.5, 2, {doc("t1", 1), doc("t1", 3)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sim << " limit " << c.limit);
        ZEZORerevoVuri_v r;
        r.m_limitedTableSize = c.limit;
        ASSERT_EQ(vb(q, r, c.sim), 0);
        std::vector<std::pair<short, unsigned>> kept;
        for (const RUVEVezideViriv_e& g : r.m_groupList)
            for (const set_post_t& h : g.m_didList) {
                kept.push_back({h.TID, h.DID});
                EXPECT_EQ(std::bit_cast<std::uint32_t>(h.Weight),
                          std::bit_cast<std::uint32_t>(best.at({h.TID, h.DID})));
            }
        EXPECT_EQ(kept, c.kept);
        EXPECT_EQ(r.m_totalDF, c.kept.size());
        EXPECT_EQ(r.m_guessingTotalDF, c.kept.size());
        EXPECT_EQ(r.m_groupList[tid["t1"] - 1].m_totalDF, 4u);
        EXPECT_EQ(r.m_groupList[tid["t2"] - 1].m_totalDF, 1u);
    }
}

TEST_F(VectorModels, VectorBooleanOperandsAndErrors) {
    ZEZORerevoVuri_v r;
    EXPECT_EQ(vb({term("K", "beta"), term("B", "cat"), op(QOPERATOR_NEAR, 3)}, r), -2903);
    // a stop word goes with its AND: cat's hits
    ZEZORerevoVuri_v s;
    ASSERT_EQ(vb({term("B", "cat"), term("B", "the", QOPERAND_EQUAL, true), op(QOPERATOR_AND)}, s), 0);
    EXPECT_EQ(s.m_totalDF, 4u);
    // a RANGE alone: every hit weighs 10000, the pure weights are equal
    ZEZORerevoVuri_v rg;
    ASSERT_EQ(vb({range("N", "2", "3")}, rg), 0);
    for (const auto& [d, w] : weights(rg)) EXPECT_FLOAT_EQ(w, 1.0f);
    // LIKE is scanned in the memory store
    loadMemory();
    ZEZORerevoVuri_v like;
    ASSERT_EQ(vb({term("K", "%eta", QOPERAND_LIKE)}, like), 0);
    EXPECT_EQ(hits(like), (Hits{doc("t1", 2), doc("t2", 2)}));
    // under the short normalisation a zero best weight gives 0, not NaN
    g.reg->SetDocumentLengthNormalization("short");
    ZEZORerevoVuri_v zero;
    ASSERT_EQ(vb({range("N", "2", "3")}, zero), 0);
    for (const auto& [d, w] : weights(zero)) EXPECT_EQ(w, 0.0f);
}

// Positions are read only for WITHIN and NEAR (or a pruned exact read,
// which could otherwise be answered from the summary store); without them
// every answer is what reading them gives: the same hits, order and
// weight bits.
TEST_F(VectorModels, VectorBooleanReadsPositionsOnlyForProximity) {
    const struct {
        std::vector<RureDavar> q;
        bool positions;
    } cases[] = {
        {{term("B", "fish")}, false},
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_OR)}, false},
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_AND)}, false},
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_NOT)}, false},
        {{term("B", "ca*", QOPERAND_CONTAIN), term("B", "fish"), op(QOPERATOR_OR)}, false},
        {{range("N", "2", "3"), term("B", "cat"), op(QOPERATOR_OR)}, false},
        {{term("B", "cat"), term("B", "dog"), op(QOPERATOR_NEAR, 3)}, true},
        {{term("B", "fish"), term("B", "cat"), term("B", "dog"), op(QOPERATOR_WITHIN, 2), op(QOPERATOR_OR)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.q.size());
        VectorBoolean plain(tables, c.q, dbSize, false), withPositions(tables, c.q, dbSize, false);
        EXPECT_EQ(plain.m_bWithinNear, c.positions);
        EXPECT_TRUE(VectorBoolean(tables, c.q, dbSize, true).m_bWithinNear);
        withPositions.m_bWithinNear = true;
        ZEZORerevoVuri_v a, b;
        ASSERT_EQ(plain.Evaluate(), 0);
        ASSERT_EQ(plain.Result(a, 0.0), 0);
        ASSERT_EQ(withPositions.Evaluate(), 0);
        ASSERT_EQ(withPositions.Result(b, 0.0), 0);
        EXPECT_GT(a.m_totalDF, 0u);
        EXPECT_EQ(a.m_totalDF, b.m_totalDF);
        EXPECT_EQ(a.m_guessingTotalDF, b.m_guessingTotalDF);
        ASSERT_EQ(a.m_groupList.size(), b.m_groupList.size());
        for (std::size_t g = 0; g < a.m_groupList.size(); ++g) {
            const std::vector<set_post_t>&x = a.m_groupList[g].m_didList, &y = b.m_groupList[g].m_didList;
            ASSERT_EQ(x.size(), y.size());
            for (std::size_t i = 0; i < x.size(); ++i) {
                EXPECT_EQ(x[i].TID, y[i].TID);
                EXPECT_EQ(x[i].DID, y[i].DID);
                EXPECT_EQ(std::memcmp(&x[i].Weight, &y[i].Weight, sizeof x[i].Weight), 0);
            }
        }
    }
}

TEST_F(VectorModels, VectorSpaceRanksAndLeavesNotOperandsOut) {
    ZEZORerevoVuri_v r;
    ASSERT_EQ(acc<VectorHash>({terms("B", {"cat", "fish"})}, r), 0);
    auto w = weights(r);
    EXPECT_FLOAT_EQ(std::max({w[doc("t1", 4)], w[doc("t2", 2)], w[doc("t1", 1)]}), 1.0f);
    for (const auto& [d, v] : w) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
    EXPECT_EQ(r.m_groupList.size(), 2u);

    // the right operand of a NOT adds no weight and opens no entry
    ZEZORerevoVuri_v n;
    ASSERT_EQ(acc<VectorHash>({term("B", "bird"), term("B", "cat"), op(QOPERATOR_NOT)}, n), 0);
    EXPECT_EQ(hits(n), (Hits{doc("t1", 5)}));

    ZEZORerevoVuri_v left;
    ASSERT_EQ(acc<VectorHash>({term("B", "cat")}, left, 0.0, tid["t1"], 1), 0);
    EXPECT_EQ(hits(left).count(doc("t1", 1)), 0u);
    EXPECT_EQ(hits(left).size(), 3u);

    ZEZORerevoVuri_v e;
    EXPECT_EQ(acc<VectorHash>({term("K", "a%", QOPERAND_LIKE)}, e), -2050);
    RureDavar none = term("B", "x");
    none.Terms.clear();
    none.Stopword.clear();
    EXPECT_EQ(acc<VectorHash>({none}, e), -2401);
    ZEZORerevoVuri_v stop;
    ASSERT_EQ(acc<VectorHash>({terms("B", {"the"}, {true})}, stop), 0);
    EXPECT_TRUE(hits(stop).empty());
}

TEST_F(VectorModels, VectorSpaceMemoryConditionsFilterTheOtherTerms) {
    loadMemory();
    g.reg->SetMemoryFiltering(true);
    ZEZORerevoVuri_v r;
    ASSERT_EQ(acc<VectorHash>({term("B", "cat"), term("Y", "2000"), op(QOPERATOR_AND)}, r), 0);
    EXPECT_EQ(hits(r), (Hits{doc("t1", 2), doc("t2", 1)}));
    EXPECT_EQ(r.m_totalDF, 2u);
}

// The 0.3 floor: above 10,000 accumulated documents, with two terms, a
// document below 30% of the best pure weight is left out.
TEST_F(VectorModels, VectorSpaceFloorAt10000And10001Documents) {
    for (std::uint32_t count : {10000u, 10001u}) {
        VectorHash m(tables, {terms("B", {"a", "b"})}, dbSize, true);
        ASSERT_EQ(m.m_termCnt, 2u);
        for (std::uint32_t d = 1; d < count; ++d) ASSERT_TRUE(m.m_lastHashInfo->Insert(tid["t1"], d, 10000.5, 1, 0));
        ASSERT_TRUE(m.m_lastHashInfo->Insert(tid["t1"], count, 10000.1, 1, 0));
        ZEZORerevoVuri_v r;
        ASSERT_EQ(m.Result(r, 0.0, 0, 0), 0);
        EXPECT_EQ(hits(r).count(doc("t1", count)), count == 10000u ? 1u : 0u) << count;
        EXPECT_EQ(r.m_totalDF, 10000u);
    }
}

TEST_F(VectorModels, VectorSpaceEstimate) {
    for (std::uint32_t count : {199999u, 200000u}) {
        VectorHash m(tables, {terms("B", {"a", "b"})}, 1000000, true);
        m.m_guessingList = {100000, 200000};
        for (std::uint32_t d = 1; d <= count; ++d) m.m_lastHashInfo->Insert(tid["t1"], d, 10000.5, 1, 0);
        ZEZORerevoVuri_v r;
        ASSERT_EQ(m.Result(r, 0.0, 0, 0), 0);
        EXPECT_EQ(r.m_totalDF, count);
        // 300,000 x 0.75 = 225,000 above the hits
        EXPECT_EQ(r.m_guessingTotalDF, count == 200000u ? 225000u : count);
    }
}

TEST_F(VectorModels, VectorAndNeedsEveryTermOfANode) {
    ZEZORerevoVuri_v one;
    ASSERT_EQ(acc<VectorAnd>({term("B", "bird")}, one), 0);
    EXPECT_EQ(hits(one), (Hits{doc("t1", 5)}));  // a single term returns its hits
    EXPECT_GT(weights(one)[doc("t1", 5)], 10000.0f);

    ZEZORerevoVuri_v three;
    ASSERT_EQ(acc<VectorAnd>({terms("B", {"cat", "fish", "dog"})}, three), 0);
    EXPECT_EQ(hits(three), (Hits{doc("t1", 4)}));

    ZEZORerevoVuri_v two;
    ASSERT_EQ(acc<VectorAnd>({terms("B", {"cat", "dog"})}, two), 0);
    EXPECT_EQ(hits(two), (Hits{doc("t1", 1), doc("t1", 4)}));

    // a stop word does not count: the other term decides
    ZEZORerevoVuri_v stop;
    ASSERT_EQ(acc<VectorAnd>({terms("B", {"bird", "the"}, {false, true})}, stop), 0);
    EXPECT_EQ(hits(stop), (Hits{doc("t1", 5)}));

    // nodes of 3 and 2 terms: the node of two can never qualify
    ZEZORerevoVuri_v nodes;
    ASSERT_EQ(acc<VectorAnd>({terms("B", {"cat", "fish", "dog"}), terms("B", {"cat", "the"}), op(QOPERATOR_OR)}, nodes),
              0);
    EXPECT_EQ(hits(nodes), (Hits{doc("t1", 4)}));

    // terms under the right operand of a NOT neither count nor add
    ZEZORerevoVuri_v n;
    ASSERT_EQ(acc<VectorAnd>({terms("B", {"cat", "dog"}), terms("B", {"x", "y", "z"}), op(QOPERATOR_NOT)}, n), 0);
    EXPECT_EQ(hits(n), (Hits{doc("t1", 1), doc("t1", 4)}));

    ZEZORerevoVuri_v e;
    EXPECT_EQ(acc<VectorAnd>({terms("B", {"the"}, {true})}, e), -2401);
    EXPECT_EQ(acc<VectorAnd>({term("K", "%a", QOPERAND_LIKE)}, e), -2050);

    ZEZORerevoVuri_v none;
    ASSERT_EQ(acc<VectorAnd>({term("B", "nothing")}, none), 0);
    EXPECT_EQ(none.m_groupList.size(), 2u);
    EXPECT_EQ(none.m_totalDF, 0u);
}

// A user keyword raises the query's documents that hold it and adds none.
TEST_F(VectorModels, UserKeywordsBoost) {
    g.reg->m_userKeywordWeight["Bfish"] = REDOPostRank_t{"fish", "B", 0.5};
    for (int model : {1, 2}) {
        ZEZORerevoVuri_v r;
        ASSERT_EQ(model == 2 ? vb({term("B", "cat")}, r) : acc<VectorHash>({term("B", "cat")}, r), 0);
        auto w = weights(r);
        EXPECT_EQ(hits(r), (Hits{doc("t1", 1), doc("t1", 2), doc("t1", 4), doc("t2", 1)})) << model;
        EXPECT_FLOAT_EQ(w[doc("t1", 4)], 1.0f) << model;
        for (auto d : {doc("t1", 1), doc("t1", 2), doc("t2", 1)}) EXPECT_LT(w[d], 0.9f) << model;
    }
    g.reg->ClearUserKeywordWeight();
}

// The weights of every vector model against the formulas worked by hand on
// the seven documents, without user-weighting sections and with B as the
// first (10000), second (5000) or third (1000) of them. Term weight under
// the middle normalisation: s = ln(tf + 1) * ln(7 / df) / sqrt(stf + 200),
// with cat in 4 documents, fish in 3; each posting weighs 10000 + s.
TEST_F(VectorModels, WeightsFollowTheFormulasWithUserWeightingSections) {
    auto s = [](unsigned tf, unsigned df, unsigned stf) {
        return std::log(tf + 1.0) * std::log(7.0 / df) / std::sqrt(stf + 200.0);
    };
    const double cat1 = s(1, 4, 2), cat4 = s(1, 4, 3), catT2 = s(1, 4, 1);
    const double fish3 = s(1, 3, 2), fish4 = s(1, 3, 3), fishT2 = s(2, 3, 2);
    // The vector-space model ranks by the weight modulo 10000, in single
    // precision, relative to the best.
    auto pure = [](double w) {
        const float f = static_cast<float>(w);
        return f - std::trunc(f / 10000.0f) * 10000.0f;
    };
    struct Case {
        std::vector<std::string> userSections;
        double U;  // B's user weight, added with every posting of B
    } cases[] = {{{}, 0.0}, {{"B"}, 10000.0}, {{"K", "B"}, 5000.0}, {{"K", "N", "B"}, 1000.0}};
    short bSid = 0;
    ASSERT_EQ(g.reg->FindSID("B", bSid), 0);
    for (const Case& c : cases) {
        g.refresh();  // a registry keeps the sections it was given first
        g.reg->SetUserWeightingSection(c.userSections);
        ASSERT_EQ(g.reg->FindUserWeightingSection(bSid), c.U);
        const double U = c.U;

        // Vector-space model, one node {cat, fish}.
        const std::map<std::pair<short, unsigned>, float> raw{
            {doc("t1", 1), pure(10000 + cat1 + U)},  {doc("t1", 2), pure(10000 + cat1 + U)},
            {doc("t1", 3), pure(10000 + fish3 + U)}, {doc("t1", 4), pure(20000 + cat4 + fish4 + 2 * U)},
            {doc("t2", 1), pure(10000 + catT2 + U)}, {doc("t2", 2), pure(10000 + fishT2 + U)}};
        float best = 0.0f;
        for (const auto& [d, p] : raw) best = std::max(best, p);
        ZEZORerevoVuri_v r;
        ASSERT_EQ(acc<VectorHash>({terms("B", {"cat", "fish"})}, r), 0);
        auto w = weights(r);
        ASSERT_EQ(w.size(), raw.size()) << U;
        for (const auto& [d, p] : raw) EXPECT_FLOAT_EQ(w[d], p / best) << U << " " << d.second;

        // Vector-AND model: only t1/4 holds both; its weight is not
        // normalised, and B's user weight comes with each of the two
        // postings and once more with the move to the global accumulator.
        ZEZORerevoVuri_v a;
        ASSERT_EQ(acc<VectorAnd>({terms("B", {"cat", "fish"})}, a), 0);
        auto aw = weights(a);
        ASSERT_EQ(aw.size(), 1u);
        EXPECT_FLOAT_EQ(aw[doc("t1", 4)], static_cast<float>(20000 + cat4 + fish4 + 3 * U)) << U;

        // Vector-boolean model, cat OR fish: the pure weight is the score
        // part plus the number of operands matched; no user section weight.
        auto vbPure = [](double w) {
            const float f = static_cast<float>(w);
            const int n = static_cast<int>(f / 10000.0f);
            return (f - static_cast<float>(n) * 10000.0f) + static_cast<float>(n);
        };
        const std::map<std::pair<short, unsigned>, float> vraw{
            {doc("t1", 1), vbPure(10000 + cat1)},  {doc("t1", 2), vbPure(10000 + cat1)},
            {doc("t1", 3), vbPure(10000 + fish3)}, {doc("t1", 4), vbPure(20000 + cat4 + fish4)},
            {doc("t2", 1), vbPure(10000 + catT2)}, {doc("t2", 2), vbPure(10000 + fishT2)}};
        float vbest = 0.0f;
        for (const auto& [d, p] : vraw) vbest = std::max(vbest, p);
        ZEZORerevoVuri_v v;
        ASSERT_EQ(vb({term("B", "cat"), term("B", "fish"), op(QOPERATOR_OR)}, v), 0);
        auto vw = weights(v);
        ASSERT_EQ(vw.size(), vraw.size());
        for (const auto& [d, p] : vraw) EXPECT_FLOAT_EQ(vw[d], p / vbest) << U << " " << d.second;

        // The similar-document accumulation sums the term weights of a
        // document's postings; it carries no user section weight either.
        std::vector<REDOVector_t> both(2);
        const char* words[] = {"cat", "fish"};
        for (int i = 0; i < 2; ++i) {
            RedoThread th;
            bool loc = false;
            ASSERT_EQ(th.Run(tables, "B", words[i], 0, false, both[i].m_postInfoList, loc, false, rel_op_t(9), ""), 0);
            both[i].m_IDF = std::log(7.0 / (i == 0 ? 4 : 3));
            both[i].m_SID = bSid;
        }
        REDOHash_t hashed;
        RedoHash::MakeVectorHash(both, hashed);
        RedoHash::DeleteMemoryPost(both);
        std::map<std::pair<short, unsigned>, double> hw;
        for (const auto& [did, info] : hashed) hw[{info.TID, did}] = info.Weight;
        const std::map<std::pair<short, unsigned>, double> hraw{
            {doc("t1", 1), 10000 + cat1},         {doc("t1", 2), 10000 + cat1},  {doc("t1", 3), 10000 + fish3},
            {doc("t1", 4), 20000 + cat4 + fish4}, {doc("t2", 1), 10000 + catT2}, {doc("t2", 2), 10000 + fishT2}};
        EXPECT_EQ(hw.size(), hraw.size());
        for (const auto& [d, x] : hraw) EXPECT_NEAR(hw[d], x, 1e-9) << U << " " << d.second;
    }
}

// A query of one term is weighed as its records are read: each hit's
// weight is its pure weight (the score part plus 1) over the best one, in
// single precision, under each document-length normalisation.
TEST_F(VectorModels, OneTermWeightsFollowTheFormulaUnderEachNormalisation) {
    struct Case {
        const char* mode;
        double alpha, len;  // the weight is alpha + ln(tf+1) * idf / sqrt(stf + len)
    } cases[] = {{"long", 10000.0, 2000.0}, {"medium", 10000.0, 200.0}, {"short", 0.0, 1.0}};
    for (const Case& c : cases) {
        g.reg->SetDocumentLengthNormalization(c.mode);
        const double idf = std::log(7.0 / 3);  // fish: 3 of the 7 documents
        auto pure = [&](unsigned tf, unsigned stf) {
            const float f = static_cast<float>(c.alpha + std::log(tf + 1.0) * idf / std::sqrt(stf + c.len));
            const int n = static_cast<int>(f / 10000.0f);
            return (f - static_cast<float>(n) * 10000.0f) + static_cast<float>(n);
        };
        const std::map<std::pair<short, unsigned>, float> raw{
            {doc("t1", 3), pure(1, 2)}, {doc("t1", 4), pure(1, 3)}, {doc("t2", 2), pure(2, 2)}};
        float best = 0.0f;
        for (const auto& [d, p] : raw) best = std::max(best, p);
        ZEZORerevoVuri_v r;
        ASSERT_EQ(vb({term("B", "fish")}, r), 0) << c.mode;
        EXPECT_EQ(weights(r), (std::map<std::pair<short, unsigned>, float>{{doc("t1", 3), raw.at(doc("t1", 3)) / best},
                                                                          {doc("t1", 4), raw.at(doc("t1", 4)) / best},
                                                                          {doc("t2", 2), raw.at(doc("t2", 2)) / best}}))
            << c.mode;
        EXPECT_EQ(r.m_totalDF, 3u) << c.mode;
    }
}

TEST_F(VectorModels, VectorAndEstimate) {
    for (std::uint32_t smallest : {350000u, 150000u}) {
        VectorAnd m(tables, {term("B", "a")}, 1000000, true);
        m.m_guessingList = {smallest, 900000};
        for (std::uint32_t d = 1; d <= 200000; ++d) m.m_lastHashInfo->Insert(tid["t1"], d, 10000.5, 1, 1);
        ZEZORerevoVuri_v r;
        ASSERT_EQ(m.Result(r, 0.0, 0, 0), 0);
        EXPECT_EQ(r.m_totalDF, 200000u);
        EXPECT_EQ(r.m_guessingTotalDF, 350000u) << smallest;
    }
}

}  // namespace
