// Posting headers of the term dictionary: read, create, link insertion,
// removal and replacement, whole-posting reads. The format is described in
// qsm/postsize_t.h.
#include <cstring>
#include <vector>

#include "qsm/qsm.h"
#include "qsm_post_io.h"

using qsm_post::kDamaged;

namespace {

// Keeps the posting header of a term, one dictionary record of totals followed by links, and reads
// whole posting lists through it. The qsm_m link methods read the header, check the link number
// and pass the parsed header to the qsm_post change functions, which write by key or, when given
// one, through a cursor. Those functions build the new image in the thread's scratch buffer and
// hand it to a single put, so no other header may be read on that thread between packing and
// writing. The blocks that links name are read here but not changed.
constexpr int kInsertLinkError = -4216;
constexpr int kGetLinkError = -4217;
constexpr int kUpdateLinkError = -4218;
constexpr int kDeleteLinkError = -4219;

// The head of ps with new totals followed by its links 0 .. count-1, into
// the scratch buffer; the link bytes come as stored.
std::vector<char>& packPrefix(const postsize_t& ps, std::uint32_t df, std::uint32_t ttf, std::int16_t lf,
                              std::size_t count, std::size_t room) {
    // room counts the links the caller fills in behind the copied ones. The buffer gets the exact
    // length of the image, because the writers take the record size from bytes.size().
    std::vector<char>& buf = qsm_post::scratch();
    buf.resize(postsize_t::storedSize(count + room));
    postsize_t::packHead(df, ttf, lf, buf.data());
    if (count > 0) std::memcpy(buf.data() + postsize_t::kHeadBytes, ps.linkList.data(), postsize_t::kLinkBytes * count);
    return buf;
}

// A link as written: the two size words are always 0.
void putLink(const linksize_t& link, char* out) {
    const linksize_t stored(link.rank_id, link.loc_id, link.df, link.ttf, link.start_did);
    std::memcpy(out, &stored, sizeof stored);
}

// Replaces the record in full, so a shorter image leaves no tail of old links. With DB_CURRENT
// Berkeley DB ignores the key and overwrites the record the cursor stands on, so the cursor must
// already be on this term.
int putWhole(DB* db, DB_TXN* tid, DBC* cur, const std::string& term, const std::vector<char>& bytes) {
    DBT key = bdb::dbt(term), val = bdb::dbt(bytes.data(), bytes.size());
    return cur != nullptr ? cur->put(cur, &key, &val, DB_CURRENT) : db->put(db, tid, &key, &val, 0);
}

// The first size bytes of the record replaced by bytes of the same length.
int putPrefix(DB* db, DB_TXN* tid, DBC* cur, const std::string& term, const std::vector<char>& bytes) {
    // The replaced length equals the new length, so the record keeps its size and the links behind
    // the prefix keep their offsets.
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    if (cur == nullptr) return qsm_post::spliceHeader(db, tid, term, 0, size, bytes.data(), size);
    DBT key = bdb::dbt(term), val = bdb::dbt_partial(bytes.data(), size, 0, size);
    return cur->put(cur, &key, &val, DB_CURRENT);
}

}  // namespace

// Each change below is one write of the header record: the whole record, or
// for a link before the last its prefix up to and including that link.
int qsm_post::createHeader(DB* db, DB_TXN* tid, DBC* cur, const std::string& term, const postsize_t& header) {
    // A header whose count disagrees with its list, or that needs more links
    // than the 16-bit count holds, would be unreadable.
    if (header.linkList.empty() || header.linkList.size() > static_cast<std::size_t>(postsize_t::kMaxLinks) ||
        static_cast<std::size_t>(header.lf) != header.linkList.size())
        return kInsertLinkError;
    // Failures of the put below come back as Berkeley DB's own codes: by key, a term already
    // present gives DB_KEYEXIST.
    std::string bytes = header.pack();
    DBT key = bdb::dbt(term), val = bdb::dbt(bytes);
    // The cursor found no record and, as the dictionary's only writer, keeps
    // it that way until this write.
    return cur != nullptr ? cur->put(cur, &key, &val, DB_KEYFIRST) : db->put(db, tid, &key, &val, DB_NOOVERWRITE);
}

// n must be below the number of links; it is not checked here.
int qsm_post::replaceLink(DB* db, DB_TXN* tid, DBC* cur, const std::string& term, const postsize_t& ps, std::size_t n,
                          const linksize_t& link) {
    const linksize_t& old = ps.linkList[n];
    // The totals move by the difference between the links: with ps.df 100, an old df of 20 and a
    // new one of 5, the header gets 85. Unsigned arithmetic keeps this right when the new link is
    // smaller.
    std::vector<char>& buf = packPrefix(ps, ps.df + link.df - old.df, ps.ttf + link.ttf - old.ttf, ps.lf, n, 1);
    putLink(link, buf.data() + postsize_t::storedSize(n));
    // With 3 links and n = 1 only the head and links 0 and 1 are written. For the last link the
    // prefix is the whole record, so it is put without a partial write.
    int rc = n + 1 == ps.linkList.size() ? putWhole(db, tid, cur, term, buf) : putPrefix(db, tid, cur, term, buf);
    return rc == 0 ? 0 : kUpdateLinkError;
}

