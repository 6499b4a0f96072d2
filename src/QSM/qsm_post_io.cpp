// Record access of the posting store and the term dictionary.
#include "qsm_post_io.h"

#include <vector>

namespace qsm_post {

std::vector<char>& scratch() {
    thread_local std::vector<char> buf(4096);
    return buf;
}

namespace {

// Replaces dlen bytes at doff of the record by size bytes of data.
int partialPut(DB* db, DB_TXN* txn, DBT& key, std::uint32_t doff, std::uint32_t dlen, const void* data,
               std::uint32_t size) {
    DBT val = bdb::dbt_partial(data, size, doff, dlen);
    return db->put(db, txn, &key, &val, 0);
}

}  // namespace

int parseHeader(const DBT& value, postsize_t& ps) { return ps.parse(value.data, value.size) ? 0 : kDamaged; }

namespace {

// get(data) is one read of the header into data; the buffer grows and the
// read repeats while it is too small.
template <class Get>
int readHeaderWith(Get&& get, postsize_t& ps, bool& exist) {
    exist = false;
    std::vector<char>& buf = scratch();
    buf.resize(buf.capacity());  // all the room a writer left
    for (;;) {
        DBT data = bdb::dbt_user(buf.data(), buf.size());
        int rc = get(data);
        if (rc == DB_BUFFER_SMALL) {
            buf.resize(data.size);
            continue;
        }
        if (rc == DB_NOTFOUND) return 0;
        if (rc != 0) return rc;
        if (parseHeader(data, ps) != 0) return kDamaged;
        exist = true;
        return 0;
    }
}

}  // namespace

int readHeader(DB* db, DB_TXN* txn, const std::string& term, postsize_t& ps, bool& exist) {
    DBT key = bdb::dbt(term);
    return readHeaderWith([&](DBT& data) { return db->get(db, txn, &key, &data, 0); }, ps, exist);
}

int readHeaderAt(DBC* cur, const std::string& term, postsize_t& ps, bool& exist) {
    DBT key = bdb::dbt(term);
    return readHeaderWith([&](DBT& data) { return cur->get(cur, &key, &data, DB_SET); }, ps, exist);
}

int spliceHeader(DB* db, DB_TXN* txn, const std::string& term, std::uint32_t doff, std::uint32_t dlen, const void* data,
                 std::uint32_t size) {
    DBT key = bdb::dbt(term);
    return partialPut(db, txn, key, doff, dlen, data, size);
}

int readBlock(DB* db, DB_TXN* txn, q_rec_t id, std::uint32_t off, std::uint32_t bytes, void* out) {
    if (bytes == 0) return 0;
    DBT key = bdb::dbt_recno(id);
    DBT data = bdb::dbt_partial_user(out, off, bytes);
    int rc = db->get(db, txn, &key, &data, 0);
    if (rc != 0) return rc;
    return data.size == bytes ? 0 : kDamaged;
}

int blockSize(DB* db, DB_TXN* txn, q_rec_t id, std::uint32_t& size) {
    DBT key = bdb::dbt_recno(id);
    DBT data = bdb::dbt_user(nullptr, 0);  // no room: Berkeley DB answers with the length alone
    int rc = db->get(db, txn, &key, &data, 0);
    if (rc != 0 && rc != DB_BUFFER_SMALL) return rc;
    size = data.size;
    return 0;
}

int appendBlock(DB* db, DB_TXN* txn, const void* data, std::uint32_t size, q_rec_t& id) {
    id = 0;
    DBT key = bdb::dbt_recno(id);
    DBT val = bdb::dbt(data, size);
    return db->put(db, txn, &key, &val, DB_APPEND);
}

int spliceBlock(DB* db, DB_TXN* txn, q_rec_t id, std::uint32_t doff, std::uint32_t dlen, const void* data,
                std::uint32_t size) {
    DBT key = bdb::dbt_recno(id);
    return partialPut(db, txn, key, doff, dlen, data, size);
}

int deleteBlock(DB* db, DB_TXN* txn, q_rec_t id) {
    DBT key = bdb::dbt_recno(id);
    return db->del(db, txn, &key, 0);
}

}  // namespace qsm_post
