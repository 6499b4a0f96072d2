/*
 * Builds a small real database volume for the tool tests, runs the built programs on it and reads
 * back what they left. The constructor parses an in-memory schema, creates the database and both
 * tables through DataManager, then fills the tables through Append and writes the NOTE store files
 * directly. The first failing step leaves its code in status_ and ends construction, so a test has
 * to check status() before it relies on the volume. The readers open the volume afresh on each
 * call and keep no handle in the object, which lets a tool run between two reads.
 */
#include "support/index_volume.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "common/test_programs.h"
#include "dm/data_manager.h"
#include "qsm/bdb_dbt.h"
#include "reru/rm_m.h"
#include "schema/database_schema.h"

namespace index_tools_test {
namespace {

const char* const kSchema =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>"
    "<CreateTableSchema name=\"s\" use-aux-db=\"no\">"
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"NOTE\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<VirtualSection name=\"V\" source-section=\"BODY,NOTE\" index-type=\"INDEX_BY_TOKEN\"/>"
    "</CreateTableSchema></DATABASESCHEMA>";

// Pads the number to three digits: Key(7) is "k007" and Key(1000) is "k1000". Up to 999 the byte
// order of the keys is also their numeric order. The size test keeps the unsigned subtraction from
// wrapping for longer numbers.
std::string Key(int i) {
    std::string n = std::to_string(i);
    return "k" + std::string(n.size() < 3 ? 3 - n.size() : 0, '0') + n;
}

}  // namespace

std::string Tool(const std::string& name) { return std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + name + "/" + name; }

int Exec(const std::string& name, const std::vector<std::string>& args, std::string& out, const std::string& cwd) {
    return RunProgramAt(Tool(name), args, out, "", cwd);
}

IndexVolume::IndexVolume(int a, int b, bool indexed_cdate) {
    Q_TABLE_SCHEMA schema;
    std::string detail;
    if ((status_ = ParseTableSchemaText(kSchema, schema, &detail)) != 0) return;
    // Relies on the parsed schema having SYS.CDATE as its first basic section. The change has to
    // come before CreateTableSchema, which is handed the finished schema.
    if (indexed_cdate) std::strcpy(schema.BS.at(0).idxType, "INDEX_AS_IS");
    {
        // The inner block ends this manager's life before Append opens another one on the same
        // directory.
        DataManager dm(dir(), true);
        if ((status_ = dm.CreateDatabase("db")) != 0) return;
        if ((status_ = dm.OpenDatabase("db")) != 0) return;
        if ((status_ = dm.CreateTableSchema("s", schema)) != 0) return;
        // A's id 3 leaves 2 free below it.
        if ((status_ = dm.CreateTable("A", "s", "alias-a", 3)) != 0) return;
        if ((status_ = dm.CreateTable("B", "s", "alias-b", 1)) != 0) return;
        if ((status_ = dm.CloseDatabase()) != 0) return;
    }
    // A failure on A skips B and stays in status_. A count of 0 still opens and closes the table
    // but adds nothing.
    if ((status_ = Append("A", 0, a)) != 0 || (status_ = Append("B", 0, b)) != 0) return;
    // The not-indexed section carries store files all the same.
    for (const char* t : {"A", "B"})
        for (const char* ext : {".IDX", ".POST"})
            WriteFileBytes(file(std::string("data/.") + t + ".NOTE" + ext), std::string("note of ") + t + ext);
}

int IndexVolume::Append(const std::string& table, int first, int count, bool online) {
    // Bulk inserts run without transactions, as the loader's do.
    DataManager dm(dir(), online);
    int rc = dm.OpenDatabase("db");
    if (rc == 0) rc = dm.OpenTable(table, online);
    for (int i = first; rc == 0 && i < first + count; ++i) {
        std::vector<section_t> doc;
        doc.emplace_back("ID", Key(i));
        // The words repeat every four documents: ids 0 and 4 both carry "word0", while "common"
        // and the table name occur in every document of the table.
        doc.emplace_back("BODY", "word" + std::to_string(i % 4) + " common " + table);
        doc.emplace_back("NOTE", "note" + std::to_string(i));
        q_rec_t did = 0;
        rc = online ? dm.OnlineAppendDocument(doc, did) : dm.BulkInsertDocument(doc, did);
    }
    // The database is closed even after a failed insert. The earlier error wins over the close's
    // own code, which is returned only when all else went well.
    const int crc = dm.CloseDatabase();
    return rc != 0 ? rc : crc;
}

std::map<std::string, std::string> IndexVolume::Files(const std::string& table) const {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(file("data"))) {
        const std::string n = e.path().filename().string();
        // The second test is a prefix match with a dot on both sides of the name, so table A takes
        // ".A.PK" but not ".AB.PK".
        if (n == table + ".DOC" || n.rfind("." + table + ".", 0) == 0) out[n] = ReadFileBytes(e.path().string());
    }
    return out;
}

std::map<std::string, bool> IndexVolume::Keys(const std::string& table) const {
    std::map<std::string, bool> out;
    rm_m rm;
    if (rm.OpenDatabase("db", dir(), false) != 0) return out;
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler handler;
    if (rm.OpenTable(nullptr, table, schema, handler) == 0) {
        DBC* cur = nullptr;
        if (rm.CreateCursor(handler.PK_DB, &cur) == 0) {
            DBT k = bdb::dbt_out(), v = bdb::dbt_out();
            while (cur->get(cur, &k, &v, DB_NEXT) == 0) {
                pkentity_t e;
                if (v.size == sizeof e) std::memcpy(&e, v.data, sizeof e);
                // The key bytes come with a length and no promised terminator, so the string is
                // built from k.size.
                out[std::string(static_cast<const char*>(k.data), k.size)] = e.indexed;
            }
            rm.CloseCursor(cur);
        }
        rm.CloseTable(handler);
    }
    rm.CloseDatabase(dir());
    return out;
}

bool IndexVolume::Has(const std::string& name) const {
    struct stat st;
    return ::stat(file(name).c_str(), &st) == 0;
}

}  // namespace index_tools_test
