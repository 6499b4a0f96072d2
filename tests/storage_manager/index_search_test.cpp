// Exact, pruned and scanning reads of a section index.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "support/index_docs.h"
#include "support/index_volume.h"

namespace {

// Writes small indexes and checks what the read calls give back: scans by relation, range and
// prefix, exact reads, and pruned reads that stop after a given number of entries. A test opens
// the shared idx on v, through fill or directly, before it appends or reads. Scans then run over a
// cursor and yield keys in the section's key order. Exact reads take two steps: Exact_ResultLength
// fills a postsize_t, and the counts in it size the buffers for the read that follows.
class IndexSearch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(v.status(), 0); }

    // One document per key, document ids 1, 2, ... in the given order.
    void fill(const std::string& sec, const std::vector<std::string>& keys, std::uint32_t segment = 1000) {
        // The segment bounds the documents in one link: with 3, five documents of a term split
        // into links of 3 and 2. The default of 1000 leaves the single document of a key in one
        // link.
        ASSERT_EQ(v.open(sec, 3, segment, idx), 0);
        q_rec_t did = 0;
        // Ids follow insertion order, not key order, so with "cherry", "apple", "banana" the
        // document of "apple" is 2. A failed append returns from fill alone; the calling test runs
        // on.
        for (const std::string& k : keys) ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(++did, {{k, 1}})), 0);
    }

    // Runs f on a fresh cursor and returns the keys it gathered, in result order. The checks are
    // EXPECT, so the cursor is closed even when f answers an unexpected code.
    std::vector<std::string> scan(const std::function<int(DBC*, std::vector<result_t>&)>& f, int expect = 0) {
        DBC* c = nullptr;
        EXPECT_EQ(v.q.CreateCursor(idx, &c), 0);
        std::vector<result_t> rs;
        EXPECT_EQ(f(c, rs), expect);
        EXPECT_EQ(v.q.CloseCursor(c), 0);
        std::vector<std::string> keys;
        for (const result_t& r : rs) {
            keys.push_back(r.key);
            EXPECT_GE(r.ps.lf, 1) << r.key;  // every result carries its header
        }
        return keys;
    }
    // The codes for op, as the cases below show: 1 greater, 2 greater or equal, 3 less, 4 less or
    // equal.
    std::vector<std::string> relation(const std::string& pkey, int op, bool numeric, int expect = 0) {
        return scan([&](DBC* c, std::vector<result_t>& rs) { return v.q.Relation_Result(c, pkey, op, numeric, rs); },
                    expect);
    }
    std::vector<std::string> range(const std::string& from, const std::string& to, bool numeric) {
        return scan([&](DBC* c, std::vector<result_t>& rs) { return v.q.Range_Result(c, from, to, numeric, rs); });
    }

    IndexVolume v{false};
    Q_IDXHandler idx;
};

typedef std::vector<std::string> Keys;

// The bound need not be a stored key: "b" with op 1 starts at "banana", and "zzz" with op 3
// returns all three keys. A scan that matches nothing still answers 0 with an empty list.
TEST_F(IndexSearch, TextRangeAndRelation) {
    fill("TEXT", {"cherry", "apple", "banana"});
    struct Case {
        const char* pkey;
        int op;
        Keys keys;
    } cases[] = {
        {"banana", 1, {"cherry"}},
        {"banana", 2, {"banana", "cherry"}},
        {"banana", 3, {"apple"}},
        {"banana", 4, {"apple", "banana"}},
        {"zzz", 3, {"apple", "banana", "cherry"}},
        {"zzz", 1, {}},
        {"a", 3, {}},
        {"b", 1, {"banana", "cherry"}},
    };
    for (const Case& c : cases) EXPECT_EQ(relation(c.pkey, c.op, false), c.keys) << c.pkey << " op " << c.op;
    // Codes on both sides of 1 to 4 are refused with -4133 and add no result.
    EXPECT_EQ(relation("banana", 5, false, -4133), Keys{});
    EXPECT_EQ(relation("banana", 0, false, -4133), Keys{});

    // Both ends of a range are inclusive when stored, as "apple" to "banana" shows. Reversed
    // bounds give an empty list, not an error.
    EXPECT_EQ(range("b", "c", false), Keys{"banana"});
    EXPECT_EQ(range("apple", "banana", false), (Keys{"apple", "banana"}));
    EXPECT_EQ(range("d", "z", false), Keys{});
    EXPECT_EQ(range("c", "b", false), Keys{});
}

