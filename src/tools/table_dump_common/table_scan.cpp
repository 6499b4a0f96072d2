#include "table_scan.h"

#include <cstring>
#include <iostream>

#include "qsm/bdb_dbt.h"

int TableScan::failed(int code) {
    std::cout << q_.err_msg(code) << std::endl;
    close_all();
    return code;
}

int TableScan::open_table(const std::string& db, const std::string& name) {
    int rc = q_.OpenDatabase(db, volume_, true);
    if (rc != 0) return failed(rc);
    db_open_ = true;
    rc = q_.OpenTable(nullptr, name, schema, table);
    if (rc != 0) return failed(rc);
    table_open_ = true;
    return 0;
}

int TableScan::open(const std::string& db, const std::string& name) {
    int rc = open_table(db, name);
    if (rc != 0) return rc;
    rc = q_.CreateCursor(table.PK_DB, &cursor);
    if (rc != 0) {
        cursor = nullptr;
        return failed(rc);
    }
    return 0;
}

int TableScan::open_index(const std::string& sec, int selector) {
    int rc = q_.OpenIndex(table, schema, sec, bt_compare_t(selector), index);
    if (rc != 0) return failed(rc);
    index_open_ = true;
    rc = q_.CreateCursor(index, &cursor);
    if (rc != 0) {
        cursor = nullptr;
        return failed(rc);
    }
    return 0;
}

int TableScan::next_entry(q_rec_t& did) {
    DBT k = bdb::dbt_out(), d = bdb::dbt_out();
    const int rc = cursor->get(cursor, &k, &d, DB_NEXT);
    if (rc == DB_NOTFOUND) return rc;
    if (rc != 0) {
        std::cout << db_strerror(rc) << std::endl;
        return rc;
    }
    pkentity_t e;
    std::memcpy(&e.DID, d.data, d.size < sizeof e.DID ? d.size : sizeof e.DID);
    did = e.DID;
    return 0;
}

int TableScan::read(q_rec_t did, std::vector<section_t>& doc) {
    doc.clear();
    const int rc = q_.ReadDocument(nullptr, table, schema, did, doc);
    if (rc != 0) std::cout << q_.err_msg(rc) << std::endl;
    return rc;
}

int TableScan::next(std::vector<section_t>& doc) {
    q_rec_t did = 0;
    const int rc = next_entry(did);
    return rc != 0 ? rc : read(did, doc);
}

int TableScan::close() {
    int first = 0;
    auto step = [&](int rc) {
        if (rc != 0 && first == 0) {
            first = rc;
            std::cout << q_.err_msg(rc) << std::endl;
        }
    };
    if (cursor != nullptr) step(q_.CloseCursor(cursor));
    cursor = nullptr;
    if (index_open_) step(q_.CloseIndex(index));
    index_open_ = false;
    if (table_open_) step(q_.CloseTable(table));
    table_open_ = false;
    if (db_open_) step(q_.CloseDatabase(volume_));
    db_open_ = false;
    return first;
}

void TableScan::close_all() {
    if (cursor != nullptr) q_.CloseCursor(cursor);
    cursor = nullptr;
    if (index_open_) q_.CloseIndex(index);
    index_open_ = false;
    if (table_open_) q_.CloseTable(table);
    table_open_ = false;
    if (db_open_) q_.CloseDatabase(volume_);
    db_open_ = false;
}
