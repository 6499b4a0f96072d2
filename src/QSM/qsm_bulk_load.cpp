// Bulk load of one table (qsm.h: BeginBulkLoad): the document records, the
// document count and the primary-key store are written through write
// cursors that stay open from one document to the next, so that a
// document's records, count and key cost in-place cursor calls instead of
// a cursor opened, locked and closed around every call.
//
// The document stores number their records: the first record of a batch
// is appended as a single put appends it (DB_APPEND), which tells its
// number; the batch's cursor then puts the next ones at the numbers after
// it (DB_KEYLAST), the numbers that appends give while nobody else writes
// the store, as the bulk index's batches put posting blocks.
//
// The cursors take their store's write lock when they open (DB_WRITELOCK,
// as the bulk index's batches and Berkeley DB's own put do), instead of the
// write permission that every put would upgrade to the write lock and give
// back: nobody else writes or reads the store while a cursor is open. That
// lets the session keep the count beside its cursor, and put a key it has
// just looked up and not found without looking again. The count and every
// key are written at their call, so the stores after every document hold
// what separate calls leave. The cursors are closed (and the locks given
// back) by Pause, by End, after every kPauseEvery documents, and before any
// other read or write of this process on the two stores (pause_bulk_for),
// so that other processes' readers and writers get in between batches and
// no call of this process waits for the session's own cursor; they open
// again, re-reading the count, at their next use.
//
// The cursors are transient (DBC_TRANSIENT, as Berkeley DB marks the cursor
// of a single DB->get or DB->put, and keeps over all the puts of one
// DB_MULTIPLE put): a call works on the cursor itself instead of on a
// duplicate that keeps the old position when the call fails. Every failure
// here closes the cursor, and a lookup that finds nothing is followed by a
// put that places the cursor by its key, so no position is relied on after
// a failure; the duplicate and its clean-up were a third of each call.
//
// A load's keys mostly follow one another closely in the key store's order
// ("12346" after "12345"), and the cursor rests on the key it has just
// stored: a step to the stored key after it answers most lookups, since a
// key between the two is not stored. Only a key that sorts before the one
// just stored, or after its successor, is looked up from the store's root.
// The write lock keeps both neighbours true until the put.
//
// Keys rarely arrive in the key store's byte order ("10" sorts between "1"
// and "2"), so a load splits the key store's pages half full, and the store
// came out twice the size of its records. The end of a load that read its
// input to the end and stored at least a quarter of the table's keys
// compacts that store (DB->compact with DB_FREE_SPACE): pages are filled
// again and the emptied ones given back to the file system. A smaller load
// into a large table leaves too few split pages to pay for the walk over
// the whole store, and a load stopped or interrupted gives its stores back
// at once. Records, their bytes and the store's settings stay as they are.
#include <string_view>

#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;
using qsm_code::kDamaged;

namespace qsm_internal {

namespace {

constexpr int kPauseEvery = 1024;
// A compaction pass gives back the pages freed at the file's end; the pages
// a pass empties elsewhere are moved there and given back by the next one.
constexpr int kCompactPasses = 4;

// A write cursor kept on one store; null while paused.
struct Kept {
    DB* db = nullptr;
    DBC* cursor = nullptr;

    int open() {
        if (cursor != nullptr) return 0;
        if (int rc = db->cursor(db, nullptr, &cursor, DB_WRITELOCK); rc != 0) {
            cursor = nullptr;
            return rc;
        }
        cursor->flags |= DBC_TRANSIENT;
        return 0;
    }
    void close() {
        if (cursor != nullptr) cursor->close(cursor);
        cursor = nullptr;
    }
};

}  // namespace

// A record-number store appended to: the number of the next record while
// its cursor is open.
struct Appended {
    Kept store;
    q_rec_t next = 0;
};

struct BulkLoad {
    const Q_TABLEHandler* table = nullptr;
    Kept stats, keys;
    Appended fixed, variable;
    std::uint64_t count = 0;
    bool count_stored = false;
    // The key last looked up through `keys` and not found, while `keys` has
    // stayed open since.
    std::string absent_key;
    bool absent_known = false;
    // The key `keys` rests on after storing it, while `keys` has stayed
    // open since.
    std::string stored_key;
    bool stored_known = false;
    int documents = 0;
    std::uint64_t keys_added = 0;  // by this session

