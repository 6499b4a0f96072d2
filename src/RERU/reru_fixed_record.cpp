// Walks and partial writes of the documents' fixed records
// (STATIC_SECTION_TABLE, keyed by the 4-byte document id), shared by the
// bulk section updates and the section additions, removals and widenings.
#include <cstdlib>
#include <cstring>

#include "qsm/bdb_dbt.h"
#include "reru/rm_m.h"
#include "reru_internal.h"

namespace reru {

// The offset is the summed width of the slots before the match: `_size` for a static section
// (negative counts as 0), 4 bytes for others. With static 8, non-static, static 14, the third
// starts at 12. When no name matches, `offset` holds the width of all slots.
const Basic_Section* find_slot(const Q_TABLE_SCHEMA& schema, const std::string& name, std::uint32_t& offset) {
    offset = 0;
    for (const Basic_Section& b : schema.BS) {
        if (name == b.secName) return &b;
        offset += b._static_section ? static_cast<std::uint32_t>(b._size > 0 ? b._size : 0) : 4;
    }
    return nullptr;
}

// Calls `visit` on each record in turn and writes the edit it asks for. A nonzero visitor code
// stops the walk; edits already put are undone only if the caller aborts `txn`.
int edit_records(
    DB_TXN* txn, const Q_TABLEHandler& table, bool cdb,
    const std::function<int(q_rec_t did, const char* record, std::uint32_t size, RecordEdit& edit)>& visit) {
    DB* db = table.STATIC_SEC_DB;
    DBC* c = nullptr;
    if (db == nullptr || db->cursor(db, txn, &c, cdb ? DB_WRITECURSOR : 0) != 0) return -4140;
    q_rec_t recno = 0;
    DBT k = bdb::dbt_recno(recno), d = bdb::dbt_realloc();
    RecordEdit edit;
    int rc;
    while ((rc = c->get(c, &k, &d, DB_NEXT)) == 0) {
        edit.change = false;
        rc = visit(recno, static_cast<const char*>(d.data), d.size, edit);
        if (rc == 0 && edit.change) {
            // The partial put replaces `dlen` bytes at `offset`, and a different length shifts the
            // rest: 6 bytes over 4 turn a 20-byte record into 22.
            DBT part = bdb::dbt_partial(edit.bytes.data(), edit.bytes.size(), edit.offset, edit.dlen);
            rc = c->put(c, &k, &part, DB_CURRENT);
        }
        if (rc != 0) break;
    }
    std::free(d.data);
    // A failed close is reported only if the walk itself succeeded, so it never hides an earlier
    // error.
    if (c->close(c) != 0 && (rc == 0 || rc == DB_NOTFOUND)) return -4141;
    return rc == DB_NOTFOUND ? 0 : rc;
}

int document_ids(DB_TXN* txn, const Q_TABLEHandler& table, std::vector<q_rec_t>& ids) {
    // This visitor requests no change, so a plain read cursor is enough.
    return edit_records(txn, table, false, [&](q_rec_t did, const char*, std::uint32_t, RecordEdit&) {
        ids.push_back(did);
        return 0;
    });
}

int splice_record(DB_TXN* txn, const Q_TABLEHandler& table, q_rec_t did, std::uint32_t offset, std::uint32_t dlen,
                  const void* bytes, std::uint32_t n) {
    DB* db = table.STATIC_SEC_DB;
    DBT k = bdb::dbt(&did, sizeof did), d = bdb::dbt_partial(bytes, n, offset, dlen);
    return db->put(db, txn, &k, &d, 0);
}

}  // namespace reru

int rm_m::DocList(const Q_TABLEHandler& table, std::vector<q_rec_t>& ids) {
    return reru::document_ids(nullptr, table, ids);
}
