// Read-modify-write of one value of a B-tree store with no other writer
// between the read and the write, shared by the sequence draw and the
// document count.
#include "qsm_internal.h"

using bdb::dbt;
using bdb::dbt_out;

namespace qsm_internal {

Update update_value(DB_ENV* env, bool logging, DB* db, DB_TXN* txn, const std::string& key,
                    const std::function<bool(const DBT* value, std::string& next)>& next) {
    if (db == nullptr) return Update::kReadFailed;
    DB_TXN* own = nullptr;
    if (logging && txn == nullptr) {
        if (env == nullptr || env->txn_begin(env, nullptr, &own, 0) != 0) return Update::kReadFailed;
        txn = own;
    }
    // Concurrent-store mode: a write cursor holds the store's single write
    // lock from the read to the write. Logging mode: the read takes a write
    // lock (DB_RMW) kept until the transaction ends, so two writers never
    // both hold a read lock that each then waits to upgrade.
    DBC* c = nullptr;
    Update result;
    if (db->cursor(db, txn, &c, logging ? 0 : DB_WRITECURSOR) != 0) {
        result = Update::kReadFailed;
    } else {
        DBT k = dbt(key), v = dbt_out();
        int rc = c->get(c, &k, &v, DB_SET | (logging ? DB_RMW : 0));
        std::string value;
        if (rc != 0 && rc != DB_NOTFOUND) {
            result = Update::kReadFailed;
        } else if (!next(rc == 0 ? &v : nullptr, value)) {
            result = Update::kRefused;
        } else {
            DBT nv = dbt(value);
            rc = c->put(c, &k, &nv, rc == 0 ? DB_CURRENT : DB_KEYFIRST);
            result = rc == 0 ? Update::kDone : Update::kWriteFailed;
        }
        if (c->close(c) != 0 && result == Update::kDone) result = Update::kWriteFailed;
    }
    if (own != nullptr) {
        if (result == Update::kDone) {
            if (own->commit(own, 0) != 0) result = Update::kWriteFailed;
        } else {
            own->abort(own);
        }
    }
    return result;
}

}  // namespace qsm_internal
