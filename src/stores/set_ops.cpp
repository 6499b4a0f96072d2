// Storing, finding and reading result sets (the record layouts are described
// in stores/set_m.h). Every operation takes the store's lock once, for its
// table accesses only: what it writes is made before the lock is taken, and
// what it read is decoded after it is released, since every other process's
// store operation may be waiting meanwhile.
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "set_lock.h"
#include "set_wake.h"
#include "stores/set_m.h"
#include "store_common.h"

using bdb::MallocDbt;
using stores::le32;
using stores::SetFileLock;

namespace {

constexpr std::size_t kQueryRecordSize = 16;
constexpr std::size_t kMetaHeaderSize = 24;
constexpr std::uint64_t kMaxRecord = std::numeric_limits<u_int32_t>::max();
// Pages of up to 1,024 hits are read without an allocation.
constexpr std::size_t kSmallPageBytes = 1024 * SET_POST_STORED_SIZE;

int get_record(DB* db, DBT& key, MallocDbt& out) { return db->get(db, nullptr, &key, &out.d, 0); }

// The first 16 bytes of a query record, into the caller's memory (no
// allocation while the store's lock is held): 0 only for a record of 16
// bytes or more, DB_NOTFOUND for a key not stored, another code otherwise.
int get_query_record(DB* db, DBT& key, unsigned char (&rec)[kQueryRecordSize]) {
    DBT data = bdb::dbt_partial_user(rec, 0, kQueryRecordSize);
    const int rc = db->get(db, nullptr, &key, &data, 0);
    if (rc != 0) return rc;
    return data.size == kQueryRecordSize ? 0 : EINVAL;
}

// The set meta record's texts, checked against the record's size.
struct MetaRecord {
    std::uint32_t setDF = 0;
    std::uint32_t estimatedDF = 0;
    std::string texts[4];  // set key, query, stop words, terms

    bool parse(const MallocDbt& rec) {
        if (rec.size() < kMetaHeaderSize) return false;
        const unsigned char* b = rec.bytes();
        setDF = le32(b);
        estimatedDF = le32(b + 4);
        std::uint64_t at = kMetaHeaderSize;
        for (int i = 0; i < 4; ++i) {
            const std::uint64_t len = le32(b + 8 + 4 * i);
            if (at + len > rec.size()) return false;
            texts[i].assign(reinterpret_cast<const char*>(b + at), static_cast<std::size_t>(len));
            at += len;
        }
        return true;
    }
};

void append_hits(const unsigned char* bytes, std::size_t count, std::vector<set_post_t>& hits) {
    hits.reserve(hits.size() + count);
    for (std::size_t i = 0; i < count; ++i) hits.push_back(set_post_load(bytes + i * SET_POST_STORED_SIZE));
}

}  // namespace

