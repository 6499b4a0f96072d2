// What one dump has open on a volume: the database (logging mode), one
// table, one index and one cursor, closed in the reverse order of opening
// (cursor, index, table, database). The open steps answer 0 or the storage
// manager's code and print nothing; after a failed step what was open
// before stays open until a close, at the latest the destructor's.
//
// The object belongs to one dump; the storage-manager object it is given
// must outlive it.
#pragma once

#include <db.h>

#include <functional>
#include <string>

#include "qsm/qsm.h"

class OpenStores {
public:
    OpenStores(qsm_m& q, const std::string& volume) : q_(q), volume_(volume) {}
    ~OpenStores() { close_all(); }
    OpenStores(const OpenStores&) = delete;
    OpenStores& operator=(const OpenStores&) = delete;

    int open_database(const std::string& db);
    // The table and its schema.
    int open_named_table(const std::string& name);
    // The index of section `sec` of the open table, with the comparison
    // selector given, and a cursor over its term dictionary.
    int open_index_cursor(const std::string& sec, int selector);
    // A cursor over the open table's primary-key store.
    int open_key_cursor();

    // Closes everything open, in reverse order, each close made whatever
    // the others answered: the first failing code, or 0. `first_failure`,
    // when given, is told of that code as soon as it comes.
    int close_all(const std::function<void(int)>& first_failure = nullptr);

    bool database_open() const { return db_open_; }
    qsm_m& storage() { return q_; }

    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler tbl;
    Q_IDXHandler idx;
    DBC* cursor = nullptr;

private:
    qsm_m& q_;
    std::string volume_;
    bool db_open_ = false, table_open_ = false, index_open_ = false;
};
