// Record primitives on the record-number stores (the key is the 4-byte
// record number) and the fixed-record length of a schema. A null store or
// a negative size answers kBadArgument; Berkeley DB's codes pass through.
#include <climits>

#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;
using qsm_code::kBadArgument;
using qsm_code::kDamaged;

int qsm_m::getRecord(DB_TXN* txn, DB* db, const q_rec_t& recno, void* buf, std::uint32_t bufSize) {
    if (db == nullptr || buf == nullptr) return kBadArgument;
    q_rec_t r = recno;
    DBT k = dbt(&r, sizeof r), v = bdb::dbt_user(buf, bufSize);
    return db->get(db, txn, &k, &v, 0);
}

int qsm_m::putRecord(DB_TXN* txn, DB* db, int size, const void* data, q_rec_t& recno) {
    if (db == nullptr || size < 0) return kBadArgument;
    q_rec_t r = 0;
    DBT k = bdb::dbt_recno(r), v = dbt(data, static_cast<std::size_t>(size));
    int rc = db->put(db, txn, &k, &v, DB_APPEND);
    if (rc == 0) recno = r;
    return rc;
}

int qsm_m::delRecord(DB_TXN* txn, DB* db, const q_rec_t& recno) {
    if (db == nullptr) return kBadArgument;
    q_rec_t r = recno;
    DBT k = dbt(&r, sizeof r);
    return db->del(db, txn, &k, 0);
}

int qsm_m::updateRecord(DB_TXN* txn, DB* db, const q_rec_t& recno, int oldSize, int newSize, const void* data) {
    if (db == nullptr || oldSize < 0 || newSize < 0) return kBadArgument;
    q_rec_t r = recno;
    DBT k = dbt(&r, sizeof r),
        v = bdb::dbt_partial(data, static_cast<std::size_t>(newSize), 0, static_cast<u_int32_t>(oldSize));
    return db->put(db, txn, &k, &v, 0);
}

int qsm_m::varRecordLen(DB_TXN* txn, DB* db, const q_rec_t& recno, int& length) {
    if (db == nullptr) return kBadArgument;
    q_rec_t r = recno;
    unsigned char b[4] = {0, 0, 0, 0};
    DBT k = dbt(&r, sizeof r), v = bdb::dbt_partial_user(b, 0, sizeof b);
    int rc = db->get(db, txn, &k, &v, 0);
    if (rc != 0) return rc;
    // Shorter than its length prefix, or a prefix no record can have.
    if (v.size != 4 || qsm_internal::get_u32(b) > static_cast<std::uint32_t>(INT_MAX) - 4) return kDamaged;
    length = static_cast<int>(qsm_internal::get_u32(b));
    return 0;
}

int qsm_m::fixRecordLen(const Q_TABLE_SCHEMA& schema, int& length) {
    int n = 0;
    for (const Basic_Section& b : schema.BS) n += qsm_internal::fixed_width(b);
    length = n;
    return 0;
}
