// Posting store and online maintenance: byte layouts, link splitting and
// merging, in-order placement and the failure codes, in both environment
// modes.
#include <gtest/gtest.h>

#include <cstring>

#include "qsm/bdb_dbt.h"
#include "support/index_docs.h"
#include "support/index_volume.h"

namespace {

// Changes small documents in a section index and reads back headers, raw blocks or decoded
// postings. A term's header in the dictionary store holds its totals and its links; each link
// names a rank block and, with locations, a location block in the posting store. append, remove
// and update each run in a transaction of their own, while header, has and ranks read without one.
// Every test calls open first, since that fills the shared handle and sets how many documents a
// link takes before the next one starts.
class IndexPosting : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { ASSERT_EQ(v.status(), 0); }
    // Selector 3 creates the stores and allows writes. The segment limits how many documents
    // appending puts in one link.
    void open(std::uint32_t segment, const std::string& sec = "TEXT") { ASSERT_EQ(v.open(sec, 3, segment, idx), 0); }
    postsize_t header(const std::string& term) {
        postsize_t ps;
        bool exist = false;
        // Checks without stopping, because ASSERT macros cannot be used in a function that returns
        // a value.
        EXPECT_EQ(v.q.getPostSize(nullptr, idx, term, ps, exist), 0);
        EXPECT_TRUE(exist) << term;
        return ps;
    }
    bool has(const std::string& term) {
        // Starts as true, so a lookup that leaves it untouched fails the tests that expect a term
        // to be gone.
        bool exist = true;
        EXPECT_EQ(v.q.existPostSize(nullptr, idx, term, exist), 0);
        return exist;
    }
    int append(const mapContainer& m) {
        DB_TXN* t = v.begin();
        int rc = v.q.AppendIndex(t, idx, m);
        // Commits whatever the call returned, so anything a refused change had written would show
        // in the checks that follow.
        EXPECT_EQ(v.commit(t), 0);
        return rc;
    }
    int remove(const mapContainer& m) {
        DB_TXN* t = v.begin();
        int rc = v.q.DeleteIndex(t, idx, m);
        EXPECT_EQ(v.commit(t), 0);
        return rc;
    }
    int update(const std::vector<std::string>& old, const mapContainer& m) {
        DB_TXN* t = v.begin();
        int rc = v.q.UpdateIndex(t, idx, old, m);
        EXPECT_EQ(v.commit(t), 0);
        return rc;
    }
    std::vector<rankinfo_t> ranks(const std::string& term) {
        postinfo_t pi;
        EXPECT_EQ(v.q.getPostInfo(nullptr, idx, term, pi), 0);
        std::vector<rankinfo_t> out;
        // Joins the entries in link order, so callers can compare one list without knowing where
        // the links split.
        for (const linkinfo_t& l : pi.postList) out.insert(out.end(), l.rankInfoList.begin(), l.rankInfoList.end());
        return out;
    }

    IndexVolume v{GetParam()};
    Q_IDXHandler idx;
};

TEST_P(IndexPosting, FirstDocumentWritesOneLinkPerTerm) {
    open(1000);
    ASSERT_EQ(append(indexDoc(7, {{"a", 2}, {"b", 1}})), 0);
    std::string h;
    ASSERT_EQ(v.rawHeader(idx, "a", h), 0);
    // One link: the head of 10 bytes and 28 for the link.
    ASSERT_EQ(h.size(), 38u);
    postsize_t ps = header("a");
    EXPECT_EQ(ps.df, 1u);
    EXPECT_EQ(ps.ttf, 2u);
    ASSERT_EQ(ps.lf, 1);
    const linksize_t& l = ps.linkList[0];
    EXPECT_EQ(l.df, 1u);
    EXPECT_EQ(l.ttf, 2u);
    EXPECT_EQ(l.start_did, 7u);
    EXPECT_EQ(l.rank_size, 0u);
    EXPECT_EQ(l.loc_size, 0u);
    std::string rank, loc;
    ASSERT_EQ(v.rawBlock(idx, l.rank_id, rank), 0);
    // stf is 3 because the document holds a twice and b once; b's entry would carry the same 3.
    const std::uint32_t e[3] = {7, 2, 3};  // did, tf, stf
    ASSERT_EQ(rank.size(), 12u);
    EXPECT_EQ(std::memcmp(rank.data(), e, 12), 0);
    // Zero would mean that the link has no location block.
    ASSERT_NE(l.loc_id, 0u);
    ASSERT_EQ(v.rawBlock(idx, l.loc_id, loc), 0);
    // Two pairs of passage and word, (0, 0) and (0, 1), of four bytes each.
    const std::int16_t locs[4] = {0, 0, 0, 1};
    ASSERT_EQ(loc.size(), 8u);
    EXPECT_EQ(std::memcmp(loc.data(), locs, 8), 0);
    EXPECT_EQ(header("b").ttf, 1u);
}

