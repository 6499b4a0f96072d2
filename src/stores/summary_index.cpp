// The summary store's section indexes and term records (the record layout
// is described in stores/summary_m.h).
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "share/diagnostics.h"
#include "qsm/btree_compare_fnc.h"
#include "stores/summary_m.h"
#include "store_common.h"

namespace {

// Keeps one record per term in B-trees, one named database per section inside a file per table.
// OpenSummaryIndex needs the environment opened by InitSummaryDB or JoinSummaryDB and puts a DB
// handle into the caller's summary_section_t; insert, find and size work through it until
// CloseSummaryIndex. A record is n and df as little-endian 32-bit numbers, then n entries of 12
// bytes and perhaps one more byte.
constexpr std::uint64_t kEntrySize = 12;
constexpr std::uint64_t kHeadSize = 8;

// A table name that becomes part of a file name.
bool usable_table(const std::string& t) {
    // A slash could lead to another directory, and a zero byte would cut the name short at
    // c_str().
    return !t.empty() && t != "." && t != ".." && t.find('/') == std::string::npos && t.find('\0') == std::string::npos;
}

// Reads a term's record, checked to hold the n entries it announces and the
// trailing byte it may have: 0, DB_NOTFOUND or `code`.
int read_record(const summary_section_t& h, const std::string& term, bdb::MallocDbt& rec, unsigned& n, unsigned& df,
                int code) {
    if (h.SDB == nullptr) return code;
    DBT key = bdb::dbt(term);
    const int rc = h.SDB->get(h.SDB, nullptr, &key, &rec.d, 0);
    if (rc == DB_NOTFOUND) return rc;
    if (rc != 0 || rec.size() < kHeadSize) return code;
    n = stores::le32(rec.bytes());
    df = stores::le32(rec.bytes() + 4);
    // Computed in 64 bits, so a huge n cannot wrap and pass. With n = 3 the record needs 8 + 36 =
    // 44 bytes; 43 are refused.
    if (kHeadSize + kEntrySize * n > rec.size()) return code;
    return 0;
}

// The entries after the head, with the trailing byte, never more than the
// n entries and one byte.
std::size_t all_entries_size(const bdb::MallocDbt& rec, unsigned n) {
    // For n = 3, a record of 44 bytes gives 36, one of 45 gives 37, and one of 60 still gives 37.
    return static_cast<std::size_t>(std::min<std::uint64_t>(rec.size() - kHeadSize, kEntrySize * n + 1));
}

}  // namespace

int summary_m::OpenSummaryIndex(const std::string& table, const std::string& section, const std::string& dataType,
                                const int& mode, summary_section_t& handle) {
    handle.TableName = table;
    handle.secName = section;
    handle.dataType = dataType;
    // Stays null unless the open succeeds, so the other functions refuse a handle whose open
    // failed.
    handle.SDB = nullptr;
    const int openCode = mode == SUMMARY_WRITE_MODE ? -6202 : -6203;
    if (!usable_table(table)) return openCode;
    const std::string file = SUMMARYDB.DBName + "." + table;

    DB* db = nullptr;
    if (SUMMARYDB.dbenv == nullptr || db_create(&db, SUMMARYDB.dbenv, 0) != 0) return -6203;
    int rc = 0;
    // The comparison must be set before the open and be the same at every open of the section,
    // since the tree is ordered by it. Other data types keep Berkeley DB's default byte order.
    if (dataType == "QINT" || dataType == "QUINT")
        rc = db->set_bt_compare(db, compare_int);
    else if (dataType == "QFLOAT")
        rc = db->set_bt_compare(db, compare_float);
    if (rc != 0) {
        db->close(db, 0);
        return -6203;
    }
    if (mode == SUMMARY_WRITE_MODE) {
        rc = db->open(db, nullptr, file.c_str(), section.c_str(), DB_BTREE, DB_CREATE, 0);
        if (rc != 0) {
            db->close(db, 0);
            return -6202;
        }
    } else if (mode == SUMMARY_READ_MODE) {
        rc = db->open(db, nullptr, file.c_str(), section.c_str(), DB_BTREE, DB_RDONLY, 0);
        if (rc != 0) {
            DiagnoseLine(DiagStream::Out, "SDB:->open:" + err_msg(rc));
            db->close(db, 0);
            return -6203;
        }
    } else {
        db->close(db, 0);
        return -6203;
    }
    handle.SDB = db;
    return 0;
}