int set_m::Set_insert(const std::string& setKey, const std::string& query, const unsigned& estimatedDF,
                      const std::vector<set_post_t>& hits, const std::string& stopWords, const std::string& terms,
                      q_rec_t& setNumber) {
    if (distributed_set) return -8112;
    // The records are made before the lock is taken: every other process's
    // store operation waits while it is held. Each is coded in one pass into
    // memory sized once, which its descriptor then points at.
    const bool fits = std::uint64_t(hits.size()) * SET_POST_STORED_SIZE <= kMaxRecord;
    const std::uint32_t n = static_cast<std::uint32_t>(hits.size());
    const std::size_t arraySize = fits ? hits.size() * SET_POST_STORED_SIZE : 0;
    const std::unique_ptr<unsigned char[]> array = std::make_unique_for_overwrite<unsigned char[]>(arraySize);
    if (fits) {
        unsigned char* out = array.get();
        for (const set_post_t *h = hits.data(), *end = h + hits.size(); h != end; ++h, out += SET_POST_STORED_SIZE)
            set_post_store(*h, out);
    }
    const std::string* const texts[4] = {&setKey, &query, &stopWords, &terms};
    std::uint64_t metaSize = kMetaHeaderSize;
    bool metaFits = true;
    for (const std::string* t : texts) {
        metaFits = metaFits && t->size() <= kMaxRecord;
        metaSize += t->size();
    }
    metaFits = metaFits && metaSize <= kMaxRecord;
    const std::size_t metaBytes = metaFits ? static_cast<std::size_t>(metaSize) : 0;
    const std::unique_ptr<unsigned char[]> meta = std::make_unique_for_overwrite<unsigned char[]>(metaBytes);
    if (metaFits) {
        unsigned char* m = meta.get();
        stores::put_le32(m, n);
        stores::put_le32(m + 4, estimatedDF);
        std::size_t at = kMetaHeaderSize;
        for (int i = 0; i < 4; ++i) {
            stores::put_le32(m + 8 + 4 * i, static_cast<std::uint32_t>(texts[i]->size()));
            if (!texts[i]->empty()) std::memcpy(m + at, texts[i]->data(), texts[i]->size());
            at += texts[i]->size();
        }
    }

    SetFileLock lock(lock_file(), true);
    if (!lock.held()) return -8110;
    auto fail = [&] { return lock.release(-8101, -8111); };
    if (SETDB.QUERY_DB == nullptr) return fail();
    if (!fits) return fail();

    // The check point plays no part in storing a set: it is read by the
    // lookups only. The count of sets is read only for a new key, the one
    // store that changes it.
    DBT qkey = bdb::dbt(setKey);
    unsigned char qrec[kQueryRecordSize];
    const int found = get_query_record(SETDB.QUERY_DB, qkey, qrec);
    if (found != 0 && found != DB_NOTFOUND) return fail();
    unsigned cur = 0, t = 0;
    if (get_time_sequence(t)) return fail();
    DBT hitData = bdb::dbt(array.get(), arraySize);

    if (found == DB_NOTFOUND) {
        if (!metaFits) return fail();
        if (get_cur_setnumber(cur)) return fail();

        db_recno_t recno = 0;
        DBT rkey = bdb::dbt_recno(recno);
        if (SETDB.SETPOST_DB->put(SETDB.SETPOST_DB, nullptr, &rkey, &hitData, DB_APPEND)) return fail();
        setNumber = recno;

        // The query record: the caller's counts, the set number the append
        // gave and the stamp.
        stores::put_le32(qrec, n);
        stores::put_le32(qrec + 4, estimatedDF);
        stores::put_le32(qrec + 8, recno);
        stores::put_le32(qrec + 12, t);
        DBT qnew = bdb::dbt(qrec, sizeof qrec);
        if (SETDB.QUERY_DB->put(SETDB.QUERY_DB, nullptr, &qkey, &qnew, DB_NOOVERWRITE)) return fail();

        unsigned char nkey[4];
        stores::put_le32(nkey, recno);
        DBT mkey = bdb::dbt(nkey, sizeof nkey);
        DBT mdata = bdb::dbt(meta.get(), metaBytes);
        if (SETDB.SETNUM_DB->put(SETDB.SETNUM_DB, nullptr, &mkey, &mdata, DB_NOOVERWRITE)) return fail();

        if (put_counter(SET_CUR_SETNUMBER, cur + 1, true) || put_counter(SET_TIME_SEQUENCE, t + 1, true))
            return fail();
        const int rc = lock.release(0, -8111);
        wake_waiters(setKey);
        return rc;
    }

    // The key is stored already: it keeps its set number and texts and takes
    // the new hits, counts and stamp. The query record's counts and stamp go
    // in one partial write of its 16 bytes (the set number written back as
    // it was read under this lock), the meta record's counts in one of its
    // first 8 bytes when either count changed.
    const std::uint32_t s = le32(qrec + 8);
    setNumber = s;
    const bool countsChanged = n != le32(qrec) || estimatedDF != le32(qrec + 4);
    stores::put_le32(qrec, n);
    stores::put_le32(qrec + 4, estimatedDF);
    stores::put_le32(qrec + 12, t);
    DBT qnew = bdb::dbt_partial(qrec, sizeof qrec, 0, sizeof qrec);
    if (SETDB.QUERY_DB->put(SETDB.QUERY_DB, nullptr, &qkey, &qnew, 0)) return fail();
    unsigned char nkey[4];
    stores::put_le32(nkey, s);
    DBT mkey = bdb::dbt(nkey, sizeof nkey);
    DBT counts = bdb::dbt_partial(qrec, 8, 0, 8);
    if (countsChanged && SETDB.SETNUM_DB->put(SETDB.SETNUM_DB, nullptr, &mkey, &counts, 0)) return fail();
    db_recno_t recno = s;
    DBT rkey = bdb::dbt_recno(recno);
    if (SETDB.SETPOST_DB->put(SETDB.SETPOST_DB, nullptr, &rkey, &hitData, 0)) return fail();
    if (put_counter(SET_TIME_SEQUENCE, t + 1, true)) return fail();
    const int rc = lock.release(0, -8111);
    wake_waiters(setKey);
    return rc;
}