TEST_P(IndexPosting, WithoutLocationsNoLocationBlock) {
    open(1000);
    ASSERT_EQ(append(indexDoc(3, {{"x", 2}}, false)), 0);
    postsize_t ps = header("x");
    EXPECT_EQ(ps.linkList[0].loc_id, 0u);
    // Frequencies are counted even when no locations are stored.
    EXPECT_EQ(ps.ttf, 2u);
}

TEST_P(IndexPosting, LinksSplitBySegmentAndShrinkOnDelete) {
    open(2);
    // Documents 1 and 2 fill link 0, so document 3 starts link 1.
    for (q_rec_t d : {1u, 2u, 3u}) ASSERT_EQ(append(indexDoc(d, {{"t", 1}})), 0);
    postsize_t ps = header("t");
    ASSERT_EQ(ps.lf, 2);
    EXPECT_EQ(ps.df, 3u);
    EXPECT_EQ(ps.linkList[0].df, 2u);
    EXPECT_EQ(ps.linkList[0].start_did, 1u);
    EXPECT_EQ(ps.linkList[1].df, 1u);
    EXPECT_EQ(ps.linkList[1].start_did, 3u);
    // Kept because the header forgets the link once it is emptied, and its block ids are needed to
    // see that the blocks went too.
    const linksize_t link0 = ps.linkList[0];

    // Link 0 loses its first document, so its start moves from 1 to 2. The two links stay apart
    // although their two documents would fit in one.
    ASSERT_EQ(remove(indexDoc(1, {{"t", 1}})), 0);
    ps = header("t");
    ASSERT_EQ(ps.lf, 2);
    EXPECT_EQ(ps.linkList[0].start_did, 2u);
    EXPECT_EQ(ps.linkList[0].df, 1u);
    EXPECT_EQ(ps.df, 2u);

    // Empties link 0: the link leaves the header and link 1 takes its place as number 0.
    ASSERT_EQ(remove(indexDoc(2, {{"t", 1}})), 0);
    ps = header("t");
    ASSERT_EQ(ps.lf, 1);
    EXPECT_EQ(ps.linkList[0].start_did, 3u);
    std::string gone;
    EXPECT_EQ(v.rawBlock(idx, link0.rank_id, gone), DB_KEYEMPTY);  // a deleted record number
    EXPECT_EQ(v.rawBlock(idx, link0.loc_id, gone), DB_KEYEMPTY);

    ASSERT_EQ(remove(indexDoc(3, {{"t", 1}})), 0);
    // The last posting takes the header with it, so the dictionary holds no term without
    // documents.
    EXPECT_FALSE(has("t"));
}

TEST_P(IndexPosting, SegmentZeroGivesEveryDocumentItsLink) {
    open(0);
    for (q_rec_t d : {1u, 2u, 3u}) ASSERT_EQ(append(indexDoc(d, {{"t", 1}})), 0);
    // With a limit of 0 no link has room for a second document.
    EXPECT_EQ(header("t").lf, 3);
}

TEST_P(IndexPosting, DeletingWhatIsNotIndexedFails) {
    open(1000);
    ASSERT_EQ(append(indexDoc(2, {{"t", 1}})), 0);
    EXPECT_EQ(remove(indexDoc(5, {{"t", 1}})), -4201);     // document not under the term
    EXPECT_EQ(remove(indexDoc(2, {{"nope", 1}})), -4201);  // term not indexed
    EXPECT_EQ(remove(indexDoc(1, {{"t", 1}})), -4201);     // before the first link
    // None of the three refusals may have touched the term's totals.
    EXPECT_EQ(header("t").df, 1u);
    // A document without terms is nothing to do rather than an error, for a delete and an append
    // alike.
    EXPECT_EQ(remove(mapContainer()), 0);
    EXPECT_EQ(append(mapContainer()), 0);
}

