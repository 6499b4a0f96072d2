// Bulk load of one table (qsm.h: BeginBulkLoad): the document count is
// written through a write cursor that stays open on it from one document to
// the next, so that an insert's count costs one in-place write instead of a
// cursor, a lookup, a write and a close.
//
// Concurrent-store mode gives a write cursor the store's single write
// permission for as long as it is open: nobody else writes the count
// meanwhile, which is what lets the session keep the count beside the
// cursor. Readers are not held up, and the count is still written at every
// insert, so the stored count after every document is the one separate
// calls leave. The cursor is closed (and the permission given back) by
// Pause, by End and after every kPauseEvery documents, so that other writers
// of the store get their turn; it opens again, re-reading the count, at the
// next insert.
#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;
using qsm_code::kDamaged;

namespace qsm_internal {

namespace {

constexpr int kPauseEvery = 1024;

}  // namespace

struct BulkLoad {
    const Q_TABLEHandler* table = nullptr;
    DBC* stats = nullptr;
    std::uint64_t count = 0;
    bool count_stored = false;
    int documents = 0;

    ~BulkLoad() { pause(); }

    void pause() {
        if (stats != nullptr) stats->close(stats);
        stats = nullptr;
        documents = 0;
    }

    // IncreaseDocumentCount's result codes: 0, kDamaged or -4107.
    int increaseCount() {
        if (stats == nullptr) {
            DB* db = table->STATS_DB;
            if (db->cursor(db, nullptr, &stats, DB_WRITECURSOR) != 0) {
                stats = nullptr;
                return -4107;
            }
            DBT k = dbt(QSM_DOC_COUNT_KEY), v = bdb::dbt_out();
            int rc = stats->get(stats, &k, &v, DB_SET);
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
        if (stats->put(stats, &k, &v, count_stored ? DB_CURRENT : DB_KEYFIRST) != 0) {
            pause();
            return -4107;
        }
        count_stored = true;
        ++count;
        if (++documents >= kPauseEvery) pause();
        return 0;
    }
};

}  // namespace qsm_internal

using qsm_internal::BulkLoad;

int qsm_m::BeginBulkLoad(const Q_TABLEHandler& table) {
    EndBulkLoad();
    // Logging mode has its own locking; XML tables write their root list
    // into the same store during a load: both keep the separate calls.
    if (QDBH.logging || table.Type || table.STATS_DB == nullptr) return 0;
    auto b = std::make_shared<BulkLoad>();
    b->table = &table;
    bulk_load_ = std::move(b);
    return 0;
}

void qsm_m::PauseBulkLoad() {
    if (bulk_load_) bulk_load_->pause();
}

void qsm_m::EndBulkLoad() { bulk_load_.reset(); }

BulkLoad* qsm_m::bulk_load_for(DB_TXN* txn, const Q_TABLEHandler& table) const {
    BulkLoad* b = bulk_load_.get();
    return b != nullptr && txn == nullptr && b->table->STATS_DB == table.STATS_DB ? b : nullptr;
}

int qsm_m::bulk_count(BulkLoad& b) { return b.increaseCount(); }
