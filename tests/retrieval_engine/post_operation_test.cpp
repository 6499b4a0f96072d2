// The posting-list operations: AND, OR, NOT, WITHIN, NEAR over one and two
// tables, the user-weight AND, the operand checks, the one-operand
// weighting and the intersection of stored result lists.
#include <gtest/gtest.h>

#include <cmath>

#include "support/postings.h"
#include "varivuz/RedoOperation.h"

using engine_test::dids;
using engine_test::Doc;
using engine_test::makeList;
using engine_test::readList;
using engine_test::release;

namespace {

struct Operands {
    REDOPostInfoList_t left, right, out;
    int rc = 0;
    ~Operands() {
        release(left);
        release(right);
        release(out);
    }
};

void op(Operands& r, int operation, int distance, short ranking, bool loc, RedoOperation o = RedoOperation()) {
    r.rc = o.Operation(static_cast<unsigned>(r.left.size()), operation, distance, r.left, r.right, r.out, ranking, loc);
}

TEST(PostOperation, AndKeepsCommonDocumentsWithSummedCounts) {
    Operands r;
    r.left.push_back(makeList(4, {{1, 1, 11}, {5, 2, 15}, {9, 1, 19}}));
    r.right.push_back(makeList(4, {{5, 3, 25}, {9, 1, 29}, {12, 1, 22}}));
    op(r, RedoOperation::OP_AND, 0, 0, false);
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.out.size(), 1u);
    EXPECT_EQ(r.out[0].m_TID, 4);
    std::vector<Doc> got = readList(r.out[0]);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].did, 5u);
    EXPECT_EQ(got[0].tf, 5u);
    EXPECT_EQ(got[0].stf, 25u);  // the right operand's section term count
    EXPECT_EQ(got[1].did, 9u);
    EXPECT_EQ(got[1].tf, 2u);
    EXPECT_EQ(got[1].stf, 29u);
    EXPECT_EQ(r.out[0].m_totalDF, 2u);
}

// A weighted OR without positions: each record of one list only as it
// stands, a shared one with the weights and frequencies added and the
// right list's section term count, whichever list runs out first.
TEST(PostOperation, WeightedOrKeepsEveryRecordOfEitherList) {
    struct Case {
        std::vector<Doc> left, right, expected;
    };
    const Case cases[] = {
        {{{2, 1, 12, 0.25}, {4, 2, 14, 1.5}}, {{4, 3, 24, 2.0}, {6, 1, 26, 0.1}, {9, 4, 29, 7.0}},
         {{2, 1, 12, 0.25}, {4, 5, 24, 3.5}, {6, 1, 26, 0.1}, {9, 4, 29, 7.0}}},
        {{{1, 1, 11, 1e4 + 0.3}, {8, 2, 18, 1e4 + 0.7}, {12, 1, 112, 1e4 + 0.1}}, {{1, 2, 21, 1e4 + 0.6}},
         {{1, 3, 21, (1e4 + 0.3) + (1e4 + 0.6)}, {8, 2, 18, 1e4 + 0.7}, {12, 1, 112, 1e4 + 0.1}}},
        {{{3, 1, 13, 0.5}}, {{3, 1, 23, 0.5}}, {{3, 2, 23, 1.0}}},
    };
    for (const Case& c : cases) {
        Operands r;
        r.left.push_back(makeList(2, c.left, true));
        r.right.push_back(makeList(2, c.right, true));
        op(r, RedoOperation::OP_OR, 0, 2, false);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.out[0].m_TID, 2);
        EXPECT_EQ(r.out[0].m_totalDF, c.expected.size());
        EXPECT_EQ(r.out[0].m_totalTF, 0u);
        const std::vector<Doc> got = readList(r.out[0], true);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].did, c.expected[i].did);
            EXPECT_EQ(got[i].tf, c.expected[i].tf);
            EXPECT_EQ(got[i].stf, c.expected[i].stf);
            EXPECT_EQ(got[i].w, c.expected[i].w);  // the same bits
        }
    }
}