TEST_P(IndexPosting, UpdateReplacesKeepsAndInsertsInOrder) {
    open(1000);
    ASSERT_EQ(append(indexDoc(1, {{"y", 1}, {"z", 1}})), 0);
    ASSERT_EQ(append(indexDoc(2, {{"x", 1}, {"y", 1}})), 0);
    ASSERT_EQ(append(indexDoc(3, {{"x", 1}, {"y", 1}, {"z", 1}})), 0);
    // The old terms are x and y, the new ones y and z. So x loses document 2, y has its entry
    // replaced in place, and z gains one between documents 1 and 3. The last argument sets stf to
    // 9, which marks the entries written here.
    ASSERT_EQ(update({"x", "y"}, indexDoc(2, {{"y", 3}, {"z", 2}}, true, 0, 9)), 0);

    EXPECT_EQ(ranks("x"), (std::vector<rankinfo_t>{rankinfo_t(3, 1, 3)}));
    EXPECT_EQ(ranks("y"), (std::vector<rankinfo_t>{rankinfo_t(1, 1, 2), rankinfo_t(2, 3, 9), rankinfo_t(3, 1, 3)}));
    EXPECT_EQ(ranks("z"), (std::vector<rankinfo_t>{rankinfo_t(1, 1, 2), rankinfo_t(2, 2, 9), rankinfo_t(3, 1, 3)}));
    postsize_t y = header("y");
    // 1 from document 1, 3 from the new version of document 2 and 1 from document 3.
    EXPECT_EQ(y.ttf, 5u);
    postinfo_t pi;
    ASSERT_EQ(v.q.getPostInfo(nullptr, idx, "z", pi), 0);
    // z's locations: doc 1 word 1, doc 2 words 3 and 4, doc 3 word 2.
    std::vector<std::int16_t> words;
    for (const locinfo_t& l : pi.postList[0].locInfoList) words.push_back(l.wordNum);
    // The two new words sit between the groups of documents 1 and 3, because locations follow the
    // order of the rank entries.
    EXPECT_EQ(words, (std::vector<std::int16_t>{1, 3, 4, 2}));

    // x loses its only other posting: its header goes.
    ASSERT_EQ(update({"x", "y", "z"}, indexDoc(3, {{"y", 1}})), 0);
    EXPECT_FALSE(has("x"));
    // A lost term the document never had is an index fault.
    EXPECT_EQ(update({"never"}, indexDoc(3, {{"y", 1}})), -4201);
}

TEST_P(IndexPosting, UpdateBeforeFirstLinkMovesItsStart) {
    open(1000);
    ASSERT_EQ(append(indexDoc(10, {{"t", 1}})), 0);
    // The old list is empty as document 4 was not indexed before, so the update acts as a plain
    // insert, here ahead of the first start, 10.
    ASSERT_EQ(update({}, indexDoc(4, {{"t", 2}})), 0);
    postsize_t ps = header("t");
    EXPECT_EQ(ps.linkList[0].start_did, 4u);
    EXPECT_EQ(ps.linkList[0].df, 2u);
    // 2 from document 4 and 1 from document 10.
    EXPECT_EQ(ps.ttf, 3u);
    EXPECT_EQ(ranks("t"), (std::vector<rankinfo_t>{rankinfo_t(4, 2, 2), rankinfo_t(10, 1, 1)}));
}

TEST_P(IndexPosting, AppendOutOfOrderInsertsInOrderAndRefusesDuplicates) {
    open(2);
    // With two documents to a link, 2 and 6 share the first and 8 opens the second.
    for (q_rec_t d : {2u, 6u, 8u}) ASSERT_EQ(append(indexDoc(d, {{"t", 1}})), 0);
    // Belongs between 2 and 6, inside a link that is already full.
    ASSERT_EQ(append(indexDoc(4, {{"t", 2}})), 0);
    EXPECT_EQ(ranks("t"), (std::vector<rankinfo_t>{rankinfo_t(2, 1, 1), rankinfo_t(4, 2, 2), rankinfo_t(6, 1, 1),
                                                   rankinfo_t(8, 1, 1)}));
    ASSERT_EQ(append(indexDoc(1, {{"t", 1}})), 0);
    // Document 1 precedes every link, so the first link's start has to move down to it.
    EXPECT_EQ(header("t").linkList[0].start_did, 1u);
    // 6 lies inside the list and 8 at its end; a duplicate is refused in both places.
    EXPECT_EQ(append(indexDoc(6, {{"t", 1}})), -4200);
    EXPECT_EQ(append(indexDoc(8, {{"t", 1}})), -4200);
    // The documents 1, 2, 4, 6 and 8; the two refusals added nothing.
    EXPECT_EQ(header("t").df, 5u);
}

