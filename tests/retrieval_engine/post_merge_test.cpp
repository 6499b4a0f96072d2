// The multi-term posting merge, the pruning check and the merge's hash.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "support/postings.h"
#include "varivuz/RedoPostHash.h"
#include "varivuz/RedoSort.h"

using namespace engine_test;

namespace {

// Checks the merge that joins the posting lists of several terms into one record, and two helpers:
// the pruning limit and the hash key. Each merge test fills terms in term order, merges into out,
// and reads the records back with readList or dids. Term order matters, because the first list
// holding a document supplies its counts and positions. The lists and out own buffers that are
// released by hand.
class MergeTest : public ::testing::Test {
protected:
    EngineGlobals g{
        "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
        "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
        "</CreateTableSchema><CreateTable table-name=\"t\" with-schema=\"s\"/>"};
    REDOPostInfoList_t terms;
    REDOPostInfo_t out;
    // Runs even when an ASSERT leaves a test early, so the buffers are freed on that path too.
    void TearDown() override {
        release(terms);
        out.releaseBuffers();
    }
};

TEST_F(MergeTest, FirstTermGivesCountsAndPositions) {
    // Document 7 is in both lists with different values. The first list's 17 and {2, 9} must
    // survive, so the total is 1 + 1 + 2 = 4, without the second list's three positions for it.
    terms.push_back(makeList(1, {{3, 0, 13, 0, {1}}, {7, 0, 17, 0, {2, 9}}}, false, true));
    terms.push_back(makeList(1, {{5, 0, 15, 0, {4}}, {7, 0, 99, 0, {30, 31, 32}}}, false, true));
    ASSERT_EQ(RedoSort::MergeHashSort(terms, true, out, false), 0);
    std::vector<Doc> got = readList(out);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].did, 3u);
    EXPECT_EQ(got[1].did, 5u);
    EXPECT_EQ(got[2].did, 7u);
    EXPECT_EQ(got[2].stf, 17u);
    EXPECT_EQ(got[2].words, (std::vector<short>{2, 9}));
    EXPECT_EQ(got[1].words, (std::vector<short>{4}));
    EXPECT_EQ(out.m_totalTF, 4u);
}

TEST_F(MergeTest, EmptyInputLeavesTheRecordAlone) {
    terms.push_back(makeList(1, {}));
    out.m_TID = 9;
    // A marker value: the merge returns 0 for no postings and must not reset this count.
    out.m_totalDF = 77;
    ASSERT_EQ(RedoSort::MergeHashSort(terms, false, out, true), 0);
    EXPECT_EQ(out.m_totalDF, 77u);
    EXPECT_EQ(out.m_postInfo, nullptr);
}

TEST_F(MergeTest, LimitedMergeKeepsTheFirst400000Documents) {
    std::vector<Doc> a, b;
    for (unsigned i = 1; i <= 250000; ++i) a.push_back({i * 2});          // even ids 2..500000
    for (unsigned i = 0; i < 250000; ++i) b.push_back({400001 + i * 2});  // odd ids, none shared
    terms.push_back(makeList(1, a));
    terms.push_back(makeList(1, b));
    // The last argument turns the limit on: 250000 + 150000 = 400000 documents, ending at id
    // 699999. With it off, below, all 500000 come through.
    ASSERT_EQ(RedoSort::MergeHashSort(terms, false, out, true), 0);
    EXPECT_EQ(out.m_totalDF, 400000u);
    std::vector<unsigned> ids = dids(out);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // 250,000 of the first term, then the first 150,000 new ids of the second
    EXPECT_EQ(ids.back(), 400001u + 2 * 149999u);
    out.releaseBuffers();
    out = REDOPostInfo_t();
    ASSERT_EQ(RedoSort::MergeHashSort(terms, false, out, false), 0);
    EXPECT_EQ(out.m_totalDF, 500000u);
}

