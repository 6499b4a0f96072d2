// The table's own schema copy: one record of STATS_TABLE under the key
// "QUARVEL_TABLE_SCHEMA" (20 bytes), so that a table file describes itself.
//
// Value, fields packed with no alignment, integers little-endian, text
// fields NUL-padded (a text of the field's width or more is cut to the
// width and has no NUL): schema name (256), schema alias (256), table name
// (256), table alias (256), u8 type, u8 aux_flag, u32 df_in_segment, int32
// NB, NB basic-section images (2,332 each), int32 NV + virtual sections,
// int32 NU + union sections, int32 NP + key names (256 each), int32 NS +
// stop words (256 each). Element layouts: qsm_codec.cpp. Length:
// 1,050 + 2,332 NB + the virtual and union sections + 256 (NP + NS).
// A copy shorter than this, or whose counts run past its end, is damaged
// (kDamaged, qsm_codes.h).
#include <cstdlib>

#include "qsm/qsm.h"
#include "qsm_internal.h"

using bdb::dbt;
using qsm_internal::ByteReader;
using qsm_internal::ByteWriter;

int qsm_m::create_schema_into_table(DB_TXN* txn, DB* statsDb, const std::string& tableName,
                                    const std::string& tableAlias, const Q_TABLE_SCHEMA& schema) {
    note_tables_changed();
    if (statsDb == nullptr) return -4037;
    ByteWriter w;
    w.text(schema.schema_name, 256, true);
    w.text(schema.alias, 256, true);
    w.text(tableName, 256, true);
    w.text(tableAlias, 256, true);
    w.u8(schema.type);
    w.u8(schema.aux_flag);
    w.u32(schema.df_in_segment);
    qsm_internal::put_list(w, schema.BS);
    qsm_internal::put_list(w, schema.VS);
    qsm_internal::put_list(w, schema.US);
    qsm_internal::put_list(w, schema.PK);
    qsm_internal::put_list(w, schema.SW);
    pause_bulk_for(statsDb);
    DBT k = dbt(QSM_TABLE_SCHEMA_KEY), v = dbt(w.buf);
    return statsDb->put(statsDb, txn, &k, &v, 0) == 0 ? 0 : -4037;
}

int qsm_m::read_schema_from_table(DB_TXN*, DB* statsDb, std::string& tableName, std::string& tableAlias,
                                  Q_TABLE_SCHEMA& schema) {
    if (statsDb == nullptr) return -4038;
    DBT k = dbt(QSM_TABLE_SCHEMA_KEY), v = bdb::dbt_malloc();
    if (statsDb->get(statsDb, nullptr, &k, &v, 0) != 0) return -4038;
    std::string rec(static_cast<char*>(v.data), v.size);
    std::free(v.data);
    return parse_schema_record(rec, tableName, tableAlias, schema);
}

int qsm_m::parse_schema_record(const std::string& rec, std::string& tableName, std::string& tableAlias,
                               Q_TABLE_SCHEMA& schema) {
    // Decode into a fresh record first: a short or damaged copy leaves the
    // outputs untouched.
    ByteReader r(rec.data(), rec.size());
    Q_TABLE_SCHEMA s;
    s.schema_name = r.text(256);
    s.alias = r.text(256);
    std::string tn = r.text(256), ta = r.text(256);
    s.type = r.u8() != 0;
    s.aux_flag = r.u8() != 0;
    s.df_in_segment = r.u32();
    if (!r.ok || !qsm_internal::get_list(r, s.BS) || !qsm_internal::get_list(r, s.VS) ||
        !qsm_internal::get_list(r, s.US) || !qsm_internal::get_list(r, s.PK) || !qsm_internal::get_list(r, s.SW))
        return qsm_code::kDamaged;

    tableName = tn;
    tableAlias = ta;
    schema.schema_name = s.schema_name;
    schema.alias = s.alias;
    schema.type = s.type;
    schema.aux_flag = s.aux_flag;
    schema.df_in_segment = s.df_in_segment;
    schema.BS.insert(schema.BS.end(), s.BS.begin(), s.BS.end());
    schema.VS.insert(schema.VS.end(), s.VS.begin(), s.VS.end());
    schema.US.insert(schema.US.end(), s.US.begin(), s.US.end());
    schema.PK.insert(schema.PK.end(), s.PK.begin(), s.PK.end());
    schema.SW.insert(s.SW.begin(), s.SW.end());
    return 0;
}

int qsm_m::destroy_schema_in_table(DB_TXN* txn, DB* statsDb) {
    note_tables_changed();
    if (statsDb == nullptr) return -4039;
    pause_bulk_for(statsDb);
    DBT k = dbt(QSM_TABLE_SCHEMA_KEY);
    return statsDb->del(statsDb, txn, &k, 0) == 0 ? 0 : -4039;
}
