// Per-table user keys: text pairs in the table's STATS_TABLE, stored as
// their bytes without NUL (any bytes, zeros included), in one B-tree with
// the storage manager's own keys. Those keys (document count, schema copy,
// root-node list, user weights) are refused by insert and delete: a user
// key of that name would shadow or destroy the table's own data, and
// without its schema copy a table no longer opens.
#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;

namespace {

bool reserved(const std::string& key) {
    return key == QSM_DOC_COUNT_KEY || key == QSM_TABLE_SCHEMA_KEY || key == QSM_XML_ROOT_NODES_KEY ||
           key == QSM_USER_WEIGHTING_KEY;
}

}  // namespace

int qsm_m::InsertKey_UserTable(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key,
                               const std::string& value) {
    DB* db = table.STATS_DB;
    if (db == nullptr || reserved(key)) return -4226;
    DBT k = dbt(key), v = dbt(value);
    return db->put(db, txn, &k, &v, DB_NOOVERWRITE) == 0 ? 0 : -4226;
}

int qsm_m::DeleteKey_UserTable(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key) {
    DB* db = table.STATS_DB;
    if (db == nullptr || reserved(key)) return -4227;
    DBT k = dbt(key);
    return db->del(db, txn, &k, 0) == 0 ? 0 : -4227;
}

int qsm_m::FindKey_UserTable(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, std::string& value) {
    return qsm_internal::read_value(table.STATS_DB, txn, key, value) == 0 ? 0 : -4228;
}

int qsm_m::keyList_UserTable(DB_TXN*, const Q_TABLEHandler& table, std::vector<std::string>& keys) {
    return qsm_internal::append_keys(table.STATS_DB, keys);
}
