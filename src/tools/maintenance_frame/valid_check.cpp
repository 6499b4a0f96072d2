// The maintenance programs' checks and helpers (include/tools/valid_check.h).
#include "tools/valid_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "share/Conversion.h"
#include "share/file_util.h"

namespace valid_check {
namespace {

// Checks names and paths of volumes, databases, tables and sections, copies table files, and
// parses and prints for the command line. The checks build on each other: a database or table name
// is tested only after db_dir_check has accepted the volume, and table_backup applies the same
// tests before it copies. Path and name checks return kOk or a code that names what was wrong,
// which callers turn into messages.
bool exists(const std::string& path) { return FileUtil().IsExist(path); }

}  // namespace

// realpath resolves links and relative parts and fails for a path that does not exist. resolved is
// then left untouched and the caller's fail code is returned.
int absolute_path(const std::string& path, std::string& resolved, int fail) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (r == nullptr) return fail;
    resolved = r;
    // realpath allocated this buffer because it was given a null one, so it must be freed here.
    std::free(r);
    return kOk;
}

int read_dir(const std::string& dir, std::vector<std::string>& names, int fail) {
    return FileUtil().ListDirectory(dir, names) == 0 ? kOk : fail;
}

int dir_check(const std::string& path) { return exists(path) ? kOk : kBadPath; }

// A directory counts as a volume only when all four required names are directly in it. With
// DB_CONFIG and two of the three directories present, one flag stays false and the result is
// kBadVolume.
int db_dir_check(const std::string& volume) {
    if (!exists(volume)) return kBadVolume;
    std::vector<std::string> names;
    if (read_dir(volume, names) != kOk) return kBadVolume;
    bool seen[4] = {false, false, false, false};
    static const char* const required[4] = {"DB_CONFIG", QSM_DATA_DIR, QSM_LOG_DIR, QSM_BACKUP_DIR};
    for (const std::string& n : names)
        for (int i = 0; i < 4; ++i)
            if (n == required[i]) seen[i] = true;
    for (bool s : seen)
        if (!s) return kBadVolume;
    return kOk;
}

int db_name_check(const std::string& volume, const std::string& database) {
    if (int rc = db_dir_check(volume); rc != kOk) return rc;
    // The name is tested before it becomes part of a path. The database then exists if its catalog
    // file does.
    if (!IsFileSafeName(database)) return kNoDatabase;
    return exists(volume + "/" QSM_DATA_DIR "/" + database + QSM_CATALOG_SUFFIX) ? kOk : kNoDatabase;
}

int table_name_check(const std::string& volume, const std::string& table) {
    if (int rc = db_dir_check(volume); rc != kOk) return rc;
    if (!IsFileSafeName(table)) return kNoTable;
    return exists(volume + "/" QSM_DATA_DIR "/" + table + QSM_TABLE_SUFFIX) ? kOk : kNoTable;
}

bool is_primarykey_section(const Q_TABLE_SCHEMA& schema, const std::string& section) {
    for (const std::string& k : schema.PK)
        if (k == section) return true;
    return false;
}

// Looks through basic, virtual and union sections in that order and returns 0 at the first match.
// variable is written only for a basic section, so callers should give it a value beforehand; kind
// is kUnknownKind when 1 is returned.
int sectype_check(const Q_TABLE_SCHEMA& schema, const std::string& section, int& kind, bool& variable) {
    kind = kUnknownKind;
    for (const Basic_Section& b : schema.BS)
        if (section == b.secName) {
            kind = kBasicKind;
            variable = !b._static_section;
            return 0;
        }
    for (const Virtual_Section& v : schema.VS)
        if (section == v.virsecName) return kind = kVirtualKind, 0;
    for (const Union_Section& u : schema.US)
        if (section == u.unisecName) return kind = kUnionKind, 0;
    return 1;
}

// Collects the sections that would break if this one were dropped. Names are appended, so callers
// pass empty lists. For a union section nothing is added.
int dependency_check(const Q_TABLE_SCHEMA& schema, const std::string& section, std::vector<std::string>& virtuals,
                     std::vector<std::string>& unions) {
    int kind = kUnknownKind;
    bool variable = false;
    if (sectype_check(schema, section, kind, variable) != 0) return kNoSection;
    if (kind == kBasicKind) {
        for (const Virtual_Section& v : schema.VS)
            for (const std::string& s : v.secList)
                if (s == section) virtuals.emplace_back(v.virsecName);
        for (const Union_Section& u : schema.US)
            for (const std::string& m : u.secList) {
                if (m == section) {
                    unions.emplace_back(u.unisecName);
                    break;
                }
                // Indirect use counts too: if basic section A is in virtual V, and union U lists V
                // but not A, virtuals holds V and U is added to unions. This is why the virtual
                // sections are gathered first.
                for (const std::string& v : virtuals)
                    if (m == v) {
                        unions.emplace_back(u.unisecName);
                        break;
                    }
            }
    } else if (kind == kVirtualKind) {
        virtuals.clear();
        // A virtual section can be used only by unions here, so virtuals stays empty.
        for (const Union_Section& u : schema.US)
            for (const std::string& m : u.secList)
                if (m == section) unions.emplace_back(u.unisecName);
    }
    return kOk;
}

