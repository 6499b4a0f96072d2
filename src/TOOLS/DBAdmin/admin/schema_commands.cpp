// Database schema commands (see schema_commands.h).
#include "schema_commands.h"

#include <iostream>
#include <memory>
#include <sys/stat.h>

#include "admin_guard.h"
#include "dm/data_manager.h"
#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "schema/database_schema.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "share/version_file.h"

namespace {

// Made by the database commands and used by the table, schema, user area and sequence commands
// after them. Null until the first database command and again after a failure.
std::unique_ptr<DataManager> dm;
// Set by a function that has already printed its own warning, so that report_failure adds no
// second report. Cleared before each command.
bool skip_error_msg = false;

// A database exists when its volume's environment can be read and its own
// catalog is there; other databases of the volume do not count.
int check_running_mode(const std::string& dbname, bool& db_exist) {
    bool log_mode = false;
    int num_process = 0;
    FileUtil fu;
    // The environment belongs to the volume, the catalog file to one database: a readable volume
    // without this catalog gives db_exist false and still returns 0.
    bool env = dm->GetDBStatus(log_mode, num_process) == 0;
    db_exist = env && fu.IsExist(dm->get_volume_dir() + "/" + QSM_DATA_DIR + "/" + dbname + QSM_CATALOG_SUFFIX);
    // Any process in the environment refuses the command, in log mode or not; the bulk loads are
    // refused only in log mode.
    if (env && num_process >= 1) {
        std::cout << "WARNING!!: database being used by other process.." << std::endl;
        std::cout << "First, end the process." << std::endl;
        skip_error_msg = true;
        return -5145;
    }
    return 0;
}

int FuncCreateDatabase(const std::string& dbname, const std::string& dbvol, bool force) {
    dm = std::make_unique<DataManager>(dbvol, false);
    bool db_exist = false;
    int rc = check_running_mode(dbname, db_exist);
    if (rc != 0) return rc;
    // Without `force` an existing database is left untouched and the command fails with -5104;
    // with it the database is deleted below and made again.
    if (db_exist && !force) {
        std::cout << "WARNING!!: database already exists ... " << std::endl;
        skip_error_msg = true;
        return -5104;
    }
    if (db_exist) {
        std::cout << "WARNING!!: deleting existing database..." << std::endl;
        dm->DeleteDatabase(dbname);
    }
    FileUtil fu;
    if (!fu.IsExist(dbvol)) {
        std::cout << "Making directory .... " << dbvol << std::endl;
        mkdir(dbvol.c_str(), 0755);
    }
    MakeLock(dbvol);
    std::cout << "Creating database     = [" << dbname << "]" << std::endl;
    rc = dm->CreateDatabase(dbname);
    if (rc != 0) return rc;
    // Written last, once the database has been created. use_volume checks this file before a later
    // command uses or deletes a database on the volume.
    return createVersionFile(dbvol);
}

// A new data manager for a volume that must exist in this version.
int use_volume(const std::string& dbname, const std::string& dbvol, bool& db_exist) {
    // Replaces the manager of the previous database command, even when the version check then
    // fails; report_failure takes its error text from the new one and drops it.
    dm = std::make_unique<DataManager>(dbvol, false);
    int rc = checkVersionFile(dbvol);
    if (rc != 0) return rc;
    return check_running_mode(dbname, db_exist);
}

int FuncUseDatabase(const std::string& dbname, const std::string& dbvol) {
    bool db_exist = false;
    int rc = use_volume(dbname, dbvol, db_exist);
    if (rc != 0) return rc;
    std::cout << "Using database        = [" << dbname << "]" << std::endl;
    // The database is not left open: the manager stays in `dm`, and each later command opens and
    // closes the database for itself.
    if (db_exist) return 0;
    std::cout << "WARNING!!: database does not exist ... " << std::endl;
    skip_error_msg = true;
    return -5103;
}

int FuncDeleteDatabase(const std::string& dbname, const std::string& dbvol) {
    bool db_exist = false;
    int rc = use_volume(dbname, dbvol, db_exist);
    if (rc != 0) return rc;
    if (!db_exist) {
        std::cout << "WARNING!!: database(" << dbname << ") not exists..." << std::endl;
        skip_error_msg = true;
        return -5103;
    }
    std::cout << "Deleting database     = [" << dbname << "]" << std::endl;
    return dm->DeleteDatabase(dbname);
}

// The frame of the table-level operations: open, line, work, close.
template <typename Work>
int with_database(const std::string& dbname, const std::string& line, Work work) {
    int rc = dm->OpenDatabase(dbname);
    if (rc != 0) return rc;
    std::cout << line << std::endl;
    // Once the database is open it is closed whatever the work returns. The work's code wins: work
    // 5 and close 7 give 5, work 0 and close 7 give 7. A failed open returns before the line is
    // printed, and the work does not run.
    int wrc = work();
    int crc = dm->CloseDatabase();
    return wrc != 0 ? wrc : crc;
}

int FuncCreateTable(const std::string& dbname, const ds_table_t& table) {
    return with_database(dbname, "Creating table        = [" + table.table_name + "] ", [&] {
        // A table id of 0 means that none was given, and the call without an id is used.
        int rc = table.table_id != 0 ? dm->CreateTable(table.table_name, table.with_schema, table.alias, table.table_id)
                                     : dm->CreateTable(table.table_name, table.with_schema, table.alias);
        if (rc != 0) return rc;
        // Opening online makes the index stores of the indexed sections.
        rc = dm->OpenTable(table.table_name, true);
        if (rc != 0) return rc;
        dm->CloseTable();
        return 0;
    });
}

int FuncCreateSequence(const std::string& dbname, const ds_sequence_t& sequence) {
    std::string volume = dm->get_volume_dir();
    // Sequences go through a record manager of their own, not through with_database; `dm` only
    // supplies the volume. Each way out after the open must therefore close this manager's
    // database.
    rm_m manager;
    int rc = manager.OpenDatabase(dbname, volume, true);
    if (rc != 0) return rc;
    std::cout << "Creating sequence     = [" << sequence.table_name << ", " << sequence.seq_name << "="
              << sequence.seq_val << "] " << std::endl;
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler handler;
    rc = manager.OpenTable(nullptr, sequence.table_name, schema, handler);
    if (rc != 0) {
        manager.CloseDatabase(volume);
        return rc;
    }
    rc = manager.SetSequence(nullptr, handler, sequence.seq_name, sequence.seq_val);
    // The table is closed even when the sequence could not be set, and the code of SetSequence
    // goes before that of the close.
    int crc = manager.CloseTable(handler);
    manager.CloseDatabase(volume);
    return rc != 0 ? rc : crc;
}

void report_failure(int rc) {
    if (!skip_error_msg) {
        QuarvelError::PrintTitle("QUARVEL ERROR", "#");
        // `dm` is null when the failure is kNoDatabase, and the report then has no detail text.
        QuarvelError::PrintError(rc, dm ? dm->m_errmsg : std::string());
        QuarvelError::PrintRepeatMsg("#", 80);
    }
    // Released only after its message has been read, and also when the report was skipped.
    dm.reset();
}

// No database command came first: nothing to work on.
const int kNoDatabase = -5105;

// `name` and `volume` belong to the caller and carry over from one command to the next: a database
// command sets them, the others read them. `lock` is the caller's too, so the volume stays held
// until the command's failure has been reported.
int run_command(const database_schema_t& c, std::string& name, std::string& volume, bool force, std::string* desc,
                VolumeLock& lock) {
    auto describe = [&](const std::string& line) {
        // Callers pass the line with its parenthesis open and it is closed here:
        // "DS_USE_DATABASE(db=a,volume=/v" is logged as "DS_USE_DATABASE(db=a,volume=/v)".
        if (desc != nullptr) *desc += line + ")\n";
    };
    // A database command names the database the later commands work on; all
    // but its creation hold the volume while they run.
    auto database = [&](const char* label, bool hold) {
        name = c.database.database_name;
        volume = c.database.database_volume;
        if (hold) ProcessingLock(volume, lock);
        describe(std::string(label) + "(db=" + name + ",volume=" + volume);
    };
    switch (c.type) {
        case DS_USE_DATABSE: database("DS_USE_DATABASE", true); return FuncUseDatabase(name, volume);
        case DS_CREATE_DATABSE: database("DS_CREATE_DATABASE", false); return FuncCreateDatabase(name, volume, force);
        case DS_DELETE_DATABSE: database("DS_DELETE_DATABASE", true); return FuncDeleteDatabase(name, volume);
        case DS_CREATE_SEQUENCE:
            ProcessingLock(volume, lock);
            // The descriptor is added before the check for a database, here and in the cases
            // below, so a refused command is in the run log too.
            describe("DS_CREATE_SEQUENCE(db=" + name + ",table=" + c.sequence.table_name + ",seq_name=" +
                     c.sequence.seq_name + ",seq_val=" + std::to_string(static_cast<int32_t>(c.sequence.seq_val)));
            if (!dm) return kNoDatabase;
            return FuncCreateSequence(name, c.sequence);
        default: break;
    }
    // The remaining types work inside the current database and share this one lock call. The types
    // handled above have returned by now, so the volume is not locked twice for one command.
    ProcessingLock(volume, lock);
    switch (c.type) {
        case DS_CREATE_USER_AREA:
            describe("DS_CREATE_USER_AREA(db=" + name);
            if (!dm) return kNoDatabase;
            return with_database(name, "Creating user-area ...", [&] { return dm->InsertUserArea(c.user_area); });
        case DS_MAKE_TABLE_SCHEMA: {
            const std::string& s = c.table_schema.schema_name;
            describe("DS_MAKE_TABLE_SCHEMA(db=" + name + ",table_schema=" + s);
            if (!dm) return kNoDatabase;
            return with_database(name, "Creating table-schema = [" + s + "] ",
                                 [&] { return dm->CreateTableSchema(s, c.table_schema.tschema); });
        }
        case DS_DELETE_TABLE_SCHEMA: {
            const std::string& s = c.table_schema.schema_name;
            describe("DS_DELETE_TABLE_SCHEMA(db=" + name + ",table_schema=" + s);
            if (!dm) return kNoDatabase;
            return with_database(name, "Deleting table-schema = [" + s + "] ",
                                 [&] { return dm->DeleteTableSchema(s); });
        }
        case DS_MAKE_TABLE:
            describe("DS_MAKE_TABLE(db=" + name + ",table=" + c.table.table_name);
            if (!dm) return kNoDatabase;
            return FuncCreateTable(name, c.table);
        case DS_DELETE_TABLE: {
            describe("DS_DELETE_TABLE(volume=" + volume + ",db=" + name + ",table=" + c.table.table_name);
            if (!dm) return kNoDatabase;
            // Checked before the database is opened, so a failed version check leaves the table
            // and the database untouched.
            int rc = checkVersionFile(volume);
            if (rc != 0) return rc;
            return with_database(name, "Deleting table        = [" + c.table.table_name + "] ",
                                 [&] { return dm->DeleteTable(volume, c.table.table_name); });
        }
        // A type without a case is passed over as a success, with no descriptor line.
        default: return 0;
    }
}

int run_commands(const std::vector<database_schema_t>& commands, bool force, std::string* desc) {
    // Kept outside both loops, so the second pass starts with the database named last in the first
    // pass, and the sequences go to that one.
    std::string name, volume;
    for (int pass = 1; pass <= 2; ++pass) {
        for (const database_schema_t& c : commands) {
            // A sequence is set in an existing table, so the first pass runs all other commands.
            // For database, sequence, table in the document, the first pass runs database and
            // table, the second the sequence.
            if ((c.type == DS_CREATE_SEQUENCE) != (pass == 2)) continue;
            skip_error_msg = false;
            // One lock for each command: it is released at the end of the round, before the next
            // command asks for the volume again.
            VolumeLock lock;
            int rc = run_command(c, name, volume, force, desc, lock);
            if (rc != 0) {
                report_failure(rc);
                return rc;
            }
        }
    }
    return 0;
}

// Used for a document that could not be parsed. No command has run then, so the detail comes from
// the parser and not from `dm`.
void parse_report(int rc, const std::string& head, const std::string& detail) {
    QuarvelError::PrintTitle("QUARVEL SCHEMA ERROR", "#");
    std::cout << head << std::endl;
    std::cout << std::endl;
    QuarvelError::PrintError(rc, detail);
    QuarvelError::PrintRepeatMsg("#", 80);
}

}  // namespace

int ProcessDatabaseSchemaFile(const std::string& xml_schema_filename, bool force, std::string& desc) {
    DatabaseSchema parser;
    // The whole document is parsed before the first command runs, so a syntax error near its end
    // changes nothing on disk.
    int rc = parser.ParseDatabaseSchemaFile(xml_schema_filename);
    if (rc != 0) {
        parse_report(rc, "ERROR in database schema file '" + xml_schema_filename + "'", parser.GetErrMsg());
        return rc;
    }
    return run_commands(parser.m_database_schema, force, &desc);
}

int ProcessDatabaseSchemaBuffer(const std::string& xml_buffer) {
    DatabaseSchema parser;
    int rc = parser.ParseDatabaseSchemaBuffer(xml_buffer);
    if (rc != 0) {
        // There is no file to name, so the report shows the text itself.
        parse_report(rc, "ERROR in database schema file\n" + xml_buffer, parser.GetErrMsg());
        return rc;
    }
    // With force false, a create command given as text does not replace an existing database; it
    // ends with -5104. The null `desc` means no descriptor lines.
    return run_commands(parser.m_database_schema, false, nullptr);
}
