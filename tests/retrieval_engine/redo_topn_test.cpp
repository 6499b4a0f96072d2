// The ranking cut of the retrieval over a query with 5,000 hits.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/query_nodes.h"
#include "support/redo_fixture.h"
#include "varivuz/VectorBoolean.h"

using engine_test::RedoTest;

namespace {

class RedoTopN : public RedoTest {
protected:
    static constexpr unsigned kDocs = 5000;
    void SetUp() override {
        RedoTest::SetUp();
        // One table opening for all appends keeps the fixture quick.
        DataManager& dm = vol.dm();
        ASSERT_EQ(dm.OpenTable("BOOK", true), 0);
        for (unsigned i = 1; i <= kDocs; ++i) {
            std::string ti;
            for (unsigned k = 0; k <= i % 7; ++k) ti += "apple ";
            ti += "filler" + std::to_string(i % 13);
            std::vector<section_t> doc{{"ID", "d" + std::to_string(i)}, {"TI", ti}};
            q_rec_t did = 0;
            ASSERT_EQ(dm.OnlineAppendDocument(doc, did), 0);
        }
        ASSERT_EQ(dm.CloseTable(), 0);
        ASSERT_EQ(reg->Refresh(), 0);
    }
    int retrieve(int model, std::uint32_t limit, ZEZORerevoVuri_v& r) {
        return redo.IR(model, {"BOOK"}, {engine_test::term("TI", "apple")}, "apple", "TI:apple", {}, {}, 0, 0, 0, limit,
                       false, r, true, false, REDOFirstPage_t(), false);
    }
    std::vector<set_post_t> stored(q_rec_t set) {
        std::vector<set_post_t> hits;
        unsigned estimated = 0;
        EXPECT_EQ(sets->Set_read(set, estimated, hits), 0);
        return hits;
    }
    static bool ranked(const std::vector<set_post_t>& hits, std::size_t n) {
        for (std::size_t i = 1; i < n; ++i)
            if (hits[i - 1].Weight < hits[i].Weight) return false;
        const float least = hits[n - 1].Weight;
        return std::all_of(hits.begin() + static_cast<std::ptrdiff_t>(n), hits.end(),
                           [&](const set_post_t& h) { return h.Weight <= least; });
    }
};

TEST_F(RedoTopN, VectorSpaceKeepsTheBest2000) {
    ZEZORerevoVuri_v r;
    ASSERT_EQ(retrieve(REDO_MODEL_VECTOR, 0, r), 0);
    EXPECT_EQ(r.m_totalDF, 2000u);
    EXPECT_GE(r.m_guessingTotalDF, kDocs);
    const std::vector<set_post_t> hits = stored(r.m_setNum);
    ASSERT_EQ(hits.size(), 2000u);
    EXPECT_TRUE(ranked(hits, hits.size()));
    // Every document with the most occurrences of the term made the cut.
    EXPECT_EQ(hits.front().Weight, 1.0f);
}

TEST_F(RedoTopN, VectorBooleanStoresAllWithTheBestFirst) {
    ZEZORerevoVuri_v r;
    ASSERT_EQ(retrieve(REDO_MODEL_VECTOR_BOOLEAN, 100, r), 0);
    EXPECT_EQ(r.m_totalDF, kDocs);
    const std::vector<set_post_t> hits = stored(r.m_setNum);
    ASSERT_EQ(hits.size(), kDocs);
    EXPECT_TRUE(ranked(hits, 100));
}

// The stored order is that of the sort named by the model's comparison
// (Sim_quick) over the hits in document order, ties included: a partial
// sort when the limit is below the hits, else a whole sort. The 5,000 hits
// have 7 weights, so nearly all of them are ties.
void ExpectStoredOrder(const std::vector<set_post_t>& stored, std::uint32_t limit) {
    std::vector<set_post_t> expected = stored;
    std::sort(expected.begin(), expected.end(), [](const set_post_t& a, const set_post_t& b) { return a.DID < b.DID; });
    bool (*byWeight)(const set_post_t&, const set_post_t&) = Sim_quick;
    if (limit < expected.size())
        std::partial_sort(expected.begin(), expected.begin() + limit, expected.end(), byWeight);
    else
        std::sort(expected.begin(), expected.end(), byWeight);
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        ASSERT_EQ(stored[i].DID, expected[i].DID) << i;
        ASSERT_EQ(stored[i].Weight, expected[i].Weight) << i;
    }
}

TEST_F(RedoTopN, VectorBooleanStoredOrderUnderAPartialSort) {
    ZEZORerevoVuri_v r;
    ASSERT_EQ(retrieve(REDO_MODEL_VECTOR_BOOLEAN, 100, r), 0);
    ExpectStoredOrder(stored(r.m_setNum), 100);
}

TEST_F(RedoTopN, VectorBooleanStoredOrderUnderAWholeSort) {
    ZEZORerevoVuri_v r;
    ASSERT_EQ(retrieve(REDO_MODEL_VECTOR_BOOLEAN, 6000, r), 0);
    ExpectStoredOrder(stored(r.m_setNum), 6000);
}

}  // namespace
