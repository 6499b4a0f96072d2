/*
 * Reads a table's documents in key order on top of the inherited open and close steps. next takes
 * an id from the key walk and passes it to read, which fetches the document through a
 * DocumentWalk. Both helpers are dropped before the stores are closed, on failure as well as in
 * close.
 */
#include "table_scan.h"

#include <iostream>
#include <string_view>

int TableScan::failed(int code) {
    std::cout << storage().err_msg(code) << std::endl;
    // Both readers go first, while the table and cursor they work on are still open.
    walk_.reset();
    keys_.reset();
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
    if (rc != 0) return failed(rc);
    keys_ = std::make_unique<KeyWalk>();
    return 0;
}

int TableScan::open_index(const std::string& sec, int selector) {
    const int rc = open_index_cursor(sec, selector);
    return rc == 0 ? 0 : failed(rc);
}

int TableScan::next_entry(q_rec_t& did) {
    // open has made this already; a scan begun with open_table has none until this point.
    if (keys_ == nullptr) keys_ = std::make_unique<KeyWalk>();
    std::string_view key;
    const int rc = keys_->next(cursor, key, did);
    if (rc == DB_NOTFOUND) return rc;
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return rc;
    }
    return 0;
}

int TableScan::read(q_rec_t did, std::vector<section_t>& doc) {
    // Made on the first read, because it is bound to tbl and schema, which must be open and filled
    // by then; later reads share it.
    if (walk_ == nullptr) walk_ = std::make_unique<DocumentWalk>(storage(), tbl, schema);
    const int rc = walk_->ReadDocumentOver(did, doc);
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
    keys_.reset();
    // The callback prints the first failing code as it comes, before the remaining closes are
    // made.
    return close_all([this](int rc) { std::cout << storage().err_msg(rc) << std::endl; });
}
