// Primary keys: PK_TABLE of the table's ".T.PK" file maps each key text
// (its bytes, no NUL; Berkeley DB's default byte order) to 8 bytes: the
// document id (uint32 LE), the indexed byte (1/0) and 3 zero bytes. An
// entry of another length is damaged: its readers answer kDamaged.
//
// Key texts: the primary-key sections' values in key order joined by "|"
// (empty parts add nothing, not even the separator); QINT, QUINT and QFLOAT
// parts are normalised through their number and left-padded with '0' to 10
// characters; QCHAR[n] parts are cut to n bytes at a character boundary,
// as the fixed record cuts them; QDATE parts are the whole
// 14-digit text. Without key sections: the document id padded to 10 digits.
//
// Key texts are not one-to-one: "x|y" + "z" and "x" + "y|z" join alike, and
// numbers collide when normalised and cut (QFLOAT 1.234567 and 1.234568 both
// give "0001.23457"). Writes therefore refuse "|" in the values of a table
// with several key sections (pkeyValuesSeparable), and a lookup by key
// confirms with HoldsPKeyValues (qsm_document.cpp) that the document found
// holds the values asked for.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "qsm/document_walk.h"
#include "qsm/qsm.h"
#include "qsm_internal.h"
#include "share/string_util.h"

using bdb::dbt;
using bdb::dbt_out;
using qsm_code::kBadArgument;
using qsm_code::kDamaged;
using qsm_internal::get_u32;
using qsm_internal::put_u32;

namespace {

void encode_entity(const pkentity_t& e, unsigned char out[8]) {
    std::memset(out, 0, 8);
    put_u32(out, e.DID);
    out[4] = e.indexed ? 1 : 0;
}

// The entry of a stored value: false for a value that is not 8 bytes
// (damaged).
bool decode_entity(const DBT& v, pkentity_t& e) {
    if (v.size != 8) return false;
    const unsigned char* p = static_cast<const unsigned char*>(v.data);
    e.DID = get_u32(p);
    e.indexed = p[4] != 0;
    return true;
}

}  // namespace

int qsm_m::InsertPKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, const pkentity_t& entity) {
    if (table.PK_DB == nullptr) return -4125;
    unsigned char img[8];
    encode_entity(entity, img);
    if (qsm_internal::BulkLoad* bulk = bulk_load_for(txn, table))
        return bulk_put_key(*bulk, key, img, sizeof img) == 0 ? 0 : -4125;
    pause_bulk_for(table.PK_DB);
    DBT k = dbt(key), v = dbt(img, sizeof img);
    return table.PK_DB->put(table.PK_DB, txn, &k, &v, DB_NOOVERWRITE) == 0 ? 0 : -4125;
}

int qsm_m::DeletePKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key) {
    if (table.PK_DB == nullptr) return -4126;
    pause_bulk_for(table.PK_DB);
    DBT k = dbt(key);
    return table.PK_DB->del(table.PK_DB, txn, &k, 0) == 0 ? 0 : -4126;
}

int qsm_m::getPKEntity(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, pkentity_t& entity) {
    if (table.PK_DB == nullptr) return kBadArgument;
    unsigned char img[8] = {0};
    DBT k = dbt(key), v = bdb::dbt_user(img, sizeof img);
    qsm_internal::BulkLoad* bulk = bulk_load_for(txn, table);
    if (bulk == nullptr) pause_bulk_for(table.PK_DB);
    int rc = bulk != nullptr ? bulk_find_key(*bulk, key, v) : table.PK_DB->get(table.PK_DB, txn, &k, &v, 0);
    if (rc == DB_BUFFER_SMALL) return kDamaged;
    if (rc != 0) return rc;
    pkentity_t e;
    if (!decode_entity(v, e)) return kDamaged;
    entity = e;
    return 0;
}

int qsm_m::FindPKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key, bool& exists) {
    pkentity_t e;
    int rc = getPKEntity(txn, table, key, e);
    if (rc == 0) {
        exists = true;
        return 0;
    }
    if (rc == DB_NOTFOUND) {
        exists = false;
        return 0;
    }
    return qsm_code::damaged_or(rc, -4127);
}

int qsm_m::PKCount(const Q_TABLEHandler& table, unsigned long& count) {
    return DocumentCount(table, count) == 0 ? 0 : -4120;
}

int qsm_m::TableTally(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, Tally& tally) {
    tally = Tally();
    if (int rc = DocumentCount(table, tally.count); rc != 0) return rc;
    DBC* c = nullptr;
    if (CreateCursor(table.PK_DB, &c) != 0) return -4140;
    KeyWalk walk;
    std::string_view key, value;
    int rc = 0;
    while ((rc = walk.next_entry(c, key, value)) == 0) ++tally.keys;
    if (CloseCursor(c) != 0) return -4141;
    if (rc != DB_NOTFOUND) return rc;
    // The last record of the record-number store, read without its bytes.
    if (CreateCursor(table.STATIC_SEC_DB, &c) != 0) return -4140;
    db_recno_t last = 0;
    DBT k = bdb::dbt_recno(last), v = bdb::dbt_none();
    rc = c->get(c, &k, &v, DB_LAST);
    if (CloseCursor(c) != 0) return -4141;
    if (rc == DB_NOTFOUND) return 0;
    if (rc != 0) return rc;
    tally.last_document = last;
    std::vector<section_t> doc;
    tally.last_read = ReadDocument(nullptr, table, schema, last, doc);
    return 0;
}