    explicit BulkLoad(const Q_TABLEHandler& t) : table(&t) {
        stats.db = t.STATS_DB;
        keys.db = t.PK_DB;
        fixed.store.db = t.STATIC_SEC_DB;
        variable.store.db = t.VARIABLE_SEC_DB;
    }
    ~BulkLoad() { pause(); }

    void pause() {
        stats.close();
        keys.close();
        fixed.store.close();
        variable.store.close();
        absent_known = false;
        stored_known = false;
        documents = 0;
    }

    bool holds(const DB* db) const {
        return db != nullptr && (db == stats.db || db == keys.db || db == fixed.store.db || db == variable.store.db);
    }

    Appended* appended(const DB* db) {
        return db == nullptr ? nullptr : db == fixed.store.db ? &fixed : db == variable.store.db ? &variable : nullptr;
    }

    // A DB_APPEND put's outcome, the record's number in `recno`.
    int append(Appended& a, const void* data, std::uint32_t size, q_rec_t& recno) {
        DBT v = dbt(data, size);
        if (a.store.cursor == nullptr) {
            q_rec_t r = 0;
            DBT k = bdb::dbt_recno(r);
            if (int rc = a.store.db->put(a.store.db, nullptr, &k, &v, DB_APPEND); rc != 0) return rc;
            recno = r;
            // A cursor that cannot be had leaves the next record to an
            // append of its own.
            if (a.store.open() == 0) a.next = r + 1;
            return 0;
        }
        q_rec_t r = a.next;
        DBT k = bdb::dbt_recno(r);
        if (int rc = a.store.cursor->put(a.store.cursor, &k, &v, DB_KEYLAST); rc != 0) {
            pause();
            return rc;
        }
        recno = r;
        ++a.next;
        return 0;
    }

    // The key's entry into `v` (caller memory): a DB->get's outcome.
    int findKey(const std::string& key, DBT& v) {
        if (keys.cursor != nullptr && stored_known && stored_key < key) {
            stored_known = false;
            switch (stepFrom(key)) {
                case Step::kAbsent:
                    absent_known = true;
                    absent_key = key;
                    return DB_NOTFOUND;
                case Step::kFound: {
                    DBT k = bdb::dbt_out();
                    const int rc = keys.cursor->get(keys.cursor, &k, &v, DB_CURRENT);
                    absent_known = false;
                    if (rc != 0) pause();
                    return rc;
                }
                case Step::kFailed:
                    pause();
                    break;
                case Step::kElsewhere:
                    break;
            }
        }
        stored_known = false;
        if (int rc = keys.open(); rc != 0) return rc;
        DBT k = dbt(key);
        const int rc = keys.cursor->get(keys.cursor, &k, &v, DB_SET);
        absent_known = rc == DB_NOTFOUND;
        if (absent_known) absent_key = key;
        else if (rc != 0) pause();
        return rc;
    }

    enum class Step { kAbsent, kFound, kElsewhere, kFailed };

    // From the stored key the cursor rests on (below `key`), one step on:
    // kAbsent when the next stored key sorts after `key` or there is none,
    // kFound when it is `key` (the cursor on it), kElsewhere when it sorts
    // before `key`.
    Step stepFrom(const std::string& key) {
        DBT k = bdb::dbt_out(), none = bdb::dbt_none();
        const int rc = keys.cursor->get(keys.cursor, &k, &none, DB_NEXT);
        if (rc == DB_NOTFOUND) return Step::kAbsent;
        if (rc != 0) return Step::kFailed;
        // Berkeley DB's default order: bytes as unsigned, a proper prefix
        // first (std::string's order).
        const std::string_view next(static_cast<const char*>(k.data), k.size);
        const int order = next.compare(key);
        return order > 0 ? Step::kAbsent : order == 0 ? Step::kFound : Step::kElsewhere;
    }

    // The outcome of a DB_NOOVERWRITE put of the key's entry.
    int putKey(const std::string& key, const void* entry, std::uint32_t size) {
        const bool absent = keys.cursor != nullptr && absent_known && absent_key == key;
        absent_known = false;
        stored_known = false;
        if (int rc = keys.open(); rc != 0) return rc;
        DBT k = dbt(key);
        if (!absent) {
            // A cursor's put has no DB_NOOVERWRITE: the look comes first,
            // and the cursor's write permission keeps it true for the put.
            DBT found = bdb::dbt_none();
            const int rc = keys.cursor->get(keys.cursor, &k, &found, DB_SET);
            if (rc == 0) return DB_KEYEXIST;
            if (rc != DB_NOTFOUND) {
                pause();
                return rc;
            }
        }
        DBT v = dbt(entry, size);
        const int rc = keys.cursor->put(keys.cursor, &k, &v, DB_KEYFIRST);
        if (rc != 0) {
            pause();
            return rc;
        }
        ++keys_added;
        stored_key = key;
        stored_known = true;
        return 0;
    }

