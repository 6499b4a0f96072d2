// The bulk writer of section indexes: one term's postings, gathered for many
// documents, appended to its links (format in qsm/postsize_t.h). The header
// is read once and written once per call; blocks are appended or extended
// in place, one write per link and block kind.
#include <cstring>

#include "qsm/qsm.h"
#include "qsm_post_io.h"

namespace {

constexpr int kCannotAppend = -4200;
constexpr int kInsertLinkError = -4216;
constexpr std::uint32_t kRankBytes = sizeof(rankinfo_t);
constexpr std::uint32_t kLocBytes = sizeof(locinfo_t);

// The tf sum of n rank entries at p.
std::uint32_t tf_sum(const char* p, std::uint32_t n) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        rankinfo_t r;
        std::memcpy(&r, p + std::size_t(i) * kRankBytes, sizeof r);
        sum += r.tf;
    }
    return sum;
}

q_rec_t first_did(const char* p) {
    rankinfo_t r;
    std::memcpy(&r, p, sizeof r);
    return r.did;
}

// Appends `size` bytes at the end of block id.
int extend_block(DB* db, DB_TXN* tid, q_rec_t id, const char* data, std::uint32_t size) {
    if (size == 0) return 0;
    std::uint32_t have = 0;
    int rc = qsm_post::blockSize(db, tid, id, have);
    if (rc != 0) return rc;
    return qsm_post::spliceBlock(db, tid, id, have, 0, data, size);
}

int write_header(DB* db, DB_TXN* tid, const std::string& term, const postsize_t& ps, bool exists) {
    if (!exists) return qsm_post::createHeader(db, tid, nullptr, term, ps);
    std::string bytes = ps.pack();
    DBT key = bdb::dbt(term), val = bdb::dbt(bytes);
    return db->put(db, tid, &key, &val, 0) == 0 ? 0 : kInsertLinkError;
}

int build(qsm_m& q, DB_TXN* tid, const Q_IDXHandler& idx, const std::string& term, std::uint32_t df, std::uint32_t ttf,
          const char* rank, const char* loc, bool withLoc) {
    if (df == 0) return 0;
    bool exists = false;
    if (q.existPostSize(tid, idx, term, exists) != 0) return kCannotAppend;
    postsize_t ps;
    if (exists) {
        bool found = false;
        if (q.getPostSize(tid, idx, term, ps, found) != 0 || !found || ps.linkList.empty()) return kCannotAppend;
    }
    const std::uint32_t S = idx.df_in_segment == 0 ? 1 : idx.df_in_segment;
    std::uint32_t rest = df, rankPos = 0, locPos = 0;  // positions in entries

    if (exists) {
        linksize_t& last = ps.linkList.back();
        const std::uint32_t room = last.df < S ? S - last.df : 0;
        const std::uint32_t take = rest < room ? rest : room;
        if (take > 0) {
            const std::uint32_t takeTtf = take == df ? ttf : tf_sum(rank, take);
            int rc = extend_block(idx.POST_DB, tid, last.rank_id, rank, take * kRankBytes);
            if (rc == 0 && withLoc && last.loc_id != 0)
                rc = extend_block(idx.POST_DB, tid, last.loc_id, loc, takeTtf * kLocBytes);
            if (rc != 0) return rc;
            last.df += take;
            last.ttf += takeTtf;
            rest -= take;
            rankPos = take;
            locPos = takeTtf;
        }
    }
    while (rest > 0) {
        const std::uint32_t n = rest < S ? rest : S;
        const char* r = rank + std::size_t(rankPos) * kRankBytes;
        const std::uint32_t linkTtf = (rankPos == 0 && n == df) ? ttf : tf_sum(r, n);
        linksize_t link;
        int rc = qsm_post::appendBlock(idx.POST_DB, tid, r, n * kRankBytes, link.rank_id);
        if (rc != 0) return rc;
        if (withLoc) {
            rc = qsm_post::appendBlock(idx.POST_DB, tid, loc + std::size_t(locPos) * kLocBytes, linkTtf * kLocBytes,
                                       link.loc_id);
            if (rc != 0) return rc;
        }
        link.df = n;
        link.ttf = linkTtf;
        link.start_did = first_did(r);
        ps.linkList.push_back(link);
        rankPos += n;
        locPos += linkTtf;
        rest -= n;
    }
    ps.df += df;
    ps.ttf += ttf;
    if (ps.linkList.size() > static_cast<std::size_t>(postsize_t::kMaxLinks)) return kInsertLinkError;
    ps.lf = static_cast<std::int16_t>(ps.linkList.size());
    return write_header(idx.IDX_DB, tid, term, ps, exists);
}

}  // namespace

int qsm_m::BuildIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                      std::uint32_t ttf, const char* rankInfo, const char* locInfo, bool loc_flag) {
    return loc_flag ? buildIndexWithLocation(tid, secIDX, term, df, ttf, rankInfo, locInfo)
                    : buildIndexWithOutLocation(tid, secIDX, term, df, ttf, rankInfo);
}

int qsm_m::buildIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                                  std::uint32_t ttf, const char* rankInfo, const char* locInfo) {
    return build(*this, tid, secIDX, term, df, ttf, rankInfo, locInfo, true);
}

int qsm_m::buildIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                                     std::uint32_t ttf, const char* rankInfo) {
    return build(*this, tid, secIDX, term, df, ttf, rankInfo, nullptr, false);
}