// The new link goes to the end whatever its start_did; findLinkNumber needs ascending starts, so
// the caller must append in that order.
int qsm_post::addLink(DB* db, DB_TXN* tid, DBC* cur, const std::string& term, const postsize_t& ps,
                      const linksize_t& link) {
    const std::size_t n = ps.linkList.size();
    // Checked before the cast below, which has to fit n + 1 into 16 bits.
    if (n >= static_cast<std::size_t>(postsize_t::kMaxLinks)) return kInsertLinkError;
    std::vector<char>& buf = packPrefix(ps, ps.df + link.df, ps.ttf + link.ttf, static_cast<std::int16_t>(n + 1), n, 1);
    putLink(link, buf.data() + postsize_t::storedSize(n));
    return putWhole(db, tid, cur, term, buf) == 0 ? 0 : kInsertLinkError;
}

int qsm_post::removeLink(DB* db, DB_TXN* tid, DBC* cur, const std::string& term, const postsize_t& ps, std::size_t n) {
    const std::size_t count = ps.linkList.size();
    // A header without links is not kept, so the last link takes the record with it. This path
    // returns the code of the delete itself.
    if (count == 1) {
        if (cur != nullptr) return cur->del(cur, 0);
        DBT key = bdb::dbt(term);
        return db->del(db, tid, &key, 0);
    }
    const linksize_t& old = ps.linkList[n];
    // Links before n are copied by packPrefix, and room is left for those behind it. With 4 links
    // and n = 1, link 0 is copied and links 2 and 3 move into places 1 and 2.
    std::vector<char>& buf =
        packPrefix(ps, ps.df - old.df, ps.ttf - old.ttf, static_cast<std::int16_t>(count - 1), n, count - 1 - n);
    if (n + 1 < count)
        std::memcpy(buf.data() + postsize_t::storedSize(n), ps.linkList.data() + n + 1,
                    postsize_t::kLinkBytes * (count - 1 - n));
    // The record gets shorter by one link, which needs a full replacement.
    return putWhole(db, tid, cur, term, buf) == 0 ? 0 : kDeleteLinkError;
}

int qsm_m::getPostSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, postsize_t& postSize,
                       bool& exist) {
    return qsm_post::readHeader(secIDX.IDX_DB, tid, term, postSize, exist);
}

int qsm_m::existPostSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, bool& exist) {
    exist = false;
    // The header is not parsed, so a damaged record still counts as existing.
    DBT key = bdb::dbt(term), data = bdb::dbt_none();
    int rc = secIDX.IDX_DB->get(secIDX.IDX_DB, tid, &key, &data, 0);
    if (rc == DB_NOTFOUND) return 0;
    if (rc != 0) return rc;
    exist = true;
    return 0;
}

int qsm_m::createPostSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, const postsize_t& header) {
    return qsm_post::createHeader(secIDX.IDX_DB, tid, nullptr, term, header);
}

// The new totals are computed from the header read here, so the read and the write belong in the
// same transaction.
int qsm_m::insertLinkSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, const linksize_t& link) {
    postsize_t ps;
    bool exist = false;
    int rc = getPostSize(tid, secIDX, term, ps, exist);
    if (rc != 0) return rc;
    // A missing term is an error: its first link has to come through createPostSize.
    if (!exist) return kGetLinkError;
    return qsm_post::addLink(secIDX.IDX_DB, tid, nullptr, term, ps, link);
}

int qsm_m::deleteLinkSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::int16_t link_number) {
    postsize_t ps;
    bool exist = false;
    int rc = getPostSize(tid, secIDX, term, ps, exist);
    if (rc != 0) return rc;
    if (!exist) return kGetLinkError;
    // This is the range check that removeLink relies on when it indexes the list.
    if (link_number < 0 || link_number >= ps.lf) return kDeleteLinkError;
    return qsm_post::removeLink(secIDX.IDX_DB, tid, nullptr, term, ps, static_cast<std::size_t>(link_number));
}

