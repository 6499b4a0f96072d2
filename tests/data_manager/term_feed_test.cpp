// The extraction ahead of a bulk section pass: every document comes back in
// the order it was put, with the records the indexer gives it when it
// extracts that document alone, whatever the batches and term areas it
// travelled in; with the thread forbidden the same records come back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dm/term_extraction.h"
#include "dm/term_feed.h"
#include "../../src/libdata-manager/dm_test_seam.h"

namespace {

// Word pairs on: a value of the most characters the indexer reads makes
// more records by character than an extraction has room for.
STRUCT_OPTION_IDX pairs() {
    STRUCT_OPTION_IDX opt{};
    opt.idx_bigram = 1;
    return opt;
}
constexpr int IDX_VALUE_CHARS = 1000000;

const char* const kWords[] = {"river", "stone", "alpha", "beta", "gamma", "delta", "kim", "park", "lee", "sea"};

std::string words(std::size_t count, std::size_t seed) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text.push_back(' ');
        text += kWords[(i * 7 + seed) % 10];
    }
    return text;
}

struct Doc {
    std::string text;
    int rc = 0;
    bool empty = false;
};

// Documents of changing shape, in several batches: short ones, empty ones,
// one that fails to be read, one longer than a batch's bytes, and one with
// more characters than an extraction by character has room for, put behind
// others of its batch, then one more in the same batch.
std::vector<Doc> shapes() {
    std::vector<Doc> docs;
    for (std::size_t i = 0; i < 600; ++i) {
        Doc d;
        if (i % 97 == 5)
            d.empty = true;
        else if (i == 300)
            d.rc = -5202;
        else if (i == 410)
            d.text = words(20000, i);
        else if (i == 520)
            for (int k = 0; k < IDX_VALUE_CHARS / 10; ++k) d.text += "abcdefghi ";
        else
            d.text = words(1 + i % 13, i);
        docs.push_back(std::move(d));
    }
    return docs;
}

// The records' keys and places folded into one number, and their count.
struct Digest {
    int n = 0;
    std::uint64_t hash = 14695981039346656037ull;
    bool operator==(const Digest&) const = default;
};

Digest digest(const POSTINFO* terms, int n) {
    Digest d;
    d.n = n;
    auto mix = [&](const void* p, std::size_t len) {
        for (std::size_t i = 0; i < len; ++i) d.hash = (d.hash ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    for (int i = 0; i < n; ++i) {
        const std::string key = dm_term_text(terms[i]);
        mix(key.data(), key.size() + 1);
        mix(&terms[i].psgNum, sizeof terms[i].psgNum);
        mix(&terms[i].wordNum, sizeof terms[i].wordNum);
    }
    return d;
}

std::string shown(const Digest& d) { return std::to_string(d.n) + "/" + std::to_string(d.hash); }

// Each document's records, extracted one at a time with nothing else around.
std::vector<std::string> alone(const std::vector<Doc>& docs, unsigned char code) {
    std::vector<std::string> out;
    for (const Doc& d : docs) {
        if (d.rc != 0 || d.empty) {
            out.push_back("rc " + std::to_string(d.rc) + (d.empty ? " empty" : ""));
            continue;
        }
        STRUCT_OPTION_IDX opt = pairs();
        const int n = ExtractTerms(section_t("B", d.text), code, opt);
        out.push_back(shown(digest(dm_term_array(), n)));
    }
    return out;
}

// The documents through a feed, as a section pass puts and takes them.
std::vector<std::string> fed(const std::vector<Doc>& docs, unsigned char code, bool& threaded) {
    std::vector<std::string> out;
    TermFeed feed(code, pairs());
    threaded = feed.threaded();
    std::size_t next = 0;
    for (;;) {
        while (next < docs.size() && feed.Room()) {
            FedTerms& slot = feed.Slot();
            slot.did = static_cast<q_rec_t>(next + 1);
            slot.rc = docs[next].rc;
            slot.empty = docs[next].empty;
            slot.text = docs[next].text;
            feed.Put();
            ++next;
        }
        if (!feed.Pending()) break;
        const FedTerms& d = feed.Next();
        EXPECT_EQ(d.did, out.size() + 1);
        if (d.rc != 0 || d.empty)
            out.push_back("rc " + std::to_string(d.rc) + (d.empty ? " empty" : ""));
        else
            out.push_back(shown(digest(d.terms, d.n)));
    }
    return out;
}

}  // namespace

TEST(TermFeed, HandsBackEachDocumentsRecordsInOrderWithOrWithoutItsThread) {
    const std::vector<Doc> docs = shapes();
    const std::vector<std::string> want = alone(docs, IDX_REQ_BY_CHAR);
    // The longest document is cut at the room of one extraction, as alone.
    ASSERT_EQ(want[520].substr(0, want[520].find('/')), std::to_string(IDX_MAX_TERMS));
    for (const bool forbid : {false, true}) {
        dm_test_seam::term_feed_inline = forbid;
        bool threaded = false;
        const std::vector<std::string> got = fed(docs, IDX_REQ_BY_CHAR, threaded);
        dm_test_seam::term_feed_inline = false;
        EXPECT_EQ(threaded, !forbid);
        ASSERT_EQ(got.size(), want.size()) << "forbid " << forbid;
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "document " << i << " forbid " << forbid;
    }
}

// A feed dropped with documents not handed back stops its thread.
TEST(TermFeed, ADroppedFeedEndsWithDocumentsInFlight) {
    TermFeed feed(IDX_REQ_BY_TOKEN, STRUCT_OPTION_IDX{});
    ASSERT_TRUE(feed.threaded());
    for (std::size_t i = 0; i < 500 && feed.Room(); ++i) {
        feed.Slot().text = words(50, i);
        feed.Put();
    }
    ASSERT_TRUE(feed.Pending());
    EXPECT_GT(feed.Next().n, 0);
}
