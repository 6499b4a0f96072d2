// catalog_create DBDir DBName File: builds a new catalog file for a
// database from a tagged catalog file and puts it in place of the volume's
// catalog. The tables' own schema copies are not touched.
//
// The new catalog is built as a whole database in the scratch volume
// "temp/cat" first; only then is the old catalog moved into "backup" and the
// new one into "data", so a failure before leaves the catalog where it was
// (and the scratch volume removed). The volume must be idle.
#include <db.h>
#include <sys/stat.h>

#include <iostream>
#include <memory>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "tools/catalog_text.h"

using namespace catalog_text;

namespace {

std::unique_ptr<rm_m> rm;

// Fills the open scratch database: 0, or 1 after a failing store (its
// Berkeley DB text printed).
int fill(const CatalogContent& content) {
    int rc = 0;
    for (std::size_t i = 0; rc == 0 && i < content.schemas.size(); ++i)
        rc = rm->CreateSchema(nullptr, content.schemas[i].schema_name, to_table_schema(*rm, content.schemas[i]));
    for (std::size_t i = 0; rc == 0 && i < content.tables.size(); ++i) rc = store_table_entry(*rm, content.tables[i]);
    // The new catalog keeps the version entry its creation wrote.
    for (std::size_t i = 0; rc == 0 && i < content.users.size(); ++i) {
        const USER_ENTITY& u = content.users[i];
        if (u.key != QSM_VERSION_KEY) rc = rm->InsertKey_UserDB(nullptr, u.key, u.data);
    }
    if (rc == 0) return 0;
    std::cout << qsm_m::err_msg(rc) << std::endl;
    return 1;
}

// Builds the new catalog in `scratch`: 0, the reader's 1 or 2, or 1 after a
// failure it reported. A failure after the scratch directory was made
// removes it again.
int Catalog_Create(const std::string& scratch, const std::string& db, const std::string& file) {
    CatalogContent content;
    if (int rc = read_catalog(db, file, content); rc != 0) return rc;
    if (::mkdir(scratch.c_str(), 0755) != 0) {
        std::cout << "cannot temp directory:" << scratch << std::endl;
        return 1;
    }
    rm = std::make_unique<rm_m>();
    int rc = rm->CreateDatabase(db, scratch);
    if (rc != 0) std::cout << qsm_m::err_msg(rc) << std::endl;
    bool open = false;
    if (rc == 0) {
        if ((rc = rm->OpenDatabase(db, scratch, false)) != 0) std::cout << qsm_m::err_msg(rc) << std::endl;
        open = rc == 0;
    }
    if (rc == 0) rc = fill(content);
    if (open) {
        const int crc = rm->CloseDatabase(scratch);
        if (crc != 0 && rc == 0) {
            std::cout << qsm_m::err_msg(crc) << std::endl;
            rc = crc;
        }
    }
    rm.reset();
    if (rc != 0) {
        remove_tree(scratch);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dir, db, file;
    if (replace_arguments(argc, argv, dir, db, file) != 0) return 1;

    const std::string scratch = dir + "/temp/cat";
    if (catalog_step("Create catalog", [&] { return Catalog_Create(scratch, db, file); }) != 0) return 1;

    const std::string old_cat = catalog_path(dir, QSM_DATA_DIR, db), new_cat = catalog_path(scratch, QSM_DATA_DIR, db);
    const std::string kept = catalog_path(dir, QSM_BACKUP_DIR, db);
    if (move_replacing(old_cat, kept) != 0) {
        std::cout << "Cann't Backup the catalog file.." << std::endl;
        remove_tree(scratch);
        return 1;
    }
    if (move_replacing(new_cat, old_cat) != 0) {
        std::cout << "Cann't move the catalog file.." << std::endl;
        // The old catalog goes back where it was.
        move_replacing(kept, old_cat);
        remove_tree(scratch);
        return 1;
    }
    // The catalog came in as a file, past the storage manager's table
    // operations: the stored result sets learn of it from the volume's mark.
    qsm_m::MarkTablesChanged(dir);
    std::cout << kCatalogRule << "\n"
              << "Success.." << std::endl;
    if (remove_tree(scratch) != 0) {
        std::cout << "Cann't delete temp catalog file.." << std::endl;
        return 1;
    }
    return 0;
}
