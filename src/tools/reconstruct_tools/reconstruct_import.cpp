// The rebuild of a database around an orphan table file.
//
// Everything that can refuse the run (names from the file that cannot be
// file names, an orphan that is the target file itself, a table of that
// name already in the database, a stored schema of that name that is not
// the file's) is checked before the database is changed. The orphan goes
// in under the stored table's own file name, so a rebuilt table is whole
// whatever the orphan's name was.
#include <sys/stat.h>

#include <cstdio>
#include <iostream>

#include "file_placement.h"
#include "reconstruct/reconstruct_m.h"
#include "share/file_util.h"
#include "share/version_file.h"

namespace {

// The text of a code as the tool reports storage failures.
void report(int code) { std::cout << qsm_m::err_msg(code) << std::endl; }

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The first name of the schema that cannot become part of a file name.
bool unsafe_name(const std::string& table, const Q_TABLE_SCHEMA& s, std::string& bad) {
    std::vector<std::string> names{table, s.schema_name};
    for (const Basic_Section& b : s.BS) names.emplace_back(b.secName);
    for (const Virtual_Section& v : s.VS) names.emplace_back(v.virsecName);
    for (const Union_Section& u : s.US) names.emplace_back(u.unisecName);
    for (const std::string& n : names)
        if (!qsm_m::name_is_file_safe(n)) {
            bad = n;
            return true;
        }
    return false;
}

// The markers a volume made by the administration tool carries, which the
// server and the loaders look for.
int mark_new_volume(const std::string& home) {
    if (createVersionFile(home) != 0) return 1;
    const std::string lock = home + "/_db.lock";
    FileUtil fu;
    if (!fu.IsExist(lock) && fu.WriteFile(lock, "LOCKFILE : for creating database schemas") != 0) {
        std::cout << lock << " create error" << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace

int reconstruct_m::import() {
    std::string tableName, tableAlias, pkFile;
    Q_TABLE_SCHEMA schema;
    int rc = extract_schema(tableName, tableAlias, schema);
    if (rc != 0) {
        report(rc);
        return 1;
    }
    std::string bad;
    if (unsafe_name(tableName, schema, bad)) {
        std::cout << rm_->err_msg(-4038) << ": [" << bad << "] cannot be a file name" << std::endl;
        return 1;
    }
    const std::string data = home + "/" + QSM_DATA_DIR + "/";
    const std::string docTarget = data + tableName + QSM_TABLE_SUFFIX,
                      pkTarget = data + "." + tableName + QSM_PK_SUFFIX;
    if (same_file(table, docTarget)) {
        std::cout << table << " is the table file of the new database itself" << std::endl;
        return 1;
    }
    std::cout << "  extract schema - ok" << std::endl;

    rc = extract_primarykey(schema, pkFile);
    if (rc != 0) {
        report(rc);
        return 1;
    }
    std::cout << "  extract primary key - ok" << std::endl;
    // From here on the rebuilt key file is this run's: it goes on failure.
    auto fail = [&](int code) {
        if (code != 0) report(code);
        std::remove(pkFile.c_str());
        return 1;
    };

    const bool existed = rm_->isFileExist(home + "/" + QSM_DATA_DIR + "/" + db + QSM_CATALOG_SUFFIX);
    if (!existed) {
        if ((rc = rm_->CreateDatabase(db, home)) != 0) return fail(rc);
        if (mark_new_volume(home) != 0) return fail(0);
        std::cout << "  create " << db << " quarvel db - ok " << std::endl;
    }
    if ((rc = rm_->OpenDatabase(db, home, false)) != 0) return fail(rc);
    auto fail_open = [&](int code) {
        rm_->CloseDatabase(home);
        return fail(code);
    };
    if (existed) std::cout << "  use " << db << " quarvel db - ok " << std::endl;

    std::vector<std::string> tables, schemas;
    if ((rc = rm_->DescribeTable(tables)) != 0) return fail_open(rc);
    for (const std::string& t : tables)
        if (t == tableName) {
            std::cout << rm_->err_msg(-4034) << ": " << tableName << std::endl;
            return fail_open(0);
        }
    if ((rc = rm_->get_schema_list(schemas)) != 0) return fail_open(rc);
    bool stored = false;
    for (const std::string& s : schemas) stored = stored || s == schema.schema_name;
    if (stored) {
        Q_TABLE_SCHEMA known;
        if ((rc = rm_->ReadSchema(nullptr, schema.schema_name, known)) != 0) return fail_open(rc);
        const std::string diff = qsm_m::schema_difference(known, schema);
        if (!diff.empty()) {
            std::cout << "schema " << schema.schema_name << " of the database differs from the table file's: " << diff
                      << std::endl;
            return fail_open(0);
        }
    } else {
        if ((rc = rm_->CreateSchema(nullptr, schema.schema_name, schema)) != 0) return fail_open(rc);
        std::cout << "  create " << schema.schema_name << " schema - ok " << std::endl;
        rm_->CloseDatabase(home);
        if ((rc = rm_->OpenDatabase(db, home, false)) != 0) return fail(rc);
    }

    if ((rc = rm_->CreateTable(nullptr, tableName, schema.schema_name, tableAlias, 1)) != 0) return fail_open(rc);
    std::cout << "  create " << tableName << " table - ok " << std::endl;
    if ((rc = rm_->CloseDatabase(home)) != 0) return fail(rc);

    // The table entry exists: a failure from here on drops it again.
    auto drop = [&]() {
        if (rm_->OpenDatabase(db, home, false) == 0) {
            rm_->DestroyTable(nullptr, tableName);
            rm_->CloseDatabase(home);
        }
        return fail(0);
    };
    if (reconstruct::place_copy(*rm_, table, docTarget) != 0) return drop();
    std::cout << "  copy " << table << " table document into the new database - ok " << std::endl;
    if (reconstruct::place_move(*rm_, pkFile, pkTarget) != 0) return drop();
    std::cout << "  create " << table << " table primary key in the new database - ok " << std::endl;
    return 0;
}