// Text order would put "10" and "20" before "5", so a bound compared as text would return the
// wrong keys. Compared as a number, "010" equals the stored "10": op 1 leaves it out and op 4
// includes it.
TEST_F(IndexSearch, NumericScansCompareNumbersAtTheBounds) {
    fill("NUM", {"20", "5", "10"});
    EXPECT_EQ(v.keys(idx), (Keys{"5", "10", "20"}));  // numeric key order
    struct Case {
        const char* pkey;
        int op;
        Keys keys;
    } cases[] = {
        {"10", 4, {"5", "10"}},   {"10", 1, {"20"}},        {"10", 3, {"5"}}, {"10", 2, {"10", "20"}},
        {"010", 1, {"20"}},                                  // the same number written differently
        {"010", 4, {"5", "10"}},  {"10.5", 3, {"5", "10"}},  // a bound between stored numbers
        {"9.5", 2, {"10", "20"}}, {"9.5", 1, {"10", "20"}}, {"-1", 3, {}},    {"100", 4, {"5", "10", "20"}},
    };
    for (const Case& c : cases) EXPECT_EQ(relation(c.pkey, c.op, true), c.keys) << c.pkey << " op " << c.op;
    EXPECT_EQ(range("5.5", "20", true), (Keys{"10", "20"}));
    // Neither bound is spelled like a stored key, yet both ends are included, since 05 equals 5
    // and 010 equals 10.
    EXPECT_EQ(range("05", "010", true), (Keys{"5", "10"}));
    EXPECT_EQ(range("21", "30", true), Keys{});
}

TEST_F(IndexSearch, UnsignedKeysKeepUnsignedOrder) {
    // 2147483648 is 2^31 and so does not fit a signed 32-bit integer. Read as signed, the three
    // large keys would turn negative and sort before "5".
    fill("UNUM", {"3000000000", "5", "2147483648", "4294967295"});
    EXPECT_EQ(v.keys(idx), (Keys{"5", "2147483648", "3000000000", "4294967295"}));
    EXPECT_EQ(relation("2147483648", 1, true), (Keys{"3000000000", "4294967295"}));
    EXPECT_EQ(range("6", "3000000000", true), (Keys{"2147483648", "3000000000"}));
}

// The second spelling joins the term the first one created, so "1.5" and "1.50" give one key with
// two documents. The key keeps the spelling stored first, and a lookup by "1.500" finds it too.
TEST_F(IndexSearch, FloatKeysOfOneNumberAreOneTerm) {
    ASSERT_EQ(v.open("FLT", 3, 1000, idx), 0);
    ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(1, {{"1.5", 1}})), 0);
    ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(2, {{"1.50", 1}})), 0);
    ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(3, {{"0.25", 1}})), 0);
    EXPECT_EQ(v.keys(idx), (Keys{"0.25", "1.5"}));
    postsize_t ps;
    ASSERT_EQ(v.q.Exact_ResultLength(idx, "1.500", ps), 0);
    EXPECT_EQ(ps.df, 2u);
    EXPECT_EQ(range("0.3", "1.5", true), Keys{"1.5"});
}

