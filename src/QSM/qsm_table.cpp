// Tables: creation from a stored schema, id allocation, opening into a
// handle, closing, destruction and listing.
//
// "TABLE_LIST" entry: key = the table name's bytes; value = int16 id, u8 XML
// flag, u8 aux flag, u32 df_in_segment, 256-byte alias (an alias of 256
// bytes or more fills the field without NUL), then the schema name's bytes
// to the end. Integers little-endian.
//
// Files of table T in "data": "T.DOC" (STATIC_SECTION_TABLE and
// VARIABLE_SECTION_TABLE record numbers, SEQ_TABLE and STATS_TABLE
// B-trees), ".T.PK" (PK_TABLE), and per indexed section ".T.S.IDX" and
// ".T.S.POST".
//
// A record shorter than its fixed part is damaged: every reader answers
// kDamaged for it (qsm_codes.h).
#include <algorithm>
#include <cstdlib>
#include <set>

#include "qsm/qsm.h"
#include "qsm_internal.h"
#include "share/test_kill_point.h"

using bdb::dbt;
using bdb::dbt_out;
using qsm_code::damaged_or;
using qsm_code::kBadArgument;
using qsm_code::kDamaged;
using qsm_internal::ByteReader;
using qsm_internal::ByteWriter;

namespace {

struct TableRecord {
    short id = 0;
    bool xml = false, aux = false;
    std::uint32_t df = 0;
    std::string alias, schema;
};

// 0, Berkeley DB's code (DB_NOTFOUND for no such table), kBadArgument or
// kDamaged.
int read_table_record(DB* db, DB_TXN* txn, const std::string& name, TableRecord& t) {
    if (db == nullptr) return kBadArgument;
    DBT k = dbt(name), v = bdb::dbt_malloc();
    int rc = db->get(db, txn, &k, &v, 0);
    if (rc != 0) return rc;
    ByteReader r(v.data, v.size);
    t.id = static_cast<short>(r.u16());
    t.xml = r.u8() != 0;
    t.aux = r.u8() != 0;
    t.df = r.u32();
    if (r.left() >= 256) {
        const char* a = static_cast<const char*>(v.data) + 8;
        t.alias.assign(a, ::strnlen(a, 256));
        t.schema.assign(static_cast<const char*>(v.data) + QSM_TABLE_RECORD_FIXED, v.size - QSM_TABLE_RECORD_FIXED);
    } else {
        r.ok = false;
    }
    std::free(v.data);
    return r.ok ? 0 : kDamaged;
}

int create_store(DB_ENV* env, DB** db, const std::string& file, const char* store, DBTYPE type, std::uint32_t flags) {
    int rc = qsm_internal::store_handle(env, db);
    if (rc != 0) return rc;
    rc = (*db)->open(*db, nullptr, file.c_str(), store, type, flags, 0);
    if (rc != 0) {
        (*db)->close(*db, 0);
        *db = nullptr;
    }
    return rc;
}

}  // namespace

int qsm_m::CreateTable(DB_TXN* txn, const std::string& name, const std::string& schemaName, const std::string& alias,
                       const short& lowestId) {
    if (!qsm_internal::name_is_file_safe(name)) return -4030;
    TableRecord t;
    int rc = read_table_record(QDBH.tbl_db, txn, name, t);
    if (rc == 0) return -4034;
    if (rc != DB_NOTFOUND) return damaged_or(rc, -4030);
    Q_TABLE_SCHEMA schema;
    rc = ReadSchema(txn, schemaName, schema);
    if (rc != 0) return rc;
    // Refused before any file is made: a table whose files cannot be named
    // could never be opened.
    std::string bad;
    if (!table_files_fit(name, schema, bad)) return -4030;
    rc = make_table_space(txn, name, alias, schema);
    if (rc != 0) return rc;
    short id = 0;
    // Under the caller's transaction, which may already have written
    // TABLE_LIST (a cursor outside it would wait on those pages forever).
    rc = next_table_id(txn, lowestId, id);
    if (rc != 0) return rc;
    return table_changed(txn, make_table_entity(txn, name, schema.type, schema.aux_flag, schema.df_in_segment,
                                                schemaName, id, alias));
}

