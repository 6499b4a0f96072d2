// The catalog programs' argument checks and the conversion of read records
// into stored ones (include/tools/catalog_text.h).
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "qsm/qsm.h"
#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "tools/catalog_text.h"
#include "tools/volume_busy.h"
#include "tools/valid_check.h"

namespace catalog_text {

namespace {
// The catalog programs' resolver and lister fail with 3.
constexpr int kPathFailure = 3;
}  // namespace

// The error line prints `resolved`, not `dir`, so it shows what absolute_path left there after the
// clear.
int resolve_volume(const std::string& dir, std::string& resolved) {
    resolved.clear();
    if (valid_check::absolute_path(dir, resolved, kPathFailure) != 0) {
        std::cout << resolved << " -- Invalid DBDir" << std::endl;
        return 1;
    }
    return 0;
}

int check_database(const std::string& volume, const std::string& dbName) {
    const int rc = valid_check::db_name_check(volume, dbName);
    if (rc == valid_check::kBadVolume) {
        std::cout << volume << " -- Invalid DBDir" << std::endl;
        return 1;
    }
    if (rc != 0) {
        std::cout << dbName << " -- Invalid DBName" << std::endl;
        return 1;
    }
    return 0;
}

// The order matters: check_database and refuse_busy_volume work on the resolved volume, so argv[1]
// is resolved before either runs. Any result but 0 makes the caller stop.
int replace_arguments(int argc, char** argv, std::string& volume, std::string& dbName, std::string& file) {
    if (argc != 4)
        return valid_check::print_usage(argv[0], " DBDir DBName File",
                                        {valid_check::kDirUsage, valid_check::kDbUsage, "  -File : Catalog file "});
    if (resolve_volume(argv[1], volume) != 0) return 1;
    file.clear();
    if (valid_check::absolute_path(argv[3], file, kPathFailure) != 0) {
        std::cout << file << " -- Invalid FileName" << std::endl;
        return 1;
    }
    dbName = argv[2];
    if (check_database(volume, dbName) != 0) return 1;
    return valid_check::refuse_busy_volume(volume);
}

// `content` grows while the text is read, so after a result other than 0 it may hold the entries
// before the failing one and must be dropped.
int read_catalog(const std::string& dbName, const std::string& path, CatalogContent& content) {
    std::string why;
    const int rc = readCatalogFile(dbName, path, content.schemas, content.tables, content.users, &why);
    if (rc != 0) std::cerr << why << std::endl;
    return rc;
}

int catalog_step(const char* title, const std::function<int()>& step) {
    // Flushed before the step runs, so the title stands ahead of whatever the step prints, on
    // standard error too.
    std::cout << "\n" << kCatalogRule << "\n" << title << " - " << std::flush;
    if (int rc = step(); rc != 0) {
        std::cout << " failure :" << rm_m().err_msg(rc) << std::endl;
        return 1;
    }
    std::cout << " ok " << std::endl;
    return 0;
}

std::string catalog_path(const std::string& volume, const std::string& sub, const std::string& dbName) {
    return volume + "/" + sub + "/" + dbName + QSM_CATALOG_SUFFIX;
}

Q_TABLE_SCHEMA to_table_schema(qsm_m& db, const TABLE_SCHEMA& s) {
    Q_TABLE_SCHEMA q;
    q.clear();
    q.BS = s.BS;
    q.VS = s.VS;
    q.US = s.US;
    q.PK = s.PK;
    q.SW = s.SW;
    q.type = s.type;
    q.aux_flag = s.aux_flag;
    q.alias = s.alias;
    q.df_in_segment = db.str2ui(s.df_in_segment);
    q.schema_name = s.schema_name;
    return q;
}

// The flags are compared as text: anything but "0" is true. The cast to short relies on
// Reader::table, which refuses an id outside -32768 to 32767.
int store_table_entry(qsm_m& db, const TABLE_INFO& t) {
    return db.make_table_entity(nullptr, t.table_name, t.type != "0", t.aux_flag != "0", db.str2ui(t.df_in_segment),
                                t.schema_name, static_cast<short>(db.str2i(t.id)), t.alias);
}

int move_replacing(const std::string& source, const std::string& target) {
    if (std::rename(source.c_str(), target.c_str()) == 0) return 0;
    // rename cannot cross file systems and reports EXDEV there; only that case goes on to copy and
    // unlink. When the unlink fails the result is -4601 although the target is already replaced
    // and the source still exists.
    if (errno != EXDEV) return -4601;
    if (int rc = valid_check::copy_replacing(source, target); rc != 0) return rc;
    return ::unlink(source.c_str()) == 0 ? 0 : -4601;
}

int remove_tree(const std::string& dir) {
    // FTW_DEPTH hands over the contents before their directory, which std::remove can delete only
    // when empty. FTW_PHYS keeps links from being followed, so the link goes and not its target.
    // The first failing remove ends the walk and leaves the rest in place.
    auto remove_one = [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); };
    return ::nftw(dir.c_str(), remove_one, 16, FTW_DEPTH | FTW_PHYS) == 0 ? 0 : -1;
}

}  // namespace catalog_text