TEST_P(IndexPosting, LinkOperationsKeepHeaderTotals) {
    open(1);
    // A link for each document, with tf 1, 2 and 3, so the links can be told apart by their ttf
    // and the total is 6.
    for (q_rec_t d : {1u, 2u, 3u}) ASSERT_EQ(append(indexDoc(d, {{"t", static_cast<int>(d)}})), 0);
    postsize_t ps = header("t");
    ASSERT_EQ(ps.lf, 3);
    linksize_t grown = ps.linkList[2];
    // updateLinkSize must carry the change of the link into the header's totals: df goes from 3 to
    // 4 and ttf from 6 to 9. Only the header is altered; the blocks stay as they are.
    grown.df += 1;
    grown.ttf += 3;
    ASSERT_EQ(v.q.updateLinkSize(nullptr, idx, "t", 2, grown), 0);
    postsize_t after = header("t");
    EXPECT_EQ(after.df, ps.df + 1);
    EXPECT_EQ(after.ttf, ps.ttf + 3);
    EXPECT_EQ(after.lf, 3);

    // Takes away link 1 with its df 1 and ttf 2, leaving df 3 and ttf 7.
    ASSERT_EQ(v.q.deleteLinkSize(nullptr, idx, "t", 1), 0);
    std::string h;
    ASSERT_EQ(v.rawHeader(idx, "t", h), 0);
    // The stored record shrinks with the link count, from 10 + 3 * 28 = 94 bytes to 66.
    EXPECT_EQ(h.size(), 66u);
    postsize_t two = header("t");
    EXPECT_EQ(two.df, after.df - 1);
    EXPECT_EQ(two.ttf, after.ttf - 2);
    // The link of document 3 moved down from number 2 to number 1.
    EXPECT_EQ(two.linkList[1].start_did, 3u);

    struct Case {
        const char* name;
        int rc;
    } missing[] = {
        {"insert", v.q.insertLinkSize(nullptr, idx, "none", linksize_t(1, 0, 1, 1, 1))},
        {"delete", v.q.deleteLinkSize(nullptr, idx, "none", 0)},
        {"update", v.q.updateLinkSize(nullptr, idx, "none", 0, linksize_t(1, 0, 1, 1, 1))},
    };
    for (const Case& c : missing) EXPECT_EQ(c.rc, -4217) << c.name;
    // Creating refuses to overwrite a header that is there; a change has to go through the link
    // operations.
    EXPECT_EQ(v.q.createPostSize(nullptr, idx, "t", two), DB_KEYEXIST);
}

TEST_P(IndexPosting, MissingTermReads) {
    open(1000);
    postsize_t ps;
    // A mark to show that a lookup which finds nothing leaves the caller's header alone.
    ps.df = 42;
    bool exist = true;
    EXPECT_EQ(v.q.getPostSize(nullptr, idx, "none", ps, exist), 0);
    EXPECT_FALSE(exist);
    EXPECT_EQ(ps.df, 42u);
    postinfo_t pi;
    // Unlike getPostSize, which answers 0 and clears exist, getPostInfo reports a missing term
    // through its return code.
    EXPECT_EQ(v.q.getPostInfo(nullptr, idx, "none", pi), DB_NOTFOUND);
    std::uint32_t df = 0, ttf = 0;
    EXPECT_EQ(v.q.getPostInfo(nullptr, idx, "none", df, ttf, nullptr, nullptr), DB_NOTFOUND);
}