// The handle is const and keeps its old pointer, so the caller must not use or close it again.
int summary_m::CloseSummaryIndex(const summary_section_t& handle) {
    if (handle.SDB == nullptr) return 0;
    return handle.SDB->close(handle.SDB, 0) == 0 ? 0 : -6204;
}

int summary_m::summaryInsert(const summary_section_t& handle, const std::string& term, const unsigned& n,
                             const unsigned& df, const unsigned& bytes, const char* entries) {
    // A record shorter than its entries would be refused by every reader.
    if (handle.SDB == nullptr || bytes < kEntrySize * n || (bytes > 0 && entries == nullptr)) return -6210;
    std::string rec;
    rec.reserve(kHeadSize + bytes);
    stores::append_le32(rec, n);
    stores::append_le32(rec, df);
    rec.append(entries ? entries : "", bytes);
    DBT key = bdb::dbt(term);
    DBT data = bdb::dbt(rec);
    // DB_NOOVERWRITE keeps an existing record: inserting a term twice returns -6210 the second
    // time.
    return handle.SDB->put(handle.SDB, nullptr, &key, &data, DB_NOOVERWRITE) == 0 ? 0 : -6210;
}

int summary_m::summaryFind(const summary_section_t& handle, const std::string& term, const unsigned& limit, unsigned& n,
                           unsigned& df, char* buffer) {
    bdb::MallocDbt rec;
    if (int rc = read_record(handle, term, rec, n, df, -6211)) return rc;
    // n still reports the full count. With n = 5, a limit of 2 copies 24 bytes; a limit of 5 or
    // more copies 60, or 61 with the trailing byte.
    const std::size_t size = limit < n ? static_cast<std::size_t>(kEntrySize * limit) : all_entries_size(rec, n);
    std::copy_n(rec.bytes() + kHeadSize, size, buffer);
    return 0;
}

// The buffer must hold 12 * n + 1 bytes; summarySize gives n beforehand.
int summary_m::summaryFind(const summary_section_t& handle, const std::string& term, unsigned& n, unsigned& df,
                           char* buffer) {
    bdb::MallocDbt rec;
    if (int rc = read_record(handle, term, rec, n, df, -6211)) return rc;
    std::copy_n(rec.bytes() + kHeadSize, all_entries_size(rec, n), buffer);
    return 0;
}

int summary_m::summarySize(const summary_section_t& handle, const std::string& term, unsigned& n) {
    if (handle.SDB == nullptr) return -6212;
    unsigned char head[4];
    DBT key = bdb::dbt(term);
    // A partial read fetches just the first four bytes, so the entries are neither copied nor
    // checked against n. A record shorter than that comes back with a smaller size and gives
    // -6212.
    DBT data = bdb::dbt_partial_user(head, 0, sizeof head);
    const int rc = handle.SDB->get(handle.SDB, nullptr, &key, &data, 0);
    if (rc == DB_NOTFOUND) return rc;
    if (rc != 0 || data.size != sizeof head) return -6212;
    n = stores::le32(head);
    return 0;
}

int summary_m::DestroySummaryIndex(const std::string& table) {
    if (!usable_table(table) || SUMMARYDB.dbenv == nullptr) return -6205;
    const std::string file = SUMMARYDB.DBName + "." + table;
    DB* db = nullptr;
    if (db_create(&db, SUMMARYDB.dbenv, 0) != 0) return -6205;
    // A null database name removes the whole file, with all sections of the table.
    if (db->remove(db, file.c_str(), nullptr, 0) != 0) return -6205;  // the handle is gone either way
    std::string home;
    if (absolute_path(SUMMARYDB.DBDir, home) != 0) return -6206;
    // A file of the same name directly in the home directory, outside the data directory, goes
    // too.
    const std::string stray = home + "/" + file;
    if (check_dir_exist(stray) && unlink(stray.c_str()) != 0) return -6206;
    return 0;
}
