// Exact and pruned reads of one term's posting list into caller buffers:
// rank entries (12 bytes each) and location entries (4 bytes each) copied
// straight from the blocks, link after link, one record read per link.
//
// The header and the blocks are separate records, and a writer of another
// process changes the blocks of a term before its header: a read between
// the two finds blocks that disagree with the header it holds. Such a read
// is settled before it is called damage: the header is read again, and the
// copy repeated a few times over some 30 ms (a writer's change of one term
// takes a few record writes). A header that changed since the caller read
// it gives kChanged; blocks that still disagree with an unchanged header,
// kDamaged. (Waiting for the writer's lock instead could wait forever on a
// read cursor of the reader's own.)
#include <chrono>
#include <thread>

#include "qsm/qsm.h"
#include "qsm_post_io.h"

using qsm_post::kDamaged;

namespace {

// Copies the whole posting list of ps; the buffers were sized from ps's
// totals, so links that add up to more are refused before anything is
// written.
int copyAll(DB* post, const postsize_t& ps, char* rankInfo, char* locInfo) {
    std::uint64_t ranks, locs;
    ps.linkTotals(ranks, locs);
    if (ranks > ps.df || (locInfo != nullptr && locs > ps.ttf)) return kDamaged;
    for (const linksize_t& l : ps.linkList) {
        const std::uint32_t rb = l.df * static_cast<std::uint32_t>(sizeof(rankinfo_t));
        int rc = qsm_post::readBlock(post, nullptr, l.rank_id, 0, rb, rankInfo);
        if (rc != 0) return rc;
        rankInfo += rb;
        if (locInfo != nullptr && l.loc_id != 0) {
            const std::uint32_t lb = l.ttf * static_cast<std::uint32_t>(sizeof(locinfo_t));
            rc = qsm_post::readBlock(post, nullptr, l.loc_id, 0, lb, locInfo);
            if (rc != 0) return rc;
            locInfo += lb;
        }
    }
    return 0;
}

// The first n entries over the links' blocks (rank blocks, or the location
// blocks when `locations`), the last link read partially.
int copyFirst(DB* post, const postsize_t& ps, std::uint32_t n, bool locations, char* out) {
    const std::uint32_t width = locations ? sizeof(locinfo_t) : sizeof(rankinfo_t);
    std::uint32_t taken = 0;
    for (const linksize_t& l : ps.linkList) {
        if (locations && l.loc_id == 0) continue;
        const std::uint32_t have = locations ? l.ttf : l.df;
        const std::uint32_t want = n - taken;
        const std::uint32_t count = want <= have ? want : have;
        int rc = qsm_post::readBlock(post, nullptr, locations ? l.loc_id : l.rank_id, 0, count * width, out);
        if (rc != 0) return rc;
        out += static_cast<std::size_t>(count) * width;
        taken += count;
        if (want <= have) break;
    }
    return 0;
}

}  // namespace

namespace {

bool sameHeader(const postsize_t& a, const postsize_t& b) {
    return a.df == b.df && a.ttf == b.ttf && a.lf == b.lf && a.linkList == b.linkList;
}

// copy() again after a kDamaged, as described at the top; `key` null when
// the caller gave none (the header cannot be compared then).
template <class Copy>
int settle(const Q_IDXHandler& idx, const std::string* key, const postsize_t& ps, int rc, Copy copy) {
    for (int wait_ms = 1; rc == kDamaged && wait_ms <= 16; wait_ms *= 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        if (key != nullptr) {
            postsize_t now;
            bool exist = false;
            if (qsm_post::readHeader(idx.IDX_DB, nullptr, *key, now, exist) == 0 && (!exist || !sameHeader(now, ps)))
                return qsm_post::kChanged;
        }
        rc = copy();
    }
    return rc;
}

}  // namespace

int qsm_m::Exact_ResultLength(const Q_IDXHandler& secIDX, const std::string& key, postsize_t& ps) {
    bool exist = false;
    int rc = getPostSize(nullptr, secIDX, key, ps, exist);
    if (rc != 0) return rc;
    if (!exist) {
        ps.df = 0;
        ps.ttf = 0;
    }
    return 0;
}

int qsm_m::Exact_Result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps, char* rankInfo,
                        char* locInfo) {
    auto copy = [&] { return copyAll(secIDX.POST_DB, ps, rankInfo, locInfo); };
    return settle(secIDX, &key, ps, copy(), copy);
}

int qsm_m::Exact_Result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps, char* rankInfo) {
    return Exact_Result(secIDX, key, ps, rankInfo, nullptr);
}

int qsm_m::Exact_Result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps,
                        std::uint32_t pruning_size, char* rankInfo) {
    auto copy = [&] { return copyFirst(secIDX.POST_DB, ps, pruning_size, false, rankInfo); };
    return settle(secIDX, &key, ps, copy(), copy);
}

int qsm_m::Exact_Result(const Q_IDXHandler& secIDX, const postsize_t& ps, std::uint32_t pruning_size, char* locInfo) {
    auto copy = [&] { return copyFirst(secIDX.POST_DB, ps, pruning_size, true, locInfo); };
    return settle(secIDX, nullptr, ps, copy(), copy);
}

int qsm_m::fetch_result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps, char* rankInfo,
                        char* locInfo) {
    // The header is read again; the caller sized the buffers from ps, so a
    // posting list that has grown since is refused rather than overrun.
    postsize_t now;
    bool exist = false;
    int rc = getPostSize(nullptr, secIDX, key, now, exist);
    if (rc != 0) return rc;
    if (!exist) return DB_NOTFOUND;
    std::uint64_t ranks, locs;
    now.linkTotals(ranks, locs);
    if (ranks > ps.df || (locInfo != nullptr && locs > ps.ttf)) return qsm_post::kChanged;
    auto copy = [&] { return copyAll(secIDX.POST_DB, now, rankInfo, locInfo); };
    return settle(secIDX, &key, now, copy(), copy);
}

int qsm_m::fetch_result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps, char* rankInfo) {
    return Exact_Result(secIDX, key, ps, rankInfo);
}

int qsm_m::fetch_result(const Q_IDXHandler& secIDX, const std::string& key, const postsize_t& ps,
                        std::uint32_t pruning_size, char* rankInfo) {
    return Exact_Result(secIDX, key, ps, pruning_size, rankInfo);
}

int qsm_m::fetch_result(const Q_IDXHandler& secIDX, const postsize_t& ps, std::uint32_t pruning_size, char* locInfo) {
    return Exact_Result(secIDX, ps, pruning_size, locInfo);
}