TEST(PostOperation, OrNotAndEmptyOperands) {
    {  // weighted OR: documents in one list keep their weight, shared ones add
        Operands r;
        r.left.push_back(makeList(1, {{1, 1, 10, 1.5}, {5, 1, 10, 2.0}}, true));
        r.right.push_back(makeList(1, {{5, 1, 10, 3.0}, {7, 1, 10, 4.0}}, true));
        op(r, RedoOperation::OP_OR, 0, 2, false);
        ASSERT_EQ(r.rc, 0);
        std::vector<Doc> got = readList(r.out[0], true);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].did, 1u);
        EXPECT_DOUBLE_EQ(got[0].w, 1.5);
        EXPECT_DOUBLE_EQ(got[1].w, 5.0);
        EXPECT_EQ(got[2].did, 7u);
        EXPECT_DOUBLE_EQ(got[2].w, 4.0);
    }
    {  // OR with an empty left list copies the right one, table id included
        Operands r;
        r.left.push_back(makeList(3, {}));
        r.right.push_back(makeList(3, {{2}, {8}}));
        op(r, RedoOperation::OP_OR, 0, 0, false);
        ASSERT_EQ(r.rc, 0);
        EXPECT_EQ(r.out[0].m_TID, 3);
        EXPECT_EQ(dids(r.out[0]), (std::vector<unsigned>{2, 8}));
    }
    {  // NOT keeps the left documents the right does not hold, with weights
        Operands r;
        r.left.push_back(makeList(1, {{1, 1, 10, 1.0}, {5, 1, 10, 2.0}, {9, 1, 10, 3.0}}, true));
        r.right.push_back(makeList(1, {{5, 1, 10, 9.0}}, true));
        op(r, RedoOperation::OP_NOT, 0, 2, false);
        ASSERT_EQ(r.rc, 0);
        std::vector<Doc> got = readList(r.out[0], true);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].did, 1u);
        EXPECT_EQ(got[1].did, 9u);
        EXPECT_DOUBLE_EQ(got[1].w, 3.0);
    }
    {  // NOT with an empty right list copies the left list with positions
        Operands r;
        r.left.push_back(makeList(1, {{1, 0, 10, 0, {4, 6}}, {5, 0, 10, 0, {2}}}, false, true));
        r.right.push_back(makeList(1, {}));
        op(r, RedoOperation::OP_NOT, 0, 0, true);
        ASSERT_EQ(r.rc, 0);
        std::vector<Doc> got = readList(r.out[0]);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].words, (std::vector<short>{4, 6}));
        EXPECT_EQ(got[1].words, (std::vector<short>{2}));
        EXPECT_EQ(r.out[0].m_totalTF, 3u);
    }
}

TEST(PostOperation, AndWithPositionsWritesLeftThenRight) {
    Operands r;
    r.left.push_back(makeList(1, {{2, 0, 10, 0, {3}}, {4, 0, 10, 0, {1, 8}}}, false, true));
    r.right.push_back(makeList(1, {{4, 0, 10, 0, {5}}}, false, true));
    op(r, RedoOperation::OP_AND, 0, 0, true);
    ASSERT_EQ(r.rc, 0);
    std::vector<Doc> got = readList(r.out[0]);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].words, (std::vector<short>{1, 8, 5}));
    EXPECT_EQ(r.out[0].m_totalTF, 3u);
}

