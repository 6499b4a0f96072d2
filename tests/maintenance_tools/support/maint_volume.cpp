/*
 * Builds a small database for the maintenance tests, runs the programs on it and reads back what
 * they left. The constructor makes two schemas and three tables, then takes away one document's
 * key record; its outcome is in status, which tests check first. The readers open the database
 * afresh on each call and close it before returning. This matters because the programs run as
 * processes of their own and refuse a volume that another process holds. Readers that fail give an
 * empty result, and those for schemas also report a test failure.
 */
#include "support/maint_volume.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "common/db_records.h"
#include "common/test_programs.h"
#include "dm/data_manager.h"
#include "reru/rm_m.h"
#include "schema/database_schema.h"

namespace {

// The sections depend on each other on purpose: V is drawn from B1, and U includes both, so B1
// cannot be removed or resized at first. The section tests rely on the order and sizes given here
// for their byte offsets.
const char* const kS1 =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"B1\" data-type=\"QCHAR[4]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"B2\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"B3\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<BasicSection name=\"NOTE\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<VirtualSection name=\"V\" source-section=\"B1\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<UnionSection name=\"U\" include-sections=\"V B1\"/>";
const char* const kS2 =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"T\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>";

// The empty B2 and NOTE of a2 take no variable records, so A has four of them: two values each
// from a1 and a3. Tests count on that number.
const std::vector<Sections> kA = {
    {{"ID", "a1"}, {"B1", "w1"}, {"B2", "alpha beta"}, {"B3", "7"}, {"NOTE", "n1"}},
    {{"ID", "a2"}, {"B1", "w2"}, {"B2", ""}, {"B3", "8"}, {"NOTE", ""}},
    {{"ID", "a3"}, {"B1", "w3"}, {"B2", "gamma"}, {"B3", "9"}, {"NOTE", "n3"}},
};
const std::vector<Sections> kB = {
    {{"ID", "b1"}, {"B1", "x1"}, {"B2", "delta"}, {"B3", "1"}, {"NOTE", "m1"}},
    {{"ID", "b2"}, {"B1", "x2"}, {"B2", "epsilon"}, {"B3", "2"}, {"NOTE", ""}},
};
const std::vector<Sections> kC = {{{"ID", "c1"}, {"T", "one"}}, {{"ID", "c2"}, {"T", "two"}}};

// One open table of the volume, closed with the database at the end.
struct Open {
    rm_m rm;
    std::string vol;
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler table;
    // True only while the database, and the table if one was named, is open. The destructor goes
    // by it, so a constructor that fails halfway must close what it opened itself.
    bool ok = false;
    Open(const std::string& v, const std::string& t) : vol(v) {
        if (rm.OpenDatabase("db", vol, false) != 0) return;
        // An empty table name opens the database alone, which is enough for reading a schema
        // record.
        ok = t.empty() || rm.OpenTable(nullptr, t, schema, table) == 0;
        if (!ok) rm.CloseDatabase(vol);
    }
    ~Open() {
        if (!ok) return;
        // The table is closed before its database. The handle is null when no table was asked for.
        if (table.STATIC_SEC_DB != nullptr) rm.CloseTable(table);
        rm.CloseDatabase(vol);
    }
    // Every record of a record-number store.
    std::map<unsigned, std::string> all(DB* db) { return AllRecords(db); }
};

}  // namespace

std::map<std::string, std::string> operator+(std::map<std::string, std::string> a,
                                             const std::map<std::string, std::string>& b) {
    // insert leaves existing keys alone, so where both maps have a name, the entry of a is kept.
    a.insert(b.begin(), b.end());
    return a;
}

// Wraps the section elements in a complete schema document for the parser. A refused text is
// reported as a test failure but does not stop the caller, who then gets whatever the parser left
// in the schema.
Q_TABLE_SCHEMA SchemaText(const std::string& name, const std::string& children) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA><CreateTableSchema name=\"" +
                             name + "\" use-aux-db=\"no\">" + children + "</CreateTableSchema></DATABASESCHEMA>";
    Q_TABLE_SCHEMA schema;
    std::string detail;
    if (ParseTableSchemaText(text, schema, &detail) != 0) ADD_FAILURE() << "schema text refused: " << detail;
    return schema;
}

int AddTable(const std::string& vol, const std::string& table, const std::string& schema,
             const std::vector<Sections>& docs) {
    // After the first failure the remaining calls are skipped, but CloseDatabase runs in any case.
    // The first error code wins; the code from closing is returned only when all else went well.
    // No documents gives an empty table.
    DataManager dm(vol, false);
    int rc = dm.OpenDatabase("db");
    if (rc == 0) rc = dm.CreateTable(table, schema, "");
    if (rc == 0) rc = dm.OpenTable(table, true);
    for (const Sections& s : docs) {
        std::vector<section_t> doc;
        for (const auto& [n, v] : s) doc.emplace_back(n, v);
        q_rec_t did = 0;
        if (rc == 0) rc = dm.OnlineAppendDocument(doc, did);
    }
    // Reported ahead of CloseDatabase, while m_errmsg still belongs to the call that failed.
    if (rc != 0) ADD_FAILURE() << table << ": " << rc << " " << dm.m_errmsg;
    const int crc = dm.CloseDatabase();
    return rc != 0 ? rc : crc;
}

