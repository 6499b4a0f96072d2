// Bulk overwrite of one basic section in every stored document of a table.
//
// The documents are found in the document store itself (every fixed record
// of STATIC_SECTION_TABLE), so documents without a primary key are updated
// too. Their ids are collected first and the walk's cursor is closed before
// the first write: in concurrent-store mode an open read cursor would block
// writes to its file. A fixed-record section is overwritten in place by a
// partial put of its slot; a variable section gets its variable record
// replaced (same record number), or a new record appended and its number
// written into the slot when the document had none.
#include <cctype>
#include <cstring>

#include "reru/rm_m.h"
#include "reru_internal.h"
#include "share/date_text.h"
#include "share/index_type.h"
#include "share/string_util.h"

using reru::document_ids;
using reru::find_slot;

namespace {

// A QDATE value: the marker for now, or a date text under the store's one
// rule (share/date_text.h).
int date_value(qsm_m& q, const std::string& text, std::uint32_t& t) {
    if (text == QSM_NOW_MARKER) return q.get_time(t) == 0 ? 0 : -4322;
    return date_text::to_seconds(text, t) ? 0 : -4322;
}

// The `n` bytes that a fixed-record section of type `type` stores for the
// text: 0, -4119 (a type with no fixed form) or -4322 (a bad date).
int static_bytes(qsm_m& q, int type, const std::string& text, std::uint32_t n, std::string& out) {
    out.assign(n, '\0');
    unsigned char b[4] = {0, 0, 0, 0};
    std::uint32_t w = 4;
    switch (type) {
        case QTYPE_QINT: {
            const std::int32_t v = q.str2i(text);
            std::memcpy(b, &v, 4);
            break;
        }
        case QTYPE_QUINT: {
            const std::uint32_t v = q.str2ui(text);
            std::memcpy(b, &v, 4);
            break;
        }
        case QTYPE_QFLOAT: {
            const float v = q.str2f(text);
            std::memcpy(b, &v, 4);
            break;
        }
        case QTYPE_QBOOL: {
            // Letter case is ignored here, unlike document writes.
            std::string up = text;
            for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            b[0] = (up == "T" || up == "TRUE") ? 1 : 0;
            w = 1;
            break;
        }
        case QTYPE_QCHAR: std::memcpy(out.data(), text.data(), StringUtil::Utf8CutLength(text, n)); return 0;
        case QTYPE_QDATE: {
            std::uint32_t t = 0;
            const int rc = date_value(q, text, t);
            if (rc != 0) return rc;
            std::memcpy(b, &t, 4);
            break;
        }
        default: return -4119;
    }
    std::memcpy(out.data(), b, w < n ? w : n);
    return 0;
}

}  // namespace

int rm_m::UpdateStaticSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                              const std::string& secName, const std::string& value) {
    std::uint32_t offset = 0;
    const Basic_Section* b = find_slot(schema, secName, offset);
    if (b == nullptr || !b->_static_section || b->_size <= 0) return -4119;
    const std::uint32_t n = static_cast<std::uint32_t>(b->_size);
    std::string bytes;
    int rc = static_bytes(*this, b->_type, value, n, bytes);
    if (rc != 0) return rc;
    std::vector<q_rec_t> ids;
    rc = document_ids(txn, table, ids);
    if (rc != 0) return rc;
    for (q_rec_t did : ids) {
        rc = reru::splice_record(txn, table, did, offset, n, bytes.data(), n);
        if (rc != 0) return rc;
    }
    return 0;
}

int rm_m::UpdateVariableSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                                const std::string& secName, const std::string& value) {
    std::uint32_t offset = 0;
    const Basic_Section* b = find_slot(schema, secName, offset);
    if (b == nullptr) return -4119;
    if (b->_static_section) return -4111;  // the variable-record lookup's refusal
    // The variable record: int32 length, then the bytes.
    std::string rec(4, '\0');
    const std::uint32_t len = static_cast<std::uint32_t>(value.size());
    std::memcpy(rec.data(), &len, 4);
    rec += value;
    const int size = static_cast<int>(rec.size());

    std::vector<q_rec_t> ids;
    int rc = document_ids(txn, table, ids);
    if (rc != 0) return rc;
    for (q_rec_t did : ids) {
        q_rec_t recno = 0;
        rc = varRecordID(txn, table, schema, did, secName, recno);
        if (rc != 0) return rc;
        if (recno != 0) {
            int old = 0;
            rc = varRecordLen(txn, table.VARIABLE_SEC_DB, recno, old);
            if (rc == 0) rc = updateRecord(txn, table.VARIABLE_SEC_DB, recno, 4 + old, size, rec.data());
        } else {
            rc = putRecord(txn, table.VARIABLE_SEC_DB, size, rec.data(), recno);
            if (rc == 0) rc = reru::splice_record(txn, table, did, offset, sizeof recno, &recno, sizeof recno);
        }
        if (rc != 0) return rc;
    }
    return 0;
}
