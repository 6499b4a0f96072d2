/*
 * Opens a database, table, index and cursor step by step, and records each success in a flag or in
 * the cursor pointer. close_all reads those marks to close just what is open and clears them as it
 * goes, so a second call, such as the destructor's, does nothing.
 */
#include "open_stores.h"

int OpenStores::open_database(const std::string& db) {
    const int rc = q_.OpenDatabase(db, volume_, true);
    db_open_ = rc == 0;
    return rc;
}

int OpenStores::open_named_table(const std::string& name) {
    const int rc = q_.OpenTable(nullptr, name, schema, tbl);
    table_open_ = rc == 0;
    return rc;
}

int OpenStores::open_index_cursor(const std::string& sec, int selector) {
    int rc = q_.OpenIndex(tbl, schema, sec, bt_compare_t(selector), idx);
    if (rc != 0) return rc;
    // Set before the cursor is created, so that close_all still closes the index when CreateCursor
    // fails.
    index_open_ = true;
    rc = q_.CreateCursor(idx, &cursor);
    if (rc != 0) cursor = nullptr;
    return rc;
}

int OpenStores::open_key_cursor() {
    const int rc = q_.CreateCursor(tbl.PK_DB, &cursor);
    if (rc != 0) cursor = nullptr;
    return rc;
}

int OpenStores::close_all(const std::function<void(int)>& first_failure) {
    int first = 0;
    // Keeps and reports the first nonzero code only; later failures neither replace it nor stop
    // the remaining closes.
    auto step = [&](int rc) {
        if (rc == 0 || first != 0) return;
        first = rc;
        if (first_failure) first_failure(rc);
    };
    if (cursor != nullptr) step(q_.CloseCursor(cursor));
    cursor = nullptr;
    if (index_open_) step(q_.CloseIndex(idx));
    index_open_ = false;
    if (table_open_) step(q_.CloseTable(tbl));
    table_open_ = false;
    if (db_open_) step(q_.CloseDatabase(volume_));
    db_open_ = false;
    return first;
}