TEST_P(IndexPosting, LocationGroupFollowsPrecedingFrequencies) {
    open(1000);
    // The last argument is the first word number, so each location shows which document it came
    // from.
    ASSERT_EQ(append(indexDoc(1, {{"t", 2}}, true, 10)), 0);
    ASSERT_EQ(append(indexDoc(2, {{"t", 1}}, true, 20)), 0);
    ASSERT_EQ(append(indexDoc(3, {{"t", 3}}, true, 30)), 0);
    postsize_t ps = header("t");
    std::string loc;
    ASSERT_EQ(v.rawBlock(idx, ps.linkList[0].loc_id, loc), 0);
    ASSERT_EQ(loc.size(), 24u);
    std::int16_t words[3];
    // Document 3's group follows the 2 + 1 = 3 locations of the documents before it, at byte 3 * 4
    // = 12. Inside each four bytes the word number comes second, hence the + 2.
    for (int i = 0; i < 3; ++i) std::memcpy(&words[i], loc.data() + 12 + 4 * i + 2, 2);
    EXPECT_EQ(words[0], 30);
    EXPECT_EQ(words[2], 32);

    // Twelve bytes for a rank entry and four for a location; the caller has to size both buffers
    // from the header.
    std::vector<char> rank(ps.df * 12), locs(ps.ttf * 4);
    std::uint32_t df = 0, ttf = 0;
    ASSERT_EQ(v.q.getPostInfo(nullptr, idx, "t", df, ttf, rank.data(), locs.data()), 0);
    EXPECT_EQ(df, 3u);
    EXPECT_EQ(ttf, 6u);
    EXPECT_EQ(std::memcmp(locs.data(), loc.data(), 24), 0);
}

TEST_P(IndexPosting, LinkCountStaysWithinSixteenBits) {
    open(1000);
    postsize_t full;
    full.lf = postsize_t::kMaxLinks;
    // The links all name record 1 and no block is written, since only the header is put to the
    // test.
    for (int i = 0; i < postsize_t::kMaxLinks; ++i) full.linkList.emplace_back(1, 0, 1, 1, static_cast<q_rec_t>(i + 1));
    full.df = full.ttf = postsize_t::kMaxLinks;
    ASSERT_EQ(v.q.createPostSize(nullptr, idx, "full", full), 0);
    // One more link would pass the limit, so the insert is refused and the stored header keeps its
    // count.
    EXPECT_EQ(v.q.insertLinkSize(nullptr, idx, "full", linksize_t(1, 0, 1, 1, 40000)), -4216);
    EXPECT_EQ(header("full").lf, postsize_t::kMaxLinks);

    postsize_t wrong;
    // The count says two but only one link follows. Packed like that, the record would not match
    // its own lf, so it is refused before it is stored.
    wrong.lf = 2;
    wrong.linkList.emplace_back(1, 0, 1, 1, 1);
    EXPECT_EQ(v.q.createPostSize(nullptr, idx, "wrong", wrong), -4216);
    EXPECT_FALSE(has("wrong"));
}

TEST_P(IndexPosting, ShortBlockIsReportedNotOverrun) {
    open(1000);
    ASSERT_EQ(append(indexDoc(1, {{"t", 1}})), 0);
    postsize_t ps = header("t");
    linksize_t lie = ps.linkList[0];
    lie.df = 3;  // the block holds one entry
    ASSERT_EQ(v.q.updateLinkSize(nullptr, idx, "t", 0, lie), 0);
    ps = header("t");
    // Sized by the header's false total, 3 * 12 = 36 bytes, while the block holds 12. The read has
    // to report the mismatch rather than hand back a buffer only partly filled.
    std::vector<char> buf(ps.df * 12);
    EXPECT_EQ(v.q.Exact_Result(idx, "t", ps, buf.data()), -4131);
    std::vector<rankinfo_t> ranks;
    EXPECT_EQ(v.q.readRankInfo(nullptr, idx, lie.rank_id, 3, ranks), -4131);
    // On failure the vector holds nothing, not the one entry that could be read.
    EXPECT_TRUE(ranks.empty());

    // A header without links is damage, not an empty posting list.
    std::string empty(10, '\0');
    DBT k = bdb::dbt("e"), d = bdb::dbt(empty);
    // Put straight into the dictionary store, without going through the index's own calls.
    ASSERT_EQ(idx.IDX_DB->put(idx.IDX_DB, nullptr, &k, &d, 0), 0);
    EXPECT_EQ(remove(indexDoc(1, {{"e", 1}})), -4201);
    EXPECT_EQ(append(indexDoc(9, {{"e", 1}})), -4200);
    // Nor does an update write a new header over it.
    EXPECT_EQ(update({}, indexDoc(9, {{"e", 1}})), -4200);
    // lf is still 0, so none of the refused changes repaired or replaced the record.
    EXPECT_EQ(header("e").lf, 0);
}