TEST_F(IndexSearch, PrefixScan) {
    fill("TEXT", {"bay", "banana", "band", "ba", "bam\xff", "c\xff\x01", "c\xff"});
    // Unlike scan, this appends to a list the caller owns, which lets the test below pass in one
    // that already holds a result.
    auto prefix = [&](const std::string& p, std::vector<result_t>& rs) {
        DBC* c = nullptr;
        EXPECT_EQ(v.q.CreateCursor(idx, &c), 0);
        int rc = v.q.Rtrunc_Result(c, p, rs);
        v.q.CloseCursor(c);
        return rc;
    };
    // The prefixes are std::string, and "ba" shows that a key equal to the prefix counts as a
    // match. "bam\xff" sorts before "banana" because m comes before n; the 0xFF after it plays no
    // part.
    struct Case {
        std::string prefix;
        Keys keys;
    } cases[] = {
        {"ban", {"banana", "band"}},
        {"ba", {"ba", "bam\xff", "banana", "band", "bay"}},
        {"bam\xff", {"bam\xff"}},
        {"c\xff", {"c\xff", "c\xff\x01"}},  // a last byte of 0xFF has no successor byte
    };
    for (const Case& c : cases) {
        std::vector<result_t> rs;
        EXPECT_EQ(prefix(c.prefix, rs), 0);
        Keys got;
        for (const result_t& r : rs) got.push_back(r.key);
        EXPECT_EQ(got, c.keys) << c.prefix;
    }
    // The list is only appended to: a hit after what it held, a miss of
    // any kind leaves it as it was.
    std::vector<result_t> kept(1, result_t("keep", postsize_t()));
    EXPECT_EQ(prefix("band", kept), 0);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].key, "keep");
    EXPECT_EQ(kept[1].key, "band");
    // The empty prefix matches nothing here instead of every key, and all three misses answer 0,
    // so a caller tells a miss from a hit by the size of the list.
    for (const char* miss : {"bb", "", "d"}) {  // no match, empty prefix, past the last key
        EXPECT_EQ(prefix(miss, kept), 0) << miss;
        EXPECT_EQ(kept.size(), 2u) << miss;
    }
}

// Scans that run over many dictionary pages, and past a key larger than a
// page, give every key in order.
TEST_F(IndexSearch, ScansCrossManyPagesAndKeysLargerThanAPage) {
    Keys keys;
    for (int i = 0; i < 1500; ++i) {
        char k[8];
        // Zero padding to four digits makes text order equal to number order, so the keys vector
        // is already the expected scan order. "p1499" takes 6 of the 8 bytes with its terminator.
        std::snprintf(k, sizeof k, "p%04d", i);
        keys.push_back(k);
    }
    const std::string large = "p0700" + std::string(6000, 'x');
    Keys stored = keys;
    stored.push_back("q");
    stored.push_back(large);
    fill("TEXT", stored);
    Keys inOrder = keys;
    // "p0000" to "p0700" are 701 keys, and the large key extends "p0700", so it belongs at index
    // 701, just before "p0701". It was appended last, so its place in the scan comes from key
    // order.
    inOrder.insert(inOrder.begin() + 701, large);
    EXPECT_EQ(scan([&](DBC* c, std::vector<result_t>& rs) { return v.q.Rtrunc_Result(c, "p", rs); }), inOrder);
    Keys every = inOrder;
    every.push_back("q");
    EXPECT_EQ(scan([&](DBC* c, std::vector<result_t>& rs) { return v.q.Every_Result(c, rs); }), every);
    EXPECT_EQ(range("p0699", "p0701", false), (Keys{"p0699", "p0700", large, "p0701"}));
}

TEST_F(IndexSearch, FetchLengthLandsOnNextKey) {
    fill("TEXT", {"apple", "cherry"});
    DBC* c = nullptr;
    ASSERT_EQ(v.q.CreateCursor(idx, &c), 0);
    postsize_t ps;
    // "b" is not stored, so the read lands on "cherry", the second key filled, whose document id
    // is 2. With "d" no key follows, and the answer is -4130.
    EXPECT_EQ(v.q.fetch_length(c, "b", ps), 0);
    EXPECT_EQ(ps.linkList.size(), 1u);
    EXPECT_EQ(ps.linkList[0].start_did, 2u);
    postsize_t none;
    EXPECT_EQ(v.q.fetch_length(c, "d", none), -4130);
    EXPECT_EQ(v.q.CloseCursor(c), 0);
}

