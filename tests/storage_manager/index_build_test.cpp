// The bulk writer: one term's postings filled into the last link and then
// into new links of at most df_in_segment postings.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "common/test_programs.h"
#include "support/index_volume.h"

namespace {

struct Bulk {
    std::vector<rankinfo_t> ranks;
    std::vector<locinfo_t> locs;
    std::uint32_t ttf = 0;
};

// n postings from document `first` on; posting i has tf 1 + i % 3 and
// locations (i, 0), (i, 1), ...
Bulk postings(q_rec_t first, std::uint32_t n) {
    Bulk b;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t tf = 1 + i % 3;
        b.ranks.emplace_back(first + i, tf, 10);
        for (std::uint32_t k = 0; k < tf; ++k)
            b.locs.emplace_back(static_cast<std::int16_t>(i), static_cast<std::int16_t>(k));
        b.ttf += tf;
    }
    return b;
}

class IndexBuild : public ::testing::Test {
protected:
    IndexVolume v{false};
    Q_IDXHandler idx;

    void open(std::uint32_t segment, const std::string& sec = "TEXT") { ASSERT_EQ(v.open(sec, 3, segment, idx), 0); }
    int build(const std::string& term, const Bulk& b, bool loc = true) {
        return v.q.BuildIndex(nullptr, idx, term, static_cast<std::uint32_t>(b.ranks.size()), b.ttf,
                              reinterpret_cast<const char*>(b.ranks.data()),
                              reinterpret_cast<const char*>(b.locs.data()), loc);
    }
    postsize_t header(const std::string& term) {
        postsize_t ps;
        bool exist = false;
        EXPECT_EQ(v.q.getPostSize(nullptr, idx, term, ps, exist), 0);
        EXPECT_TRUE(exist);
        return ps;
    }
    // Every posting and location of the term, link after link.
    void expectPostings(const std::string& term, const Bulk& want) {
        postinfo_t all;
        ASSERT_EQ(v.q.getPostInfo(nullptr, idx, term, all), 0);
        std::vector<rankinfo_t> ranks;
        std::vector<locinfo_t> locs;
        for (const linkinfo_t& l : all.postList) {
            ranks.insert(ranks.end(), l.rankInfoList.begin(), l.rankInfoList.end());
            locs.insert(locs.end(), l.locInfoList.begin(), l.locInfoList.end());
        }
        EXPECT_EQ(ranks, want.ranks);
        EXPECT_EQ(locs, want.locs);
    }
};

TEST_F(IndexBuild, NewTermIsCutIntoLinksOfTheSegmentSize) {
    open(1000);
    ASSERT_EQ(build("kim", Bulk{}), 0);  // df 0 writes nothing
    bool exist = true;
    ASSERT_EQ(v.q.existPostSize(nullptr, idx, "kim", exist), 0);
    EXPECT_FALSE(exist);

    const Bulk b = postings(1, 2500);
    ASSERT_EQ(build("kim", b), 0);
    const postsize_t ps = header("kim");
    EXPECT_EQ(ps.df, 2500u);
    EXPECT_EQ(ps.ttf, b.ttf);
    ASSERT_EQ(ps.lf, 3);
    const std::uint32_t dfs[3] = {1000, 1000, 500}, starts[3] = {1, 1001, 2001};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ps.linkList[i].df, dfs[i]) << i;
        EXPECT_EQ(ps.linkList[i].start_did, starts[i]) << i;
        EXPECT_NE(ps.linkList[i].loc_id, 0u) << i;
        EXPECT_EQ(ps.linkList[i].rank_size, 0u);
        EXPECT_EQ(ps.linkList[i].loc_size, 0u);
    }
    expectPostings("kim", b);

    // Exactly one segment's worth makes one link, no empty second one.
    ASSERT_EQ(build("lee", postings(1, 1000)), 0);
    EXPECT_EQ(header("lee").lf, 1);
}

