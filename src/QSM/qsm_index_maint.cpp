// Online maintenance of a section index, one document at a time: append,
// delete and update of the document's terms, link by link, keeping the
// invariants of the posting format (qsm/postsize_t.h).
//
// Every record step runs in a child transaction of the caller's transaction
// that is committed at once (logging mode); in concurrent-store mode there
// are no transactions and the steps run directly. Steps committed before a
// failure stay; a caller that needs all-or-nothing aborts its own
// transaction.
#include <set>

#include "qsm/qsm.h"
#include "qsm_post_io.h"

using qsm_post::kDamaged;

namespace {

constexpr int kAppendError = -4200;
constexpr int kDeleteError = -4201;
constexpr int kUpdateError = -4202;
constexpr int kOwn = 0;  // a step whose failure is reported with its own code

// Codes of the failing steps of one variant (kOwn: the step's own code).
struct StepCodes {
    int readHeader, readRanks, create, place, updateLink, remove;
};

constexpr StepCodes kAppendCodes{kAppendError, kAppendError, kAppendError, kAppendError, kAppendError, kAppendError};
constexpr StepCodes kUpdateLocCodes{kOwn, kOwn, kAppendError, kUpdateError, kDeleteError, kOwn};
constexpr StepCodes kUpdateNoLocCodes{kUpdateError, kUpdateError, kAppendError, kUpdateError, kDeleteError, kOwn};
constexpr StepCodes kDeleteLocCodes{kOwn, kDeleteError, kOwn, kOwn, kOwn, kOwn};
constexpr StepCodes kDeleteNoLocCodes{kOwn, kDeleteError, kDeleteError, kDeleteError, kDeleteError, kDeleteError};

class Steps {
public:
    Steps(qsm_m& q, DB_TXN* parent) : q_(q), parent_(parent) {}

    // Runs one record operation op(txn): in logging mode inside a child
    // transaction of the parent, committed when op succeeds and aborted when
    // it fails. The result is 0, the begin or commit code, the abort's code
    // when the abort fails, or `code` (op's own code for kOwn).
    template <class Op>
    int run(int code, Op&& op) {
        if (!q_.QDBH.logging) {
            int rc = op(parent_);
            return rc == 0 ? 0 : (code == kOwn ? rc : code);
        }
        DB_TXN* t = nullptr;
        int rc = q_.BeginXct(parent_, &t);
        if (rc != 0) return rc;
        rc = op(t);
        if (rc == 0) return q_.CommitXct(t);
        int arc = q_.AbortXct(t);
        if (arc != 0) return arc;
        return code == kOwn ? rc : code;
    }

private:
    qsm_m& q_;
    DB_TXN* parent_;
};

std::uint32_t tfOf(const std::vector<locinfo_t>& locs) { return static_cast<std::uint32_t>(locs.size()); }

// Position of a document in a link's rank entries.
struct Place {
    std::size_t pos = 0;  // entry index of the document, or where it goes
    std::uint64_t s = 0;  // location entries before it
    std::uint32_t f = 0;  // its old tf (0 when absent)
    bool found = false;
};

Place locate(const std::vector<rankinfo_t>& ranks, q_rec_t did) {
    Place p;
    for (std::size_t j = 0; j < ranks.size(); ++j) {
        if (ranks[j].did == did) {
            p.pos = j;
            p.f = ranks[j].tf;
            p.found = true;
            return p;
        }
        if (did < ranks[j].did) {
            p.pos = j;
            return p;
        }
        p.s += ranks[j].tf;
        p.pos = j + 1;
    }
    return p;
}

// The record-level work shared by the three operations.
class IndexWriter {
public:
    IndexWriter(qsm_m& q, DB_TXN* tid, const Q_IDXHandler& idx, bool withLoc, const StepCodes& codes)
        : q_(q), idx_(idx), tid_(tid), steps_(q, tid), withLoc_(withLoc), c_(codes) {}

