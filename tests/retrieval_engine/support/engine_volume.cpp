/*
 * Builds a test database by wrapping schema commands in an XML document, parsing it and passing
 * each table schema or table to the data manager. The constructor keeps its first failure in the
 * status, so callers check that before appending. Each append opens the table, writes and closes
 * it again.
 */
#include "support/engine_volume.h"

#include "schema/database_schema.h"

namespace engine_test {

std::string schema_doc(const std::string& commands) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>" + commands + "</DATABASESCHEMA>";
}

EngineVolume::EngineVolume(const std::string& commands, bool logging) {
    dm_ = std::make_unique<DataManager>(dir_.path(), logging);
    if ((status_ = dm_->CreateDatabase("db")) != 0) return;
    if ((status_ = dm_->OpenDatabase("db")) != 0) return;
    status_ = apply(commands);
}

int EngineVolume::apply(const std::string& commands) {
    // No commands is a success, leaving the database open without tables.
    if (commands.empty()) return 0;
    std::vector<database_schema_t> list;
    int rc = ParseSchemaCommandText(schema_doc(commands), list);
    if (rc != 0) return rc;
    for (const database_schema_t& c : list) {
        if (c.type == DS_MAKE_TABLE_SCHEMA)
            rc = dm_->CreateTableSchema(c.table_schema.schema_name, c.table_schema.tschema);
        else if (c.type == DS_MAKE_TABLE)
            rc = dm_->CreateTable(c.table.table_name, c.table.with_schema, c.table.alias);
        // Commands of other types leave rc at 0 and are passed over. Those applied before a
        // failure stay applied.
        if (rc != 0) return rc;
    }
    return 0;
}

int EngineVolume::append(const std::string& table, const std::vector<std::pair<std::string, std::string>>& doc) {
    int rc = dm_->OpenTable(table, true);
    if (rc != 0) return rc;
    std::vector<section_t> sections;
    for (const auto& [n, v] : doc) sections.emplace_back(n, v);
    q_rec_t did = 0;
    rc = dm_->OnlineAppendDocument(sections, did);
    // The table is closed even when the append failed; the append's error then takes precedence
    // over the close's.
    const int closed = dm_->CloseTable();
    return rc != 0 ? rc : closed;
}

int EngineVolume::appendNodes(const std::string& table, std::vector<CXML_node_t> nodes, q_rec_t pivot,
                              position_t position, q_rec_t& top) {
    int rc = dm_->OpenTable(table, true);
    if (rc != 0) return rc;
    // The batch goes in as one call, and the table is closed whatever it returns.
    rc = dm_->OnlineAppendXMLDocument(nodes, pivot, position, top);
    const int closed = dm_->CloseTable();
    return rc != 0 ? rc : closed;
}

}  // namespace engine_test