int set_m::Set_find(const std::string& setKey, q_rec_t& setNumber, unsigned& setDF, unsigned& estimatedDF) {
    const std::uint64_t mark = table_change_mark();
    SetFileLock lock(lock_file(), false);
    if (!lock.held()) return -8100;
    auto done = [&](int rc) { return lock.release(rc, -8100); };
    auto zeros = [&](int rc) {
        setNumber = 0;
        setDF = 0;
        estimatedDF = 0;
        return done(rc);
    };
    if (SETDB.QUERY_DB == nullptr) return done(-8100);
    if (follow_table_changes(mark) != 0) return done(-8100);

    DBT qkey = bdb::dbt(setKey);
    unsigned char qrec[kQueryRecordSize];
    const int rc = get_query_record(SETDB.QUERY_DB, qkey, qrec);
    if (rc == DB_NOTFOUND) return zeros(0);
    if (rc != 0) return done(-8100);
    unsigned checkPoint = 0;
    if (get_check_point(checkPoint)) return done(-8100);
    if (le32(qrec + 12) < checkPoint) return zeros(-8105);
    setDF = le32(qrec);
    estimatedDF = le32(qrec + 4);
    setNumber = le32(qrec + 8);
    if (setNumber != 0) m_foundKey = setKey;
    return done(0);
}

int set_m::check_dirty(const q_rec_t& setNumber, bool& dirty) {
    const std::uint64_t mark = table_change_mark();
    SetFileLock lock(lock_file(), false);
    if (!lock.held()) return -8100;
    auto fail = [&] { return lock.release(-8100, -8111); };
    if (SETDB.SETNUM_DB == nullptr) return fail();
    if (follow_table_changes(mark) != 0) return fail();

    unsigned char nkey[4];
    stores::put_le32(nkey, setNumber);
    DBT mkey = bdb::dbt(nkey, sizeof nkey);
    MallocDbt meta;
    const int rc = get_record(SETDB.SETNUM_DB, mkey, meta);
    if (rc == DB_NOTFOUND) dirty = true;
    if (rc != 0) return fail();
    MetaRecord m;
    if (!m.parse(meta)) return fail();
    DBT qkey = bdb::dbt(m.texts[0]);
    unsigned char qrec[kQueryRecordSize];
    if (get_query_record(SETDB.QUERY_DB, qkey, qrec)) return fail();
    unsigned checkPoint = 0;
    if (get_check_point(checkPoint)) return fail();
    dirty = le32(qrec + 12) < checkPoint;
    return lock.release(0, -8111);
}

int set_m::Set_read(const q_rec_t& setNumber, unsigned& estimatedDF, std::vector<set_post_t>& hits) {
    if (distributed_set) return -8112;
    SetFileLock lock(lock_file(), false);
    if (!lock.held()) return -8110;
    auto fail = [&] {
        estimatedDF = 0;
        hits.clear();
        return lock.release(-8102, -8111);
    };
    if (SETDB.SETNUM_DB == nullptr) return fail();

    unsigned char nkey[4];
    stores::put_le32(nkey, setNumber);
    DBT mkey = bdb::dbt(nkey, sizeof nkey);
    MallocDbt meta, array;
    db_recno_t recno = setNumber;
    DBT rkey = bdb::dbt_recno(recno);
    if (get_record(SETDB.SETNUM_DB, mkey, meta) || meta.size() < 8) return fail();
    if (get_record(SETDB.SETPOST_DB, rkey, array)) return fail();
    // The records read are this call's own: they are decoded after the lock.
    if (const int rc = lock.release(0, -8111)) return rc;
    // A hit array shorter than the meta record's count (a store cut short)
    // gives the hits it holds.
    const std::size_t n = std::min<std::size_t>(le32(meta.bytes()), array.size() / SET_POST_STORED_SIZE);
    estimatedDF = le32(meta.bytes() + 4);
    append_hits(array.bytes(), n, hits);
    return 0;
}

