// The bulk writer of section indexes: one term's postings, gathered for many
// documents, appended to its links (format in qsm/postsize_t.h). The header
// is read once and written once per call; blocks are appended or extended
// in place, one write per link and block kind.
//
// Inside a bulk build (BeginBulkBuild .. EndBulkBuild) the new records are
// not written one call at a time: the blocks get the record numbers that
// appending them one after another would give (the first append is a real
// one and tells where the store ends), the headers of the ascending terms
// follow one another, and both go to their stores in large ordered batches
// (gathered in Berkeley DB's bulk format, put through one cursor a batch). Extensions of stored blocks and replaced
// headers of stored terms are written at once, as outside a build. Nothing
// else may write the index while a build is open.
//
// A header is never stored before the blocks it names: a batch of headers
// goes in after the pending blocks, and a replaced header that names
// pending blocks waits for them. After the first put that fails, the build
// writes nothing more (what it gathered would name blocks that are not
// there); the blocks stored before the failure are left unnamed.
#include <cstring>
#include <memory>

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

// Records waiting for one bulk put: record-number keys for the posting
// store, term keys for the dictionary.
class Batch {
public:
    // The buffer is left unfilled: the bulk format's writers put every byte
    // that its readers (the loop of flush) take, the entries from the front
    // and their offsets from the back, so untouched pages are never mapped.
    explicit Batch(bool recno) : recno_(recno), mem_(new std::uint32_t[kWords]) { reset(); }
    // False when the record does not fit beside the pending ones.
    bool add(q_rec_t id, const void* key, std::uint32_t klen, const void* data, std::uint32_t dlen) {
        void* saved = ptr_;
        if (recno_)
            DB_MULTIPLE_RECNO_WRITE_NEXT(ptr_, &dbt_, id, data, dlen);
        else
            DB_MULTIPLE_KEY_WRITE_NEXT(ptr_, &dbt_, key, klen, data, dlen);
        if (ptr_ == nullptr) {
            ptr_ = saved;
            return false;
        }
        ++count_;
        return true;
    }
    // The pending records in their order, each put as Berkeley DB's bulk
    // put puts it (DB_KEYLAST), through one transient cursor: the bulk put
    // duplicates its cursor for every record, a tenth of a build's work.
    // The first failure ends the batch and is the result, as the bulk put's.
    int flush(DB* db, DB_TXN* tid, std::uint32_t cursorFlags) {
        if (count_ == 0) return 0;
        DBC* c = nullptr;
        int rc = db->cursor(db, tid, &c, cursorFlags);
        if (rc == 0) {
            c->flags |= DBC_TRANSIENT;
            void* p = nullptr;
            DB_MULTIPLE_INIT(p, &dbt_);
            for (;;) {
                void* data = nullptr;
                std::uint32_t dlen = 0;
                DBT k;
                q_rec_t id = 0;
                if (recno_) {
                    DB_MULTIPLE_RECNO_NEXT(p, &dbt_, id, data, dlen);
                    k = bdb::dbt_recno(id);
                } else {
                    void* key = nullptr;
                    std::uint32_t klen = 0;
                    DB_MULTIPLE_KEY_NEXT(p, &dbt_, key, klen, data, dlen);
                    k = bdb::dbt(key, klen);
                }
                if (p == nullptr) break;
                DBT v = bdb::dbt(data, dlen);
                if ((rc = c->put(c, &k, &v, DB_KEYLAST)) != 0) break;
            }
            const int crc = c->close(c);
            if (rc == 0) rc = crc;
        }
        reset();
        return rc;
    }

private:
    // Small enough to stay in the processor's cache from batch to batch and
    // to cost few page faults; a flush costs one cursor.
    static constexpr std::size_t kBytes = 1u << 20;
    static constexpr std::size_t kWords = kBytes / sizeof(std::uint32_t);
    void reset() {
        dbt_ = bdb::dbt_user(mem_.get(), kBytes);
        if (recno_)
            DB_MULTIPLE_RECNO_WRITE_INIT(ptr_, &dbt_);
        else
            DB_MULTIPLE_WRITE_INIT(ptr_, &dbt_);
        count_ = 0;
    }
    bool recno_;
    std::unique_ptr<std::uint32_t[]> mem_;  // 4-byte aligned, as the bulk format needs
    DBT dbt_;
    void* ptr_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace

namespace qsm_internal {

struct BulkBuild {
    DB* idx = nullptr;
    DB* post = nullptr;
    bool idx_empty = false;  // no term was stored when the build began
    q_rec_t next = 0;        // record number of the next block, 0 until the first append
    Batch blocks{true}, headers{false};
    // DB_WRITELOCK where the stores are concurrent-store ones: the batch's
    // cursor takes the store's write lock once, as Berkeley DB's own put
    // does for its cursor, instead of an upgrade and a downgrade per record.
    std::uint32_t cursor_flags = 0;
    std::string last;  // the previous term
    bool any = false;
    // A term's header and its stored bytes, kept from term to term so that
    // a term costs no allocation of its own.
    postsize_t ps;
    std::string bytes;
    bool failed = false;  // a put failed: nothing more is written

