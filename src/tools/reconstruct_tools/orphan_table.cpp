/*
 * Opens the two section stores of a table file as bare Berkeley DB handles and steps through the
 * fixed records with a cursor, decoding each into sections for a callback. A successful open has
 * to come before walk, which uses the handles kept in tbl. A failed open, close and the destructor
 * all release them through close_all.
 */
#include "orphan_table.h"

#include <cstdint>
#include <cstring>
#include <iostream>

#include "qsm/bdb_dbt.h"
#include "share/quarvel_error.h"

namespace reconstruct {

void report_db(int code) { std::cout << qsm_m::err_msg(code) << std::endl; }

int open_bare(DB** db, const std::string& file, const char* sub, DBTYPE type, std::uint32_t flags,
              bool& handle_failed) {
    *db = nullptr;
    handle_failed = false;
    DB* h = nullptr;
    int rc = db_create(&h, nullptr, 0);
    if (rc != 0) {
        handle_failed = true;
        return rc;
    }
    // New stores carry page checksums, as the storage manager makes them.
    if ((flags & DB_CREATE) != 0 && (rc = h->set_flags(h, DB_CHKSUM)) != 0) {
        // Berkeley DB wants a handle closed after a failed call too; the earlier code in rc is the
        // one returned.
        h->close(h, 0);
        return rc;
    }
    rc = h->open(h, nullptr, file.c_str(), sub, type, flags, 0644);
    if (rc != 0) {
        h->close(h, 0);
        return rc;
    }
    *db = h;
    return 0;
}

int OrphanTable::open(const std::string& docFile) {
    struct Store {
        DB** db;
        const char* sub;
        const char* what;
    };
    const Store stores[] = {{&tbl.STATIC_SEC_DB, QSM_STATIC_SECTION_TABLE, " static section db open error:"},
                            {&tbl.VARIABLE_SEC_DB, QSM_VARIABLE_SECTION_TABLE, " variable section db open error:"}};
    for (const Store& s : stores) {
        bool handle_failed = false;
        const int rc = open_bare(s.db, docFile, s.sub, DB_RECNO, DB_RDONLY, handle_failed);
        if (rc == 0) continue;
        if (handle_failed)
            report_db(rc);
        else
            std::cout << docFile << s.what << qsm_m::err_msg(rc) << std::endl;
        // The first store may already be open when the second one fails.
        close_all();
        return 1;
    }
    return 0;
}

int OrphanTable::walk(qsm_m& q, const Q_TABLE_SCHEMA& schema,
                      const std::function<int(q_rec_t, std::vector<section_t>&)>& fn) {
    // The record length in 64 bits: a schema copy from outside may announce
    // widths whose int sum wraps.
    std::uint64_t want = 0;
    // A static section counts its width, or 0 if that is not positive, and a variable one 4 bytes:
    // static widths 10 and 6 plus one variable section give 20.
    for (const Basic_Section& b : schema.BS) want += b._static_section ? (b._size > 0 ? b._size : 0) : 4;
    int len = 0;
    q.fixRecordLen(schema, len);

    DBC* cursor = nullptr;
    if (tbl.STATIC_SEC_DB->cursor(tbl.STATIC_SEC_DB, nullptr, &cursor, 0) != 0) return 1;
    DBT k = bdb::dbt_out(), v = bdb::dbt_out();
    int rc;
    int result = 0;
    while ((rc = cursor->get(cursor, &k, &v, DB_NEXT)) == 0) {
        db_recno_t recno = 0;
        if (k.size == sizeof recno) std::memcpy(&recno, k.data, sizeof recno);
        const q_rec_t did = recno;
        std::vector<section_t> doc;
        // The length tests come first and || stops at a mismatch, so ReadDocument sees only
        // records of the expected length.
        if (v.size != want || static_cast<std::uint64_t>(len) != want ||
            q.ReadDocument(nullptr, tbl, schema, did, doc) != 0) {
            std::cout << QuarvelError::GetErrorMsg(-4103) << " (document id " << did << ")" << std::endl;
            result = -4103;
            break;
        }
        if ((result = fn(did, doc)) != 0) break;
    }
    // With result still 0 the loop ended on get and not on a break, so a code other than
    // DB_NOTFOUND is a read failure.
    if (result == 0 && rc != DB_NOTFOUND) result = 1;
    const int crc = cursor->close(cursor);
    if (result == 0 && crc != 0) {
        report_db(crc);
        result = 1;
    }
    return result;
}

int OrphanTable::close() {
    const int rc = close_all();
    if (rc == 0) return 0;
    report_db(rc);
    return 1;
}

// Handles become null once closed, so the destructor can run this after close without closing
// twice. PK_DB is left alone: whoever opens it in tbl closes it.
int OrphanTable::close_all() {
    int first = 0;
    for (DB** db : {&tbl.STATIC_SEC_DB, &tbl.VARIABLE_SEC_DB}) {
        if (*db == nullptr) continue;
        const int rc = (*db)->close(*db, 0);
        if (first == 0) first = rc;
        *db = nullptr;
    }
    return first;
}

}  // namespace reconstruct
