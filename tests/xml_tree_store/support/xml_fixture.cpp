/*
 * Builds an XML table in a fresh volume and changes it the way a data manager would, keeping the
 * tree, the primary keys and the optional type and level indexes in step. insert, move and remove
 * each run one transaction in which every step depends on the code of the one before; the first
 * failure skips the rest and aborts, so a test sees the whole change or none of it. The reading
 * helpers use no transaction and see the state after the commit.
 */
#include "support/xml_fixture.h"

#include <algorithm>

// The link sections default to 0, the id that means "no node" throughout the tree.
std::vector<Basic_Section> xml_basic_sections() {
    return {
        Basic_Section("SYS.CDATE", "QDATE", "DO_NOT_INDEX", "_QUARVEL_DATE_"),
        Basic_Section("SYS.UDATE", "QDATE", "DO_NOT_INDEX", "_QUARVEL_DATE_"),
        Basic_Section("SYS.RECID", "QUINT", "DO_NOT_INDEX", "0"),
        Basic_Section("SYS.HEADER", "QCHAR[512]", "DO_NOT_INDEX", ""),
        Basic_Section("SYS.TAIL", "QCHAR[512]", "DO_NOT_INDEX", ""),
        Basic_Section("SYS.MERGE", "QCHAR[512]", "DO_NOT_INDEX", ""),
        Basic_Section("SYS.TYPE", "QCHAR[1]", "DO_NOT_INDEX", ""),
        Basic_Section("SYS.LEVEL", "QINT", "DO_NOT_INDEX", ""),
        Basic_Section("SYS.PARENT", "QUINT", "DO_NOT_INDEX", "0"),
        Basic_Section("SYS.PREVIOUS", "QUINT", "DO_NOT_INDEX", "0"),
        Basic_Section("SYS.NEXT", "QUINT", "DO_NOT_INDEX", "0"),
        Basic_Section("SYS.FIRSTCHILD", "QUINT", "DO_NOT_INDEX", "0"),
        Basic_Section("SYS.ORDER", "QINT", "DO_NOT_INDEX", ""),
        Basic_Section("SYS.DATE", "QDATE", "DO_NOT_INDEX", "_QUARVEL_DATE_"),
        Basic_Section("DOCUMENT", "QSTRING", "DO_NOT_INDEX", ""),
        Basic_Section("TITLE", "QSTRING", "DO_NOT_INDEX", ""),
        Basic_Section("NUM", "QINT", "DO_NOT_INDEX", ""),
        Basic_Section("PRICE", "QFLOAT", "DO_NOT_INDEX", ""),
        Basic_Section("BYTES", "QUINT", "DO_NOT_INDEX", ""),
    };
}

void XmlTableTest::open_table(const XmlTableOptions& options) {
    // SetUp has already opened a default table when a test asks for other options, so that one is
    // closed and its directory dropped first. On the very first call there is nothing open and
    // this has no effect on the database.
    TearDown();
    tmp = std::make_unique<TempDir>();
    ASSERT_FALSE(tmp->path().empty());
    dir = tmp->path();
    ASSERT_EQ(db.CreateDatabase("xmldb", dir), 0);
    ASSERT_EQ(db.OpenDatabase("xmldb", dir, true), 0);
    // Set before the schema and table are made, so that a failed assertion further down still gets
    // the database closed by TearDown.
    opened = true;
    Q_TABLE_SCHEMA s;
    s.BS = xml_basic_sections();
    // The index types must be changed before CreateSchema stores them. TITLE is switched along
    // with the three number sections.
    if (options.numberIndex) {
        for (auto& bs : s.BS)
            if (std::string(bs.secName) == "NUM" || std::string(bs.secName) == "PRICE" ||
                std::string(bs.secName) == "BYTES" || std::string(bs.secName) == "TITLE")
                qsm_detail::copy_field(bs.idxType, sizeof bs.idxType, std::string("INDEX_AS_IS"));
    }
    // Virtual sections that take their value from one system section. index_sys finds them by the
    // names XTYPE and XLEVEL, so the names must stay the same in both places.
    if (options.typeIndex)
        s.VS.emplace_back("XTYPE", "", "INDEX_AS_IS", "", "", false, false, false, false, false, -1, -1,
                          std::vector<std::string>{"SYS.TYPE"});
    if (options.levelIndex)
        s.VS.emplace_back("XLEVEL", "", "INDEX_AS_IS", "", "", false, false, false, false, false, -1, -1,
                          std::vector<std::string>{"SYS.LEVEL"});
    s.PK = options.primaryKey;
    s.type = true;
    s.schema_name = "xschema";
    ASSERT_EQ(db.CreateSchema(nullptr, "xschema", s), 0);
    ASSERT_EQ(db.CreateTable(nullptr, "xtable", "xschema", "", 1), 0);
    // OpenTable fills the member schema, which the other methods use; the local s serves only for
    // the creation.
    ASSERT_EQ(db.OpenTable(nullptr, "xtable", schema, tbl), 0);
}

// The order matters: the table before its database, and both before tmp is released, since
// CloseDatabase still needs dir. The opened flag makes a second call harmless, which open_table
// relies on.
void XmlTableTest::TearDown() {
    if (opened) {
        db.CloseTable(tbl);
        db.CloseDatabase(dir);
        opened = false;
    }
    tmp.reset();
    dir.clear();
}

DB_TXN* XmlTableTest::begin() {
    DB_TXN* txn = nullptr;
    EXPECT_EQ(db.BeginXct(nullptr, &txn), 0);
    return txn;
}

void XmlTableTest::commit(DB_TXN* txn) { EXPECT_EQ(db.CommitXct(txn), 0); }

void XmlTableTest::abort(DB_TXN* txn) { EXPECT_EQ(db.AbortXct(txn), 0); }

