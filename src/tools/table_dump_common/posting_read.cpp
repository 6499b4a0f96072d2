/*
 * Walks a term dictionary and reads the postings of its terms. next_term yields a term,
 * read_header fetches its header through the cursor, and fill sizes the rank and location buffers
 * from that header once it has passed header_agrees, then has the storage manager write into them.
 */
#include "posting_read.h"

#include <cstring>
#include <iostream>
#include <new>

#include "qsm/bdb_dbt.h"

namespace {

constexpr int kDamagedPosting = -4131;  // "QSM_RETRIEVE: Fetch result error"
constexpr int kOutOfMemory = -2907;

// With links of df 3 and 2 the header must say df 5. When locations are wanted, a link with loc_id
// 0 adds nothing to the occurrence sum: ttf 7 with a loc_id and ttf 4 without one need a header
// ttf of 7. The sums are 64 bits wide so that many links do not wrap them.
bool header_agrees(const postsize_t& ps, bool locations) {
    std::uint64_t ranks = 0, locs = 0;
    for (const linksize_t& l : ps.linkList) {
        ranks += l.df;
        if (l.loc_id != 0) locs += l.ttf;
    }
    return ranks == ps.df && (!locations || locs == ps.ttf);
}

int fill(qsm_m& q, const Q_IDXHandler& idx, const std::string& term, bool locations, Postings& p) {
    if (!header_agrees(p.header, locations)) return kDamagedPosting;
    try {
        p.ranks.assign(p.header.df, rankinfo_t());
        p.locs.assign(locations ? p.header.ttf : 0, locinfo_t());
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    // A term without documents succeeds with empty buffers, and nothing is fetched.
    if (p.header.df == 0) return 0;
    char* r = reinterpret_cast<char*>(p.ranks.data());
    if (!locations) return q.fetch_result(idx, term, p.header, r);
    return q.fetch_result(idx, term, p.header, r, reinterpret_cast<char*>(p.locs.data()));
}

}  // namespace

bool index_type_without_locations(const std::string& t) {
    return t == "INDEX_AS_IS" || t == "INDEX_AS_NUMERIC" || t == "INDEX_AS_COUNT" || t == "INDEX_DNA" ||
           t == "INDEX_TRDNA" || t == "INDEX_PROTEIN";
}

int next_term(DBC* cursor, std::string& term) {
    DBT k = bdb::dbt_out(), d = bdb::dbt_none();  // the header is read apart
    const int rc = bdb::next_unless_stopped(cursor, &k, &d);
    if (rc == DB_NOTFOUND) return rc;
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return rc;
    }
    // Copied by length, since a Berkeley DB key carries no terminating zero.
    term.assign(static_cast<const char*>(k.data), k.size);
    return 0;
}

int read_header(qsm_m& q, DBC* cursor, const std::string& term, postsize_t& ps, bool locations) {
    // Reset first, so that no links of the previous term remain in a reused header.
    ps = postsize_t();
    const int rc = q.fetch_length(cursor, term, ps);
    if (rc != 0) return rc;
    return header_agrees(ps, locations) ? 0 : kDamagedPosting;
}

int read_postings(qsm_m& q, const Q_IDXHandler& idx, DBC* cursor, const std::string& term, bool locations,
                  Postings& p) {
    const int rc = read_header(q, cursor, term, p.header, locations);
    return rc != 0 ? rc : fill(q, idx, term, locations, p);
}

// p.header is input here and must already belong to this term; ranks and locs are replaced.
int read_postings(qsm_m& q, const Q_IDXHandler& idx, const std::string& term, bool locations, Postings& p) {
    return fill(q, idx, term, locations, p);
}
