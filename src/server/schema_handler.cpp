// Online database schema processing: a client's schema command document
// applied, command by command, through the worker's data manager. Only the
// table-schema and table commands act here; database, user-area and
// sequence commands are accepted and do nothing. The first failing command
// ends the run; the commands before it stay applied.
#include <string>

#include "dm/data_manager.h"
#include "handler_common.h"
#include "handlers.h"
#include "query_setup.h"
#include "schema/database_schema.h"
#include "server_state.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

int FuncCreateTableSchema(const ds_table_schema_t& s) {
    say("Creating table-schema = [" + s.schema_name + "] ");
    return dm->CreateTableSchema(s.schema_name, s.tschema);
}

int FuncDeleteTableSchema(const ds_table_schema_t& s) {
    say("Deleting table-schema = [" + s.schema_name + "] ");
    return dm->DeleteTableSchema(s.schema_name);
}

// The command's table id does not decide the new table's id. Opening the
// new table online once makes the index stores of its indexed sections, so
// that a retrieval finds them before the first document is written.
int FuncCreateTable(const ds_table_t& t) {
    say("Creating table        = [" + t.table_name + "] ");
    if (int rc = dm->CreateTable(t.table_name, t.with_schema, t.alias); rc != 0) return rc;
    if (int rc = dm->OpenTable(t.table_name, true); rc != 0) return rc;
    return dm->CloseTable();
}

// The worker's own table set lets go of the table first: a table file
// that any handle holds open is not removed (the delete then fails).
int FuncDeleteTable(const std::string& db_dir, const ds_table_t& t) {
    say("Deleting table        = [" + t.table_name + "] ");
    short table_id = 0;
    if (tablesInfo && tablesInfo->FindTable(t.table_name, table_id) == 0) tablesInfo->CloseTable(table_id);
    return dm->DeleteTable(db_dir, t.table_name);
}

}  // namespace

int DO_OnlineProcessDatabaseSchema(const std::string& db_dir, const Cparameter_t& request, Cparameter_t& answer) {
    DatabaseSchema parser;
    // Paths in a client's text are never opened: STOPWORD files are refused.
    if (int rc = parser.ParseDatabaseSchemaBuffer(request.schema_text, DatabaseSchema::STOPWORD_FILES_REFUSED); rc != 0)
        return answer_error(answer, rc, parser.GetErrMsg());
    for (const database_schema_t& c : parser.m_database_schema) {
        dm->m_errmsg.clear();
        int rc = 0;
        switch (c.type) {
            case DS_MAKE_TABLE_SCHEMA: rc = FuncCreateTableSchema(c.table_schema); break;
            case DS_DELETE_TABLE_SCHEMA: rc = FuncDeleteTableSchema(c.table_schema); break;
            case DS_MAKE_TABLE: rc = FuncCreateTable(c.table); break;
            case DS_DELETE_TABLE: rc = FuncDeleteTable(db_dir, c.table); break;
            default: break;
        }
        if (rc != 0) {
            answer_error(answer, rc, dm->m_errmsg);
            // The dispatcher refreshes the table set only after a success;
            // what the commands before this one did (and a table let go of
            // for a refused delete) must be known all the same.
            if (tablesInfo) RefreshTableSet();
            return rc;
        }
    }
    return 0;
}
