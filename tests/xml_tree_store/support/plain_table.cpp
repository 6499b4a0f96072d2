/*
 * Takes one rm_m through a volume's life: the constructor creates and opens it, MakeTable fills
 * the shared tbl and sc, and Insert and Value then work on that table without a transaction.
 * MakeTable must therefore succeed before either is used, and status() should be checked first.
 */
#include "support/plain_table.h"

#include "qsm/bdb_dbt.h"

PlainVolume::PlainVolume(bool log) : logging(log) {
    status_ = q.CreateDatabase("db", dir.path());
    if (status_ == 0) status_ = q.OpenDatabase("db", dir.path(), logging);
}

PlainVolume::~PlainVolume() {
    if (tableOpen_) q.CloseTable(tbl);
    if (status_ == 0) q.CloseDatabase(dir.path());
}

int PlainVolume::MakeTable(const std::string& name, const std::vector<Basic_Section>& sections) {
    Q_TABLE_SCHEMA s;
    s.BS = sections;
    int rc = q.CreateSchema(nullptr, "S_" + name, s);
    if (rc == 0) rc = q.CreateTable(nullptr, name, "S_" + name, "", 1);
    if (rc != 0) return rc;
    // The former table is closed only once the new one has been created, so a failed creation
    // leaves it open and usable.
    if (tableOpen_) q.CloseTable(tbl);
    tbl.clear();
    sc.clear();
    rc = q.OpenTable(nullptr, name, sc, tbl);
    tableOpen_ = rc == 0;
    return rc;
}

// 0 means that either step failed; a document whose key was refused stays stored.
q_rec_t PlainVolume::Insert(const std::vector<section_t>& doc, const std::string& key) {
    q_rec_t did = 0;
    if (q.InsertDocument(nullptr, tbl, sc, doc, did) != 0) return 0;
    pkentity_t e;
    e.DID = did;
    if (!key.empty() && q.InsertPKey(nullptr, tbl, key, e) != 0) return 0;
    return did;
}

std::string PlainVolume::Value(q_rec_t did, const std::string& sec) {
    section_t s;
    int rc = q.ReadSection(nullptr, tbl, sc, did, sec, s);
    return rc == 0 ? s.secVal : "<error " + std::to_string(rc) + ">";
}

std::size_t RecordCount(DB* db) {
    DBC* c = nullptr;
    if (db->cursor(db, nullptr, &c, 0) != 0) return 0;
    DBT k = bdb::dbt_out(), d = bdb::dbt_out();
    std::size_t n = 0;
    while (c->get(c, &k, &d, DB_NEXT) == 0) ++n;
    c->close(c);
    return n;
}
