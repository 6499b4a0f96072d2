// catalog_update DBDir DBName File: replaces every stored schema, table
// entry and user entry of a database with those of a tagged catalog file,
// then rewrites each table's own schema copy from the new schemas. Table
// data, keys and indexes are not touched.
//
// The whole file is checked before anything changes (its text, and that
// every table it names has its document file); the catalog is copied into
// "backup" first, and a failure while the catalog content is being replaced
// puts that copy back. The volume must be idle.
#include <db.h>

#include <iostream>
#include <memory>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "tools/catalog_text.h"
#include "tools/valid_check.h"

using namespace catalog_text;

namespace {

std::unique_ptr<rm_m> rm;

// Replaces the catalog content: 0, a listing's code, or 1 after a failed
// removal or store (its Berkeley DB text printed).
int replace_content(const CatalogContent& content) {
    auto failed = [](int rc) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    };
    std::vector<std::string> names;
    if (int rc = rm->get_schema_list(names); rc != 0) return rc;
    for (const std::string& n : names)
        if (int rc = rm->DestroySchema(nullptr, n); rc != 0) return failed(rc);
    for (const TABLE_SCHEMA& s : content.schemas)
        if (int rc = rm->CreateSchema(nullptr, s.schema_name, to_table_schema(*rm, s)); rc != 0) return failed(rc);

    names.clear();
    if (int rc = rm->DescribeTable(names); rc != 0) return rc;
    for (const std::string& n : names)
        if (int rc = rm->destroy_table_entity(nullptr, n); rc != 0) return failed(rc);
    for (const TABLE_INFO& t : content.tables)
        if (int rc = store_table_entry(*rm, t); rc != 0) return failed(rc);

    names.clear();
    if (int rc = rm->keyList_UserDB(nullptr, names); rc != 0) return rc;
    for (const std::string& k : names)
        if (int rc = rm->DeleteKey_UserDB(nullptr, k); rc != 0) return failed(rc);
    for (const USER_ENTITY& u : content.users)
        if (int rc = rm->InsertKey_UserDB(nullptr, u.key, u.data); rc != 0) return failed(rc);
    return 0;
}

// Closes the database; a failing close prints Berkeley DB's text of its code.
void close_quietly(const std::string& dir) {
    if (int rc = rm->CloseDatabase(dir); rc != 0) std::cout << qsm_m::err_msg(rc) << std::endl;
}

// Writes the schema read back from the catalog into each table of the
// schema, one open and close of the database per table.
int rewrite_copies(const std::string& dir, const std::string& db, const std::string& schemaName) {
    if (int rc = rm->OpenDatabase(db, dir, false); rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return rc;
    }
    std::vector<std::string> tables;
    if (int rc = rm->DescribeTable(schemaName, tables); rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        close_quietly(dir);
        return 1;
    }
    Q_TABLE_SCHEMA schema;
    if (int rc = rm->ReadSchema(nullptr, schemaName, schema); rc != 0) {
        std::cout << "Read schema error..:" << rm->err_msg(rc) << std::endl;
        rm->CloseDatabase(dir);
        return 1;
    }
    if (int rc = rm->CloseDatabase(dir); rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return rc;
    }
    for (const std::string& t : tables) {
        if (int rc = rm->OpenDatabase(db, dir, false); rc != 0) {
            std::cout << qsm_m::err_msg(rc) << std::endl;
            return rc;
        }
        Q_TABLE_SCHEMA own;
        Q_TABLEHandler h;
        if (int rc = rm->OpenTable(nullptr, t, own, h); rc != 0) {
            std::cout << rm->err_msg(rc) << std::endl;
            rm->CloseDatabase(dir);
            return rc;
        }
        int rc = rm->destroy_schema_in_table(nullptr, h.STATS_DB);
        if (rc == 0) rc = rm->create_schema_into_table(nullptr, h.STATS_DB, t, h.alias, schema);
        if (rc != 0) {
            std::cout << "Failure..:" << rm->err_msg(rc) << std::endl;
            rm->CloseTable(h);
            rm->CloseDatabase(dir);
            return rc;
        }
        if ((rc = rm->CloseTable(h)) != 0) {
            std::cout << "Close table error..:" << rm->err_msg(rc) << std::endl;
            rm->CloseDatabase(dir);
            return rc;
        }
        if ((rc = rm->CloseDatabase(dir)) != 0) {
            std::cout << qsm_m::err_msg(rc) << std::endl;
            return rc;
        }
    }
    return 0;
}

int Load_Catalog(const std::string& dir, const std::string& db, const std::string& file) {
    CatalogContent content;
    if (int rc = read_catalog(db, file, content); rc != 0) return rc;
    // A table entry without its files would leave a catalog that cannot
    // open the table: refused before anything changes.
    for (const TABLE_INFO& t : content.tables)
        if (valid_check::table_name_check(dir, t.table_name) != 0) {
            std::cout << t.table_name << " -- Invalid TableName" << std::endl;
            return 1;
        }

    rm = std::make_unique<rm_m>();
    if (int rc = rm->OpenDatabase(db, dir, false); rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    if (int rc = replace_content(content); rc != 0) {
        // The catalog is part-replaced: the copy made before the run is
        // put back once the database is closed.
        close_quietly(dir);
        if (valid_check::copy_replacing(catalog_path(dir, QSM_BACKUP_DIR, db), catalog_path(dir, QSM_DATA_DIR, db)) !=
            0)
            std::cout << "Cann't restore the catalog file from the backup directory.." << std::endl;
        return rc;
    }
    if (int rc = rm->CloseDatabase(dir); rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    for (const TABLE_SCHEMA& s : content.schemas)
        if (int rc = rewrite_copies(dir, db, s.schema_name); rc != 0) return rc;
    rm.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, db, file;
    if (replace_arguments(argc, argv, dir, db, file) != 0) return 1;
    if (valid_check::copy_replacing(catalog_path(dir, QSM_DATA_DIR, db), catalog_path(dir, QSM_BACKUP_DIR, db)) != 0) {
        std::cout << "Cann't Backup the table.." << std::endl;
        return 1;
    }

    if (catalog_step("Update catalog", [&] { return Load_Catalog(dir, db, file); }) != 0) return 1;
    std::cout << kCatalogRule << "\n"
              << "Success.." << std::endl;
    return 0;
}
