// Schemas in the catalog and the section lookups on a schema in memory.
//
// A stored schema: one "SCHEMA_LIST" entry (key: the name's bytes; value:
// Q_SCHEMA_ID, 284 bytes: type u8, aux_flag u8, 2 padding, df_in_segment
// u32, bs_id, vs_id, us_id, pk_id, sw_id u32 record numbers of
// "CATALOG_DB", alias 256) and five "CATALOG_DB" records, each an int32
// count followed by its elements (qsm_codec.cpp): basic sections (2,332
// bytes each), virtual sections, union sections, primary-key names and stop
// words (256 bytes each). All integers little-endian. The stored
// df_in_segment is 2000000000 without the auxiliary flag, else the schema's
// segment size or 1000 when that is 0. A short or inconsistent record is
// damaged: the reads answer kDamaged for it (qsm_codes.h).
#include <cstdlib>

#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;
using bdb::dbt_out;
using qsm_code::damaged_or;
using qsm_code::kBadArgument;
using qsm_code::kDamaged;
using qsm_internal::ByteReader;
using qsm_internal::ByteWriter;

namespace {

int append_record(DB* db, DB_TXN* txn, const std::string& rec, q_rec_t& recno) {
    DBT k = bdb::dbt_recno(recno), v = dbt(rec);
    return db->put(db, txn, &k, &v, DB_APPEND);
}

int read_record(DB* db, DB_TXN* txn, q_rec_t recno, std::string& rec) {
    DBT k = dbt(&recno, sizeof recno), v = bdb::dbt_malloc();
    int rc = db->get(db, txn, &k, &v, 0);
    if (rc != 0) return rc;
    rec.assign(static_cast<char*>(v.data), v.size);
    std::free(v.data);
    return 0;
}

struct SchemaId {
    bool type = false, aux = false;
    std::uint32_t df = 0;
    q_rec_t ids[5] = {0, 0, 0, 0, 0};
    std::string alias;
};

// 0, Berkeley DB's code, kBadArgument or kDamaged.
int read_schema_id(DB* db, DB_TXN* txn, const std::string& name, SchemaId& id) {
    DBT k = dbt(name), v = bdb::dbt_malloc();
    if (db == nullptr) return kBadArgument;
    const int rc = db->get(db, txn, &k, &v, 0);
    if (rc != 0) return rc;
    ByteReader r(v.data, v.size);
    id.type = r.u8() != 0;
    id.aux = r.u8() != 0;
    r.u16();
    id.df = r.u32();
    for (q_rec_t& i : id.ids) i = r.u32();
    id.alias = r.text(256);
    std::free(v.data);
    return r.ok ? 0 : kDamaged;
}

}  // namespace

int qsm_m::CreateSchema(DB_TXN* txn, const std::string& name, const Q_TABLE_SCHEMA& schema) {
    note_tables_changed();
    if (QDBH.cat_db == nullptr || QDBH.schema_db == nullptr) return -4020;
    // The name is looked up under the caller's transaction: a cursor outside
    // it would wait forever on pages the transaction has written.
    {
        DBT k = dbt(name), v = bdb::dbt_malloc();
        int rc = QDBH.schema_db->get(QDBH.schema_db, txn, &k, &v, 0);
        if (rc == 0) {
            std::free(v.data);
            return -4023;
        }
        if (rc != DB_NOTFOUND) return rc;
    }

    ByteWriter recs[5];
    qsm_internal::put_list(recs[0], schema.BS);
    qsm_internal::put_list(recs[1], schema.VS);
    qsm_internal::put_list(recs[2], schema.US);
    qsm_internal::put_list(recs[3], schema.PK);
    qsm_internal::put_list(recs[4], schema.SW);

    q_rec_t ids[5];
    for (int i = 0; i < 5; ++i)
        if (append_record(QDBH.cat_db, txn, recs[i].buf, ids[i]) != 0) return -4020;

    ByteWriter id;
    id.u8(schema.type);
    id.u8(schema.aux_flag);
    id.u16(0);
    std::uint32_t df =
        schema.aux_flag ? (schema.df_in_segment == 0 ? QSM_DF_AUX_DEFAULT : schema.df_in_segment) : QSM_DF_NO_AUX;
    id.u32(df);
    for (q_rec_t i : ids) id.u32(i);
    id.text(schema.alias, 256);
    DBT k = dbt(name), v = dbt(id.buf);
    if (QDBH.schema_db->put(QDBH.schema_db, txn, &k, &v, DB_NOOVERWRITE) != 0) return -4020;
    return 0;
}

