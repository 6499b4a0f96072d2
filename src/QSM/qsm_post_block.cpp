// Rank and location blocks of the posting store: one record each, grown and
// shrunk by partial writes at byte offsets (format in qsm/postsize_t.h).
#include "qsm/qsm.h"
#include "qsm_post_io.h"

namespace {

// The result is 32 bits, as the store's block sizes are, so the entries together must stay below 4
// GiB. Three 12-byte rank entries give 36.
template <class T>
std::uint32_t bytesOf(const std::vector<T>& v) {
    return static_cast<std::uint32_t>(v.size() * sizeof(T));
}

// Whole-record read into a vector: the first count entries are appended. A
// count the block cannot hold (a damaged header) is refused before it sizes
// anything.
template <class T>
int readEntries(DB* db, DB_TXN* tid, q_rec_t id, std::uint32_t count, std::vector<T>& out) {
    std::uint32_t size = 0;
    int rc = qsm_post::blockSize(db, tid, id, size);
    if (rc != 0) return rc;
    // The product is taken in 64 bits because a damaged count could wrap in 32: 357913942 entries
    // of 12 bytes would come out as 8 and pass. A block longer than the count needs is accepted,
    // and its tail is not read.
    if (static_cast<std::uint64_t>(count) * sizeof(T) > size) return qsm_post::kDamaged;
    // Entries already in the vector stay in front. The target address is taken only after the
    // resize, which may move the storage.
    std::size_t base = out.size();
    out.resize(base + count);
    rc = qsm_post::readBlock(db, tid, id, 0, static_cast<std::uint32_t>(count * sizeof(T)), out.data() + base);
    // A failed read drops the new entries, so the caller keeps just what it had before.
    if (rc != 0) out.resize(base);
    return rc;
}

// The first count entries of a block as stored, into the caller's buffer.
template <class T>
int readRaw(DB* db, DB_TXN* tid, q_rec_t id, std::uint32_t count, char* out) {
    // Nothing compares count with the block's size here, as readEntries does. The buffer must have
    // room for count whole entries, and their byte total must fit in 32 bits.
    return qsm_post::readBlock(db, tid, id, 0, static_cast<std::uint32_t>(count * sizeof(T)), out);
}

}  // namespace

// Each operation for the two kinds of block, side by side.
int qsm_m::createRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<rankinfo_t>& ranks, q_rec_t& id) {
    return qsm_post::appendBlock(secIDX.POST_DB, tid, ranks.data(), bytesOf(ranks), id);
}

int qsm_m::createRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const rankinfo_t& rank, q_rec_t& id) {
    return qsm_post::appendBlock(secIDX.POST_DB, tid, &rank, sizeof rank, id);
}

// Location blocks go into the same POST_DB as rank blocks, and no call here checks which kind an
// id names. The caller must keep the two kinds of id apart.
int qsm_m::createLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<locinfo_t>& locs, q_rec_t& id) {
    return qsm_post::appendBlock(secIDX.POST_DB, tid, locs.data(), bytesOf(locs), id);
}

// loff is in bytes, not entries: to insert before the third 12-byte rank entry, pass 24. The zero
// after it means that no stored bytes are replaced.
int qsm_m::insertRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff,
                          const std::vector<rankinfo_t>& ranks) {
    return qsm_post::spliceBlock(secIDX.POST_DB, tid, id, loff, 0, ranks.data(), bytesOf(ranks));
}

int qsm_m::insertRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff,
                          const rankinfo_t& rank) {
    return qsm_post::spliceBlock(secIDX.POST_DB, tid, id, loff, 0, &rank, sizeof rank);
}

int qsm_m::insertLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff,
                         const std::vector<locinfo_t>& locs) {
    return qsm_post::spliceBlock(secIDX.POST_DB, tid, id, loff, 0, locs.data(), bytesOf(locs));
}

// llen is in bytes too: 24 takes out two rank entries. Both numbers should be multiples of the
// entry size, or the entries that follow are read out of step.
int qsm_m::deleteRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen) {
    return qsm_post::spliceBlock(secIDX.POST_DB, tid, id, loff, llen, nullptr, 0);
}

int qsm_m::deleteLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen) {
    return qsm_post::spliceBlock(secIDX.POST_DB, tid, id, loff, llen, nullptr, 0);
}

// The new entries need not fill the llen bytes they replace: two rank entries over llen 12 write
// 24 bytes, and the block grows by 12.
int qsm_m::updateRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen,
                          const std::vector<rankinfo_t>& ranks) {
    return qsm_post::spliceBlock(secIDX.POST_DB, tid, id, loff, llen, ranks.data(), bytesOf(ranks));
}

int qsm_m::updateRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen,
                          const rankinfo_t& rank) {
    return qsm_post::spliceBlock(secIDX.POST_DB, tid, id, loff, llen, &rank, sizeof rank);
}

int qsm_m::updateLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t loff, std::uint32_t llen,
                         const std::vector<locinfo_t>& locs) {
    return qsm_post::spliceBlock(secIDX.POST_DB, tid, id, loff, llen, locs.data(), bytesOf(locs));
}

// df counts entries, unlike the byte offsets of the splicing calls. The entries are appended, so a
// caller that reuses a vector must clear it first.
int qsm_m::readRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t df,
                        std::vector<rankinfo_t>& ranks) {
    return readEntries(secIDX.POST_DB, tid, id, df, ranks);
}

// The buffer needs 12 bytes for each of the df entries. compressRankInfo takes its input in this
// layout.
int qsm_m::readRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t df, char* rankInfo) {
    return readRaw<rankinfo_t>(secIDX.POST_DB, tid, id, df, rankInfo);
}

int qsm_m::readLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t ttf,
                       std::vector<locinfo_t>& locs) {
    return readEntries(secIDX.POST_DB, tid, id, ttf, locs);
}

int qsm_m::readLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id, std::uint32_t ttf, char* locInfo) {
    return readRaw<locinfo_t>(secIDX.POST_DB, tid, id, ttf, locInfo);
}

// Removes the whole record, where deleteRankInfo cuts a byte range out of it.
int qsm_m::destroyRankInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id) {
    return qsm_post::deleteBlock(secIDX.POST_DB, tid, id);
}

int qsm_m::destroyLocInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, q_rec_t id) {
    return qsm_post::deleteBlock(secIDX.POST_DB, tid, id);
}
