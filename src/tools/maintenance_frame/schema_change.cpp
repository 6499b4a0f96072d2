// The steps that the table and section programs share: the checks at the
// start of a run, one table's open/close cycle, and the replacement of the
// table copies and the record of a schema (include/tools/valid_check.h).
#include <db.h>

#include <iostream>

#include "reru/rm_m.h"
#include "tools/volume_busy.h"
#include "tools/valid_check.h"

namespace valid_check {

// Holds the building blocks of the programs that change a schema: refuse a bad or busy volume,
// back up tables, rewrite each table's own schema copy, then replace the catalog's record. Each
// cycle opens the database, does its work and closes it again, so the caller's rm_m carries no
// open database from one step to the next. The helpers mostly print their own failures and hand
// back a nonzero code; schema_cycle leaves the wording to its caller's report function.
void print_db_error(int code) { std::cout << qsm_m::err_msg(code) << std::endl; }

bool volume_in_use(const std::string& volume) {
    qsm_m probe;
    bool in_use = false;
    // A gate that cannot be taken tells nothing for sure: the volume counts
    // as in use. A directory that does not resolve is no volume: the open
    // that follows says why.
    const int rc = probe.volume_in_use(volume, in_use);
    // For example, -4312 gives false, another nonzero rc gives true whatever in_use holds, and rc
    // 0 gives in_use itself.
    return rc == -4312 ? false : rc != 0 || in_use;
}

// Returns 1 when a virtual or union section still uses the section, after naming the users. An
// unknown section leaves both lists empty and gives 0 here; refuse_unchangeable is the check that
// rejects it.
int refuse_dependents(const Q_TABLE_SCHEMA& schema, const std::string& section) {
    std::vector<std::string> virtuals, unions;
    dependency_check(schema, section, virtuals, unions);
    auto report = [&](const std::vector<std::string>& names, const char* kind) {
        if (names.empty()) return;
        std::cout << section << " is included the " << kind << " section : ";
        for (const std::string& n : names) std::cout << n << " , ";
        std::cout << std::endl << " first, drop the " << kind << " section(s) " << std::endl;
    };
    report(virtuals, "virtual");
    report(unions, "union");
    return virtuals.empty() && unions.empty() ? 0 : 1;
}

int open_database(rm_m& rm, const std::string& volume, const std::string& database) {
    const int rc = rm.OpenDatabase(database, volume, false);
    if (rc != 0) print_db_error(rc);
    return rc;
}

// Closes the database on both paths. With a nonzero rc that first error is kept and a close error
// is not shown; with rc 0 the close decides the result.
int finish_database(rm_m& rm, const std::string& volume, int rc) {
    if (rc != 0) {
        rm.CloseDatabase(volume);
        return rc;
    }
    rc = rm.CloseDatabase(volume);
    if (rc != 0) print_db_error(rc);
    return rc;
}

// The environment is re-initialized before the database is opened, so callers must have ruled out
// other users of the volume, as check_run does.
int reinit_and_open(rm_m& rm, const std::string& volume, const std::string& database) {
    if (rm.init_subsystem(volume) != 0) {
        std::cout << "Init subsystem error..  First run 'db_env_init' .." << std::endl;
        return 1;
    }
    return open_database(rm, volume, database) == 0 ? 0 : 1;
}

// Returns 0 only for a known section outside the primary key. kind and variable are filled by
// sectype_check, so they are not set here when the primary-key test refuses, and variable is set
// only for a basic section.
int refuse_unchangeable(const Q_TABLE_SCHEMA& schema, const std::string& section, int& kind, bool& variable) {
    if (is_primarykey_section(schema, section)) {
        std::cout << section << " is primary key section, can not drop this section." << std::endl;
        return 1;
    }
    if (sectype_check(schema, section, kind, variable) != 0) {
        std::cout << section << " is invalid section name, can not drop this section." << std::endl;
        return 1;
    }
    return 0;
}

// On success volume holds the resolved absolute path, which later steps should use instead of dir.
// A null table skips the table test. The busy check comes last, once the path is known to be a
// volume, and it also installs the stop handling that tool_stop::Requested() relies on.
int check_run(const std::string& dir, const std::string& database, const std::string* table, std::string& volume) {
    volume.clear();
    if (absolute_path(dir, volume) != kOk) {
        std::cout << volume << " -- Invalid DBDir" << std::endl;
        return 1;
    }
    switch (db_name_check(volume, database)) {
        case kOk: break;
        case kNoDatabase: std::cout << database << " -- Invalid DBName" << std::endl; return 1;
        default: std::cout << volume << " -- Invalid DBDir" << std::endl; return 1;
    }
    if (table != nullptr && table_name_check(volume, *table) != kOk) {
        std::cout << *table << " -- Invalid TableName" << std::endl;
        return 1;
    }
    // These programs rewrite stores in place and re-create the environment:
    // never under a process that has the volume open.
    return refuse_busy_volume(volume);
}

// Turns the code of table_backup into a message and the plain 0 or 1 that callers test; codes
// other than the two directory ones are printed as numbers.
int backup_tables(const std::string& volume, const std::vector<std::string>& tables, const std::string& backup) {
    const int rc = table_backup(volume, tables, backup);
    if (rc == kOk) return 0;
    if (rc == kBadVolume)
        std::cout << volume << " -- Invalid DBDir" << std::endl;
    else if (rc == kBadBackupDir)
        std::cout << backup << " -- Invalid BackupDir" << std::endl;
    else
        std::cout << rc << " -- Backup Table error" << std::endl;
    return 1;
}

// Runs work while the table is open, then closed, if given, after the table is closed but with the
// database still open. A nonzero result from work skips closed, and both the table and the
// database are closed before that code is returned.
int table_cycle(rm_m& rm, const std::string& volume, const std::string& database, const std::string& table,
                const std::function<int(const Q_TABLEHandler&, const Q_TABLE_SCHEMA&)>& work,
                const std::function<int(const Q_TABLE_SCHEMA&)>& closed) {
    int rc = open_database(rm, volume, database);
    if (rc != 0) return rc;
    Q_TABLE_SCHEMA catalog, own;
    Q_TABLEHandler handle;
    rc = rm.OpenTable(nullptr, table, catalog, handle);
    if (rc != 0) {
        std::cout << rm.err_msg(rc) << std::endl;
        rm.CloseDatabase(volume);
        return rc;
    }
    // The table's own copy, not the catalog's record: after an interrupted
    // run it may already hold the change, and its layout is the records'.
    std::string name, alias;
    rc = rm.read_schema_from_table(nullptr, handle.STATS_DB, name, alias, own);
    if (rc != 0) std::cout << rm.err_msg(rc) << std::endl;
    // work is skipped when the table's own schema could not be read, so it can rely on own being
    // filled.
    if (rc == 0) rc = work(handle, own);
    if (rc != 0) {
        rm.CloseTable(handle);
        rm.CloseDatabase(volume);
        return rc;
    }
    rc = rm.CloseTable(handle);
    if (rc != 0) {
        std::cout << "Close table error..:" << rm.err_msg(rc) << std::endl;
        rm.CloseDatabase(volume);
        return rc;
    }
    // An empty function counts as success. A nonzero code from closed is returned without being
    // printed here, so closed has to report its own failure.
    return finish_database(rm, volume, closed ? closed(own) : 0);
}

int replace_table_schema(rm_m& rm, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema) {
    // A copy that is missing already is simply written.
    const int rc = rm.destroy_schema_in_table(nullptr, table.STATS_DB);
    // -4039 stands for a copy that was not there; another error ends the call before anything is
    // written.
    if (rc != 0 && rc != -4039) return rc;
    return rm.create_schema_into_table(nullptr, table.STATS_DB, table.TBLName, table.alias, schema);
}

// Replaces the catalog record by destroying it and creating it anew. before must be the record as
// it was read, since it is what gets put back if the new one cannot be created.
int schema_cycle(rm_m& rm, const std::string& volume, const std::string& database, const std::string& name,
                 const Q_TABLE_SCHEMA& before, const Q_TABLE_SCHEMA& changed,
                 const std::function<void(int code, bool at_close)>& report) {
    int rc = rm.OpenDatabase(database, volume, false);
    if (rc != 0) {
        report(rc, false);
        return rc;
    }
    // If this fails, CreateSchema is not tried and nothing is put back, since the restore belongs
    // only to a destroy that succeeded.
    rc = rm.DestroySchema(nullptr, name);
    if (rc == 0) {
        rc = rm.CreateSchema(nullptr, name, changed);
        // The old record back before the failure is told: a schema that
        // its tables name must not vanish.
        if (rc != 0) rm.CreateSchema(nullptr, name, before);
    }
    if (rc != 0) {
        report(rc, false);
        rm.CloseDatabase(volume);
        return rc;
    }
    rc = rm.CloseDatabase(volume);
    // at_close is true only here: the record was already replaced and just the close failed, which
    // callers may want to word differently.
    if (rc != 0) report(rc, true);
    return rc;
}

// Reads the schema and the names of its tables in one open of the database. schema_first picks the
// order, and so which error the user sees when the name is wrong.
int read_schema_and_tables(rm_m& rm, const std::string& volume, const std::string& database, const std::string& name,
                           bool schema_first, Q_TABLE_SCHEMA& schema, std::vector<std::string>& tables) {
    int rc = open_database(rm, volume, database);
    if (rc != 0) return rc;
    auto read_schema = [&] {
        const int r = rm.ReadSchema(nullptr, name, schema);
        if (r != 0) std::cout << "Read schema error..:" << rm.err_msg(r) << std::endl;
        return r;
    };
    auto list_tables = [&] {
        const int r = rm.DescribeTable(name, tables);
        if (r != 0) std::cout << rm.err_msg(r) << ":" << name << " is wrong.." << std::endl;
        return r;
    };
    rc = schema_first ? read_schema() : list_tables();
    // The second read runs only after the first succeeded, so at most one message is printed.
    if (rc == 0) rc = schema_first ? list_tables() : read_schema();
    return finish_database(rm, volume, rc);
}

// Fills run for a section change. The section test comes last because it needs the schema read
// just before; a null backup skips the copies.
int start_section_change(rm_m& rm, const std::string& dir, const std::string& database, const std::string& schema,
                         const std::string& section, const char* backup, SectionChange& run) {
    if (check_run(dir, database, nullptr, run.volume) != 0) return 1;
    if (read_schema_and_tables(rm, run.volume, database, schema, false, run.schema, run.tables) != 0) return 1;
    if (backup != nullptr && backup_tables(run.volume, run.tables, backup) != 0) return 1;
    return refuse_unchangeable(run.schema, section, run.kind, run.variable);
}

}  // namespace valid_check
