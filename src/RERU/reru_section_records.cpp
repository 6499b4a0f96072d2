// Sections added to, cut out of or widened in every stored document of a
// table, one partial put per fixed record (layout in qsm_document.cpp).
//
// The ids and record lengths are collected first (reru::document_ids), so no
// cursor is open while the records are written. A record whose length is
// already the changed schema's fixed length was changed by an earlier run
// that stopped before the schema copy was replaced; it is left alone.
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

// Replaces `dlen` bytes at `offset` by `bytes` in every record whose length
// is not `done` (the length after the change). `bytes_for` gives the bytes
// of one document (it may differ per document: the time of a QDATE).
template <typename BytesFor>
int splice_all(DB_TXN* txn, const Q_TABLEHandler& table, std::uint32_t offset, std::uint32_t dlen,
               std::uint32_t done, BytesFor bytes_for) {
    std::vector<q_rec_t> ids;
    std::vector<std::uint32_t> lengths;
    int rc = reru::document_ids(txn, table, ids, &lengths);
    if (rc != 0) return rc;
    std::string bytes;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (lengths[i] == done) continue;
        rc = bytes_for(bytes);
        if (rc == 0)
            rc = reru::splice_record(txn, table, ids[i], offset, dlen, bytes.data(),
                                     static_cast<std::uint32_t>(bytes.size()));
        if (rc != 0) return rc;
    }
    return 0;
}

}  // namespace

int rm_m::AddStaticSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                           const Basic_Section& section) {
    (void)txn;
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
        default:
            return kInvalidType;
    }
    const bool now = section._type == QTYPE_QDATE && !given;
    return splice_all(nullptr, table, offset, 0, offset + n, [&](std::string& bytes) {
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
    (void)txn;
    if (section._static_section) return kInvalidType;
    const std::uint32_t offset = fixed_length(*this, schema);
    const std::string none(4, '\0');
    return splice_all(nullptr, table, offset, 0, offset + 4, [&](std::string& bytes) {
        bytes = none;
        return 0;
    });
}

int rm_m::DropStaticSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                            const std::string& secName) {
    (void)txn;
    std::uint32_t offset = 0;
    const Basic_Section* b = reru::find_slot(schema, secName, offset);
    if (b == nullptr || !b->_static_section) return kInvalidType;
    const std::uint32_t n = static_cast<std::uint32_t>(b->_size > 0 ? b->_size : 0);
    if (n == 0) return 0;
    return splice_all(nullptr, table, offset, n, fixed_length(*this, schema) - n, [](std::string& bytes) {
        bytes.clear();
        return 0;
    });
}

int rm_m::DropVariableSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                              const std::string& secName) {
    (void)txn;
    std::uint32_t offset = 0;
    const Basic_Section* b = reru::find_slot(schema, secName, offset);
    if (b == nullptr || b->_static_section) return kInvalidType;
    const std::uint32_t full = fixed_length(*this, schema);
    std::vector<q_rec_t> ids;
    std::vector<std::uint32_t> lengths;
    int rc = reru::document_ids(nullptr, table, ids, &lengths);
    if (rc != 0) return rc;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (lengths[i] == full - 4) continue;  // cut by an earlier run
        q_rec_t recno = 0;
        rc = varRecordID(nullptr, table, schema, ids[i], secName, recno);
        if (rc == 0 && recno != 0) rc = delRecord(nullptr, table.VARIABLE_SEC_DB, recno);
        if (rc == 0) rc = reru::splice_record(nullptr, table, ids[i], offset, 4, nullptr, 0);
        if (rc != 0) return rc;
    }
    return 0;
}

int rm_m::ResizeSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                        const std::string& secName, int newSize) {
    (void)txn;
    std::uint32_t offset = 0;
    const Basic_Section* b = reru::find_slot(schema, secName, offset);
    if (b == nullptr || b->_type != QTYPE_QCHAR || !b->_static_section || newSize < b->_size) return kInvalidType;
    const std::uint32_t grow = static_cast<std::uint32_t>(newSize - b->_size);
    if (grow == 0) return 0;
    offset += static_cast<std::uint32_t>(b->_size);
    const std::string zeros(grow, '\0');
    return splice_all(nullptr, table, offset, 0, fixed_length(*this, schema) + grow, [&](std::string& bytes) {
        bytes = zeros;
        return 0;
    });
}