// A long list against a short one: the records passed over still count
// towards the location index, so each kept document carries its own
// positions wherever it lies in the long list.
TEST(PostOperation, LongListPassedOverKeepsEachDocumentsPositions) {
    std::vector<Doc> longList, shortList;
    for (unsigned d = 1; d <= 300; ++d) {
        Doc doc{d, 0, 10};
        for (unsigned j = 0; j <= d % 3; ++j) doc.words.push_back(static_cast<short>(d * 10 + j));
        longList.push_back(doc);
    }
    for (unsigned d : {2u, 3u, 150u, 151u, 299u}) shortList.push_back({d, 0, 20, 0, {static_cast<short>(d * 10 + 1)}});
    Operands a;
    a.left.push_back(makeList(1, longList, false, true));
    a.right.push_back(makeList(1, shortList, false, true));
    op(a, RedoOperation::OP_AND, 0, 0, true);
    ASSERT_EQ(a.rc, 0);
    std::vector<Doc> got = readList(a.out[0]);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2].did, 150u);
    EXPECT_EQ(got[2].words, (std::vector<short>{1500, 1501}));
    EXPECT_EQ(got[3].words, (std::vector<short>{1510, 1511, 1511}));
    EXPECT_EQ(got[4].words, (std::vector<short>{2990, 2991, 2992, 2991}));
    // WITHIN 1 from the short list's word: the long list's next word only
    Operands w;
    w.left.push_back(makeList(1, shortList, false, true));
    w.right.push_back(makeList(1, longList, false, true));
    op(w, RedoOperation::OP_WITHIN, 1, 0, true);
    ASSERT_EQ(w.rc, 0);
    got = readList(w.out[0]);
    ASSERT_EQ(got.size(), 3u);  // 3 and 150 hold word 0 only
    EXPECT_EQ(dids(w.out[0]), (std::vector<unsigned>{2, 151, 299}));
    EXPECT_EQ(got[2].words, (std::vector<short>{2991, 2992}));
}

// A list whose ids do not ascend (a damaged store) is paired as a step by
// step merge pairs it: a step stops at the first id not below the other's.
TEST(PostOperation, ListOutOfOrderIsPairedStepByStep) {
    struct Case {
        std::vector<unsigned> left, right, both;
    } cases[] = {
        {{1, 2, 3, 50, 4, 12}, {12}, {}},
        {{5, 9, 3, 12}, {3, 9, 12}, {9, 12}},
    };
    for (const Case& c : cases) {
        std::vector<Doc> l, r;
        for (unsigned d : c.left) l.push_back({d});
        for (unsigned d : c.right) r.push_back({d});
        Operands o;
        o.left.push_back(makeList(1, l));
        o.right.push_back(makeList(1, r));
        op(o, RedoOperation::OP_AND, 0, 0, false);
        ASSERT_EQ(o.rc, 0);
        EXPECT_EQ(dids(o.out[0]), c.both);
    }
}

// Left term at word 10 (and other cases); the output keeps the right
// operand's positions that qualify.
TEST(PostOperation, WithinAndNearPositions) {
    struct Case {
        int operation;
        int distance;
        std::vector<short> left, right, kept;
    } cases[] = {
        {RedoOperation::OP_WITHIN, 2, {10}, {9, 11, 12, 13}, {11, 12}},
        {RedoOperation::OP_NEAR, 2, {10}, {9, 11, 12, 13}, {9, 11, 12}},
        {RedoOperation::OP_WITHIN, 0, {7}, {7}, {7}},
        // every pair qualifies; the limit tf(L) + tf(R) is reached
        {RedoOperation::OP_WITHIN, 5, {1, 2}, {3, 4}, {3, 4, 3, 4}},
        {RedoOperation::OP_WITHIN, 2, {10}, {5, 20}, {}},
    };
    for (const Case& c : cases) {
        Operands r;
        r.left.push_back(makeList(1, {{6, 0, 30, 1.0, c.left}}, true, true));
        r.right.push_back(makeList(1, {{6, 0, 40, 2.0, c.right}}, true, true));
        op(r, c.operation, c.distance, 2, true);
        ASSERT_EQ(r.rc, 0);
        std::vector<Doc> got = readList(r.out[0], true);
        if (c.kept.empty()) {
            EXPECT_TRUE(got.empty()) << "a document without a qualifying pair is dropped";
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].words, c.kept) << c.operation << "/" << c.distance;
        EXPECT_EQ(got[0].tf, c.kept.size());
        EXPECT_EQ(got[0].stf, 40u);
        EXPECT_DOUBLE_EQ(got[0].w, 3.0);
        EXPECT_EQ(r.out[0].m_totalTF, c.kept.size());
    }
    // without positions a proximity operator gives an empty record
    Operands r;
    r.left.push_back(makeList(2, {{6}}));
    r.right.push_back(makeList(2, {{6}}));
    op(r, RedoOperation::OP_NEAR, 3, 0, false);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.out[0].m_totalDF, 0u);
    EXPECT_EQ(r.out[0].m_TID, 2);
}

