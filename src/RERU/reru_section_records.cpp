// Sections added to, cut out of or widened in every stored document of a
// table, one partial put per fixed record (layout in qsm_document.cpp).
//
// Each table's records are changed in one pass of one cursor (a write cursor
// in concurrent-store mode), through which the partial puts go. A record
// whose length is already the changed schema's fixed length was changed by
// an earlier run that stopped before the schema copy was replaced; it is
// left alone.
#include <cstring>

#include "reru/rm_m.h"
#include "reru_internal.h"
#include "share/index_type.h"

namespace {

constexpr int kInvalidType = -4119;

std::uint32_t fixed_length(qsm_m& q, const Q_TABLE_SCHEMA& schema) {
    int len = 0;
    q.fixRecordLen(schema, len);
    return static_cast<std::uint32_t>(len);
}

// Runs the walk under txn, or in logging mode under a transaction of its
// own when txn is null (committed when the walk succeeds).
template <typename Walk>
int in_transaction(qsm_m& q, DB_TXN* txn, Walk walk) {
    if (!q.QDBH.logging || txn != nullptr) return walk(txn);
    DB_TXN* own = nullptr;
    int rc = q.BeginXct(nullptr, &own);
    if (rc != 0) return rc;
    rc = walk(own);
    if (rc != 0) {
        q.AbortXct(own);
        return rc;
    }
    return q.CommitXct(own);
}

// Replaces `dlen` bytes at `offset` by the bytes that `bytes_for` gives
// (they may differ per document: the time of a QDATE) in every record whose
// length is not `done`, the length after the change.
template <typename BytesFor>
int splice_all(qsm_m& q, DB_TXN* txn, const Q_TABLEHandler& table, std::uint32_t offset, std::uint32_t dlen,
               std::uint32_t done, BytesFor bytes_for) {
    return in_transaction(q, txn, [&](DB_TXN* t) {
        return reru::edit_records(t, table, !q.QDBH.logging,
                                  [&](q_rec_t, const char*, std::uint32_t size, reru::RecordEdit& e) {
                                      if (size == done) return 0;
                                      e.change = true;
                                      e.offset = offset;
                                      e.dlen = dlen;
                                      return bytes_for(e.bytes);
                                  });
    });
}

}  // namespace

int rm_m::AddStaticSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                           const Basic_Section& section) {
    if (!section._static_section) return kInvalidType;
    const std::uint32_t offset = fixed_length(*this, schema);
    const std::uint32_t n = static_cast<std::uint32_t>(section._size > 0 ? section._size : 0);
    const std::string def = section.defValue;
    const bool given = !def.empty() && def != QSM_NOW_MARKER;
    std::string fixed;  // the same bytes for every document, except a QDATE's time
    switch (section._type) {
        case QTYPE_QINT:
        case QTYPE_QUINT:
        case QTYPE_QFLOAT:
        case QTYPE_QBOOL:
        case QTYPE_QCHAR:
            fixed.assign(n, '\0');
            if (given || section._type == QTYPE_QCHAR) {
                const int rc = PackStaticValue(section, def, fixed);
                if (rc != 0) return rc;
            }
            break;
        case QTYPE_QDATE:
            if (given) {
                const int rc = PackStaticValue(section, def, fixed);
                if (rc != 0) return rc;
            }
            break;
        default: return kInvalidType;
    }
    const bool now = section._type == QTYPE_QDATE && !given;
    return splice_all(*this, txn, table, offset, 0, offset + n, [&](std::string& bytes) {
        if (!now) {
            bytes = fixed;
            return 0;
        }
        std::uint32_t t = 0;
        if (int rc = get_time(t); rc != 0) return rc;
        bytes.assign(n, '\0');
        std::memcpy(bytes.data(), &t, n < 4 ? n : 4);
        return 0;
    });
}

int rm_m::AddVariableSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                             const Basic_Section& section) {
    if (section._static_section) return kInvalidType;
    const std::uint32_t offset = fixed_length(*this, schema);
    const std::string none(4, '\0');
    return splice_all(*this, txn, table, offset, 0, offset + 4, [&](std::string& bytes) {
        bytes = none;
        return 0;
    });
}

int rm_m::DropStaticSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                            const std::string& secName) {
    std::uint32_t offset = 0;
    const Basic_Section* b = reru::find_slot(schema, secName, offset);
    if (b == nullptr || !b->_static_section) return kInvalidType;
    const std::uint32_t n = static_cast<std::uint32_t>(b->_size > 0 ? b->_size : 0);
    if (n == 0) return 0;
    return splice_all(*this, txn, table, offset, n, fixed_length(*this, schema) - n, [](std::string& bytes) {
        bytes.clear();
        return 0;
    });
}

int rm_m::DropVariableSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                              const std::string& secName) {
    std::uint32_t offset = 0;
    const Basic_Section* b = reru::find_slot(schema, secName, offset);
    if (b == nullptr || b->_static_section) return kInvalidType;
    const std::uint32_t full = fixed_length(*this, schema);
    // The record number of the value is read from the record itself.
    return in_transaction(*this, txn, [&](DB_TXN* t) {
        return reru::edit_records(t, table, !QDBH.logging,
                                  [&](q_rec_t, const char* rec, std::uint32_t size, reru::RecordEdit& e) {
                                      if (size == full - 4 || size < offset + 4) return 0;  // cut by an earlier run
                                      q_rec_t recno = 0;
                                      std::memcpy(&recno, rec + offset, sizeof recno);
                                      if (recno != 0) {
                                          const int rc = delRecord(t, table.VARIABLE_SEC_DB, recno);
                                          if (rc != 0) return rc;
                                      }
                                      e.change = true;
                                      e.offset = offset;
                                      e.dlen = 4;
                                      e.bytes.clear();
                                      return 0;
                                  });
    });
}

int rm_m::ResizeSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                        const std::string& secName, int newSize) {
    std::uint32_t offset = 0;
    const Basic_Section* b = reru::find_slot(schema, secName, offset);
    if (b == nullptr || b->_type != QTYPE_QCHAR || !b->_static_section || newSize < b->_size) return kInvalidType;
    const std::uint32_t grow = static_cast<std::uint32_t>(newSize - b->_size);
    if (grow == 0) return 0;
    offset += static_cast<std::uint32_t>(b->_size);
    const std::string zeros(grow, '\0');
    return splice_all(*this, txn, table, offset, 0, fixed_length(*this, schema) + grow, [&](std::string& bytes) {
        bytes = zeros;
        return 0;
    });
}
