/*
 * Prepares a volume with one table T for index tests and gives them indexes, transactions and the
 * raw stored bytes. The constructor stops at the first failing step and keeps its code in status_.
 * Handles opened through open() are remembered and closed by the destructor. begin() and commit()
 * let the same test run in both modes, with a null transaction when logging is off.
 */
#include "index_volume.h"

#include <cstdlib>

#include "qsm/bdb_dbt.h"

IndexVolume::IndexVolume(bool logging) : q(vol_.q), table(vol_.tbl), schema(vol_.sc), logging_(logging) {
    int rc = vol_.created;
    if (rc == 0) rc = vol_.Open(logging);
    if (rc == 0)
        rc = vol_.MakeTable("T", SchemaBuilder()
                                     .Add("TEXT", "QSTRING", "INDEX_BY_TOKEN")
                                     .Add("NUM", "QINT", "INDEX_AS_NUMERIC")
                                     .Add("UNUM", "QUINT", "INDEX_AS_NUMERIC")
                                     .Add("FLT", "QFLOAT", "INDEX_AS_NUMERIC")
                                     .Add("RAW", "QSTRING")
                                     .schema);
    status_ = rc;
}

IndexVolume::~IndexVolume() {
    // The body runs before the members are destroyed, so the indexes close while vol_ still
    // exists.
    for (Q_IDXHandler& idx : opened_) q.CloseIndex(idx);
}

int IndexVolume::open(const std::string& sec, int selector, std::uint32_t segment, Q_IDXHandler& idx) {
    // The segment size is set on a copy, so one open does not change the table handle for the
    // next.
    Q_TABLEHandler t = table;
    t.df_in_segment = segment;
    int rc = q.OpenIndex(t, schema, sec, bt_compare_t(selector), idx);
    if (rc == 0) opened_.push_back(idx);
    return rc;
}

DB_TXN* IndexVolume::begin() {
    if (!logging_) return nullptr;
    DB_TXN* t = nullptr;
    return q.BeginXct(nullptr, &t) == 0 ? t : nullptr;
}

int IndexVolume::commit(DB_TXN* t) { return t == nullptr ? 0 : q.CommitXct(t); }

int IndexVolume::rawHeader(const Q_IDXHandler& idx, const std::string& term, std::string& bytes) {
    bytes = RawValue(idx.IDX_DB, term);
    return bytes.empty() ? DB_NOTFOUND : 0;
}

int IndexVolume::rawBlock(const Q_IDXHandler& idx, q_rec_t id, std::string& bytes) {
    // Berkeley DB allocates the result, so it is copied and then freed here.
    DBT k = bdb::dbt(&id, sizeof id), d = bdb::dbt_malloc();
    int rc = idx.POST_DB->get(idx.POST_DB, nullptr, &k, &d, 0);
    if (rc == 0) {
        bytes.assign(static_cast<char*>(d.data), d.size);
        std::free(d.data);
    }
    return rc;
}

std::vector<std::string> IndexVolume::keys(const Q_IDXHandler& idx) {
    std::vector<std::string> out;
    DBC* c = nullptr;
    if (q.CreateCursor(idx, &c) != 0) return out;
    // Both buffers are reused and grown from step to step, so each key is copied before the next
    // get and the buffers are freed once, after the loop.
    DBT k = bdb::dbt_realloc(), d = bdb::dbt_realloc();
    while (c->get(c, &k, &d, DB_NEXT) == 0) out.emplace_back(static_cast<char*>(k.data), k.size);
    std::free(k.data);
    std::free(d.data);
    q.CloseCursor(c);
    return out;
}
