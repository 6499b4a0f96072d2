#include "table_scan.h"

#include <cstring>
#include <iostream>

#include "qsm/bdb_dbt.h"

int TableScan::failed(int code) {
    std::cout << storage().err_msg(code) << std::endl;
    walk_.reset();
    close_all();
    return code;
}

int TableScan::open_table(const std::string& db, const std::string& name) {
    int rc = open_database(db);
    if (rc == 0) rc = open_named_table(name);
    return rc == 0 ? 0 : failed(rc);
}

int TableScan::open(const std::string& db, const std::string& name) {
    int rc = open_table(db, name);
    if (rc != 0) return rc;
    rc = open_key_cursor();
    return rc == 0 ? 0 : failed(rc);
}

int TableScan::open_index(const std::string& sec, int selector) {
    const int rc = open_index_cursor(sec, selector);
    return rc == 0 ? 0 : failed(rc);
}

int TableScan::next_entry(q_rec_t& did) {
    DBT k = bdb::dbt_out(), d = bdb::dbt_out();
    const int rc = bdb::next_unless_stopped(cursor, &k, &d);
    if (rc == DB_NOTFOUND) return rc;
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return rc;
    }
    pkentity_t e;
    std::memcpy(&e.DID, d.data, d.size < sizeof e.DID ? d.size : sizeof e.DID);
    did = e.DID;
    return 0;
}

int TableScan::read(q_rec_t did, std::vector<section_t>& doc) {
    doc.clear();
    if (walk_ == nullptr) walk_ = std::make_unique<DocumentWalk>(storage(), tbl, schema);
    const int rc = walk_->ReadDocument(did, doc);
    if (rc != 0) std::cout << storage().err_msg(rc) << std::endl;
    return rc;
}

int TableScan::next(std::vector<section_t>& doc) {
    q_rec_t did = 0;
    const int rc = next_entry(did);
    return rc != 0 ? rc : read(did, doc);
}

int TableScan::close() {
    walk_.reset();
    return close_all([this](int rc) { std::cout << storage().err_msg(rc) << std::endl; });
}