    // IncreaseDocumentCount's result codes: 0, kDamaged or -4107.
    int increaseCount() {
        if (stats.cursor == nullptr) {
            if (stats.open() != 0) return -4107;
            DBT k = dbt(QSM_DOC_COUNT_KEY), v = bdb::dbt_out();
            int rc = stats.cursor->get(stats.cursor, &k, &v, DB_SET);
            if (rc != 0 && rc != DB_NOTFOUND) {
                pause();
                return -4107;
            }
            count_stored = rc == 0;
            count = 0;
            if (count_stored) {
                ByteReader r(v.data, v.size);
                count = r.u64();
                if (!r.ok || r.left() != 0) {
                    pause();
                    return kDamaged;
                }
            }
        }
        ByteWriter w;
        w.u64(count + 1);
        DBT k = dbt(QSM_DOC_COUNT_KEY), v = dbt(w.buf);
        // A count written for the first time leaves the cursor on it.
        if (stats.cursor->put(stats.cursor, &k, &v, count_stored ? DB_CURRENT : DB_KEYFIRST) != 0) {
            pause();
            return -4107;
        }
        count_stored = true;
        ++count;
        if (++documents >= kPauseEvery) pause();
        return 0;
    }

    // The key store compacted when this session stored a quarter of the
    // table's documents' keys or more. Its result is not the load's: every
    // record is stored whether or not the pages are filled again.
    void compactKeys() {
        pause();
        if (keys_added == 0 || keys_added * 4 < count) return;
        for (int pass = 0; pass < kCompactPasses; ++pass) {
            DB_COMPACT c{};
            if (keys.db->compact(keys.db, nullptr, nullptr, nullptr, &c, DB_FREE_SPACE, nullptr) != 0 ||
                c.compact_pages_truncated == 0)
                break;
        }
    }
};

}  // namespace qsm_internal

using qsm_internal::BulkLoad;

int qsm_m::BeginBulkLoad(const Q_TABLEHandler& table) {
    note_tables_changed();
    EndBulkLoad();
    bulk_loaded_table_ = table.STATS_DB;
    // Logging mode has its own locking; XML tables write their root list
    // into the same store during a load: both keep the separate calls.
    if (QDBH.logging || table.Type || table.STATS_DB == nullptr || table.PK_DB == nullptr) return 0;
    bulk_load_ = std::make_shared<BulkLoad>(table);
    return 0;
}

void qsm_m::PauseBulkLoad() {
    if (bulk_load_) bulk_load_->pause();
}

void qsm_m::EndBulkLoad(bool finished) {
    if (bulk_load_ && finished) bulk_load_->compactKeys();
    bulk_load_.reset();
}

BulkLoad* qsm_m::bulk_load_for(DB_TXN* txn, const Q_TABLEHandler& table) const {
    BulkLoad* b = bulk_load_.get();
    return b != nullptr && txn == nullptr && b->table->STATS_DB == table.STATS_DB ? b : nullptr;
}

void qsm_m::pause_bulk_for(const DB* db) {
    if (bulk_load_ && bulk_load_->holds(db)) bulk_load_->pause();
}

int qsm_m::bulk_count(BulkLoad& b) { return b.increaseCount(); }

int qsm_m::append_document_record(DB_TXN* txn, const Q_TABLEHandler& table, DB* db, const std::string& bytes,
                                  q_rec_t& recno) {
    if (BulkLoad* b = bulk_load_for(txn, table))
        if (qsm_internal::Appended* a = b->appended(db))
            return b->append(*a, bytes.data(), static_cast<std::uint32_t>(bytes.size()), recno);
    return putRecord(txn, db, static_cast<int>(bytes.size()), bytes.data(), recno);
}

int qsm_m::bulk_find_key(BulkLoad& b, const std::string& key, DBT& entry) { return b.findKey(key, entry); }

int qsm_m::bulk_put_key(BulkLoad& b, const std::string& key, const void* entry, std::uint32_t size) {
    return b.putKey(key, entry, size);
}
