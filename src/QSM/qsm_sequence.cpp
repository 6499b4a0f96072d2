// Named sequences of a table: SEQ_TABLE maps the name's bytes to the next
// value to hand out (uint32 LE). A draw with advance reads and stores the
// value in one step (qsm_internal::update_value), so two processes never
// draw the same number. A value that is not 4 bytes is damaged: reads answer
// kDamaged for it; SetSequence replaces it.
#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;
using bdb::dbt_out;
using qsm_code::kDamaged;
using qsm_internal::get_u32;
using qsm_internal::put_u32;

int qsm_m::SetSequence(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& name, const std::uint32_t value) {
    if (value == 0 || table.SEQ_DB == nullptr) return -4035;
    unsigned char b[4];
    put_u32(b, value);
    DBT k = dbt(name), v = dbt(b, sizeof b);
    return table.SEQ_DB->put(table.SEQ_DB, txn, &k, &v, 0) == 0 ? 0 : -4035;
}

int qsm_m::GetSequence(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& name, std::uint32_t& value,
                       bool advance) {
    DB* db = table.SEQ_DB;
    if (db == nullptr) return -4035;
    if (!advance) {
        unsigned char b[4] = {0};
        DBT k = dbt(name), v = bdb::dbt_user(b, sizeof b);
        int rc = db->get(db, txn, &k, &v, 0);
        if (rc == DB_NOTFOUND) return -4400;
        if (rc == DB_BUFFER_SMALL || (rc == 0 && v.size != 4)) return kDamaged;
        if (rc != 0) return -4035;
        value = get_u32(b);
        return 0;
    }

    bool missing = false, damaged = false;
    auto draw = [&](const DBT* cur, std::string& next) {
        missing = cur == nullptr;
        damaged = cur != nullptr && cur->size != 4;
        if (missing || damaged) return false;
        value = get_u32(cur->data);
        next.assign(4, '\0');
        put_u32(next.data(), value + 1);
        return true;
    };
    switch (qsm_internal::update_value(QDBH.dbenv, QDBH.logging, db, txn, name, draw)) {
        case qsm_internal::Update::kDone: return 0;
        case qsm_internal::Update::kRefused: return missing ? -4400 : damaged ? kDamaged : -4035;
        case qsm_internal::Update::kReadFailed: return -4035;
        case qsm_internal::Update::kWriteFailed: break;
    }
    return -4036;
}

int qsm_m::AllSequence(DB_TXN*, const Q_TABLEHandler& table, std::vector<std::string>& names,
                       std::vector<std::uint32_t>& values) {
    DBC* c = nullptr;
    if (CreateCursor(table.SEQ_DB, &c) != 0) return -4140;
    DBT k = dbt_out(), v = dbt_out();
    int rc;
    while ((rc = c->get(c, &k, &v, DB_NEXT)) == 0) {
        if (v.size != 4) {
            rc = kDamaged;
            break;
        }
        names.emplace_back(static_cast<char*>(k.data), k.size);
        values.push_back(get_u32(v.data));
    }
    if (CloseCursor(c) != 0) return -4141;
    return rc == DB_NOTFOUND ? 0 : rc;
}

int qsm_m::DelSequence(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& name) {
    if (table.SEQ_DB == nullptr) return -4400;
    DBT k = dbt(name);
    return table.SEQ_DB->del(table.SEQ_DB, txn, &k, 0) == 0 ? 0 : -4400;
}