bool qsm_m::table_files_fit(const std::string& name, const Q_TABLE_SCHEMA& schema, std::string& bad) {
    using qsm_internal::file_name_fits;
    if (!file_name_fits(name + QSM_TABLE_SUFFIX) || !file_name_fits("." + name + QSM_PK_SUFFIX)) {
        bad = name;
        return false;
    }
    auto fits = [&](const char* sec, const char* idxType) {
        if (std::strcmp(idxType, QSM_DO_NOT_INDEX) == 0) return true;
        // ".POST" is the longer of the two index file names.
        if (file_name_fits("." + name + "." + sec + ".POST")) return true;
        bad = sec;
        return false;
    };
    for (const Basic_Section& b : schema.BS)
        if (!fits(b.secName, b.idxType)) return false;
    for (const Virtual_Section& v : schema.VS)
        if (!fits(v.virsecName, v.idxType)) return false;
    return true;
}

int qsm_m::make_table_space(DB_TXN* txn, const std::string& name, const std::string& alias,
                            const Q_TABLE_SCHEMA& schema) {
    std::uint32_t flags = store_open_flags();
    std::string doc = name + QSM_TABLE_SUFFIX, pk = "." + name + QSM_PK_SUFFIX;
    struct Store {
        const char* name;
        DBTYPE type;
    };
    const Store stores[] = {
        {QSM_STATIC_SECTION_TABLE, DB_RECNO}, {QSM_VARIABLE_SECTION_TABLE, DB_RECNO}, {QSM_SEQ_TABLE, DB_BTREE}};
    for (const Store& s : stores) {
        DB* db = nullptr;
        int rc = create_store(QDBH.dbenv, &db, doc, s.name, s.type, flags);
        if (rc != 0) return rc;
        rc = db->close(db, 0);
        if (rc != 0) return rc;
    }
    DB* stats = nullptr;
    int rc = create_store(QDBH.dbenv, &stats, doc, QSM_STATS_TABLE, DB_BTREE, flags);
    if (rc != 0) return rc;
    rc = create_schema_into_table(txn, stats, name, alias, schema);
    if (rc != 0) {
        stats->close(stats, 0);
        return rc;
    }
    rc = stats->close(stats, 0);
    if (rc != 0) return rc;
    DB* pkdb = nullptr;
    rc = create_store(QDBH.dbenv, &pkdb, pk, QSM_PK_TABLE, DB_BTREE, flags);
    if (rc != 0) return rc;
    return pkdb->close(pkdb, 0);
}

int qsm_m::generate_table_id(const short& lowestId, short& id) { return next_table_id(nullptr, lowestId, id); }

int qsm_m::next_table_id(DB_TXN* txn, const short& lowestId, short& id) {
    if (QDBH.tbl_db == nullptr) return kBadArgument;
    DBC* c = nullptr;
    int rc = QDBH.tbl_db->cursor(QDBH.tbl_db, txn, &c, 0);
    if (rc != 0) return rc;
    std::set<short> used;
    DBT k = dbt_out(), v = dbt_out();
    while ((rc = c->get(c, &k, &v, DB_NEXT)) == 0) {
        if (v.size < QSM_TABLE_RECORD_FIXED) {
            rc = kDamaged;
            break;
        }
        used.insert(static_cast<short>(coding::get_u16(v.data)));
    }
    int crc = c->close(c);
    if (rc != DB_NOTFOUND) return crc != 0 ? crc : rc;
    if (crc != 0) return crc;
    short cand = lowestId;
    for (auto it = used.lower_bound(lowestId); it != used.end() && *it == cand; ++it) ++cand;
    id = cand;
    return 0;
}

int qsm_m::make_table_entity(DB_TXN* txn, const std::string& name, bool xml, bool aux, unsigned dfInSegment,
                             const std::string& schemaName, short id, const std::string& alias) {
    if (QDBH.tbl_db == nullptr) return -4030;
    ByteWriter w;
    w.u16(static_cast<std::uint16_t>(id));
    w.u8(xml);
    w.u8(aux);
    w.u32(dfInSegment);
    w.text(alias, 256, true);
    w.bytes(schemaName.data(), schemaName.size());
    DBT k = dbt(name), v = dbt(w.buf);
    return QDBH.tbl_db->put(QDBH.tbl_db, txn, &k, &v, DB_NOOVERWRITE) == 0 ? 0 : -4030;
}

int qsm_m::OpenTable(DB_TXN* txn, const std::string& name, Q_TABLE_SCHEMA& schema, Q_TABLEHandler& table) {
    schema.clear();
    std::string schemaName, alias;
    short id = 0;
    int rc = TableInfo(txn, name, schemaName, id, alias, schema);
    if (rc == DB_NOTFOUND) return -4040;
    if (rc != 0) return rc;
    if (!qsm_internal::name_is_file_safe(name)) return -4040;
    table.ID = id;
    table.Type = schema.type;
    table.aux_flag = schema.aux_flag;
    table.df_in_segment = schema.df_in_segment;
    table.alias = alias;
    rc = open_table_space(name, table);
    if (rc != 0) return rc;
    table.TBLName = name;
    return 0;
}