TEST_P(IndexPosting, DamagedCountsAreRefusedBeforeAnyWrite) {
    // Three terms of three documents (tf 2 each); each term is damaged in
    // one count, then removed from, updated and appended to. Every change
    // that would write by the damaged count answers the damaged-index code
    // and leaves the blocks as they were (an append at the end of "a" uses
    // no tf and may go ahead).
    open(1000);
    for (q_rec_t did = 1; did <= 3; ++did) ASSERT_EQ(append(indexDoc(did, {{"a", 2}, {"b", 2}, {"c", 2}})), 0);
    // Changes link 0 in the header through updateLinkSize, so the header's totals move along with
    // the link and the blocks keep their true contents.
    auto set_link = [&](const std::string& term, auto change) {
        linksize_t l = header(term).linkList[0];
        change(l);
        ASSERT_EQ(v.q.updateLinkSize(nullptr, idx, term, 0, l), 0);
    };
    // a: the second rank entry's tf; b: the link's df; c: the link's ttf.
    {
        const linksize_t l = header("a").linkList[0];
        std::string rank;
        ASSERT_EQ(v.rawBlock(idx, l.rank_id, rank), 0);
        const std::uint32_t tf = 0x7FFFFFF0u;
        // Entry 1 starts at byte 12 and its tf follows the four bytes of the document number.
        std::memcpy(&rank[12 + 4], &tf, 4);
        q_rec_t id = l.rank_id;
        DBT k = bdb::dbt(&id, sizeof id), d = bdb::dbt(rank.data(), rank.size());
        // Writes the whole block back under its own record number, so the header still points to
        // it.
        ASSERT_EQ(idx.POST_DB->put(idx.POST_DB, nullptr, &k, &d, 0), 0);
    }
    // Times 12 bytes this is 3 * 2^32, which wraps to 0 in 32 bits, so a size computed that way
    // would look harmless.
    set_link("b", [](linksize_t& l) { l.df = 0x40000000u; });
    // Times 4 bytes this is exactly 2^32, again 0 in 32 bits.
    set_link("c", [](linksize_t& l) { l.ttf = 0x40000000u; });

    for (const char* term : {"a", "b", "c"}) {
        SCOPED_TRACE(term);
        // Read after the damage, so the comparison at the end expects the damaged link back,
        // unchanged.
        const linksize_t l = header(term).linkList[0];
        std::string rank, loc;
        ASSERT_EQ(v.rawBlock(idx, l.rank_id, rank), 0);
        ASSERT_EQ(v.rawBlock(idx, l.loc_id, loc), 0);
        // Documents 3 and 2 both need the counts of the entries before or around them: to remove
        // the last group of locations, the tf values ahead of it must be added up, and entry 1 of
        // term a is one of those.
        EXPECT_EQ(remove(indexDoc(3, {{term, 2}})), -4131);
        EXPECT_EQ(update({term}, indexDoc(2, {{term, 1}})), -4131);
        if (std::string(term) != "a") {
            EXPECT_EQ(append(indexDoc(4, {{term, 1}})), -4131);
        }
        std::string rank_after, loc_after;
        ASSERT_EQ(v.rawBlock(idx, l.rank_id, rank_after), 0);
        ASSERT_EQ(v.rawBlock(idx, l.loc_id, loc_after), 0);
        EXPECT_EQ(rank_after, rank);
        EXPECT_EQ(loc_after, loc);
        // The header must not have been rewritten either, or its counts would no longer match the
        // untouched blocks.
        EXPECT_EQ(header(term).linkList[0], l);
    }
    // Reads size nothing from a damaged count.
    std::vector<rankinfo_t> ranks;
    // Asking for 0x40000000 entries must fail against the real block length, before memory is set
    // aside for them.
    EXPECT_EQ(v.q.readRankInfo(nullptr, idx, header("b").linkList[0].rank_id, 0x40000000u, ranks), -4131);
    std::vector<locinfo_t> locs;
    EXPECT_EQ(v.q.readLocInfo(nullptr, idx, header("c").linkList[0].loc_id, 0x40000000u, locs), -4131);
    EXPECT_TRUE(ranks.empty() && locs.empty());
}

// The parameter is the logging flag handed to the volume, so each test runs once in either
// environment mode.
INSTANTIATE_TEST_SUITE_P(Modes, IndexPosting, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Logging" : "Concurrent"; });

}  // namespace
