// Randomized appends, updates and deletes of small documents checked against
// an in-memory model of the inverted file, in both environment modes.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "support/index_docs.h"
#include "support/index_volume.h"

namespace {

// Runs a seeded sequence of random appends, updates and deletes against a real index and mirrors
// each one in plain maps, then compares the two after every batch. The store is changed first; put
// and drop then bring model and docs up to date, so docs still holds the old document when the
// store call needs its terms. verify walks the dictionary and the posting lists beside the model.
// The parameter sets the environment mode, whether locations are kept, and the segment size.
struct Posting {
    // tf is the length of the term's location list even when the case keeps no locations; stf is
    // the document's own count, repeated under each of its terms.
    std::uint32_t tf = 0, stf = 0;
    std::vector<locinfo_t> locs;
};
// term -> document -> posting
typedef std::map<std::string, std::map<q_rec_t, Posting>> Model;

struct ModelCase {
    bool logging;
    bool locations;
    // Passed to open as the segment size. Small values make links split and empty often with the
    // few terms used here.
    std::uint32_t segment;
};

// GoogleTest finds this by argument lookup and prints it for a failing case in place of the
// struct's raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << (c.logging ? "logging" : "concurrent store") << (c.locations ? ", locations" : ", ranks") << ", segment "
        << c.segment;
}

class IndexModel : public ::testing::TestWithParam<ModelCase> {
protected:
    // A fatal failure here keeps the test body from running on an index that did not open.
    void SetUp() override {
        ASSERT_EQ(v.status(), 0);
        ASSERT_EQ(v.open("TEXT", 3, GetParam().segment, idx), 0);
    }

    // Draws up to six terms from 25 names, so that documents share terms and posting lists grow.
    // The caller chooses the id and must see that it is free or being replaced.
    mapContainer randomDoc(q_rec_t did) {
        std::uniform_int_distribution<int> nTerms(1, 6), term(0, 24), tf(1, 3), word(0, 40000);
        mapContainer m;
        m.did = did;
        m.loc_flag = GetParam().locations;
        int n = nTerms(rng);
        for (int i = 0; i < n; ++i) {
            // A term drawn twice adds to the same list, so its tf can pass 3; six draws of one
            // term could give 18.
            std::vector<locinfo_t>& l = m.locMap["w" + std::to_string(term(rng))];
            // The draw index serves as passage number. Word numbers run to 40000, past the 32767
            // at which fromTerm caps them, so capped values are stored too.
            for (int k = tf(rng); k > 0; --k)
                l.push_back(locinfo_t::fromTerm(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(word(rng))));
        }
        for (const auto& kv : m.locMap) m.stf += static_cast<std::uint32_t>(kv.second.size());
        m.stf += 1;  // the section's term count need not be the sum
        return m;
    }
    // Expects the id to have no postings in the model. For a replaced document drop must come
    // first, or terms missing from the new version would stay behind.
    void put(const mapContainer& m) {
        for (const auto& [t, l] : m.locMap) {
            Posting& p = model[t][m.did];
            p.tf = static_cast<std::uint32_t>(l.size());
            p.stf = m.stf;
            p.locs = GetParam().locations ? l : std::vector<locinfo_t>();
        }
        // The whole document is kept, because DeleteIndex and UpdateIndex have to be told what was
        // indexed under the id.
        docs[m.did] = m;
    }
    void drop(q_rec_t did) {
        for (const auto& kv : docs[did].locMap) {
            model[kv.first].erase(did);
            // A term without documents has to leave the model, since verify compares the model's
            // keys with the dictionary's.
            if (model[kv.first].empty()) model.erase(kv.first);
        }
        // Comes last because the loop above walks the locMap of this very entry.
        docs.erase(did);
    }

    // Every term's postings, df and ttf equal the model's, by both reads;
    // the dictionary holds exactly the model's terms; the links keep the
    // format's invariants.
    void verify() {
        std::vector<std::string> keys = v.keys(idx);
        std::vector<std::string> expect;
        for (const auto& kv : model) expect.push_back(kv.first);
        // The map iterates in byte order (w10 before w2), so this checks the order of the
        // dictionary as well as its contents.
        ASSERT_EQ(keys, expect);
        for (const auto& [term, postings] : model) {
            postinfo_t pi;
            ASSERT_EQ(v.q.getPostInfo(nullptr, idx, term, pi), 0) << term;
            std::uint32_t ttf = 0;
            for (const auto& kv : postings) ttf += kv.second.tf;
            ASSERT_EQ(pi.DF, postings.size()) << term;
            ASSERT_EQ(pi.TTF, ttf) << term;
            ASSERT_EQ(pi.LF, static_cast<std::int16_t>(pi.postList.size())) << term;
            // Runs on across the links without a reset, so documents must ascend from one link to
            // the next as well as inside each.
            auto it = postings.begin();
            for (const linkinfo_t& l : pi.postList) {
                ASSERT_FALSE(l.rankInfoList.empty()) << term;
                ASSERT_EQ(l.df, l.rankInfoList.size()) << term;
                // Link lookup goes by start_did, so it has to follow the first entry when that one
                // is removed or another is put before it.
                ASSERT_EQ(l.start_did, l.rankInfoList[0].did) << term;
                std::uint32_t lt = 0;
                // Offset of the current document's group in the link's location list. With tf 2, 1
                // and 3 the groups start at 0, 2 and 3.
                std::size_t at = 0;
                for (const rankinfo_t& r : l.rankInfoList) {
                    // Guards the dereferences below when the index holds more postings than the
                    // model.
                    ASSERT_NE(it, postings.end()) << term;
                    ASSERT_EQ(r.did, it->first) << term;
                    ASSERT_EQ(r.tf, it->second.tf) << term << " doc " << r.did;
                    ASSERT_EQ(r.stf, it->second.stf) << term << " doc " << r.did;
                    if (GetParam().locations) {
                        std::vector<locinfo_t> got(l.locInfoList.begin() + at, l.locInfoList.begin() + at + r.tf);
                        ASSERT_EQ(got, it->second.locs) << term << " doc " << r.did;
                    }
                    at += r.tf;
                    lt += r.tf;
                    ++it;
                }
                ASSERT_EQ(l.ttf, lt) << term;
                if (GetParam().locations) {
                    ASSERT_EQ(l.locInfoList.size(), lt) << term;
                }
            }
            // Anything left over in the model is a posting the index has lost.
            ASSERT_EQ(it, postings.end()) << term;

            // The flat read gives the same ranks.
            postsize_t ps;
            // The lengths read here size both buffers of the read that follows, so the term must
            // not change between the two calls.
            ASSERT_EQ(v.q.Exact_ResultLength(idx, term, ps), 0);
            std::vector<rankinfo_t> flat(ps.df);
            std::vector<locinfo_t> flatLoc(ps.ttf);
            ASSERT_EQ(v.q.Exact_Result(idx, term, ps, reinterpret_cast<char*>(flat.data()),
                                       reinterpret_cast<char*>(flatLoc.data())),
                      0);
            std::size_t k = 0;
            for (const auto& kv : postings) {
                ASSERT_EQ(flat[k++].did, kv.first) << term;
            }
        }
    }

