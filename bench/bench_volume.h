// A volume for the retrieval benchmarks: database "db" in a directory of
// the caller's, one table "t" whose one section "B" is indexed with the
// given index type, and the documents appended in order (document i + 1
// holds docs[i]). Header-only; the caller owns the data manager.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "schema/database_schema.h"

// 0 with the volume open in `dm`, or the first failure's code.
inline int BuildBenchVolume(const std::string& dir, const std::string& indexType, const std::vector<std::string>& docs,
                            std::unique_ptr<DataManager>& dm, const std::string& aux = "use-aux-db=\"no\"") {
    dm = std::make_unique<DataManager>(dir, false);
    int rc = dm->CreateDatabase("db");
    if (rc == 0) rc = dm->OpenDatabase("db");
    std::vector<database_schema_t> cmds;
    if (rc == 0)
        rc = ParseSchemaCommandText(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>"
            "<CreateTableSchema name=\"s\" " + aux + ">"
            "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"" +
                indexType +
                "\"/>"
                "</CreateTableSchema><CreateTable table-name=\"t\" with-schema=\"s\"/></DATABASESCHEMA>",
            cmds);
    for (const database_schema_t& c : cmds) {
        if (rc != 0) break;
        if (c.type == DS_MAKE_TABLE_SCHEMA)
            rc = dm->CreateTableSchema(c.table_schema.schema_name, c.table_schema.tschema);
        if (c.type == DS_MAKE_TABLE) rc = dm->CreateTable(c.table.table_name, c.table.with_schema, c.table.alias);
    }
    if (rc == 0) rc = dm->OpenTable("t", true);
    for (std::size_t i = 0; rc == 0 && i < docs.size(); ++i) {
        q_rec_t did = 0;
        rc = dm->OnlineAppendDocument({section_t("B", docs[i])}, did);
    }
    return rc == 0 ? dm->CloseTable() : rc;
}