int set_m::Set_meta(const q_rec_t& setNumber, unsigned& estimatedDF, std::string& setKey, std::string& query,
                    std::string& stopWords, std::string& terms) {
    unsigned setDF = 0;
    return Set_meta(setNumber, setDF, estimatedDF, setKey, query, stopWords, terms);
}

int set_m::Set_meta(const q_rec_t& setNumber, unsigned& setDF, unsigned& estimatedDF, std::string& setKey,
                    std::string& query, std::string& stopWords, std::string& terms) {
    SetFileLock lock(lock_file(), false);
    if (!lock.held()) return -8110;
    auto fail = [&] { return lock.release(-8103, -8111); };
    if (SETDB.SETNUM_DB == nullptr) return fail();

    unsigned char nkey[4];
    stores::put_le32(nkey, setNumber);
    DBT mkey = bdb::dbt(nkey, sizeof nkey);
    MallocDbt meta;
    if (get_record(SETDB.SETNUM_DB, mkey, meta)) return fail();
    // The record read is this call's own: its texts are cut out after the
    // lock.
    if (const int rc = lock.release(0, -8111)) return rc;
    MetaRecord m;
    if (!m.parse(meta)) return -8103;
    setDF = m.setDF;
    estimatedDF = m.estimatedDF;
    setKey = std::move(m.texts[0]);
    query = std::move(m.texts[1]);
    stopWords = std::move(m.texts[2]);
    terms = std::move(m.texts[3]);
    return 0;
}

int set_m::Set_page(const q_rec_t& setNumber, const unsigned& start, const int& count, std::vector<set_post_t>& hits) {
    if (distributed_set) return -8112;
    SetFileLock lock(lock_file(), false);
    if (!lock.held()) return -8110;
    auto fail = [&] {
        hits.clear();
        return lock.release(-8104, -8111);
    };
    if (SETDB.SETPOST_DB == nullptr) return fail();

    // Offsets in 64 bits: a start past what a record can hold lies beyond the
    // set's end, and reads nothing but the set's existence.
    const std::uint64_t offset = std::uint64_t(start) * SET_POST_STORED_SIZE;
    std::uint64_t length = count > 0 ? std::uint64_t(count) * SET_POST_STORED_SIZE : 0;
    if (offset > kMaxRecord)
        length = 0;
    else
        length = std::min(length, kMaxRecord - offset);
    db_recno_t recno = setNumber;
    DBT rkey = bdb::dbt_recno(recno);
    const u_int32_t doff = offset > kMaxRecord ? 0 : static_cast<u_int32_t>(offset);
    // A page of the usual size is read into this frame's memory, a larger
    // one into memory Berkeley DB allocates; either is decoded after the
    // lock.
    unsigned char small[kSmallPageBytes];
    MallocDbt large;
    DBT part = bdb::dbt_partial_user(small, doff, static_cast<u_int32_t>(length));
    DBT* into = &part;
    if (length > sizeof small) {
        large.d.flags |= DB_DBT_PARTIAL;
        large.d.doff = doff;
        large.d.dlen = static_cast<u_int32_t>(length);
        into = &large.d;
    }
    if (SETDB.SETPOST_DB->get(SETDB.SETPOST_DB, nullptr, &rkey, into, 0)) return fail();
    if (const int rc = lock.release(0, -8111)) return rc;
    append_hits(static_cast<const unsigned char*>(into->data), into->size / SET_POST_STORED_SIZE, hits);
    return 0;
}