int qsm_m::updateLinkSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::int16_t link_number,
                          const linksize_t& link) {
    postsize_t ps;
    bool exist = false;
    int rc = getPostSize(tid, secIDX, term, ps, exist);
    if (rc != 0) return rc;
    if (!exist) return kGetLinkError;
    if (link_number < 0 || link_number >= ps.lf) return kUpdateLinkError;
    return qsm_post::replaceLink(secIDX.IDX_DB, tid, nullptr, term, ps, static_cast<std::size_t>(link_number), link);
}

// Deletes the header alone; the blocks its links name stay. A missing term answers DB_NOTFOUND.
int qsm_m::destroyPostSize(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term) {
    DBT key = bdb::dbt(term);
    return secIDX.IDX_DB->del(secIDX.IDX_DB, tid, &key, 0);
}

int qsm_m::getLinkInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string&, const linksize_t& link,
                       linkinfo_t& linkInfo) {
    linkInfo.df = link.df;
    linkInfo.ttf = link.ttf;
    linkInfo.start_did = link.start_did;
    int rc = readRankInfo(tid, secIDX, link.rank_id, link.df, linkInfo.rankInfoList);
    if (rc != 0) return rc;
    // A loc_id of 0 means the link has no locations, and locInfoList is then left as the caller
    // passed it.
    if (link.loc_id != 0) return readLocInfo(tid, secIDX, link.loc_id, link.ttf, linkInfo.locInfoList);
    return 0;
}

int qsm_m::getPostInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, postinfo_t& posting) {
    postsize_t ps;
    bool exist = false;
    int rc = getPostSize(tid, secIDX, term, ps, exist);
    if (rc != 0) return rc;
    // Unlike getPostSize, a missing term is reported as a code here.
    if (!exist) return DB_NOTFOUND;
    posting.DF = ps.df;
    posting.TTF = ps.ttf;
    posting.LF = ps.lf;
    for (const linksize_t& link : ps.linkList) {
        linkinfo_t li;
        rc = getLinkInfo(tid, secIDX, term, link, li);
        if (rc != 0) return rc;
        // Links are appended to what postList already holds, so pass an empty posting. After a
        // failure it keeps the links read so far.
        posting.postList.push_back(std::move(li));
    }
    return 0;
}

// rankInfo needs room for df rankinfo_t entries and locInfo for ttf locinfo_t entries, both counts
// taken from the term's header. df and ttf are already set when kDamaged is returned.
int qsm_m::getPostInfo(DB_TXN* tid, const Q_IDXHandler& secIDX, const std::string& term, std::uint32_t& df,
                       std::uint32_t& ttf, char* rankInfo, char* locInfo) {
    postsize_t ps;
    bool exist = false;
    int rc = getPostSize(tid, secIDX, term, ps, exist);
    if (rc != 0) return rc;
    if (!exist) return DB_NOTFOUND;
    df = ps.df;
    ttf = ps.ttf;
    // The buffers were sized from the header totals: links that add up to
    // more (a damaged header) are not copied past them.
    std::uint64_t rankTotal = 0, locTotal = 0;
    for (const linksize_t& link : ps.linkList) {
        rankTotal += link.df;
        if (link.loc_id != 0) locTotal += link.ttf;
    }
    // The rank entries must fill their buffer exactly, while locations may fall short because
    // links without a location list add none. The sums are 64-bit so that large link counts cannot
    // wrap past the check.
    if (rankTotal != ps.df || locTotal > ps.ttf) return kDamaged;
    for (const linksize_t& link : ps.linkList) {
        rc = readRankInfo(tid, secIDX, link.rank_id, link.df, rankInfo);
        if (rc != 0) return rc;
        // Each link's entries follow the previous link's: after a link with df 3, the next one
        // starts at entry 3.
        rankInfo += static_cast<std::size_t>(link.df) * sizeof(rankinfo_t);
        if (link.loc_id != 0) {
            rc = readLocInfo(tid, secIDX, link.loc_id, link.ttf, locInfo);
            if (rc != 0) return rc;
            locInfo += static_cast<std::size_t>(link.ttf) * sizeof(locinfo_t);
        }
    }
    return 0;
}

// Finds the last link whose start_did is not above did; the starts must ascend. With starts 10,
// 20, 30, did 25 gives link 1, did 35 gives link 2, and did 5 returns true with link 0, meaning it
// lies before the first link. An empty list returns false with 0, so callers must rule that out.
bool qsm_m::findLinkNumber(const postsize_t& ps, q_rec_t did, std::int16_t& link_number) {
    link_number = 0;
    const std::size_t n = ps.linkList.size();
    for (std::size_t i = 0; i < n; ++i) {
        q_rec_t start = ps.linkList[i].start_did;
        if (did < start) {
            if (i == 0) return true;
            link_number = static_cast<std::int16_t>(i - 1);
            return false;
        }
        link_number = static_cast<std::int16_t>(i);
        if (did == start) return false;
    }
    return false;
}