    // Runs body(), the change of one term. In concurrent-store mode the
    // term's dictionary record is read and written through one write cursor
    // held for the change (a search less per write, and no other writer of
    // the dictionary in between); when no cursor opens, by key as in logging
    // mode. A failing close is reported, with the code of a failing header
    // write, when body succeeded.
    template <class Body>
    int forTerm(Body&& body) {
        if (q_.QDBH.logging || idx_.IDX_DB->cursor(idx_.IDX_DB, tid_, &cur_, DB_WRITECURSOR) != 0) {
            cur_ = nullptr;
            return body();
        }
        int rc = body();
        int crc = cur_->close(cur_);
        cur_ = nullptr;
        if (rc != 0 || crc == 0) return rc;
        return c_.updateLink == kOwn ? crc : c_.updateLink;
    }

    int readHeader(const std::string& term, postsize_t& ps, bool& exist) {
        int rc = steps_.run(c_.readHeader, [&](DB_TXN* t) {
            return cur_ != nullptr ? qsm_post::readHeaderAt(cur_, term, ps, exist)
                                   : q_.getPostSize(t, idx_, term, ps, exist);
        });
        if (rc != 0 || !exist) return rc;
        // Totals that are not the sums of the links would be written on.
        std::uint64_t df = 0, ttf = 0;
        for (const linksize_t& l : ps.linkList) {
            df += l.df;
            ttf += l.ttf;
        }
        return (df == ps.df && ttf == ps.ttf) ? 0 : kDamaged;
    }

    // A link's counts against its blocks, before anything is written by
    // them: the rank block holds df entries and the location block ttf. A
    // damaged count would make a partial write splice far past a block's
    // end (Berkeley DB fills the gap), or size a read to it.
    int checkLink(const linksize_t& k) {
        return steps_.run(kOwn, [&](DB_TXN* t) {
            std::uint32_t size = 0;
            int rc = qsm_post::blockSize(idx_.POST_DB, t, k.rank_id, size);
            if (rc != 0) return rc;
            if (size != static_cast<std::uint64_t>(k.df) * sizeof(rankinfo_t)) return kDamaged;
            if (!withLoc_ || k.loc_id == 0) return 0;
            rc = qsm_post::blockSize(idx_.POST_DB, t, k.loc_id, size);
            if (rc != 0) return rc;
            return size == static_cast<std::uint64_t>(k.ttf) * sizeof(locinfo_t) ? 0 : kDamaged;
        });
    }

    // The rank entries of link k, read whole, whose tf add up to its ttf.
    int readLinkRanks(const linksize_t& k, std::vector<rankinfo_t>& ranks) {
        int rc = checkLink(k);
        if (rc != 0) return rc;
        rc = steps_.run(c_.readRanks, [&](DB_TXN* t) { return q_.readRankInfo(t, idx_, k.rank_id, k.df, ranks); });
        if (rc != 0) return rc;
        std::uint64_t ttf = 0;
        for (const rankinfo_t& r : ranks) ttf += r.tf;
        return ttf == k.ttf ? 0 : kDamaged;
    }

    // A term's first posting: its blocks and a header with one link.
    // `present`: a header without links is stored, which the new header must
    // not replace (the write by key refuses it; the cursor is told so).
    int createTerm(const std::string& term, const rankinfo_t& e, const std::vector<locinfo_t>& locs,
                   bool present = false) {
        q_rec_t loc = 0, rank = 0;
        int rc;
        if (withLoc_ && (rc = steps_.run(c_.create, [&](DB_TXN* t) { return q_.createLocInfo(t, idx_, locs, loc); })))
            return rc;
        if ((rc = steps_.run(c_.create, [&](DB_TXN* t) { return q_.createRankInfo(t, idx_, e, rank); }))) return rc;
        postsize_t ps;
        ps.df = 1;
        ps.ttf = e.tf;
        ps.lf = 1;
        ps.linkList.emplace_back(rank, loc, 1, e.tf, e.did);
        return steps_.run(c_.create, [&](DB_TXN* t) {
            if (cur_ != nullptr && present) return static_cast<int>(DB_KEYEXIST);
            return qsm_post::createHeader(idx_.IDX_DB, t, cur_, term, ps);
        });
    }