TEST(PostOperation, UserWeightAndRaisesLeftDocuments) {
    Operands r;
    r.left.push_back(makeList(1, {{3, 1, 10, 10000.4}, {8, 2, 10, 10000.1}}, true));
    r.right.push_back(makeList(1, {{3, 1, 12, 10000.9}, {20, 1, 10, 10000.2}}, true));
    RedoOperation o;
    o.SetUserSimWeightMode(true, 2.5);
    op(r, RedoOperation::OP_AND, 0, 2, false, o);
    ASSERT_EQ(r.rc, 0);
    std::vector<Doc> got = readList(r.out[0], true);
    ASSERT_EQ(got.size(), 2u);  // right-only document 20 never appears
    EXPECT_NEAR(got[0].w, 10002.9, 1e-9);
    EXPECT_EQ(got[0].tf, 2u);
    EXPECT_EQ(got[0].stf, 12u);
    EXPECT_EQ(got[1].did, 8u);
    EXPECT_DOUBLE_EQ(got[1].w, 10000.1);
}

TEST(PostOperation, RefusesMismatchedOperands) {
    {  // a table count the operands do not hold: a code, output untouched
        Operands r;
        r.left.push_back(makeList(1, {{1}}));
        r.right.push_back(makeList(1, {{1}}));
        r.right.push_back(makeList(2, {{1}}));
        RedoOperation o;
        r.out.push_back(REDOPostInfo_t());
        r.rc = o.Operation(1, RedoOperation::OP_AND, 0, r.left, r.right, r.out, 0, false);
        EXPECT_EQ(r.rc, -2906);
        EXPECT_EQ(r.out.size(), 1u);
    }
    {  // different table ids in the second table: the first table's record stays
        Operands r;
        r.left = {makeList(1, {{1}}), makeList(2, {{1}})};
        r.right = {makeList(1, {{1}}), makeList(3, {{1}})};
        op(r, RedoOperation::OP_OR, 0, 0, false);
        EXPECT_EQ(r.rc, -2104);
        EXPECT_EQ(r.out.size(), 1u);
    }
}

TEST(PostOperation, OneOperandWeightingAndIntersection) {
    REDOVector_t v;
    v.m_IDF = 2.0;
    v.m_SID = 7;
    v.m_postInfoList = {makeList(1, {{4, 3, 100}}, false, true), makeList(2, {})};
    RedoOperation o;
    ASSERT_EQ(o.Operation(2, v, true, 1), 0);
    ASSERT_EQ(v.m_postInfoList.size(), 2u);
    std::vector<Doc> got = readList(v.m_postInfoList[0], true);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NEAR(got[0].w, 10000.1600755, 5e-8);
    EXPECT_EQ(got[0].words, (std::vector<short>{1, 2, 3}));
    EXPECT_EQ(v.m_postInfoList[1].m_TID, 2);
    EXPECT_EQ(v.m_postInfoList[1].m_totalDF, 0u);
    EXPECT_TRUE(v.m_bLocInfo);
    RedoOperation::DeleteMemoryPost(v);

    std::vector<set_post_t> a{{1, 2, 1.0f}, {1, 5, 2.0f}}, b{{9, 5, 0.5f}, {1, 6, 1.0f}}, out{{3, 1, 0.0f}};
    RedoOperation::Intersection(a, b, out);
    ASSERT_EQ(out.size(), 2u);  // appended after what it held
    EXPECT_EQ(out[1], (set_post_t{1, 5, 2.5f}));
}

}  // namespace

namespace {

// A list's records and positions as readList gives them, in one line.
std::string listText(const REDOPostInfo_t& p) {
    std::string s = std::to_string(p.m_TID) + "/" + std::to_string(p.m_totalDF) + "/" + std::to_string(p.m_totalTF);
    for (const Doc& d : readList(p)) {
        s += " " + std::to_string(d.did) + ":" + std::to_string(d.tf) + ":" + std::to_string(d.stf);
        for (short wd : d.words) s += "," + std::to_string(wd);
    }
    return s;
}

}  // namespace

