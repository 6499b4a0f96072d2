// Per-table user weights: one record of the table's STATS_TABLE.
//
// Key: the 26 bytes "QUARVEL_USER_WEIGHTING_KEY" (no NUL). Value: packed
// 12-byte entries, no header and no gaps: u32 document id (little-endian),
// then the weight as a 64-bit IEEE double (little-endian). Entries keep
// their insertion order; a deletion closes its gap; an id occurs once. The
// entry count is the value length / 12. Example: inserting (7, 0.5) into a
// table without the record stores 07 00 00 00 00 00 00 00 00 00 E0 3F.
//
// Changes are partial puts (an entry appended, replaced or cut out) made
// under the same lock as the read that decided them: a write cursor in
// concurrent-store mode, which holds the store's single write lock, and a
// DB_RMW read in one transaction (the caller's, else one of our own) in
// logging mode. Nothing is written before that single put, so a refusal
// leaves the record as it was. A record whose length is not a whole number
// of entries is damaged: reads and changes answer kDamaged for it.
#include <cstring>

#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;
using bdb::dbt_out;
using qsm_code::kDamaged;
using qsm_internal::get_u32;
using qsm_internal::put_u32;

namespace {

constexpr std::uint32_t kEntry = 12;

enum class Change { Insert, Delete, Update };

// The code of a change that cannot be made.
int failure_code(Change what) { return what == Change::Insert ? -4500 : what == Change::Delete ? -4501 : -4502; }

constexpr long kNoEntry = -1;

void pack_entry(unsigned char* b, std::uint32_t did, double weight) {
    put_u32(b, did);
    std::memcpy(b + 4, &weight, 8);
}

// Byte offset of the first entry of `did`, or kNoEntry.
long find_entry(const void* data, std::uint32_t size, std::uint32_t did) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::uint32_t off = 0; off + kEntry <= size; off += kEntry)
        if (get_u32(p + off) == did) return static_cast<long>(off);
    return kNoEntry;
}

// The record of the table into `rec` (empty and 0 when the key is absent);
// else kDamaged or read_value's code.
int read_record(DB_TXN* txn, DB* db, std::string& rec) {
    rec.clear();
    int rc = qsm_internal::read_value(db, txn, QSM_USER_WEIGHTING_KEY, rec);
    if (rc == 0 && rec.size() % kEntry != 0) return kDamaged;
    return rc == DB_NOTFOUND ? 0 : rc;
}

// The read and the one put of a change, on a cursor that holds the lock.
int change_at_cursor(DBC* c, bool logging, Change what, std::uint32_t did, double weight) {
    const int put_failed = failure_code(what);
    const std::string key = QSM_USER_WEIGHTING_KEY;
    DBT k = dbt(key), v = dbt_out();
    int rc = c->get(c, &k, &v, DB_SET | (logging ? DB_RMW : 0));
    if (rc != 0 && rc != DB_NOTFOUND) return rc;
    const bool exists = rc == 0;
    if (exists && v.size % kEntry != 0) return kDamaged;
    const long at = exists ? find_entry(v.data, v.size, did) : kNoEntry;

    unsigned char entry[kEntry];
    pack_entry(entry, did, weight);
    DBT nv = dbt(entry, what == Change::Delete ? 0 : kEntry);
    if (what == Change::Insert) {
        if (at >= 0) return -4503;
        if (!exists) return c->put(c, &k, &nv, DB_KEYFIRST) == 0 ? 0 : put_failed;
        nv = bdb::dbt_partial(entry, kEntry, v.size / kEntry * kEntry, 0);  // after the last whole entry
    } else {
        if (at < 0) return -4110;
        nv = bdb::dbt_partial(entry, nv.size, static_cast<u_int32_t>(at), kEntry);
    }
    return c->put(c, &k, &nv, DB_CURRENT) == 0 ? 0 : put_failed;
}

int change(qsm_m& q, DB_TXN* txn, const Q_TABLEHandler& table, Change what, std::uint32_t did, double weight) {
    DB* db = table.STATS_DB;
    if (db == nullptr) return failure_code(what);
    const bool logging = q.QDBH.logging;
    DB_TXN* own = nullptr;
    if (logging && txn == nullptr) {
        if (q.BeginXct(nullptr, &own) != 0) return -4230;
        txn = own;
    }
    DBC* c = nullptr;
    int result;
    if (db->cursor(db, txn, &c, logging ? 0 : DB_WRITECURSOR) != 0) {
        result = -4140;
    } else {
        result = change_at_cursor(c, logging, what, did, weight);
        if (c->close(c) != 0 && result == 0) result = -4141;
    }
    if (own != nullptr) {
        if (result == 0)
            result = q.CommitXct(own);
        else
            q.AbortXct(own);
    }
    return result;
}

}  // namespace

int qsm_m::Insert_User_Weighting(DB_TXN* txn, const Q_TABLEHandler& table, unsigned did, double weight) {
    note_tables_changed();
    return change(*this, txn, table, Change::Insert, did, weight);
}

int qsm_m::Delete_User_Weighting(DB_TXN* txn, const Q_TABLEHandler& table, unsigned did) {
    note_tables_changed();
    return change(*this, txn, table, Change::Delete, did, 0.0);
}

int qsm_m::Update_User_Weighting(DB_TXN* txn, const Q_TABLEHandler& table, unsigned did, double weight) {
    note_tables_changed();
    return change(*this, txn, table, Change::Update, did, weight);
}

int qsm_m::Find_User_Weighting(DB_TXN* txn, const Q_TABLEHandler& table, unsigned did, double& weight, bool& found) {
    found = false;
    weight = 0.0;
    std::string rec;
    int rc = read_record(txn, table.STATS_DB, rec);
    if (rc != 0) return rc;
    long at = find_entry(rec.data(), static_cast<std::uint32_t>(rec.size()), did);
    if (at >= 0) {
        std::memcpy(&weight, rec.data() + at + 4, 8);
        found = true;
    }
    return 0;
}

int qsm_m::User_WeightList(DB_TXN* txn, const Q_TABLEHandler& table, std::map<unsigned, double>& list) {
    std::string rec;
    int rc = read_record(txn, table.STATS_DB, rec);
    if (rc != 0) return rc;
    for (std::size_t off = 0; off + kEntry <= rec.size(); off += kEntry) {
        double w;
        std::memcpy(&w, rec.data() + off + 4, 8);
        list.emplace(get_u32(rec.data() + off), w);  // the first occurrence wins
    }
    return 0;
}