    // Appends after the last posting of the last link, or opens a new link
    // when that one is full.
    int appendAtEnd(const std::string& term, const postsize_t& ps, const rankinfo_t& e,
                    const std::vector<locinfo_t>& locs) {
        const std::int16_t n = static_cast<std::int16_t>(ps.lf - 1);
        linksize_t k = ps.linkList.back();
        int rc;
        if (k.df < idx_.df_in_segment) {
            if (withLoc_ && (rc = steps_.run(c_.place, [&](DB_TXN* t) {
                    return q_.insertLocInfo(t, idx_, k.loc_id, k.ttf * 4u, locs);
                })))
                return rc;
            if ((rc = steps_.run(c_.place,
                                 [&](DB_TXN* t) { return q_.insertRankInfo(t, idx_, k.rank_id, k.df * 12u, e); })))
                return rc;
            linksize_t nk(k.rank_id, k.loc_id, k.df + 1, k.ttf + e.tf, k.start_did);
            return replaceLink(term, ps, n, nk);
        }
        q_rec_t loc = 0, rank = 0;
        if (withLoc_ && (rc = steps_.run(c_.create, [&](DB_TXN* t) { return q_.createLocInfo(t, idx_, locs, loc); })))
            return rc;
        if ((rc = steps_.run(c_.create, [&](DB_TXN* t) { return q_.createRankInfo(t, idx_, e, rank); }))) return rc;
        linksize_t nk(rank, loc, 1, e.tf, e.did);
        return steps_.run(c_.place, [&](DB_TXN* t) { return qsm_post::addLink(idx_.IDX_DB, t, cur_, term, ps, nk); });
    }

    // Document id of the last posting of the term.
    int lastDid(const postsize_t& ps, q_rec_t& did) {
        const linksize_t& k = ps.linkList.back();
        did = k.start_did;
        if (k.df <= 1) return 0;
        rankinfo_t last;
        int rc = steps_.run(c_.readRanks, [&](DB_TXN* t) {
            return qsm_post::readBlock(idx_.POST_DB, t, k.rank_id, (k.df - 1) * 12u, sizeof last, &last);
        });
        if (rc == 0) did = last.did;
        return rc;
    }

    // Puts the document's posting into the link that holds or would hold it,
    // in document-id order; an existing posting is replaced, or refused
    // (kAppendError) when `refuseExisting`.
    int placeInOrder(const std::string& term, const postsize_t& ps, const rankinfo_t& e,
                     const std::vector<locinfo_t>& locs, bool refuseExisting) {
        std::int16_t n = 0;
        const bool newStart = qsm_m::findLinkNumber(ps, e.did, n);
        linksize_t k = ps.linkList[static_cast<std::size_t>(n)];
        std::vector<rankinfo_t> ranks;
        int rc = readLinkRanks(k, ranks);
        if (rc != 0) return rc;
        Place p = locate(ranks, e.did);
        if (p.found && refuseExisting) return kAppendError;
        if ((rc = steps_.run(c_.place, [&](DB_TXN* t) {
                return q_.updateRankInfo(t, idx_, k.rank_id, static_cast<std::uint32_t>(p.pos * 12), p.found ? 12u : 0u,
                                         e);
            })))
            return rc;
        if (withLoc_ && (rc = steps_.run(c_.place, [&](DB_TXN* t) {
                return q_.updateLocInfo(t, idx_, k.loc_id, static_cast<std::uint32_t>(p.s * 4), p.f * 4u, locs);
            })))
            return rc;
        if (!p.found) k.df += 1;
        if (newStart) k.start_did = e.did;
        k.ttf = k.ttf + e.tf - p.f;
        return replaceLink(term, ps, n, k);
    }