TEST_F(IndexSearch, ExactReadOfMissingTermIsEmpty) {
    fill("TEXT", {"apple"});
    postsize_t ps;
    // Stale counts go in to show that a missing term resets them to 0 and does not leave them as
    // they were.
    ps.df = 9;
    ps.ttf = 9;
    ASSERT_EQ(v.q.Exact_ResultLength(idx, "none", ps), 0);
    EXPECT_EQ(ps.df, 0u);
    EXPECT_EQ(ps.ttf, 0u);
    // With zero counts there is nothing to copy, so null buffers are accepted. For the same
    // missing term fetch_result answers DB_NOTFOUND where Exact_Result answers 0.
    EXPECT_EQ(v.q.Exact_Result(idx, "none", ps, nullptr, nullptr), 0);
    EXPECT_EQ(v.q.fetch_result(idx, "none", ps, nullptr, nullptr), DB_NOTFOUND);
}

TEST_F(IndexSearch, PrunedReadsStopAcrossLinks) {
    ASSERT_EQ(v.open("TEXT", 3, 3, idx), 0);
    for (q_rec_t d = 1; d <= 5; ++d) ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(d, {{"t", 2}}, true, 0, 7)), 0);
    postsize_t ps;
    ASSERT_EQ(v.q.Exact_ResultLength(idx, "t", ps), 0);
    ASSERT_EQ(ps.lf, 2);
    ASSERT_EQ(ps.linkList[0].df, 3u);
    ASSERT_EQ(ps.linkList[1].df, 2u);

    std::vector<rankinfo_t> all(5);
    // Five documents with two occurrences each make 10 locations.
    std::vector<locinfo_t> allLoc(10);
    ASSERT_EQ(
        v.q.Exact_Result(idx, "t", ps, reinterpret_cast<char*>(all.data()), reinterpret_cast<char*>(allLoc.data())), 0);
    for (q_rec_t d = 1; d <= 5; ++d) EXPECT_EQ(all[d - 1], rankinfo_t(d, 2, 7));

    struct Case {
        std::uint32_t n;
        std::size_t got;
    } cases[] = {{4, 4}, {3, 3}, {10, 5}, {0, 0}, {1, 1}};
    // The limits fall around the link border at 3: 4 takes all of link 0 and one entry of link 1,
    // 3 ends exactly at the border, and 10 is cut to the 5 entries there are.
    for (const Case& c : cases) {
        // A guard entry after the expected count shows nothing more is written.
        std::vector<rankinfo_t> buf(6, rankinfo_t(999, 9, 9));
        ASSERT_EQ(v.q.Exact_Result(idx, "t", ps, c.n, reinterpret_cast<char*>(buf.data())), 0) << c.n;
        for (std::size_t i = 0; i < c.got; ++i) EXPECT_EQ(buf[i], all[i]) << c.n << " entry " << i;
        EXPECT_EQ(buf[c.got].did, 999u) << c.n;
        std::vector<rankinfo_t> viaFetch(6, rankinfo_t(999, 9, 9));
        ASSERT_EQ(v.q.fetch_result(idx, "t", ps, c.n, reinterpret_cast<char*>(viaFetch.data())), 0);
        EXPECT_EQ(viaFetch, buf);
    }
    // Locations: link 0 holds 6 entries, link 1 four.
    std::vector<locinfo_t> loc(11, locinfo_t(-1, -1));
    // Seven locations are the 6 of link 0 and the first of link 1, so the limit counts locations,
    // not documents. The entry at index 7 must keep its -1 marks.
    ASSERT_EQ(v.q.Exact_Result(idx, ps, 7, reinterpret_cast<char*>(loc.data())), 0);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(loc[i], allLoc[i]) << i;
    EXPECT_EQ(loc[7], locinfo_t(-1, -1));
}

TEST_F(IndexSearch, FetchRefusesPostingLongerThanItsBuffers) {
    fill("TEXT", {"t"});
    postsize_t ps;
    ASSERT_EQ(v.q.Exact_ResultLength(idx, "t", ps), 0);
    // Room for the one document and its one location. The call receives bare pointers, so the
    // counts in ps are all it can hold the stored posting against; ps must not be refreshed before
    // the second fetch.
    std::vector<char> rank(12), loc(4);
    ASSERT_EQ(v.q.fetch_result(idx, "t", ps, rank.data(), loc.data()), 0);
    // Grown since the caller sized the buffers: busy, read it again.
    ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(9, {{"t", 1}})), 0);
    EXPECT_EQ(v.q.fetch_result(idx, "t", ps, rank.data(), loc.data()), -4137);
}

}  // namespace