int qsm_m::ReadSchema(DB_TXN* txn, const std::string& name, Q_TABLE_SCHEMA& schema) {
    SchemaId id;
    if (QDBH.cat_db == nullptr) return -4021;
    if (const int rc = read_schema_id(QDBH.schema_db, txn, name, id); rc != 0) return damaged_or(rc, -4021);
    for (int i = 0; i < 5; ++i) {
        std::string rec;
        if (read_record(QDBH.cat_db, txn, id.ids[i], rec) != 0) return -4021;
        ByteReader r(rec.data(), rec.size());
        bool ok = false;
        switch (i) {
            case 0: ok = qsm_internal::get_list(r, schema.BS); break;
            case 1: ok = qsm_internal::get_list(r, schema.VS); break;
            case 2: ok = qsm_internal::get_list(r, schema.US); break;
            case 3: ok = qsm_internal::get_list(r, schema.PK); break;
            default: ok = qsm_internal::get_list(r, schema.SW); break;
        }
        if (!ok) return kDamaged;
    }
    schema.type = id.type;
    schema.aux_flag = id.aux;
    schema.df_in_segment = id.df;
    schema.alias = id.alias;
    schema.schema_name = name;
    return 0;
}

int qsm_m::DestroySchema(DB_TXN* txn, const std::string& name) {
    note_tables_changed();
    SchemaId id;
    if (QDBH.cat_db == nullptr) return -4022;
    // A damaged entry names records that may be other schemas': none is
    // deleted.
    if (const int rc = read_schema_id(QDBH.schema_db, txn, name, id); rc != 0) return damaged_or(rc, -4022);
    for (q_rec_t r : id.ids) {
        DBT k = dbt(&r, sizeof r);
        if (QDBH.cat_db->del(QDBH.cat_db, txn, &k, 0) != 0) return -4022;
    }
    DBT k = dbt(name);
    return QDBH.schema_db->del(QDBH.schema_db, txn, &k, 0) == 0 ? 0 : -4022;
}

int qsm_m::get_schema_list(std::vector<std::string>& names) {
    if (QDBH.schema_db == nullptr) return kBadArgument;
    DBC* c = nullptr;
    int rc = QDBH.schema_db->cursor(QDBH.schema_db, nullptr, &c, 0);
    if (rc != 0) return rc;
    DBT k = dbt_out(), v = dbt_out();
    while ((rc = c->get(c, &k, &v, DB_NEXT)) == 0) names.emplace_back(static_cast<char*>(k.data), k.size);
    int crc = c->close(c);
    if (rc == DB_NOTFOUND) return crc;
    return crc != 0 ? crc : rc;
}

int qsm_m::get_secType(const Q_TABLE_SCHEMA& schema, const std::string& secName, int& type) {
    type = 0;
    std::string look = secName;
    for (const Virtual_Section& v : schema.VS) {
        if (secName != v.virsecName) continue;
        if (v.secList.size() != 1) {
            type = QTYPE_QSTRING;
            return 0;
        }
        look = v.secList[0];
        break;
    }
    for (const Basic_Section& b : schema.BS) {
        if (look == b.secName) {
            type = b._type;
            break;
        }
    }
    return type != 0 ? 0 : -4119;
}

int qsm_m::get_secSize(const Q_TABLE_SCHEMA& schema, const std::string& secName, int& size) {
    size = 0;
    std::string look = secName;
    for (const Virtual_Section& v : schema.VS) {
        if (secName != v.virsecName || v.secList.empty()) continue;
        if (v.secList.size() > 1) return 0;
        look = v.secList[0];
        break;
    }
    for (const Basic_Section& b : schema.BS) {
        if (look == b.secName) {
            size = b._size;
            break;
        }
    }
    return 0;
}

int qsm_m::get_secAlias(const Q_TABLE_SCHEMA& schema, const std::string& secName, std::string& alias) {
    alias.clear();
    for (const Virtual_Section& v : schema.VS)
        if (secName == v.virsecName) return alias = v.alias, 0;
    for (const Basic_Section& b : schema.BS)
        if (secName == b.secName) return alias = b.alias, 0;
    for (const Union_Section& u : schema.US)
        if (secName == u.unisecName) return alias = u.alias, 0;
    return -4112;
}

int qsm_m::get_idxType(const Q_TABLE_SCHEMA& schema, const std::string& secName, std::string& idxType) {
    for (const Basic_Section& b : schema.BS)
        if (secName == b.secName) return idxType = b.idxType, 0;
    for (const Virtual_Section& v : schema.VS)
        if (secName == v.virsecName) return idxType = v.idxType, 0;
    return -4118;
}