    // Removes the document's posting of the term.
    int removePosting(const std::string& term, q_rec_t did) {
        postsize_t ps;
        bool exist = false;
        int rc = readHeader(term, ps, exist);
        if (rc != 0) return rc;
        if (!exist || ps.linkList.empty()) return kDeleteError;
        std::int16_t n = 0;
        qsm_m::findLinkNumber(ps, did, n);
        const linksize_t k = ps.linkList[static_cast<std::size_t>(n)];
        std::vector<rankinfo_t> ranks;
        rc = readLinkRanks(k, ranks);
        if (rc != 0) return rc;
        Place p = locate(ranks, did);
        if (!p.found) return kDeleteError;
        if (k.df == 1) {
            if ((rc = steps_.run(c_.remove, [&](DB_TXN* t) { return q_.destroyRankInfo(t, idx_, k.rank_id); })))
                return rc;
            if (withLoc_ && k.loc_id != 0 &&
                (rc = steps_.run(c_.remove, [&](DB_TXN* t) { return q_.destroyLocInfo(t, idx_, k.loc_id); })))
                return rc;
            return steps_.run(c_.remove, [&](DB_TXN* t) {
                return qsm_post::removeLink(idx_.IDX_DB, t, cur_, term, ps, static_cast<std::size_t>(n));
            });
        }
        const q_rec_t newStart = (p.pos == 0) ? ranks[1].did : k.start_did;
        if ((rc = steps_.run(c_.remove, [&](DB_TXN* t) {
                return q_.deleteRankInfo(t, idx_, k.rank_id, static_cast<std::uint32_t>(p.pos * 12), 12u);
            })))
            return rc;
        if (withLoc_ && (rc = steps_.run(c_.remove, [&](DB_TXN* t) {
                return q_.deleteLocInfo(t, idx_, k.loc_id, static_cast<std::uint32_t>(p.s * 4), p.f * 4u);
            })))
            return rc;
        linksize_t nk(k.rank_id, withLoc_ ? k.loc_id : 0, k.df - 1, k.ttf - p.f, newStart);
        return replaceLink(term, ps, n, nk);
    }

private:
    // Writes link n of the header ps, read at the start of this term's
    // change, as nk.
    int replaceLink(const std::string& term, const postsize_t& ps, std::int16_t n, const linksize_t& nk) {
        return steps_.run(c_.updateLink, [&](DB_TXN* t) {
            return qsm_post::replaceLink(idx_.IDX_DB, t, cur_, term, ps, static_cast<std::size_t>(n), nk);
        });
    }

