// Document ids of a table in primary-key order, read through one cursor on
// the primary-key store.
#include <algorithm>
#include <cstring>
#include <db.h>

#include "qsm/bdb_dbt.h"
#include "reru/rm_m.h"

int rm_m::DocListOrderByPK(const Q_TABLEHandler& table, std::vector<q_rec_t>& ids) {
    unsigned long count = 0;
    int rc = DocumentCount(table, count);
    if (rc != 0) return rc;
    if (count == 0) return 0;
    // The stored count only hints at the size; it never sizes more than a
    // modest reservation.
    ids.reserve(ids.size() + std::min<unsigned long>(count, 1ul << 20));
    DBC* cursor = nullptr;
    rc = CreateCursor(table.PK_DB, &cursor);
    if (rc != 0) return rc;
    DBT key = bdb::dbt_out(), data = bdb::dbt_out();
    for (;;) {
        rc = cursor->get(cursor, &key, &data, DB_NEXT);
        if (rc != 0) break;
        if (data.size < sizeof(q_rec_t)) {
            rc = -4602;
            break;
        }
        q_rec_t id = 0;
        std::memcpy(&id, data.data, sizeof id);
        ids.push_back(id);
    }
    const int crc = CloseCursor(cursor);
    if (crc != 0) return -4141;
    return rc == DB_NOTFOUND ? 0 : -4602;
}
