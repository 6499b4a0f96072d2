// The root list record (format: reru/root_list.h) and its four operations.
#include <db.h>

#include "qsm/bdb_dbt.h"
#include "reru/reru.h"
#include "reru/root_list.h"
#include "reru_internal.h"
#include "share/byte_coding.h"

namespace reru {

// Keeps the ids of all roots in a single record of the table's STATS_DB, a 32-bit count followed
// by the ids in root order. Each change reads the whole list, edits it in memory and writes it
// back, with the read and the write under the caller's transaction.
std::string encode_root_list(const std::vector<q_rec_t>& ids) {
    coding::ByteWriter w;
    w.u32(static_cast<std::uint32_t>(ids.size()));
    for (q_rec_t id : ids) w.u32(id);
    return w.buf;
}

bool decode_root_list(const void* data, std::size_t size, std::vector<q_rec_t>& ids) {
    coding::ByteReader r(data, size);
    const std::uint32_t n = r.u32();
    // Dividing the length avoids the overflow that multiplying a damaged count could cause, and
    // the check comes before the reserve that relies on the count. Three ids leave 12 bytes: 12 /
    // 4 is 3 with no remainder. On failure ids is unchanged.
    if (!r.ok || r.left() / 4 != n || r.left() % 4 != 0) return false;
    ids.reserve(ids.size() + n);
    for (std::uint32_t i = 0; i < n; ++i) ids.push_back(r.u32());
    return true;
}

}  // namespace reru

using namespace reru;

namespace {

// Reads the stored list; `present` tells whether the record exists.
int read_roots(DB_TXN* txn, const Q_TABLEHandler& tbl, std::vector<q_rec_t>& ids, bool& present) {
    DBT key = bdb::dbt(ROOT_LIST_KEY), data = bdb::dbt_malloc();
    present = false;
    const int rc = tbl.STATS_DB->get(tbl.STATS_DB, txn, &key, &data, 0);
    // A table without the record simply has no roots yet, which is not an error.
    if (rc == DB_NOTFOUND) return 0;
    if (rc != 0) return rc;
    present = true;
    const bool ok = decode_root_list(data.data, data.size, ids);
    // The value was allocated for this call, so it is freed here, after decoding and whether or
    // not that succeeded.
    std::free(data.data);
    // A record whose count does not match its length is damaged.
    return ok ? 0 : -4820;
}

int write_roots(DB_TXN* txn, const Q_TABLEHandler& tbl, const std::vector<q_rec_t>& ids) {
    const std::string value = encode_root_list(ids);
    // The DBT only points at the bytes, so value must live until put returns.
    DBT key = bdb::dbt(ROOT_LIST_KEY), data = bdb::dbt(value);
    return tbl.STATS_DB->put(tbl.STATS_DB, txn, &key, &data, 0);
}

}  // namespace

int Reru::getRoot(DB_TXN* txn, const Q_TABLEHandler& tbl, std::vector<q_rec_t>& ids) {
    std::vector<q_rec_t> stored;
    bool present = false;
    const int rc = read_roots(txn, tbl, stored, present);
    if (rc != 0) return rc;
    if (!present) {
        ids.clear();
        return 0;
    }
    // Stored roots are added behind whatever the caller's vector already holds.
    ids.insert(ids.end(), stored.begin(), stored.end());
    return 0;
}

// Appends as the last root; a missing record is started with this one id.
int Reru::insertRootNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const q_rec_t& id) {
    std::vector<q_rec_t> ids;
    bool present = false;
    const int rc = read_roots(txn, tbl, ids, present);
    if (rc != 0) return rc;
    ids.push_back(id);
    return write_roots(txn, tbl, ids);
}

int Reru::insertRootNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const q_rec_t& pivot, const position_t& position,
                         const q_rec_t& id) {
    std::vector<q_rec_t> ids;
    bool present = false;
    const int rc = read_roots(txn, tbl, ids, present);
    if (rc != 0) return rc;
    // Any other position keeps every stored root and adds nothing.
    if (position != pLEFT && position != pRIGHT) return 0;
    std::vector<q_rec_t> out;
    out.reserve(ids.size() + 1);
    // With roots 3 and 5, pivot 5 and pLEFT, id 8 gives 3, 8, 5. If the pivot is not a root, the
    // list is written back as it was and the call returns 0.
    for (q_rec_t r : ids) {
        if (r == pivot && position == pLEFT) out.push_back(id);
        out.push_back(r);
        if (r == pivot && position == pRIGHT) out.push_back(id);
    }
    return write_roots(txn, tbl, out);
}

int Reru::deleteRootNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const q_rec_t& id) {
    std::vector<q_rec_t> ids;
    bool present = false;
    const int rc = read_roots(txn, tbl, ids, present);
    if (rc != 0) return rc;
    if (ids.empty()) return -4840;
    const auto before = ids.size();
    std::erase(ids, id);
    // An unchanged size means that id was no root. Removing the last root stores a record with
    // count 0 rather than deleting it.
    if (ids.size() == before) return -4840;
    return write_roots(txn, tbl, ids);
}