// Narrowing both operands of an AND, WITHIN or NEAR in one walk keeps what
// narrowing the left by the right and then the right by what is left keeps:
// the records, their positions and the lists' other fields, over lists in
// order and lists whose ids do not ascend (a damaged store).
TEST(PostOperation, OneWalkNarrowsBothListsAsTwoWalksDo) {
    struct Case {
        std::vector<Doc> left, right;
        std::vector<unsigned> kept;
    };
    const Case cases[] = {
        {{{1, 0, 11, 0, {3, 7}}, {4, 0, 14, 0, {1}}, {9, 0, 19, 0, {2, 5, 8}}},
         {{4, 0, 24, 0, {2}}, {6, 0, 26, 0, {1}}, {9, 0, 29, 0, {6}}, {12, 0, 22, 0, {4}}},
         {4, 9}},
        // a rare list against a frequent one, the common documents at its ends
        {{{2, 0, 12, 0, {1}}, {40, 0, 14, 0, {9, 10}}},
         {{1}, {2, 0, 10, 0, {5}}, {3}, {5}, {8}, {13}, {21}, {34}, {40, 0, 10, 0, {3}}, {55}},
         {2, 40}},
        {{{1}, {3}}, {{2}, {4}}, {}},
        {{{1}, {2}}, {}, {}},
        // ids out of order, as ListOutOfOrderIsPairedStepByStep pairs them
        {{{5}, {9}, {3}, {12}}, {{3}, {9}, {12}}, {9, 12}},
        {{{1}, {2}, {3}, {50}, {4}, {12}}, {{12}}, {}},
        {{{7, 0, 10, 0, {1}}, {3, 0, 10, 0, {2}}}, {{3}, {7}, {3}}, {7, 3}},
    };
    for (const Case& c : cases) {
        const std::vector<Doc>& left = c.left;
        for (const bool positions : {true, false}) {
            REDOPostInfo_t a1 = makeList(3, left, false, positions), b1 = makeList(3, c.right, false, positions);
            REDOPostInfo_t a2 = makeList(3, left, false, positions), b2 = makeList(3, c.right, false, positions);
            a1.m_unpruningTotalDF = a2.m_unpruningTotalDF = 70;
            b1.m_postingType = b2.m_postingType = 1;
            ASSERT_EQ(RedoOperation::KeepCommon(a1, b1, false), 0);
            ASSERT_EQ(RedoOperation::KeepCommon(b1, a1, false), 0);
            ASSERT_EQ(RedoOperation::KeepCommonBoth(a2, b2), 0);
            EXPECT_EQ(listText(a2), listText(a1));
            EXPECT_EQ(listText(b2), listText(b1));
            EXPECT_EQ(dids(a2), c.kept);
            EXPECT_EQ(a2.m_unpruningTotalDF, 70u);
            EXPECT_EQ(b2.m_postingType, 1);
            EXPECT_EQ(b2.m_locInfo != nullptr, positions);
            for (REDOPostInfo_t* p : {&a1, &b1, &a2, &b2}) p->releaseBuffers();
        }
    }
}

// A kept document whose positions lie past either list's location list is
// refused, whichever list it is in.
TEST(PostOperation, OneWalkRefusesPositionsPastTheLocationList) {
    for (const bool shortLeft : {true, false}) {
        REDOPostInfo_t a = makeList(1, {{2, 0, 10, 0, {1}}, {5, 0, 10, 0, {2, 3}}}, false, true);
        REDOPostInfo_t b = makeList(1, {{5, 0, 10, 0, {4}}}, false, true);
        (shortLeft ? a : b).m_totalTF -= 1;
        EXPECT_EQ(RedoOperation::KeepCommonBoth(a, b), -2906) << shortLeft;
        a.releaseBuffers();
        b.releaseBuffers();
    }
}

namespace {

// A list's records as they stand in its buffer, with its counts.
std::string recordBytes(const REDOPostInfo_t& p, unsigned width) {
    const std::size_t bytes = std::size_t(p.m_totalDF) * width;
    return std::to_string(p.m_TID) + "/" + std::to_string(p.m_totalDF) + "/" + std::to_string(p.m_totalTF) + "/" +
           (p.m_locInfo ? "loc" : "-") + "/" + (bytes ? std::string(p.m_postInfo, bytes) : std::string());
}

}  // namespace