int qsm_m::open_table_space(const std::string& name, Q_TABLEHandler& table) {
    std::uint32_t flags = store_open_flags();
    std::string doc = name + QSM_TABLE_SUFFIX, pk = "." + name + QSM_PK_SUFFIX;
    struct Store {
        DB** db;
        const std::string* file;
        const char* name;
        DBTYPE type;
    };
    Store stores[] = {{&table.STATIC_SEC_DB, &doc, QSM_STATIC_SECTION_TABLE, DB_RECNO},
                      {&table.VARIABLE_SEC_DB, &doc, QSM_VARIABLE_SECTION_TABLE, DB_RECNO},
                      {&table.SEQ_DB, &doc, QSM_SEQ_TABLE, DB_BTREE},
                      {&table.STATS_DB, &doc, QSM_STATS_TABLE, DB_BTREE},
                      {&table.PK_DB, &pk, QSM_PK_TABLE, DB_BTREE}};
    for (Store& s : stores) {
        int rc = create_store(QDBH.dbenv, s.db, *s.file, s.name, s.type, flags);
        if (rc != 0) {
            // Close what was opened: a half-open handle is of no use.
            for (Store& o : stores) {
                if (&o == &s) break;
                (*o.db)->close(*o.db, 0);
                *o.db = nullptr;
            }
            return rc;
        }
    }
    return 0;
}

int qsm_m::CloseTable(const Q_TABLEHandler& table) { return close_table_space(table); }

int qsm_m::close_table_space(const Q_TABLEHandler& table) {
    // A close flushes the store's pages unless the process deferred its
    // flushes (qsm/store_flush.h). A handle is gone after its close whatever
    // it answers, so every store is closed and the first failure returned;
    // the volume is then not counted as closed cleanly.
    if (bulk_load_for(nullptr, table) != nullptr) EndBulkLoad();
    stop_page_writer();
    const bool loaded = table.STATS_DB != nullptr && table.STATS_DB == bulk_loaded_table_;
    if (loaded) {
        bulk_loaded_table_ = nullptr;
        test_kill_point::at("close:documents");
        // The closes below write the load's pages, the document file whole
        // before the key file; the writer only hurries what they wrote on to
        // the disk, so that their syncs wait for little.
        start_page_writer({table.STATIC_SEC_DB, table.PK_DB}, false);
    }
    const std::uint32_t flags = qsm_internal::store_close_flags(QDBH.logging);
    // The document file (documents, count and sequences) is written whole
    // and synced once by its document store's close; the key file is next.
    int first = qsm_internal::close_file_stores({table.VARIABLE_SEC_DB, table.SEQ_DB, table.STATS_DB},
                                                table.STATIC_SEC_DB, flags);
    if (table.PK_DB != nullptr) {
        if (loaded) test_kill_point::at("close:keys");
        const int rc = table.PK_DB->close(table.PK_DB, flags);
        if (first == 0) first = rc;
    }
    stop_page_writer();
    if (first != 0) store_close_failed_ = true;
    return first;
}

int qsm_m::DestroyTable(DB_TXN* txn, const std::string& name) {
    std::string schemaName, alias;
    short id = 0;
    Q_TABLE_SCHEMA schema;
    int rc = TableInfo(txn, name, schemaName, id, alias, schema);
    if (rc != 0) return rc;
    rc = destroy_table_space(name, schema);
    if (rc != 0) return table_changed(txn, rc);  // some of its files may be gone
    DBT k = dbt(name);
    return table_changed(txn, QDBH.tbl_db->del(QDBH.tbl_db, txn, &k, 0) == 0 ? 0 : -4033);
}