    qsm_m& q_;
    const Q_IDXHandler& idx_;
    DB_TXN* tid_;
    DBC* cur_ = nullptr;  // the term's dictionary cursor, see forTerm
    Steps steps_;
    bool withLoc_;
    StepCodes c_;
};

int appendDoc(qsm_m& q, DB_TXN* tid, const Q_IDXHandler& idx, const mapContainer& mc, bool withLoc) {
    IndexWriter w(q, tid, idx, withLoc, kAppendCodes);
    for (const auto& [term, locs] : mc.locMap) {
        const rankinfo_t e(mc.did, tfOf(locs), mc.stf);
        int rc = w.forTerm([&, &term = term, &locs = locs] {
            postsize_t ps;
            bool exist = false;
            int rc = w.readHeader(term, ps, exist);
            if (rc != 0) return rc;
            if (!exist) return w.createTerm(term, e, locs);
            if (ps.linkList.empty()) return kAppendError;
            if ((rc = w.checkLink(ps.linkList.back()))) return rc;
            // Document ids normally grow with every append; a document that
            // does not come after the term's last posting is put in order
            // instead, and one already indexed under the term is refused.
            q_rec_t last = 0;
            if ((rc = w.lastDid(ps, last))) return rc;
            return (mc.did > last) ? w.appendAtEnd(term, ps, e, locs) : w.placeInOrder(term, ps, e, locs, true);
        });
        if (rc != 0) return rc;
    }
    return 0;
}

int deleteDoc(qsm_m& q, DB_TXN* tid, const Q_IDXHandler& idx, const mapContainer& mc, bool withLoc) {
    IndexWriter w(q, tid, idx, withLoc, withLoc ? kDeleteLocCodes : kDeleteNoLocCodes);
    for (const auto& kv : mc.locMap) {
        int rc = w.forTerm([&] { return w.removePosting(kv.first, mc.did); });
        if (rc != 0) return rc;
    }
    return 0;
}

int updateDoc(qsm_m& q, DB_TXN* tid, const Q_IDXHandler& idx, const std::vector<std::string>& oldTerms,
              const mapContainer& mc, bool withLoc) {
    mapContainer lost(mc.did, 0, mc.loc_flag, {});
    for (const std::string& t : oldTerms)
        if (mc.locMap.find(t) == mc.locMap.end()) lost.locMap.emplace(t, std::vector<locinfo_t>());
    const int lostCode = withLoc ? kOwn : kUpdateError;
    if (!lost.locMap.empty()) {
        if (!q.QDBH.logging) {
            int rc = q.DeleteIndex(tid, idx, lost);
            if (rc != 0) return lostCode == kOwn ? rc : lostCode;
        } else {
            DB_TXN* t = nullptr;
            int rc = q.BeginXct(tid, &t);
            if (rc != 0) return rc;
            rc = q.DeleteIndex(t, idx, lost);
            if (rc != 0) {
                int arc = q.AbortXct(t);
                if (arc != 0) return arc;
                return lostCode == kOwn ? rc : lostCode;
            }
            if ((rc = q.CommitXct(t))) return rc;
        }
    }
    IndexWriter w(q, tid, idx, withLoc, withLoc ? kUpdateLocCodes : kUpdateNoLocCodes);
    for (const auto& [term, locs] : mc.locMap) {
        const rankinfo_t e(mc.did, tfOf(locs), mc.stf);
        int rc = w.forTerm([&, &term = term, &locs = locs] {
            postsize_t ps;
            bool exist = false;
            int rc = w.readHeader(term, ps, exist);
            if (rc != 0) return rc;
            return (exist && !ps.linkList.empty()) ? w.placeInOrder(term, ps, e, locs, false)
                                                   : w.createTerm(term, e, locs, exist);
        });
        if (rc != 0) return rc;
    }
    return 0;
}

// One document's change `doc` (appendDoc or deleteDoc) with or without
// locations, as the container says; an empty container changes nothing.
template <class DocChange>
int changeIndex(DocChange doc, qsm_m& q, DB_TXN* tid, const Q_IDXHandler& idx, const mapContainer& mc) {
    return mc.locMap.empty() ? 0 : doc(q, tid, idx, mc, mc.loc_flag);
}

}  // namespace

int qsm_m::AppendIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container) {
    note_tables_changed();
    return changeIndex(appendDoc, *this, tid, secIDX, map_container);
}

int qsm_m::appendIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container) {
    return appendDoc(*this, tid, secIDX, map_container, true);
}

int qsm_m::appendIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container) {
    return appendDoc(*this, tid, secIDX, map_container, false);
}

int qsm_m::DeleteIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container) {
    note_tables_changed();
    return changeIndex(deleteDoc, *this, tid, secIDX, map_container);
}

int qsm_m::deleteIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container) {
    return deleteDoc(*this, tid, secIDX, map_container, true);
}

int qsm_m::deleteIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const mapContainer& map_container) {
    return deleteDoc(*this, tid, secIDX, map_container, false);
}

int qsm_m::UpdateIndex(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<std::string>& oldTerms,
                       const mapContainer& map_container) {
    note_tables_changed();
    return map_container.loc_flag ? updateIndexWithLocation(tid, secIDX, oldTerms, map_container)
                                  : updateIndexWithOutLocation(tid, secIDX, oldTerms, map_container);
}

int qsm_m::updateIndexWithLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<std::string>& oldTerms,
                                   const mapContainer& map_container) {
    return updateDoc(*this, tid, secIDX, oldTerms, map_container, true);
}

int qsm_m::updateIndexWithOutLocation(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::vector<std::string>& oldTerms,
                                      const mapContainer& map_container) {
    return updateDoc(*this, tid, secIDX, oldTerms, map_container, false);
}