// An OR that weighs rank records as it merges them writes the bytes that
// weighing each operand first and then merging the weighted lists writes,
// whichever operands are still unweighted; the OR of rank records keeps
// the same documents, frequencies and section term counts.
TEST(PostOperation, OrWeighingAsItMergesWritesWhatWeighingFirstWrites) {
    struct Case {
        std::vector<Doc> left, right;
    };
    const Case cases[] = {
        {{{2, 1, 12}, {4, 2, 14}}, {{4, 3, 24}, {6, 1, 26}, {9, 4, 29}}},  // the left ends first
        {{{1, 1, 11}, {8, 2, 18}, {12, 300, 112}}, {{1, 2, 21}}},          // the right ends first; tf past 255
        {{{3, 1, 13}}, {{3, 1, 23}}},
        {{}, {{5, 2, 50}, {7, 1, 70}}},
        {{{5, 2, 50}}, {}},
        {{}, {}},
    };
    const std::vector<Doc> weights = {{1, 1, 10, 10000.5}, {4, 2, 10, 10000.25}, {12, 1, 10, 20001.75}};
    for (const Case& c : cases) {
        for (int mask = 0; mask < 4; ++mask) {
            const bool leftWeighted = mask & 1, rightWeighted = mask & 2;
            // A weighted operand holds weights of its own, on its ids.
            auto operand = [&](const std::vector<Doc>& docs, bool weighted) {
                std::vector<Doc> d = docs;
                if (weighted)
                    for (std::size_t i = 0; i < d.size(); ++i) d[i].w = weights[i % weights.size()].w + double(i);
                REDOVector_t v;
                v.m_IDF = 1.75;
                v.m_postInfoList = {makeList(3, d, weighted), makeList(5, {{2, 1, 40}}, weighted)};
                return v;
            };
            REDOVector_t l1 = operand(c.left, leftWeighted), r1 = operand(c.right, rightWeighted);
            REDOVector_t l2 = operand(c.left, leftWeighted), r2 = operand(c.right, rightWeighted);
            RedoOperation o;
            REDOPostInfoList_t merged, weighedFirst;
            ASSERT_EQ(o.OrWeighing(2, l1.m_postInfoList, leftWeighted ? nullptr : &l1.m_IDF, r1.m_postInfoList,
                                   rightWeighted ? nullptr : &r1.m_IDF, merged),
                      0);
            if (!leftWeighted) {
                ASSERT_EQ(o.Operation(2, l2, false, 1), 0);
            }
            if (!rightWeighted) {
                ASSERT_EQ(o.Operation(2, r2, false, 1), 0);
            }
            ASSERT_EQ(o.Operation(2, RedoOperation::OP_OR, 0, l2.m_postInfoList, r2.m_postInfoList, weighedFirst, 2,
                                  false),
                      0);
            ASSERT_EQ(merged.size(), 2u);
            for (std::size_t t = 0; t < 2; ++t)
                EXPECT_EQ(recordBytes(merged[t], RedoPostRecord::WeightedRankRecordSize),
                          recordBytes(weighedFirst[t], RedoPostRecord::WeightedRankRecordSize))
                    << "case " << &c - cases << " mask " << mask << " table " << t;
            if (mask == 0) {
                Operands r;
                r.left.push_back(makeList(3, c.left));
                r.right.push_back(makeList(3, c.right));
                op(r, RedoOperation::OP_OR, 0, 0, false);
                ASSERT_EQ(r.rc, 0);
                auto counts = [](const std::vector<Doc>& docs) {
                    std::string s;
                    for (const Doc& d : docs)
                        s += std::to_string(d.did) + ":" + std::to_string(d.tf) + ":" + std::to_string(d.stf) + " ";
                    return s;
                };
                EXPECT_EQ(counts(readList(r.out[0])), counts(readList(merged[0], true)));
                EXPECT_EQ(r.out[0].m_totalDF, merged[0].m_totalDF);
            }
            release(merged);
            release(weighedFirst);
            for (REDOVector_t* v : {&l1, &r1, &l2, &r2}) RedoOperation::DeleteMemoryPost(*v);
        }
    }
}