TEST_F(IndexBuild, LastLinkIsFilledBeforeNewLinks) {
    open(1000);
    struct Case {
        const char* term;
        std::uint32_t first, more;
        std::vector<std::uint32_t> dfs;
    } cases[] = {
        {"a", 400, 100, {500}},
        {"b", 400, 800, {1000, 200}},
        {"c", 1000, 300, {1000, 300}},  // a full last link stays as it is
    };
    for (const Case& c : cases) {
        Bulk first = postings(1, c.first), more = postings(5000, c.more);
        ASSERT_EQ(build(c.term, first), 0) << c.term;
        const linksize_t before = header(c.term).linkList[0];
        ASSERT_EQ(build(c.term, more), 0) << c.term;
        const postsize_t ps = header(c.term);
        ASSERT_EQ(ps.linkList.size(), c.dfs.size()) << c.term;
        for (std::size_t i = 0; i < c.dfs.size(); ++i) EXPECT_EQ(ps.linkList[i].df, c.dfs[i]) << c.term << i;
        EXPECT_EQ(ps.linkList[0].rank_id, before.rank_id) << c.term;  // extended in place
        EXPECT_EQ(ps.linkList[0].start_did, 1u) << c.term;
        EXPECT_EQ(ps.df, c.first + c.more) << c.term;
        EXPECT_EQ(ps.ttf, first.ttf + more.ttf) << c.term;
        Bulk all = first;
        all.ranks.insert(all.ranks.end(), more.ranks.begin(), more.ranks.end());
        all.locs.insert(all.locs.end(), more.locs.begin(), more.locs.end());
        all.ttf += more.ttf;
        expectPostings(c.term, all);
    }
}

TEST_F(IndexBuild, WithoutLocationsNoLocationBlock) {
    open(2, "NUM");
    Bulk b = postings(1, 3);
    ASSERT_EQ(build("7", b, false), 0);
    const postsize_t ps = header("7");
    ASSERT_EQ(ps.lf, 2);
    EXPECT_EQ(ps.linkList[0].loc_id, 0u);
    EXPECT_EQ(ps.linkList[1].loc_id, 0u);
    std::vector<rankinfo_t> ranks;
    ASSERT_EQ(v.q.readRankInfo(nullptr, idx, ps.linkList[1].rank_id, 1, ranks), 0);
    EXPECT_EQ(ranks, std::vector<rankinfo_t>{b.ranks[2]});
}

}  // namespace