    postsize_t& fresh_header() {
        ps.df = ps.ttf = 0;
        ps.lf = 0;
        ps.linkList.clear();
        return ps;
    }

    // A put's outcome; a failure ends the build's writing.
    int wrote(int rc) {
        if (rc != 0) failed = true;
        return rc;
    }
    int putBlocks(DB_TXN* tid) { return wrote(blocks.flush(post, tid, cursor_flags)); }
    int putHeaders(DB_TXN* tid) {
        if (int rc = putBlocks(tid)) return rc;
        return wrote(headers.flush(idx, tid, cursor_flags));
    }

    // A new block: its record number in id.
    int append(DB_TXN* tid, const char* data, std::uint32_t size, q_rec_t& id) {
        if (next == 0) {
            const int rc = wrote(qsm_post::appendBlock(post, tid, data, size, id));
            if (rc == 0) next = id + 1;
            return rc;
        }
        id = next;
        if (!blocks.add(id, nullptr, 0, data, size)) {
            if (int rc = putBlocks(tid)) return rc;
            if (!blocks.add(id, nullptr, 0, data, size)) {
                DBT key = bdb::dbt_recno(id), val = bdb::dbt(data, size);
                if (int rc = wrote(post->put(post, tid, &key, &val, 0))) return rc;
            }
        }
        ++next;
        return 0;
    }
    int header(DB_TXN* tid, const std::string& term, const std::string& bytes) {
        if (headers.add(0, term.data(), static_cast<std::uint32_t>(term.size()), bytes.data(),
                        static_cast<std::uint32_t>(bytes.size())))
            return 0;
        if (int rc = putHeaders(tid)) return rc;
        if (headers.add(0, term.data(), static_cast<std::uint32_t>(term.size()), bytes.data(),
                        static_cast<std::uint32_t>(bytes.size())))
            return 0;
        DBT key = bdb::dbt(term), val = bdb::dbt(bytes);
        return wrote(idx->put(idx, tid, &key, &val, 0));
    }
    // What is pending, blocks first; nothing after a failed put.
    int flush(DB_TXN* tid) { return failed ? 0 : putHeaders(tid); }
};

}  // namespace qsm_internal

namespace {

using qsm_internal::BulkBuild;

int append_block(BulkBuild* b, DB* db, DB_TXN* tid, const char* data, std::uint32_t size, q_rec_t& id) {
    return b != nullptr ? b->append(tid, data, size, id) : qsm_post::appendBlock(db, tid, data, size, id);
}

// `appended`: the call gave the term blocks of its own.
int write_header(BulkBuild* b, DB* db, DB_TXN* tid, const std::string& term, const postsize_t& ps, bool exists,
                 bool appended) {
    if (!exists && b == nullptr) return qsm_post::createHeader(db, tid, nullptr, term, ps);
    if (!exists && (ps.linkList.empty() || static_cast<std::size_t>(ps.lf) != ps.linkList.size()))
        return kInsertLinkError;
    std::string local;
    std::string& bytes = b != nullptr ? b->bytes : local;
    ps.packInto(bytes);
    if (!exists) return b->header(tid, term, bytes) == 0 ? 0 : kInsertLinkError;
    // A replaced header goes in at once, after the blocks it names.
    if (b != nullptr && appended)
        if (int rc = b->putBlocks(tid)) return rc;
    DBT key = bdb::dbt(term), val = bdb::dbt(bytes);
    const int rc = db->put(db, tid, &key, &val, 0);
    if (b != nullptr) b->wrote(rc);
    return rc == 0 ? 0 : kInsertLinkError;
}

int build(qsm_m& q, BulkBuild* b, DB_TXN* tid, const Q_IDXHandler& idx, const std::string& term, std::uint32_t df,
          std::uint32_t ttf, const char* rank, const char* loc, bool withLoc) {
    if (df == 0) return 0;
    if (b != nullptr && b->failed) return kCannotAppend;
    // The batches hold each term once: a term that does not follow the
    // previous one is written after what is pending, and looked up.
    bool lookup = b == nullptr || !b->idx_empty;
    if (b != nullptr) {
        if (b->any && !(b->last < term)) {
            if (int rc = b->putHeaders(tid)) return rc;
            b->idx_empty = false;
            lookup = true;
        }
        b->last = term;
        b->any = true;
    }
    bool exists = false;
    postsize_t local;
    postsize_t& ps = b != nullptr ? b->fresh_header() : local;
    if (lookup) {
        if (q.existPostSize(tid, idx, term, exists) != 0) return kCannotAppend;
        if (exists) {
            bool found = false;
            if (q.getPostSize(tid, idx, term, ps, found) != 0 || !found || ps.linkList.empty()) return kCannotAppend;
        }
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
            if (rc != 0) return b != nullptr ? b->wrote(rc) : rc;
            last.df += take;
            last.ttf += takeTtf;
            rest -= take;
            rankPos = take;
            locPos = takeTtf;
        }
    }
    bool appended = false;
    while (rest > 0) {
        appended = true;
        const std::uint32_t n = rest < S ? rest : S;
        const char* r = rank + std::size_t(rankPos) * kRankBytes;
        const std::uint32_t linkTtf = (rankPos == 0 && n == df) ? ttf : tf_sum(r, n);
        linksize_t link;
        int rc = append_block(b, idx.POST_DB, tid, r, n * kRankBytes, link.rank_id);
        if (rc != 0) return rc;
        if (withLoc) {
            rc = append_block(b, idx.POST_DB, tid, loc + std::size_t(locPos) * kLocBytes, linkTtf * kLocBytes,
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
    return write_header(b, idx.IDX_DB, tid, term, ps, exists, appended);
}

}  // namespace

int qsm_m::BuildIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                      std::uint32_t ttf, const char* rankInfo, const char* locInfo, bool loc_flag) {
    note_tables_changed();
    return loc_flag ? buildIndexWithLocation(tid, secIDX, term, df, ttf, rankInfo, locInfo)
                    : buildIndexWithOutLocation(tid, secIDX, term, df, ttf, rankInfo);
}

BulkBuild* qsm_m::bulk_build_for(const Q_IDXHandler& secIDX) const {
    BulkBuild* b = bulk_build_.get();
    return b != nullptr && b->idx == secIDX.IDX_DB && b->post == secIDX.POST_DB ? b : nullptr;
}

int qsm_m::buildIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                                  std::uint32_t ttf, const char* rankInfo, const char* locInfo) {
    return build(*this, bulk_build_for(secIDX), tid, secIDX, term, df, ttf, rankInfo, locInfo, true);
}

int qsm_m::buildIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t df,
                                     std::uint32_t ttf, const char* rankInfo) {
    return build(*this, bulk_build_for(secIDX), tid, secIDX, term, df, ttf, rankInfo, nullptr, false);
}