int table_backup(const std::string& volume, const std::vector<std::string>& tables, const std::string& backup) {
    std::string vol, dir;
    if (absolute_path(volume, vol) != kOk) return kBadVolume;
    if (absolute_path(backup, dir) != kOk) return kBadBackupDir;
    if (int rc = db_dir_check(vol); rc != kOk) return rc;
    if (dir_check(dir) != kOk) return kBadBackupDir;
    // All tables are checked before the first copy, so one bad name stops the backup while nothing
    // has been written.
    for (const std::string& t : tables)
        if (int rc = table_name_check(vol, t); rc != kOk) return rc;
    rm_m copier;
    for (const std::string& t : tables) {
        const std::string name = t + QSM_TABLE_SUFFIX;
        // The part file lies in the same directory as the target, so the rename stays within one
        // file system; the process id keeps two runs from sharing a part file.
        const std::string target = dir + "/" + name;
        // Copied beside the target and renamed over it, so an old backup of
        // the table is replaced only by a whole copy.
        const std::string part = target + ".part." + std::to_string(::getpid());
        ::unlink(part.c_str());
        int rc = copier.copy_backup(vol + "/" QSM_DATA_DIR "/" + name, part);
        // Backups are readable by the operators' group and others, writable
        // only by the owner, whatever mode the store file has.
        if (rc == 0 && ::chmod(part.c_str(), 0644) != 0) rc = -4601;
        // Each step runs only while rc is 0, so the first failure is the code returned. Backups of
        // earlier tables in the list stay in place.
        if (rc == 0 && std::rename(part.c_str(), target.c_str()) != 0) rc = -4601;
        if (rc != 0) {
            ::unlink(part.c_str());
            std::cout << "Cann't Backup the table.." << std::endl;
            return rc;
        }
        std::cout << "Create " << t << " table backup file in the " << dir << " directory"
                  << "\n"
                  << std::endl;
    }
    return kOk;
}

// Unlike table_backup, this neither checks the names nor sets a file mode. It returns the copy's
// own code, or -4601 when only the rename failed.
int copy_replacing(const std::string& source, const std::string& target) {
    // Copied beside the target and renamed over it, so that an earlier file
    // of that name is replaced only by a whole copy.
    const std::string part = target + ".part." + std::to_string(::getpid());
    ::unlink(part.c_str());
    int rc = rm_m().copy_backup(source, part);
    if (rc == 0 && std::rename(part.c_str(), target.c_str()) != 0) {
        ::unlink(part.c_str());
        rc = -4601;
    }
    return rc;
}

// Succeeds only for a path that resolves and exists. The -4312 is merely compared with kOk; the
// caller gets 1.
int resolve_existing(const std::string& path, const std::string& what, std::string& resolved) {
    resolved.clear();
    if (absolute_path(path, resolved, -4312) != kOk || !exists(resolved)) {
        std::cout << resolved << what << std::endl;
        return 1;
    }
    return kOk;
}

// Runs of delimiters count as one and no empty tokens arise: "a,,b," split at "," gives "a" and
// "b". Tokens are appended to what the list already holds, and the result is 0 in all cases.
int str_tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters) {
    std::string::size_type pos = text.find_first_not_of(delimiters);
    while (pos != std::string::npos) {
        const std::string::size_type end = text.find_first_of(delimiters, pos);
        tokens.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        pos = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return 0;
}

// Both limits are inclusive, and the value is compared only after the text was read as a number.
int number_argument(const std::string& text, const std::string& what, long low, long high, long& value) {
    if (Conversion::ReadNumberInRange(text, value) && value >= low && value <= high) return 0;
    std::cout << "ERROR : " << what << " [" << text << "] is out of range (" << low << " .. " << high << ")"
              << std::endl;
    return 1;
}

// Both texts are checked before either result is written, so a failure leaves start and end
// unchanged. The 32-bit limits make the casts below lossless.
int index_positions(const std::string& start_text, const std::string& end_text, int& start, int& end) {
    long s = 0, e = 0;
    if (number_argument(start_text, "idxStartPosition", INT32_MIN, INT32_MAX, s) != 0 ||
        number_argument(end_text, "idxEndPosition", INT32_MIN, INT32_MAX, e) != 0)
        return 1;
    start = static_cast<int>(s);
    end = static_cast<int>(e);
    return 0;
}

void print_line() { std::cout << std::string(50, '-') << "\n" << std::flush; }

// Returns 1 so that a main function can return this call directly as its exit code.
int print_usage(const char* program, const std::string& arguments, std::initializer_list<const char*> lines) {
    std::cout << "Usage:" << program << arguments << std::endl;
    print_lines(lines);
    return 1;
}

void print_lines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) std::cout << line << std::endl;
}

}  // namespace valid_check