int XmlTableTest::insert(q_rec_t pivot, position_t pos, q_rec_t& id, const std::string& text, const std::string& header,
                         const std::string& tail, const std::string& merge) {
    std::vector<section_t> doc{section_t("DOCUMENT", text), section_t("SYS.HEADER", header),
                               section_t("SYS.TAIL", tail), section_t("SYS.MERGE", merge)};
    DB_TXN* txn = begin();
    int idsize = 0;
    q_rec_t first = 0;
    int rc = db.InsertXmlDocument(txn, tbl, schema, doc, pivot, pos, id, 0, idsize, first);
    // The node's key, as the data manager stores it.
    std::string key;
    if (rc == 0) rc = db.sysGenPKey(id, key);
    if (rc == 0) rc = db.InsertPKey(txn, tbl, key, pkentity_t(id, false));
    std::vector<section_t> row;
    // The row is read back because the type and level to be indexed are set by the insertion and
    // are not in doc.
    if (rc == 0) rc = db.ReadDocument(txn, tbl, schema, id, row);
    if (rc == 0) rc = index_sys(txn, id, row, true);
    if (rc == 0)
        commit(txn);
    else
        abort(txn);
    return rc;
}

int XmlTableTest::move(q_rec_t node, q_rec_t pivot, position_t pos) {
    DB_TXN* txn = begin();
    std::vector<section_t> before, after;
    int rc = db.ReadDocument(txn, tbl, schema, node, before);
    if (rc == 0) rc = db.MoveXmlDocument(txn, tbl, schema, node, pivot, pos);
    if (rc == 0) rc = db.ReadDocument(txn, tbl, schema, node, after);
    // The moved node's own level term is the data manager's.
    if (rc == 0 && Reru::getSecVal(before, "SYS.LEVEL") != Reru::getSecVal(after, "SYS.LEVEL")) {
        // The old terms can only be found through the row as it was before the move. A node going
        // from level 2 to level 3 loses the term "2" and gains "3"; index_sys covers both indexes,
        // so the type term is taken out and put back too.
        rc = index_sys(txn, node, before, false);
        if (rc == 0) rc = index_sys(txn, node, after, true);
    }
    if (rc == 0)
        commit(txn);
    else
        abort(txn);
    return rc;
}

int XmlTableTest::remove(q_rec_t node, int* removed) {
    DB_TXN* txn = begin();
    // Both the work list and the count. DeleteXmlDocument is handed the same vector, and the loop
    // checks its size on every pass, so ids appended there are deleted in turn. If a node with two
    // leaf children adds both, the list grows from 1 to 3 and removed becomes 3.
    std::vector<q_rec_t> ids{node};
    int rc = 0;
    for (std::size_t i = 0; i < ids.size() && rc == 0; ++i) {
        std::vector<section_t> row;
        // Must come before the deletion: the key and the index terms are both derived from the
        // row.
        rc = db.ReadDocument(txn, tbl, schema, ids[i], row);
        std::string key;
        if (rc == 0) rc = schema.PK.empty() ? db.sysGenPKey(ids[i], key) : db.genPKey(schema, row, key);
        if (rc == 0) rc = db.DeletePKey(txn, tbl, key);
        if (rc == 0) rc = db.DeleteXmlDocument(txn, tbl, schema, ids[i], ids);
        if (rc == 0) rc = index_sys(txn, ids[i], row, false);
    }
    // A failure aborts the rows already deleted as well, so the count is then 0.
    if (removed != nullptr) *removed = rc == 0 ? static_cast<int>(ids.size()) : 0;
    if (rc == 0)
        commit(txn);
    else
        abort(txn);
    return rc;
}

std::string XmlTableTest::sec(q_rec_t node, const std::string& name) {
    section_t s;
    EXPECT_EQ(db.ReadSection(nullptr, tbl, schema, node, name, s), 0) << node << " " << name;
    return s.secVal;
}

std::vector<q_rec_t> XmlTableTest::roots() {
    std::vector<q_rec_t> r;
    EXPECT_EQ(db.getRoot(nullptr, tbl, r), 0);
    return r;
}

// Any read error counts as absent, not just a missing row.
bool XmlTableTest::exists(q_rec_t node) {
    std::vector<section_t> row;
    return db.ReadDocument(nullptr, tbl, schema, node, row) == 0;
}

int XmlTableTest::index_sys(DB_TXN* txn, q_rec_t id, const std::vector<section_t>& row, bool add) {
    const std::pair<const char*, const char*> indexes[] = {{"XTYPE", "SYS.TYPE"}, {"XLEVEL", "SYS.LEVEL"}};
    for (const auto& [name, source] : indexes) {
        bool present = false;
        for (const auto& vs : schema.VS)
            if (std::string(vs.virsecName) == name) present = true;
        // An index the schema lacks is skipped, so with the default options this method does
        // nothing and returns 0.
        if (!present) continue;
        std::string term = Reru::getSecVal(row, source);
        // Terms are lower-cased, "L" becoming "l". Adding and deleting both pass through here, so
        // a term is removed in the same form in which it was stored.
        for (auto& ch : term) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        Q_IDXHandler idx;
        int rc = db.OpenIndex(tbl, schema, name, bt_compare_t(3), idx);
        if (rc != 0) return rc;
        mapContainer m(id, 1, false, {{term, {}}});
        rc = add ? db.AppendIndex(txn, idx, m) : db.DeleteIndex(txn, idx, m);
        // Closed before rc is looked at, so a failed change does not leave the index open. The
        // error of the change takes precedence over one from closing.
        const int crc = db.CloseIndex(idx);
        if (rc != 0) return rc;
        if (crc != 0) return crc;
    }
    return 0;
}
