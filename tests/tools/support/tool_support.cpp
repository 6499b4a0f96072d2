/*
 * Runs the built programs and makes the small volumes the tests work on. SchemaFromText wraps
 * section elements into a complete command file and parses it, and MakeVolume stores such schemas
 * and creates the tables that use them. Documents in the form that DataManager takes come from
 * Doc.
 */
#include "support/tool_support.h"

#include <gtest/gtest.h>

#include "common/test_programs.h"
#include "schema/database_schema.h"

std::string ToolPath(const std::string& name) {
    return std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + name + "/" + name;
}

int RunTool(const std::string& name, const std::vector<std::string>& args, std::string& out, const std::string& cwd,
            std::string* err) {
    return RunProgramAt(ToolPath(name), args, out, "", cwd, err);
}

Q_TABLE_SCHEMA SchemaFromText(const std::string& children, bool xml, const std::string& name) {
    const std::string text = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>") +
                             "<CreateTableSchema name=\"" + name + "\" use-aux-db=\"no\"" +
                             (xml ? " doc-type=\"XML\"" : "") + ">" + children +
                             "</CreateTableSchema></DATABASESCHEMA>";
    Q_TABLE_SCHEMA schema;
    std::string detail;
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller still gets a
    // schema, in whatever state the parser left it.
    if (ParseTableSchemaText(text, schema, &detail) != 0) ADD_FAILURE() << "schema text refused: " << detail;
    return schema;
}

int MakeVolume(const std::string& vol, const std::string& db,
               const std::vector<std::pair<std::string, Q_TABLE_SCHEMA>>& tables, bool logging) {
    DataManager dm(vol, logging);
    // Each step runs only while `rc` is 0, so the first failure is the one kept. The close runs in
    // either case, and its own code is returned only when the rest went well.
    int rc = dm.CreateDatabase(db);
    if (rc == 0) rc = dm.OpenDatabase(db);
    for (const auto& [table, schema] : tables) {
        if (rc == 0 && dm.CreateTableSchema(schema.schema_name, schema) != 0) {
            // A schema shared by several tables is stored once.
            std::vector<std::string> names;
            dm.GetSchemaList(names);
            bool known = false;
            for (const auto& n : names) known = known || n == schema.schema_name;
            if (!known) rc = -1;
        }
        if (rc == 0) rc = dm.CreateTable(table, schema.schema_name, "");
    }
    const int crc = dm.CloseDatabase();
    return rc != 0 ? rc : crc;
}

std::vector<section_t> Doc(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<section_t> doc;
    for (const auto& [n, v] : pairs) doc.emplace_back(n, v);
    return doc;
}