namespace {

int edge_key(qsm_m& q, const Q_TABLEHandler& table, std::string& key, u_int32_t how, int err) {
    DBC* c = nullptr;
    if (q.CreateCursor(table.PK_DB, &c) != 0) return -4140;
    DBT k = dbt_out(), v = dbt_out();
    int rc = c->get(c, &k, &v, how);
    std::string found;
    if (rc == 0) found.assign(static_cast<char*>(k.data), k.size);
    if (q.CloseCursor(c) != 0) return -4141;
    if (rc != 0) return err;
    key = found;
    return 0;
}

int page(qsm_m& q, const Q_TABLEHandler& table, const std::string& key, int pageSize, bool include, u_int32_t step,
         int err, std::vector<std::string>& keys, std::vector<pkentity_t>& ents) {
    DBC* c = nullptr;
    if (q.CreateCursor(table.PK_DB, &c) != 0) return -4140;
    DBT k = dbt(key), v = dbt_out();
    int rc = c->get(c, &k, &v, DB_SET);
    if (rc != 0) return q.CloseCursor(c) != 0 ? -4141 : err;
    // A damaged entry ends the page: what was appended before it stays.
    pkentity_t e;
    int n = 0;
    if (include && pageSize > 1) {
        if (!decode_entity(v, e)) return q.CloseCursor(c) != 0 ? -4141 : kDamaged;
        keys.push_back(key);
        ents.push_back(e);
        n = 1;
    }
    for (;;) {
        DBT nk = dbt_out(), nv = dbt_out();
        rc = c->get(c, &nk, &nv, step);
        if (rc == DB_NOTFOUND) break;
        if (rc != 0) return q.CloseCursor(c) != 0 ? -4141 : err;
        if (n >= pageSize) break;
        if (!decode_entity(nv, e)) return q.CloseCursor(c) != 0 ? -4141 : kDamaged;
        keys.emplace_back(static_cast<char*>(nk.data), nk.size);
        ents.push_back(e);
        ++n;
    }
    return q.CloseCursor(c);
}

}  // namespace

int qsm_m::FirstPK(const Q_TABLEHandler& table, std::string& key) {
    return edge_key(*this, table, key, DB_FIRST, -4121);
}

int qsm_m::LastPK(const Q_TABLEHandler& table, std::string& key) { return edge_key(*this, table, key, DB_LAST, -4122); }

int qsm_m::NextPKList(const Q_TABLEHandler& table, const std::string& key, int pageSize, bool include,
                      std::vector<std::string>& keys, std::vector<pkentity_t>& entities) {
    return page(*this, table, key, pageSize, include, DB_NEXT, -4123, keys, entities);
}

int qsm_m::PrevPKList(const Q_TABLEHandler& table, const std::string& key, int pageSize, bool include,
                      std::vector<std::string>& keys, std::vector<pkentity_t>& entities) {
    std::vector<std::string> k;
    std::vector<pkentity_t> e;
    int rc = page(*this, table, key, pageSize, include, DB_PREV, -4124, k, e);
    if (rc != 0) return rc;
    keys.insert(keys.end(), k.rbegin(), k.rend());
    entities.insert(entities.end(), e.rbegin(), e.rend());
    return 0;
}

namespace {

int set_indexed(const Q_TABLEHandler& table, DB_TXN* txn, const std::string& key, bool on, int err) {
    if (table.PK_DB == nullptr) return err;
    // Only a stored key is marked: a partial put on a missing key would
    // store a short, malformed entry.
    unsigned char img[8] = {0};
    DBT k = dbt(key), cur = bdb::dbt_user(img, sizeof img);
    if (table.PK_DB->get(table.PK_DB, txn, &k, &cur, 0) != 0) return err;
    unsigned char b = on ? 1 : 0;
    DBT v = bdb::dbt_partial(&b, 1, 4, 1);
    return table.PK_DB->put(table.PK_DB, txn, &k, &v, 0) == 0 ? 0 : err;
}

}  // namespace

int qsm_m::SetIndexedPKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key) {
    pause_bulk_for(table.PK_DB);
    return set_indexed(table, txn, key, true, -4128);
}

