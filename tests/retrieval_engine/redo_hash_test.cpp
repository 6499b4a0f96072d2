// Hash accumulation of vector postings: growth limit, section bonus, the
// AND filter, AND and OR of maps, cosine weights and the small helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "share/byte_coding.h"
#include "share/diagnostics.h"
#include "support/postings.h"
#include "varivuz/RedoHash.h"
#include "varivuz/VadeZuvido.h"

namespace {

using engine_test::Doc;
using engine_test::makeList;

// Weight of the (document, table) entry; NaN when there is none or two.
double weight(const REDOHash_t& h, unsigned did, short tid) {
    // NaN compares unequal to every number, itself included, so a comparison against a missing or
    // doubled entry fails instead of matching by chance.
    double w = std::numeric_limits<double>::quiet_NaN();
    int found = 0;
    // The map is keyed by the document number alone, and entries of different tables share that
    // key. The table therefore has to be looked for within the range.
    auto [a, b] = h.equal_range(did);
    for (auto it = a; it != b; ++it)
        if (it->second.TID == tid) {
            w = it->second.Weight;
            ++found;
        }
    return found == 1 ? w : std::numeric_limits<double>::quiet_NaN();
}

// Answers the section of the first entry that matches, or -1 when the document has none in that
// table.
short section(const REDOHash_t& h, unsigned did, short tid) {
    auto [a, b] = h.equal_range(did);
    for (auto it = a; it != b; ++it)
        if (it->second.TID == tid) return it->second.SID;
    return -1;
}

// Documents from..to of table 1, weight 1.0 each.
REDOHash_t ids(unsigned from, unsigned to) {
    REDOHash_t h;
    // Both ends are included. A start above the end, as in filled(0), gives an empty map.
    for (unsigned d = from; d <= to; ++d) h.emplace(d, REDOHashInfo_t{1, 1.0, 1});
    return h;
}

REDOHash_t filled(unsigned n) { return ids(1, n); }

// A list of stored-weight records (the summary store's form).
REDOPostInfo_t weightList(short tid, const std::vector<std::pair<unsigned, double>>& docs) {
    REDOPostInfo_t p;
    p.m_TID = tid;
    p.m_postingType = 2;
    p.m_totalDF = static_cast<std::uint32_t>(docs.size());
    // Each record is 12 bytes: the document number in 4, then the weight as the 8 raw bytes of a
    // double. The extra byte keeps the allocation from being empty when there are no documents.
    // The tests pass the terms that hold these lists to DeleteMemoryPost when they are done.
    p.m_postInfo = new char[docs.size() * 12 + 1];
    for (std::size_t i = 0; i < docs.size(); ++i) {
        coding::put_u32(p.m_postInfo + 12 * i, docs[i].first);
        std::memcpy(p.m_postInfo + 12 * i + 4, &docs[i].second, 8);
    }
    return p;
}

TEST(RedoHash, PruningKeepsAListUpToATenthOfTwoHundredThousand) {
    // The tenth is a whole-number division and is compared with 200000. 2000009 / 10 is 200000,
    // not above the limit, so the list stays whole; 2000010 / 10 is 200001, so only that many are
    // kept.
    const std::pair<unsigned, unsigned> cases[] = {
        {0, 0}, {1999, 1999}, {2000000, 2000000}, {2000009, 2000009}, {2000010, 200001}, {4294967295u, 429496729}};
    for (auto [in, out] : cases) EXPECT_EQ(RedoHash::Pruning(in), out) << in;
}

TEST(RedoHash, HashKeyIsTableThenDocumentLittleEndian) {
    char key[RedoHash::kHashKeySize + 1] = {};
    RedoHash::HashKey(3, 258, key);
    // 258 is 0x0102, stored as 02 01 00 00. The length 6 is given on both sides because the key
    // holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(std::string(key, 6), std::string("\x03\x00\x02\x01\x00\x00", 6));
    short tid = 0;
    unsigned did = 0;
    // A negative table and a document with its top bit set show that neither number loses its sign
    // or high bits on the way through the key. The same buffer is used again, so the bytes of the
    // first key must be overwritten.
    RedoHash::HashKey(-2, 0xA1B2C3D4u, key);
    RedoHash::DeHashKey(key, tid, did);
    EXPECT_EQ(tid, -2);
    EXPECT_EQ(did, 0xA1B2C3D4u);
}

TEST(RedoHash, MakeHashSumsPerTableAndTakesTheBonusBackInAnotherSection) {
    REDOHash_t h;
    RedoHash::MakeHash(1, 5, 7, 10000.5, h);
    RedoHash::MakeHash(1, 5, 7, 10000.25, h);  // same section: full weight
    EXPECT_DOUBLE_EQ(weight(h, 5, 1), 20000.75);
    // 20000.75 + 10000.5 - 10000 = 20001.25. The bonus of 10000 counts once for a term's section,
    // so a hit in a second section adds only its 0.5.
    RedoHash::MakeHash(1, 5, 8, 10000.5, h);  // another section: without the bonus, section moves
    EXPECT_DOUBLE_EQ(weight(h, 5, 1), 20001.25);
    EXPECT_EQ(section(h, 5, 1), 8);
    RedoHash::MakeHash(2, 5, 7, 10000.0, h);  // document 5 of table 2 is its own entry
    EXPECT_EQ(h.size(), 2u);
    EXPECT_DOUBLE_EQ(weight(h, 5, 2), 10000.0);
    EXPECT_DOUBLE_EQ(weight(h, 5, 1), 20001.25);
}

TEST(RedoHash, MakeHashStopsGrowingAtTwoThousandEntries) {
    // Documents 1 to 1999 are present, which leaves room for exactly one more entry and makes 5000
    // and 6000 new.
    REDOHash_t h = filled(1999);
    RedoHash::MakeHash(1, 5000, 1, 3.0, h);  // 1999 entries: a new document is taken
    EXPECT_EQ(h.size(), 2000u);
    RedoHash::MakeHash(1, 6000, 1, 3.0, h);  // 2000: a new document is dropped
    RedoHash::MakeHash(2, 5000, 1, 3.0, h);  // and so is a new table of a known one
    EXPECT_EQ(h.size(), 2000u);
    EXPECT_EQ(h.count(6000), 0u);
    RedoHash::MakeHash(1, 5000, 1, 2.0, h);  // a known one keeps accumulating
    EXPECT_DOUBLE_EQ(weight(h, 5000, 1), 5.0);
    // 5.0 + 10002.0 - 10000 = 7.0. On a full map the entry keeps section 1, whereas below the
    // limit the section moves to that of the latest hit.
    RedoHash::MakeHash(1, 5000, 9, 10002.0, h);  // other section: bonus taken back, section kept
    EXPECT_DOUBLE_EQ(weight(h, 5000, 1), 7.0);
    EXPECT_EQ(section(h, 5000, 1), 1);
}

TEST(RedoHash, AndVectorHashKeepsDocumentsWithEveryBonus) {
    REDOHash_t in, out;
    in.emplace(1, REDOHashInfo_t{1, 30000.0, 0});
    // With three terms the threshold is 3 * 10000 = 30000. It is inclusive, so document 1 passes
    // at exactly 30000 and this one falls short by 0.1.
    in.emplace(2, REDOHashInfo_t{1, 29999.9, 0});
    in.emplace(3, REDOHashInfo_t{2, 45000.0, 0});
    RedoHash::MakeAndVectorHash(3, in, out);
    EXPECT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(weight(out, 1, 1), 30000.0);
    EXPECT_EQ(out.count(2), 0u);
    EXPECT_DOUBLE_EQ(weight(out, 3, 2), 45000.0);
}

TEST(RedoHash, AndAndOrSumTheWeightsOfDocumentsOfOneTable) {
    std::vector<REDOHash_t> maps(2);
    // Entries are table, weight, section. Document 5 stands under two tables here, so a match on
    // the document number alone would wrongly join table 1 with table 2.
    maps[0].emplace(1, REDOHashInfo_t{1, 30000.9, 4});
    maps[0].emplace(5, REDOHashInfo_t{1, 2.0, 4});
    maps[0].emplace(5, REDOHashInfo_t{2, 3.0, 4});
    maps[0].emplace(9, REDOHashInfo_t{1, 1.0, 4});
    maps[1].emplace(1, REDOHashInfo_t{1, 10000.2, 6});
    maps[1].emplace(5, REDOHashInfo_t{2, 7.0, 6});  // only table 2 holds document 5 here
    maps[1].emplace(7, REDOHashInfo_t{1, 1.5, 6});

    REDOHash_t andHash;
    RedoHash::AndHash(maps, andHash);
    EXPECT_EQ(andHash.size(), 2u);
    // 30000.9 + 10000.2: the weights are summed as they are, with no bonus taken back although the
    // sections 4 and 6 differ. The result carries section 0.
    EXPECT_NEAR(weight(andHash, 1, 1), 40001.1, 1e-9);
    EXPECT_EQ(section(andHash, 1, 1), 0);
    EXPECT_DOUBLE_EQ(weight(andHash, 5, 2), 10.0);
    EXPECT_TRUE(std::isnan(weight(andHash, 5, 1)));

    REDOHash_t orHash;
    RedoHash::OrHash(maps, orHash);
    // The five are documents 1, 7 and 9 of table 1 and document 5 once for each of its two tables.
    EXPECT_EQ(orHash.size(), 5u);
    EXPECT_NEAR(weight(orHash, 1, 1), 40001.1, 1e-9);
    EXPECT_DOUBLE_EQ(weight(orHash, 5, 1), 2.0);
    EXPECT_DOUBLE_EQ(weight(orHash, 5, 2), 10.0);
    EXPECT_DOUBLE_EQ(weight(orHash, 7, 1), 1.5);
    EXPECT_DOUBLE_EQ(weight(orHash, 9, 1), 1.0);

    // the smaller map merged into the larger either way round
    std::swap(maps[0], maps[1]);
    REDOHash_t orSwapped;
    RedoHash::OrHash(maps, orSwapped);
    EXPECT_EQ(orSwapped.size(), 5u);
    EXPECT_DOUBLE_EQ(weight(orSwapped, 5, 2), 10.0);
}

TEST(RedoHash, AndAndOrOfFewerThanTwoMapsLeaveTheOutputAsItWas) {
    REDOHash_t out;
    // An entry already in the output shows whether a call that has nothing to combine clears or
    // changes it.
    out.emplace(4, REDOHashInfo_t{1, 9.0, 0});
    const std::vector<std::vector<REDOHash_t>> lists = {{}, {filled(3)}};
    for (const auto& maps : lists) {
        RedoHash::AndHash(maps, out);
        RedoHash::OrHash(maps, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_DOUBLE_EQ(weight(out, 4, 1), 9.0);
    }
}

TEST(RedoHash, AndStopsAddingOnceItsOutputPassesTheLimit) {
    std::vector<REDOHash_t> maps = {filled(2500), filled(2500)};
    REDOHash_t out;
    RedoHash::AndHash(maps, out);
    // The size is tested before an entry is added and 2000 still passes, so one more gets in.
    // Documents are taken in ascending order, which makes 2001 the last.
    EXPECT_EQ(out.size(), 2001u);
    EXPECT_EQ(out.rbegin()->first, 2001u);
}

TEST(RedoHash, OrGrowsOnlyWithinTheLimit) {
    // the smaller map holds more than 2000: only documents of the larger combine
    REDOHash_t out;
    // The maps hold 2500 and 2001 entries. The result starts from the larger one, and documents
    // 2000 to 2500 get 1.0 + 1.0, while 2501 to 4000 would be new and are left out.
    RedoHash::OrHash({ids(1, 2500), ids(2000, 4000)}, out);
    EXPECT_EQ(out.size(), 2500u);
    EXPECT_DOUBLE_EQ(weight(out, 2000, 1), 2.0);
    EXPECT_EQ(out.count(3000), 0u);
    // the larger map is filled while it holds at most 2000
    RedoHash::OrHash({ids(1, 10), ids(5, 2004)}, out);
    // The larger map holds exactly 2000 entries, documents 5 to 2004. Document 1 still fits and
    // makes 2001, then 2 to 4 are refused, while 5 to 10 are summed. The output of the call before
    // is replaced, or document 2 would still be there.
    EXPECT_EQ(out.size(), 2001u);
    EXPECT_EQ(out.count(1), 1u);
    EXPECT_EQ(out.count(2), 0u);
    EXPECT_DOUBLE_EQ(weight(out, 10, 1), 2.0);
}

TEST(RedoHash, VectorSimilarityIsTheCosineWithAnEvenQuery) {
    REDOSimHash_t sims;
    RedoHash::MakeSimHash(1, 5, {1, 2.0}, sims);
    RedoHash::MakeSimHash(1, 5, {3, 0.5}, sims);
    RedoHash::MakeSimHash(2, 5, {1, 2.0}, sims);  // document 5 of table 2: its own list
    RedoHash::MakeSimHash(1, 8, {0, 1.0}, sims);  // tf 0: no weight at all
    ASSERT_EQ(sims.size(), 3u);

    REDOHash_t out;
    RedoHash::VectorSimilarity(2, sims, out);
    // A term weighs ln(1 + tf) * idf. Here x1 is 2 ln 2 and x2 is ln 2, so the cosine with a query
    // of two equal terms is 3 / (sqrt(5) * sqrt(2)), about 0.949.
    const double x1 = std::log(2.0) * 2.0, x2 = std::log(4.0) * 0.5;
    EXPECT_NEAR(weight(out, 5, 1), (x1 + x2) / (std::sqrt(x1 * x1 + x2 * x2) * std::sqrt(2.0)), 1e-12);
    // With a single term the weight cancels against its own length, and only the query's length
    // sqrt(2) remains.
    EXPECT_NEAR(weight(out, 5, 2), 1.0 / std::sqrt(2.0), 1e-12);
    EXPECT_EQ(weight(out, 8, 1), 0.0);  // zero denominator

    REDOHash_t none;
    RedoHash::VectorSimilarity(0, sims, none);  // no query terms
    for (const auto& [did, info] : none) EXPECT_EQ(info.Weight, 0.0) << did;
    EXPECT_EQ(none.size(), 3u);
}

TEST(RedoHash, SimHashStopsGrowingAtTwoThousandEntries) {
    REDOSimHash_t sims;
    for (unsigned d = 1; d <= 2000; ++d) RedoHash::MakeSimHash(1, d, {1, 1.0}, sims);
    RedoHash::MakeSimHash(1, 3000, {1, 1.0}, sims);
    // Document 7 is known, but only under table 1. Table 2 would need an entry of its own and is
    // dropped, while the next call extends the list that exists.
    RedoHash::MakeSimHash(2, 7, {1, 1.0}, sims);
    RedoHash::MakeSimHash(1, 7, {2, 1.0}, sims);
    EXPECT_EQ(sims.size(), 2000u);
    EXPECT_EQ(sims.find(7)->second.m_SimInfo.size(), 2u);
}

struct NormalisedEngine : ::testing::Test {
    engine_test::EngineGlobals g{
        "<CreateTableSchema name=\"s\" use-aux-db=\"no\"><BasicSection name=\"B\" data-type=\"QSTRING\" "
        "index-type=\"INDEX_BY_TOKEN\"/>"
        "</CreateTableSchema><CreateTable table-name=\"t\" with-schema=\"s\"/>"};
    void SetUp() override {
        ASSERT_EQ(g.vol.status(), 0);
        // The weights expected below depend on this setting: each rank weight is divided by the
        // square root of 2000 plus the document length. A failed assertion in SetUp keeps the test
        // body from running.
        g.reg->SetDocumentLengthNormalization("long");
        ASSERT_EQ(g.reg->GetDocumentLengthNormalization(), 0);
    }
};

TEST_F(NormalisedEngine, VectorHashWeighsRankAndStoredWeightPostings) {
    REDOVector_t a;
    a.m_IDF = 1.5;
    a.m_SID = 3;
    // Doc gives document, term frequency and length. Document 4 comes in both lists, but under
    // tables 1 and 2, so its weights stay apart.
    a.m_postInfoList = {makeList(1, {Doc{2, 3, 100}, Doc{4, 1, 7}}), weightList(2, {{4, 0.25}})};
    REDOVector_t b;
    b.m_IDF = 0.5;
    b.m_SID = 3;
    b.m_postInfoList = {makeList(1, {Doc{4, 2, 7}})};

    REDOHash_t one;
    RedoHash::MakeVectorHash(a, one);
    // Bonus plus ln(1 + 3) * 1.5 / sqrt(2000 + 100), about 10000.045.
    EXPECT_DOUBLE_EQ(weight(one, 2, 1), 10000.0 + std::log(4.0) * 1.5 / std::sqrt(2100.0));
    // A stored weight is added to the bonus as it is, without the term's IDF or any length
    // division.
    EXPECT_DOUBLE_EQ(weight(one, 4, 2), 10000.25);

    REDOHash_t all;
    RedoHash::MakeVectorHash(std::vector<REDOVector_t>{a, b}, all);
    EXPECT_EQ(all.size(), 3u);
    // Both terms have section 3, so document 4 of table 1 keeps the bonus of each: 2 * 10000 plus
    // the two rank weights.
    EXPECT_DOUBLE_EQ(weight(all, 4, 1),
                     20000.0 + std::log(2.0) * 1.5 / std::sqrt(2007.0) + std::log(3.0) * 0.5 / std::sqrt(2007.0));
    RedoHash::DeleteMemoryPost(a);
    RedoHash::DeleteMemoryPost(b);
}

TEST(RedoHash, SimilarHashReadsRankListsAndPassesOverStoredWeights) {
    std::vector<Doc> docs;
    // The term frequency equals the document number, so a frequency read from the wrong record
    // would show.
    for (unsigned d = 1; d <= 4; ++d) docs.push_back(Doc{d, d, 10});
    std::vector<REDOVector_t> terms(2);
    terms[0].m_IDF = 2.0;
    terms[0].m_postInfoList = {makeList(1, docs), weightList(1, {{9, 5.0}})};
    terms[1].m_IDF = 3.0;
    terms[1].m_postInfoList = {makeList(2, {Doc{2, 6, 10}})};

    REDOSimHash_t sims;
    RedoHash::MakeSimilarHash(2, terms, sims, true);  // short lists are read whole
    // Four documents of table 1 and document 2 of table 2.
    EXPECT_EQ(sims.size(), 5u);
    EXPECT_EQ(sims.count(9), 0u);  // stored weights carry no term frequency
    auto [a, b] = sims.equal_range(2);
    // Asserted rather than expected, because the lines below dereference both entries. They rely
    // on table 1 coming first, as its term is read first.
    ASSERT_EQ(std::distance(a, b), 2);
    EXPECT_EQ(a->second.m_TID, 1);
    EXPECT_EQ(a->second.m_SimInfo[0].m_TF, 2u);
    EXPECT_EQ(a->second.m_SimInfo[0].m_IDF, 2.0);
    EXPECT_EQ(std::next(a)->second.m_TID, 2);
    EXPECT_EQ(std::next(a)->second.m_SimInfo[0].m_TF, 6u);

    RedoHash::DeleteMemoryPost(terms);
    // The form for a vector of terms empties the vector too; the form for one term leaves it in
    // place with its fields reset.
    EXPECT_TRUE(terms.empty());
}

TEST(RedoHash, DeleteMemoryPostResetsTheTermButItsUserWeight) {
    REDOVector_t t;
    t.m_IDF = 2.0;
    // Fields get values other than those they are reset to, so that a field left alone would be
    // noticed.
    t.m_bLocInfo = t.m_filteringMode = t.m_userWeightSec = true;
    t.m_docSize = 4;
    t.m_SID = 2;
    t.m_termLengWeight = 1.5;
    t.m_userWeight = 7.5;
    t.m_postInfoList = {makeList(1, {Doc{1}}, false, true)};
    RedoHash::DeleteMemoryPost(t);
    EXPECT_TRUE(t.m_postInfoList.empty());
    EXPECT_EQ(t.m_IDF, 0.0);
    EXPECT_EQ(t.m_termLengWeight, 0.0);
    EXPECT_EQ(t.m_docSize, 0u);
    EXPECT_EQ(t.m_SID, 0);
    EXPECT_FALSE(t.m_bLocInfo || t.m_filteringMode || t.m_userWeightSec);
    EXPECT_EQ(t.m_userWeight, 7.5);
}

// The sink is a free function with no state of its own, so what it receives is gathered here and
// cleared before each case.
std::string gPrinted;
void capture(DiagStream, std::string_view text) { gPrinted += text; }

TEST(RedoHash, CnvtOpGivesTheRelationSelector) {
    const std::pair<QOPERAND_TYPE, int> cases[] = {
        {QOPERAND_LESSTHAN, 3}, {QOPERAND_LESSEQUAL, 4}, {QOPERAND_GREATERTHAN, 1}, {QOPERAND_GREATEREQUAL, 2},
        {QOPERAND_EQUAL, 0},    {QOPERAND_RANGE, 0},     {QOPERAND_CONTAIN, 0}};
    for (auto [op, code] : cases) {
        gPrinted.clear();
        // The sink is swapped only around the call and put back before the checks, so later tests
        // do not write into the captured text.
        DiagnosticsSink old = SetDiagnosticsSink(&capture);
        const int got = RedoHash::CnvtOp(op).op;
        SetDiagnosticsSink(old);
        EXPECT_EQ(got, code) << op;
        // Equality and an unknown operator both give 0, and only the message tells them apart. The
        // range check relies on the order of the enumerators, with RANGE and CONTAIN outside it.
        const bool comparison = op >= QOPERAND_LESSTHAN && op <= QOPERAND_EQUAL;
        EXPECT_EQ(gPrinted, comparison ? "" : "Unknown SEARCHOP\nEQ\n") << op;
    }
}

TEST(RedoHash, TotalDocSizeCountsTheEntriesOfEveryMap) {
    EXPECT_EQ(VadeZuvido::TotalDocSize(std::vector<REDOHash_t>{}), 0u);
    // Sizes are added without looking at the keys: 3 + 0 + 4 = 7, although documents 1 to 3 are in
    // two of the maps.
    EXPECT_EQ(VadeZuvido::TotalDocSize(std::vector<REDOHash_t>{filled(3), {}, filled(4)}), 7u);
}

}  // namespace