    IndexVolume v{GetParam().logging};
    Q_IDXHandler idx;
    // A fixed seed repeats the same sequence of operations, so a failure can be reproduced.
    std::mt19937 rng{20261219};
    Model model;
    std::map<q_rec_t, mapContainer> docs;
};

TEST_P(IndexModel, MatchesModelAfterEveryBatch) {
    // New ids only rise, so a plain append lands after every id used before; out-of-order inserts
    // come from reused ids.
    q_rec_t next = 1;
    std::vector<q_rec_t> removed;
    std::uniform_int_distribution<int> what(0, 9);
    for (int batch = 0; batch < 12; ++batch) {
        for (int op = 0; op < 30; ++op) {
            // Of ten values 0 to 3 append, 4 to 6 update, 7 and 8 delete, and 9 brings a removed
            // document back. With no documents the step appends; with none removed yet, 9 deletes.
            int w = what(rng);
            DB_TXN* t = v.begin();
            if (docs.empty() || w < 4) {
                mapContainer m = randomDoc(next++);
                ASSERT_EQ(v.q.AppendIndex(t, idx, m), 0);
                put(m);
            } else if (w < 7) {
                auto it = docs.begin();
                std::advance(it, std::uniform_int_distribution<std::size_t>(0, docs.size() - 1)(rng));
                q_rec_t did = it->first;
                // Taken before drop, which erases the document that these terms come from.
                std::vector<std::string> old;
                it->second.getTerms(old);
                mapContainer m = randomDoc(did);
                ASSERT_EQ(v.q.UpdateIndex(t, idx, old, m), 0);
                drop(did);
                put(m);
            } else if (w < 9 || removed.empty()) {
                auto it = docs.begin();
                std::advance(it, std::uniform_int_distribution<std::size_t>(0, docs.size() - 1)(rng));
                // Copied because drop erases the entry and the iterator with it.
                q_rec_t did = it->first;
                ASSERT_EQ(v.q.DeleteIndex(t, idx, it->second), 0);
                drop(did);
                removed.push_back(did);
            } else {
                // A removed document comes back under its old id.
                q_rec_t did = removed.back();
                // Taken off the list so that the same id is not appended a second time while it is
                // indexed.
                removed.pop_back();
                mapContainer m = randomDoc(did);
                ASSERT_EQ(v.q.AppendIndex(t, idx, m), 0);
                put(m);
            }
            ASSERT_EQ(v.commit(t), 0);
        }
        verify();
        // An assertion inside verify returns only from verify, so the loop has to stop itself.
        if (HasFatalFailure()) return;
    }
    // Removing every document empties the dictionary.
    while (!docs.empty()) {
        q_rec_t did = docs.begin()->first;
        // Runs without a transaction of the test's own, unlike the batches above.
        ASSERT_EQ(v.q.DeleteIndex(nullptr, idx, docs.begin()->second), 0);
        drop(did);
    }
    EXPECT_TRUE(v.keys(idx).empty());
}

// Segments 2 and 3 split links early. The twelve batches add at most 360 documents, so 1000 is
// never reached and a posting list need not split.
INSTANTIATE_TEST_SUITE_P(Modes, IndexModel,
                         ::testing::Values(ModelCase{false, true, 3}, ModelCase{true, true, 3},
                                           ModelCase{false, false, 2}, ModelCase{true, false, 1000}),
                         [](const ::testing::TestParamInfo<ModelCase>& i) {
                             // Test names may hold only letters and digits here, as in
                             // ConcurrentLocationsSegment3, so PrintTo's text would not do.
                             return std::string(i.param.logging ? "Logging" : "Concurrent") +
                                    (i.param.locations ? "Locations" : "Ranks") + "Segment" +
                                    std::to_string(i.param.segment);
                         });

}  // namespace