MaintVolume::MaintVolume() {
    ::mkdir(vol.c_str(), 0755);
    {
        // Closed at the end of this block, before AddTable opens the database through a
        // DataManager of its own.
        DataManager dm(vol, false);
        if ((status = dm.CreateDatabase("db")) != 0 || (status = dm.OpenDatabase("db")) != 0 ||
            (status = dm.CreateTableSchema("S1", SchemaText("S1", kS1))) != 0 ||
            (status = dm.CreateTableSchema("S2", SchemaText("S2", kS2))) != 0) {
            ADD_FAILURE() << "volume not made: " << status << " " << dm.m_errmsg;
            return;
        }
        dm.CloseDatabase();
    }
    if ((status = AddTable(vol, "A", "S1", kA)) != 0 || (status = AddTable(vol, "B", "S1", kB)) != 0 ||
        (status = AddTable(vol, "C", "S2", kC)) != 0)
        return;
    // The third document of A loses its key record: walks over the keys
    // would miss it.
    Open a(vol, "A");
    // The document itself stays in the store as number 3. The handle closes when the constructor
    // returns, which leaves the volume free for the programs.
    status = a.ok ? a.rm.DeletePKey(nullptr, a.table, "a3") : -1;
}

int MaintVolume::run(const std::string& prog, const std::vector<std::string>& args, std::string& out) const {
    return RunProgramAt(std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + prog + "/" + prog, args, out, "", dir.path());
}

std::map<std::string, std::string> MaintVolume::files(const std::string& prefix) const {
    std::map<std::string, std::string> out;
    const std::string data = vol + "/data";
    DIR* d = ::opendir(data.c_str());
    if (d == nullptr) return out;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        // Only the two directory entries are skipped, so index files such as ".A.B3.IDX" are
        // included. A prefix "A" finds "A.DOC" but not those, which need ".A". An empty prefix
        // matches every name.
        if (n == "." || n == ".." || n.compare(0, prefix.size(), prefix) != 0) continue;
        out[n] = ReadFileBytes(data + "/" + n);
    }
    ::closedir(d);
    return out;
}

Q_TABLE_SCHEMA MaintVolume::schema(const std::string& name) const {
    Open o(vol, "");
    Q_TABLE_SCHEMA s;
    // The check on ok comes first, so nothing is read through a database that did not open.
    if (!o.ok || o.rm.ReadSchema(nullptr, name, s) != 0) ADD_FAILURE() << "no schema " << name;
    return s;
}

Q_TABLE_SCHEMA MaintVolume::table_copy(const std::string& table) const {
    Open o(vol, table);
    Q_TABLE_SCHEMA s;
    std::string n, a;
    // Reads the copy kept in the table's own statistics store, not the database's schema record. A
    // program has to change both, and tests compare the two.
    if (!o.ok || o.rm.read_schema_from_table(nullptr, o.table.STATS_DB, n, a, s) != 0)
        ADD_FAILURE() << "no schema copy in " << table;
    return s;
}

std::map<unsigned, std::string> MaintVolume::records(const std::string& table) const {
    Open o(vol, table);
    return o.ok ? o.all(o.table.STATIC_SEC_DB) : std::map<unsigned, std::string>{};
}

std::map<unsigned, std::string> MaintVolume::documents(const std::string& table) const {
    Open o(vol, table);
    std::map<unsigned, std::string> out;
    if (!o.ok) return out;
    // Goes by the stored records and not by the keys, so a document without its key record, such
    // as a3, is still listed. One that cannot be read is entered as "unreadable", so comparisons
    // fail instead of passing over it.
    for (const auto& [did, rec] : o.all(o.table.STATIC_SEC_DB)) {
        std::vector<section_t> doc;
        if (o.rm.ReadDocument(nullptr, o.table, o.schema, did, doc) != 0) {
            out[did] = "unreadable";
            continue;
        }
        // Gives text such as "ID=a1|B1=w1|". System sections are left out because their dates
        // differ from run to run.
        for (const section_t& s : doc)
            if (s.secName.compare(0, 4, "SYS.") != 0) out[did] += s.secName + "=" + s.secVal + "|";
    }
    return out;
}

std::size_t MaintVolume::variable_records(const std::string& table) const {
    Open o(vol, table);
    // A table that cannot be opened counts as 0, the same as an empty store, so tests should
    // expect a number above zero at least once.
    return o.ok ? o.all(o.table.VARIABLE_SEC_DB).size() : 0;
}
