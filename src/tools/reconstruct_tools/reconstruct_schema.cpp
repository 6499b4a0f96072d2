// The engine object and the schema copy of a lone table file: the value of
// "QUARVEL_TABLE_SCHEMA" in its "STATS_TABLE", decoded by the storage
// manager's bounded codec (layout in src/QSM/qsm_table_schema.cpp).
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "orphan_table.h"
#include "qsm/bdb_dbt.h"
#include "reconstruct/reconstruct_m.h"

using reconstruct::open_bare;
using reconstruct::report_db;

// One rm_m lives as long as the object: import opens databases through it and extract_doc decodes
// documents with it.
reconstruct_m::reconstruct_m() : rm_(std::make_unique<rm_m>()) {}
reconstruct_m::~reconstruct_m() = default;

int reconstruct_m::parse_schema(const std::string& record, Q_TABLE_SCHEMA& schema, std::string& tableName,
                                std::string& tableAlias) {
    return qsm_m::parse_schema_record(record, tableName, tableAlias, schema);
}

// Returns 1 for a store failure or else the codec's own code, each after its message; the outputs
// are filled only by the final parse.
int reconstruct_m::extract_schema(std::string& tableName, std::string& tableAlias, Q_TABLE_SCHEMA& schema) {
    DB* stats = nullptr;
    bool handle_failed = false;
    int rc = open_bare(&stats, table, QSM_STATS_TABLE, DB_BTREE, DB_RDONLY, handle_failed);
    if (rc != 0) {
        if (handle_failed)
            report_db(rc);
        else
            std::cout << table << " table open error:" << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    DBT k = bdb::dbt(QSM_TABLE_SCHEMA_KEY), v = bdb::dbt_malloc();
    rc = stats->get(stats, nullptr, &k, &v, 0);
    if (rc != 0) {
        std::cout << table << " table schema read error:" << qsm_m::err_msg(rc) << std::endl;
        // The read error is already reported, so the result of this close is dropped.
        stats->close(stats, 0);
        return 1;
    }
    // Copied by length, as a binary record may hold zero bytes. The buffer of the value is the
    // caller's to free, and the copy is parsed after the store is closed.
    const std::string record(static_cast<const char*>(v.data), v.size);
    std::free(v.data);
    if ((rc = stats->close(stats, 0)) != 0) {
        report_db(rc);
        return 1;
    }
    rc = parse_schema(record, schema, tableName, tableAlias);
    if (rc != 0) std::cout << rm_->err_msg(rc) << std::endl;
    return rc;
}