int qsm_m::SetIndexedPKeys(DB_TXN* txn, const Q_TABLEHandler& table, const std::vector<std::string>& keys) {
    if (keys.empty()) return 0;
    if (table.PK_DB == nullptr) return -4128;
    if (QDBH.logging) {
        for (const std::string& key : keys)
            if (int rc = SetIndexedPKey(txn, table, key); rc != 0) return rc;
        return 0;
    }
    pause_bulk_for(table.PK_DB);
    DBC* c = nullptr;
    // The walk's cursor takes the store's write lock once (DB_WRITELOCK, as
    // Berkeley DB's own put takes it for its cursor) instead of upgrading
    // it and giving it back for every mark.
    if (table.PK_DB->cursor(table.PK_DB, txn, &c, DB_WRITELOCK) != 0) return -4128;
    // Transient, as the bulk load's cursors (qsm_bulk_load.cpp): each step
    // and mark works on the cursor itself, not on a duplicate kept for a
    // failure. A step that fails or meets another key is followed by a
    // lookup that places the cursor by its key, and a failed lookup or mark
    // ends the walk, so no position is relied on after a failure.
    c->flags |= DBC_TRANSIENT;
    int result = 0;
    bool placed = false;
    const unsigned char on = 1;
    for (const std::string& key : keys) {
        // Keys that follow one another in the store are met by stepping on;
        // any other is looked up. Only a stored key is marked.
        bool found = false;
        DBT v = bdb::dbt_out();
        if (placed) {
            DBT k = bdb::dbt_out();
            found = c->get(c, &k, &v, DB_NEXT) == 0 && k.size == key.size() &&
                    (key.empty() || std::memcmp(k.data, key.data(), key.size()) == 0);
        }
        if (!found) {
            DBT k = dbt(key);
            v = bdb::dbt_out();
            found = c->get(c, &k, &v, DB_SET) == 0;
        }
        placed = found;
        if (!found) {
            result = -4128;
            break;
        }
        // An entry of its own length is written whole with its indexed byte
        // set, which spares the put the read and rebuild of a partial one; a
        // marked entry is left as it is. Any other length is damaged and
        // gets the partial put of the single mark, as the one-key mark does.
        int rc = 0;
        DBT k = dbt(key);
        if (v.size == 8) {
            unsigned char img[8];
            std::memcpy(img, v.data, sizeof img);
            if (img[4] != on) {
                img[4] = on;
                DBT whole = dbt(img, sizeof img);
                rc = c->put(c, &k, &whole, DB_CURRENT);
            }
        } else {
            DBT part = bdb::dbt_partial(&on, 1, 4, 1);
            rc = c->put(c, &k, &part, DB_CURRENT);
        }
        if (rc != 0) {
            result = -4128;
            break;
        }
    }
    if (c->close(c) != 0 && result == 0) result = -4128;
    return result;
}

int qsm_m::UnsetIndexedPKey(DB_TXN* txn, const Q_TABLEHandler& table, const std::string& key) {
    pause_bulk_for(table.PK_DB);
    return set_indexed(table, txn, key, false, -4129);
}

// The key is written in place: a value that is no number (most keys) is
// appended as it stands, without a copy of its own.
int qsm_m::genPKey(const Q_TABLE_SCHEMA& schema, const std::vector<section_t>& doc, std::string& key) {
    key.clear();
    for (const std::string& name : schema.PK) {
        const section_t* s = nullptr;
        for (const section_t& d : doc)
            if (d.secName == name) {
                s = &d;
                break;
            }
        if (s == nullptr) continue;
        const Basic_Section* b = nullptr;
        for (const Basic_Section& bs : schema.BS)
            if (name == bs.secName) {
                b = &bs;
                break;
            }
        const int type = b != nullptr ? b->_type : QTYPE_OTHER;
        std::string_view part = s->secVal;
        std::string number;
        if (type == QTYPE_QINT || type == QTYPE_QUINT || type == QTYPE_QFLOAT) {
            number = type == QTYPE_QINT    ? i2str(str2i(s->secVal))
                     : type == QTYPE_QUINT ? ui2str(str2ui(s->secVal))
                                           : f2str(str2f(s->secVal));
            if (number.size() < 10) number.insert(0, 10 - number.size(), '0');
            // Cut when the value given is longer than the part's width.
            if (s->secVal.size() > 10) number.resize(10);
            part = number;
        } else if (type == QTYPE_QCHAR) {
            // A QCHAR part is cut where the fixed record cuts its value.
            const std::size_t w = b->_size > 0 ? static_cast<std::size_t>(b->_size) : 0;
            if (w > 0 && part.size() > w) part = part.substr(0, StringUtil::Utf8CutLength(s->secVal, w));
        }
        key.append(part);
        if (!part.empty()) key += '|';
    }
    if (!key.empty()) key.pop_back();
    return 0;
}

int qsm_m::sysGenPKey(const q_rec_t& did, std::string& key) {
    std::string v = qrec2str(did);
    if (v.size() < 10) v.insert(0, 10 - v.size(), '0');
    key = v;
    return 0;
}

namespace {

const section_t* find_section(const std::vector<section_t>& doc, const std::string& name) {
    for (const section_t& d : doc)
        if (d.secName == name) return &d;
    return nullptr;
}

}  // namespace

bool qsm_m::pkeyValuesSeparable(const Q_TABLE_SCHEMA& schema, const std::vector<section_t>& doc, std::string* section) {
    if (schema.PK.size() < 2) return true;
    for (const std::string& name : schema.PK) {
        const section_t* s = find_section(doc, name);
        if (s != nullptr && s->secVal.find('|') != std::string::npos) {
            if (section != nullptr) *section = name;
            return false;
        }
    }
    return true;
}