// Whatever way the lists are merged (their ids dense or spread over the
// whole id range, ascending or, as in a damaged store, not, with a
// document twice in one list), the result is each document once in
// ascending order with the counts and positions of its first record in
// term order, and the total counts only those records.
TEST_F(MergeTest, EveryKindOfListMergesToTheFirstRecordOfEachDocument) {
    struct Case {
        const char* name;
        unsigned idRange;
        bool ascending;
    };
    const Case cases[] = {{"dense ids", 300, true},
                          {"ids spread over the id range", 4000000000u, true},
                          {"unordered lists with repeats", 300, false},
                          {"unordered lists of spread ids", 4000000000u, false}};
    for (const Case& c : cases)
        for (bool positions : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (positions ? ", positions" : ""));
            // Reseeding here gives the runs with and without positions the same lists.
            std::mt19937 rng(7);
            std::uniform_int_distribution<unsigned> id(1, c.idRange), count(0, 40), tf(1, 3);
            release(terms);
            std::map<unsigned, Doc> expected;
            for (int t = 0; t < 12; ++t) {
                std::vector<Doc> docs;
                for (unsigned k = count(rng); k > 0; --k) {
                    // The section term count marks the source term: 103 means term 3, whose
                    // positions for a frequency of 2 are {32, 31}.
                    Doc d{id(rng), 0, 100 + unsigned(t)};
                    for (unsigned n = tf(rng); n > 0; --n) d.words.push_back(short(t * 10 + n));
                    d.tf = unsigned(d.words.size());
                    docs.push_back(d);
                }
                if (c.ascending) {
                    // unique drops only neighbouring repeats, so the sort must come first. Which
                    // repeat survives does not matter, as the expected map is filled from the list
                    // afterwards.
                    std::sort(docs.begin(), docs.end(), [](const Doc& a, const Doc& b) { return a.did < b.did; });
                    docs.erase(std::unique(docs.begin(), docs.end(),
                                           [](const Doc& a, const Doc& b) { return a.did == b.did; }),
                               docs.end());
                } else if (!docs.empty()) {
                    // A repeat, and the greatest id last, as it stands in
                    // an ascending list.
                    docs.push_back(docs.front());
                    docs.push_back({c.idRange, 1, 100 + unsigned(t), 0.0, {short(t * 10)}});
                }
                // emplace leaves an existing key alone, so the earliest record in term order
                // stays, and the map's key order gives the ascending ids expected.
                for (const Doc& d : docs) expected.emplace(d.did, d);
                terms.push_back(makeList(1, docs, false, positions));
            }
            out.releaseBuffers();
            out = REDOPostInfo_t();
            ASSERT_EQ(RedoSort::MergeHashSort(terms, positions, out, false), 0);
            const std::vector<Doc> got = readList(out);
            // Stops here on a size mismatch, since the loop below advances the map iterator once
            // per merged record.
            ASSERT_EQ(got.size(), expected.size());
            unsigned totalTF = 0;
            auto e = expected.begin();
            for (std::size_t i = 0; i < got.size(); ++i, ++e) {
                EXPECT_EQ(got[i].did, e->first);
                EXPECT_EQ(got[i].tf, e->second.tf);
                EXPECT_EQ(got[i].stf, e->second.stf);
                if (positions) {
                    EXPECT_EQ(got[i].words, e->second.words);
                }
                totalTF += e->second.tf;
            }
            EXPECT_EQ(out.m_totalTF, totalTF);
        }
}

TEST_F(MergeTest, PruningCheckAndHashKey) {
    std::uint32_t n = 0;
    // With the table size at 0 the limit is 200000: 250000 is cut to it and gives true, while
    // 150000 passes unchanged and gives false.
    g.reg->m_pruningTableSize = 0;
    EXPECT_TRUE(RedoSort::CheckingPruning(250000, n));
    EXPECT_EQ(n, 200000u);
    EXPECT_FALSE(RedoSort::CheckingPruning(150000, n));
    EXPECT_EQ(n, 150000u);
    g.reg->SetTablePruningSize(3);
    EXPECT_TRUE(RedoSort::CheckingPruning(4, n));
    EXPECT_EQ(n, 3u);

    RedoPostHash h(1, 1000);
    // The key matches division by the second argument: 999 / 1000 is 0 and 1000 / 1000 is 1.
    EXPECT_EQ(h.HashKey(999), 0u);
    EXPECT_EQ(h.HashKey(1000), 1u);
    EXPECT_THROW(RedoPostHash(0, 10), int);
}

}  // namespace
