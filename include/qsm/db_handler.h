// The open-database handle inside `qsm_m`: the Berkeley DB environment of
// the database directory, the four catalog stores, the absolute directory
// and the mode in effect.
//
// The handles belong to the `qsm_m` that opened them (CreateDatabase,
// OpenDatabase, CloseDatabase); everything else only uses them. A handle is
// never used across fork(): a child opens its own.
#pragma once

#include <db.h>

#include <cstring>

class Q_DBHandler {
public:
    DB_ENV* dbenv;
    DB* cat_db;     // "CATALOG_DB" (record numbers)
    DB* schema_db;  // "SCHEMA_LIST"
    DB* tbl_db;     // "TABLE_LIST"
    DB* meta_info;  // "META_INFO"
    char DBDir[1024];
    bool logging;  // true: logging mode, false: concurrent-store mode

    Q_DBHandler()
        : dbenv(nullptr), cat_db(nullptr), schema_db(nullptr), tbl_db(nullptr), meta_info(nullptr), logging(true) {
        std::memset(DBDir, 0, sizeof DBDir);
    }
};