int qsm_m::BeginBulkBuild(const Q_IDXHandler& secIDX) {
    note_tables_changed();
    bulk_build_.reset();
    if (secIDX.IDX_DB == nullptr || secIDX.POST_DB == nullptr) return kCannotAppend;
    auto b = std::make_shared<BulkBuild>();
    b->idx = secIDX.IDX_DB;
    b->post = secIDX.POST_DB;
    b->cursor_flags = QDBH.logging ? 0 : DB_WRITELOCK;
    DBC* cur = nullptr;
    if (b->idx->cursor(b->idx, nullptr, &cur, 0) != 0) return kCannotAppend;
    DBT key = bdb::dbt_out(), val = bdb::dbt_none();
    const int rc = cur->get(cur, &key, &val, DB_FIRST);
    cur->close(cur);
    if (rc != 0 && rc != DB_NOTFOUND) return kCannotAppend;
    b->idx_empty = rc == DB_NOTFOUND;
    bulk_build_ = std::move(b);
    // The key file's pages are not dirty meanwhile: they are marked after
    // the index is closed, so writing the whole cache early changes no order.
    start_page_writer({secIDX.IDX_DB, secIDX.POST_DB}, true);
    return 0;
}

int qsm_m::EndBulkBuild() {
    std::shared_ptr<BulkBuild> b = std::move(bulk_build_);
    const int rc = b != nullptr ? b->flush(nullptr) : 0;
    stop_page_writer();
    return rc;
}