namespace {

// A bulk build writes the records, record numbers included, that separate
// BuildIndex calls write: new terms around stored ones, a term out of order,
// and a block larger than one batch of writes.
TEST(IndexBulkBuild, WritesWhatSeparateCallsWrite) {
    IndexVolume v{false}, w{false};
    ASSERT_EQ(v.status(), 0);
    ASSERT_EQ(w.status(), 0);
    Q_IDXHandler plain, bulk;
    ASSERT_EQ(v.open("TEXT", 3, 1000000, plain), 0);
    ASSERT_EQ(w.open("TEXT", 3, 1000000, bulk), 0);
    auto build = [&](const Q_IDXHandler& idx, const std::string& term, const Bulk& b) {
        qsm_m& q = &idx == &plain ? v.q : w.q;
        return q.BuildIndex(nullptr, idx, term, static_cast<std::uint32_t>(b.ranks.size()), b.ttf,
                            reinterpret_cast<const char*>(b.ranks.data()),
                            reinterpret_cast<const char*>(b.locs.data()), true);
    };
    const Bulk huge = postings(1, 800000);  // 9.6 MB of rank entries in one link
    struct Step {
        std::string term;
        Bulk b;
    };
    const std::vector<Step> before = {{"kim", postings(1, 400)}, {"park", postings(1, 1000)}};
    const std::vector<Step> during = {{"ahn", postings(3, 5)},      {"kim", postings(500, 800)},
                                      {"lee", huge},                {"park", postings(2000, 10)},
                                      {"choi", postings(7, 3)},     {"zoo", postings(9, 2500)}};
    for (const Q_IDXHandler* idx : {&plain, &bulk})
        for (const Step& s : before) ASSERT_EQ(build(*idx, s.term, s.b), 0) << s.term;
    for (const Step& s : during) ASSERT_EQ(build(plain, s.term, s.b), 0) << s.term;
    ASSERT_EQ(w.q.BeginBulkBuild(bulk), 0);
    for (const Step& s : during) ASSERT_EQ(build(bulk, s.term, s.b), 0) << s.term;
    ASSERT_EQ(w.q.EndBulkBuild(), 0);

    ASSERT_EQ(v.keys(plain), w.keys(bulk));
    for (const std::string& term : v.keys(plain)) {
        std::string a, b;
        ASSERT_EQ(v.rawHeader(plain, term, a), 0);
        ASSERT_EQ(w.rawHeader(bulk, term, b), 0);
        EXPECT_EQ(a, b) << term;
    }
    for (q_rec_t id = 1;; ++id) {
        std::string a, b;
        const int ra = v.rawBlock(plain, id, a), rb = w.rawBlock(bulk, id, b);
        ASSERT_EQ(ra, rb) << id;
        if (ra != 0) break;
        EXPECT_EQ(a, b) << id;
    }
}

// The posting store's cursors cannot be had, as on a full disk: every batch
// put of blocks fails.
int noCursor(DB*, DB_TXN*, DBC**, u_int32_t) { return ENOSPC; }

// A bulk build whose block batch fails stores no header that names a block
// that is not there, and writes nothing after the failure: every term
// stored afterwards reads back whole, as it was before the build or as it
// was built. Cases: a term's blocks filling the block batch; long terms
// whose headers fill the header batch while their blocks wait; a stored
// term given a new link that waits in the block batch.
TEST(IndexBulkBuild, AFailedBlockBatchLeavesNoHeaderNamingMissingBlocks) {
    struct Case {
        const char* name;
        std::uint32_t segment;
        std::vector<std::pair<std::string, Bulk>> before;  // stored by separate calls
        std::function<std::pair<std::string, Bulk>(std::uint32_t)> term;  // the build's i-th term
        std::uint32_t terms;
    };
    const std::string pad(400, 'x');
    const std::vector<Case> cases = {
        {"large blocks", 1000000, {}, [](std::uint32_t i) {
             char t[16];
             std::snprintf(t, sizeof t, "t%05u", i);
             return std::make_pair(std::string(t), postings(1, 20000));
         }, 40},
        {"long terms", 1000000, {}, [&](std::uint32_t i) {
             char t[16];
             std::snprintf(t, sizeof t, "%05u", i);
             return std::make_pair(t + pad, postings(1 + i, 1));
         }, 20000},
        {"stored term's new link", 100, {{"kim", postings(1, 100)}}, [](std::uint32_t i) {
             return i == 0 ? std::make_pair(std::string("ahn"), postings(1, 1000))
                           : std::make_pair(std::string("kim"), postings(200, 50));
         }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexVolume v{false};
        ASSERT_EQ(v.status(), 0);
        Q_IDXHandler idx;
        ASSERT_EQ(v.open("TEXT", 3, c.segment, idx), 0);
        auto build = [&](const std::string& term, const Bulk& b) {
            return v.q.BuildIndex(nullptr, idx, term, static_cast<std::uint32_t>(b.ranks.size()), b.ttf,
                                  reinterpret_cast<const char*>(b.ranks.data()),
                                  reinterpret_cast<const char*>(b.locs.data()), true);
        };
        std::map<std::string, Bulk> want;
        for (const auto& [term, b] : c.before) {
            ASSERT_EQ(build(term, b), 0);
            want[term] = b;
        }
        ASSERT_EQ(v.q.BeginBulkBuild(idx), 0);
        // The first block is a real append; the batches begin after it.
        const auto first = c.term(0);
        std::uint32_t from = 0;
        if (c.before.empty()) {
            ASSERT_EQ(build(first.first, first.second), 0);
            from = 1;
        }
        DB* post = idx.POST_DB;
        auto* const cursor = post->cursor;
        post->cursor = noCursor;
        int rc = 0;
        for (std::uint32_t i = from; i < c.terms && rc == 0; ++i) {
            const auto t = c.term(i);
            rc = build(t.first, t.second);
        }
        const int end = v.q.EndBulkBuild();
        post->cursor = cursor;
        EXPECT_NE(rc, 0);
        EXPECT_EQ(end, 0);  // the failure was given once, by the call it ended

        for (const std::string& term : v.keys(idx)) {
            postinfo_t all;
            ASSERT_EQ(v.q.getPostInfo(nullptr, idx, term, all), 0) << term.substr(0, 8);
            ASSERT_TRUE(want.count(term)) << term.substr(0, 8);
            std::vector<rankinfo_t> ranks;
            for (const linkinfo_t& l : all.postList) ranks.insert(ranks.end(), l.rankInfoList.begin(), l.rankInfoList.end());
            EXPECT_EQ(ranks, want[term].ranks) << term.substr(0, 8);
        }
    }
}

// The records of the data directory's store file ending in `suffix`, as
// db5.3_dump -p prints them after their header, read from the file itself.
std::string storedRecords(const std::string& data, const std::string& suffix) {
    std::string file;
    if (DIR* d = ::opendir(data.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                file = data + "/" + name;
        }
        ::closedir(d);
    }
    std::string out;
    if (file.empty() || RunProgram({"db5.3_dump", "-p", file}, out) != 0) return "cannot dump " + suffix;
    const std::size_t at = out.find("HEADER=END\n");
    return at == std::string::npos ? out : out.substr(at);
}

// A bulk build that lasts many of the page writer's passes, in a cache of
// one megabyte (a sliver of its postings), so that pages are written by the
// writer's thread, evicted, read back and changed again while the build
// goes on: the index's files, once written out, hold the records that
// separate calls leave in them.
TEST(IndexBulkBuild, FilesHoldWhatSeparateCallsWriteWhenTheCacheIsWrittenDuringTheBuild) {
    ::setenv("QUARVEL_DB_CACHE_MB", "1", 1);
    IndexVolume v{false}, w{false};
    ::unsetenv("QUARVEL_DB_CACHE_MB");
    ASSERT_EQ(v.status(), 0);
    ASSERT_EQ(w.status(), 0);
    Q_IDXHandler plain, bulk;
    ASSERT_EQ(v.open("TEXT", 3, 1000, plain), 0);
    ASSERT_EQ(w.open("TEXT", 3, 1000, bulk), 0);
    std::vector<Bulk> terms;
    for (std::uint32_t i = 0; i < 12000; ++i) terms.push_back(postings(1 + i % 977, 5 + i % 1500 / 20));
    auto name = [](std::uint32_t i) {
        char b[16];
        std::snprintf(b, sizeof b, "t%05u", i);
        return std::string(b);
    };
    auto build = [&](qsm_m& q, const Q_IDXHandler& idx, std::uint32_t i) {
        const Bulk& b = terms[i];
        return q.BuildIndex(nullptr, idx, name(i), static_cast<std::uint32_t>(b.ranks.size()), b.ttf,
                            reinterpret_cast<const char*>(b.ranks.data()),
                            reinterpret_cast<const char*>(b.locs.data()), true);
    };
    for (std::uint32_t i = 0; i < terms.size(); ++i) ASSERT_EQ(build(v.q, plain, i), 0) << i;
    ASSERT_EQ(w.q.BeginBulkBuild(bulk), 0);
    for (std::uint32_t i = 0; i < terms.size(); ++i) ASSERT_EQ(build(w.q, bulk, i), 0) << i;
    ASSERT_EQ(w.q.EndBulkBuild(), 0);
    // Written out as the index's close writes them (the volume closes it).
    for (const Q_IDXHandler* idx : {&plain, &bulk})
        for (DB* db : {idx->IDX_DB, idx->POST_DB}) ASSERT_EQ(db->sync(db, 0), 0);
    for (const char* suffix : {".TEXT.IDX", ".TEXT.POST"}) {
        SCOPED_TRACE(suffix);
        const std::string a = storedRecords(v.dataDir(), suffix);
        EXPECT_GT(a.size(), 1000000u);
        EXPECT_TRUE(a == storedRecords(w.dataDir(), suffix));
    }
}

}  // namespace
