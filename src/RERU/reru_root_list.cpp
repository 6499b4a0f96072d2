// The root list record (format: reru/root_list.h) and its four operations.
#include <cstring>
#include <db.h>

#include "reru/reru.h"
#include "reru/root_list.h"
#include "reru_internal.h"

namespace reru {

std::string encode_root_list(const std::vector<q_rec_t>& ids) {
    const std::uint32_t n = static_cast<std::uint32_t>(ids.size());
    std::string out(4 + 4 * ids.size(), '\0');
    std::memcpy(out.data(), &n, 4);
    if (!ids.empty()) std::memcpy(out.data() + 4, ids.data(), 4 * ids.size());
    return out;
}

bool decode_root_list(const void* data, std::size_t size, std::vector<q_rec_t>& ids) {
    if (size < 4) return false;
    std::uint32_t n = 0;
    std::memcpy(&n, data, 4);
    if ((size - 4) / 4 != n || (size - 4) % 4 != 0) return false;
    const std::size_t at = ids.size();
    ids.resize(at + n);
    if (n != 0) std::memcpy(ids.data() + at, static_cast<const char*>(data) + 4, 4 * std::size_t(n));
    return true;
}

}  // namespace reru

using namespace reru;

namespace {

void root_key(DBT& key) {
    std::memset(&key, 0, sizeof key);
    key.data = const_cast<char*>(ROOT_LIST_KEY);
    key.size = static_cast<u_int32_t>(std::strlen(ROOT_LIST_KEY));
}

// Reads the stored list; `present` tells whether the record exists.
int read_roots(DB_TXN* txn, const Q_TABLEHandler& tbl, std::vector<q_rec_t>& ids,
               bool& present) {
    DBT key, data;
    root_key(key);
    std::memset(&data, 0, sizeof data);
    data.flags = DB_DBT_MALLOC;
    present = false;
    const int rc = tbl.STATS_DB->get(tbl.STATS_DB, txn, &key, &data, 0);
    if (rc == DB_NOTFOUND) return 0;
    if (rc != 0) return rc;
    present = true;
    const bool ok = decode_root_list(data.data, data.size, ids);
    std::free(data.data);
    // A record whose count does not match its length is damaged.
    return ok ? 0 : -4820;
}

int write_roots(DB_TXN* txn, const Q_TABLEHandler& tbl, const std::vector<q_rec_t>& ids) {
    const std::string value = encode_root_list(ids);
    DBT key, data;
    root_key(key);
    std::memset(&data, 0, sizeof data);
    data.data = const_cast<char*>(value.data());
    data.size = static_cast<u_int32_t>(value.size());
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
    ids.insert(ids.end(), stored.begin(), stored.end());
    return 0;
}

int Reru::insertRootNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const q_rec_t& id) {
    std::vector<q_rec_t> ids;
    bool present = false;
    const int rc = read_roots(txn, tbl, ids, present);
    if (rc != 0) return rc;
    ids.push_back(id);
    return write_roots(txn, tbl, ids);
}

int Reru::insertRootNode(DB_TXN* txn, const Q_TABLEHandler& tbl, const q_rec_t& pivot,
                         const position_t& position, const q_rec_t& id) {
    std::vector<q_rec_t> ids;
    bool present = false;
    const int rc = read_roots(txn, tbl, ids, present);
    if (rc != 0) return rc;
    // Any other position keeps every stored root and adds nothing.
    if (position != pLEFT && position != pRIGHT) return 0;
    std::vector<q_rec_t> out;
    out.reserve(ids.size() + 1);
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
    if (ids.size() == before) return -4840;
    return write_roots(txn, tbl, ids);
}