int qsm_m::destroy_table_space(const std::string& name, const Q_TABLE_SCHEMA& schema) {
    if (!qsm_internal::name_is_file_safe(name) || QDBH.dbenv == nullptr) return -4033;
    stop_page_writer();
    std::string base = std::string(QDBH.DBDir) + "/" + QSM_DATA_DIR + "/";
    // Files are removed through the environment by the relative names they
    // were opened with, so that the removal is logged in logging mode. A
    // file that another handle (of any process) holds open is not waited
    // for: such a handle is never closed by the wait, so the removal fails.
    auto remove_file = [&](const std::string& file) {
        if (!QDBH.logging) return QDBH.dbenv->dbremove(QDBH.dbenv, nullptr, file.c_str(), nullptr, 0);
        DB_TXN* t = nullptr;
        int rc = QDBH.dbenv->txn_begin(QDBH.dbenv, nullptr, &t, DB_TXN_NOWAIT);
        if (rc != 0) return rc;
        rc = QDBH.dbenv->dbremove(QDBH.dbenv, t, file.c_str(), nullptr, 0);
        if (rc != 0) {
            t->abort(t);
            return rc;
        }
        return t->commit(t, 0);
    };
    int rc = remove_file(name + QSM_TABLE_SUFFIX);
    if (rc != 0) return rc;
    rc = remove_file("." + name + QSM_PK_SUFFIX);
    if (rc != 0) return rc;
    std::vector<std::string> secs;
    for (const Basic_Section& b : schema.BS)
        if (std::strcmp(b.idxType, QSM_DO_NOT_INDEX) != 0) secs.push_back(b.secName);
    for (const Virtual_Section& v : schema.VS) secs.push_back(v.virsecName);
    for (const std::string& s : secs) {
        if (!qsm_internal::name_is_file_safe(s)) continue;
        // Each store that exists goes, also one that an interrupted removal
        // left without the other.
        for (const char* suffix : {".IDX", ".POST"}) {
            const std::string file = "." + name + "." + s + suffix;
            if (!isFileExist(base + file)) continue;
            rc = remove_file(file);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

int qsm_m::destroy_table_entity(DB_TXN* txn, const std::string& name) {
    if (QDBH.tbl_db == nullptr) return -4033;
    DBT k = dbt(name);
    return table_changed(txn, QDBH.tbl_db->del(QDBH.tbl_db, txn, &k, 0) == 0 ? 0 : -4033);
}

int qsm_m::TableInfo(DB_TXN* txn, const std::string& name, std::string& schemaName, short& id, std::string& alias,
                     Q_TABLE_SCHEMA& schema) {
    bool xml = false, aux = false;
    unsigned df = 0;
    const int rc = TableInfo(txn, name, xml, aux, df, schemaName, id, alias);
    if (rc != 0) return rc;
    return ReadSchema(txn, schemaName, schema);
}

int qsm_m::TableInfo(DB_TXN* txn, const std::string& name, bool& xml, bool& aux, std::string& schemaName, short& id,
                     std::string& alias) {
    unsigned df = 0;
    return TableInfo(txn, name, xml, aux, df, schemaName, id, alias);
}

int qsm_m::TableInfo(DB_TXN* txn, const std::string& name, bool& xml, bool& aux, unsigned& dfInSegment,
                     std::string& schemaName, short& id, std::string& alias) {
    TableRecord t;
    int rc = read_table_record(QDBH.tbl_db, txn, name, t);
    if (rc != 0) return rc;
    xml = t.xml;
    aux = t.aux;
    dfInSegment = t.df;
    schemaName = t.schema;
    id = t.id;
    alias = t.alias;
    return 0;
}

int qsm_m::DescribeTable(std::vector<std::string>& names) {
    if (QDBH.tbl_db == nullptr) return -4041;
    DBC* c = nullptr;
    if (QDBH.tbl_db->cursor(QDBH.tbl_db, nullptr, &c, 0) != 0) return -4041;
    std::vector<std::pair<short, std::string>> tables;
    DBT k = dbt_out(), v = dbt_out();
    int rc;
    std::vector<std::string> keys;
    while ((rc = c->get(c, &k, &v, DB_NEXT)) == 0) keys.emplace_back(static_cast<char*>(k.data), k.size);
    if (c->close(c) != 0 || rc != DB_NOTFOUND) return -4041;
    for (const std::string& n : keys) {
        TableRecord t;
        rc = read_table_record(QDBH.tbl_db, nullptr, n, t);
        if (rc != 0) return damaged_or(rc, -4041);
        tables.emplace_back(t.id, n);
    }
    std::stable_sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& t : tables) names.push_back(t.second);
    return 0;
}

int qsm_m::DescribeTable(const std::string& schemaName, std::vector<std::string>& names) {
    std::vector<std::string> all;
    int rc = DescribeTable(all);
    if (rc != 0) return rc;
    for (const std::string& n : all) {
        TableRecord t;
        rc = read_table_record(QDBH.tbl_db, nullptr, n, t);
        if (rc != 0) return damaged_or(rc, -4041);
        if (t.schema == schemaName) names.push_back(n);
    }
    return 0;
}
