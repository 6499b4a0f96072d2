// Raw reads of a Berkeley DB store for tests that compare its records byte
// for byte. Header-only: for test executables that link Berkeley DB.
#pragma once

#include <db.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "qsm/bdb_dbt.h"

// Every record of a record-number store by record number, raw; empty when
// no cursor can be had.
inline std::map<std::uint32_t, std::string> AllRecords(DB* db) {
    std::map<std::uint32_t, std::string> out;
    DBC* c = nullptr;
    if (db->cursor(db, nullptr, &c, 0) != 0) return out;
    DBT k = bdb::dbt_realloc(), d = bdb::dbt_realloc();
    while (c->get(c, &k, &d, DB_NEXT) == 0)
        out[*static_cast<std::uint32_t*>(k.data)] = std::string(static_cast<char*>(d.data), d.size);
    std::free(k.data);
    std::free(d.data);
    c->close(c);
    return out;
}
