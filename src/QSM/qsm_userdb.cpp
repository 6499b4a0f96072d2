// The catalog's user store ("META_INFO": text keys and values, stored as
// their bytes without NUL, beside the version entry), the database version
// and cursors.
#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;
using bdb::dbt_out;

int qsm_m::InsertKey_UserDB(DB_TXN* txn, const std::string& key, const std::string& value) {
    if (QDBH.meta_info == nullptr) return -4223;
    DBT k = dbt(key), v = dbt(value);
    // DB_NOOVERWRITE refuses a key that is already stored, so changing a value takes a delete
    // first; a duplicate and a store failure both answer -4223.
    return QDBH.meta_info->put(QDBH.meta_info, txn, &k, &v, DB_NOOVERWRITE) == 0 ? 0 : -4223;
}

// Passes on Berkeley DB's own code, so a caller can tell DB_NOTFOUND from a real failure. `value`
// is assigned only on success, and an empty stored value gives an empty string with 0.
int qsm_internal::read_value(DB* db, DB_TXN* txn, const std::string& key, std::string& value) {
    if (db == nullptr) return qsm_code::kBadArgument;
    DBT k = dbt(key), v = bdb::dbt_malloc();
    int rc = db->get(db, txn, &k, &v, 0);
    if (rc != 0) return rc;
    value.assign(static_cast<char*>(v.data), v.size);
    std::free(v.data);
    return 0;
}

// Appends to `keys` without clearing it, in the store's key order. When the walk fails midway, the
// keys gathered so far stay in the list.
int qsm_internal::append_keys(DB* db, std::vector<std::string>& keys) {
    DBC* c = nullptr;
    if (db == nullptr || db->cursor(db, nullptr, &c, 0) != 0) return -4140;
    DBT k = dbt_out(), v = dbt_out();
    int rc;
    while ((rc = c->get(c, &k, &v, DB_NEXT)) == 0) keys.emplace_back(static_cast<char*>(k.data), k.size);
    if (c->close(c) != 0) return -4141;
    // DB_NOTFOUND is the normal end of the walk, so an empty store also answers 0.
    return rc == DB_NOTFOUND ? 0 : rc;
}

int qsm_m::FindKey_UserDB(DB_TXN* txn, const std::string& key, std::string& value) {
    return qsm_internal::read_value(QDBH.meta_info, txn, key, value) == 0 ? 0 : -4225;
}

int qsm_m::DeleteKey_UserDB(DB_TXN* txn, const std::string& key) {
    if (QDBH.meta_info == nullptr) return -4224;
    DBT k = dbt(key);
    return QDBH.meta_info->del(QDBH.meta_info, txn, &k, 0) == 0 ? 0 : -4224;
}

int qsm_m::keyList_UserDB(DB_TXN*, std::vector<std::string>& keys) {
    // The walk covers the whole store, so the version entry is listed too when it is present.
    return qsm_internal::append_keys(QDBH.meta_info, keys);
}

int qsm_m::GetDatabaseVersion(std::string& version) {
    if (QDBH.meta_info == nullptr) return -4018;
    DBT k = dbt(QSM_VERSION_KEY), v = bdb::dbt_malloc();
    int rc = QDBH.meta_info->get(QDBH.meta_info, nullptr, &k, &v, 0);
    // A catalog without a version entry is not an error: it is reported as QSM_OLD_VERSION. Other
    // read failures answer -4018.
    if (rc == DB_NOTFOUND) {
        version = QSM_OLD_VERSION;
        return 0;
    }
    if (rc != 0) return -4018;
    version.assign(static_cast<char*>(v.data), v.size);
    std::free(v.data);
    return 0;
}

int qsm_m::CreateCursor(DB* db, DBC** cursor) {
    if (db == nullptr || cursor == nullptr) return -4140;
    // A bulk load's cursor holds its store's write lock: this reader would
    // wait for it for ever.
    pause_bulk_for(db);
    // The cursor is opened outside any transaction and belongs to the caller, who ends it with
    // CloseCursor.
    return db->cursor(db, nullptr, cursor, 0) == 0 ? 0 : -4140;
}

int qsm_m::CloseCursor(DBC* cursor) {
    if (cursor == nullptr) return -4141;
    return cursor->close(cursor) == 0 ? 0 : -4141;
}
