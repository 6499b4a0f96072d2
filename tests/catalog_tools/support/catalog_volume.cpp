/*
 * Builds a small database volume on disk through the storage library and reads a table back as
 * text. The constructor makes the two directories, then creates schemas, tables, the user entry
 * and the documents in that order, since tables name schemas and documents need tables. Once the
 * database is open, the first non-zero code skips the later steps, and it ends up in status. Each
 * table_image call opens and closes the volume by itself, so it must not depend on a database left
 * open by an earlier step.
 */
#include "support/catalog_volume.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/test_programs.h"
#include "qsm/qsm.h"

namespace {

std::vector<Basic_Section> system_sections() {
    return {Basic_Section("SYS.CDATE", "QDATE", "DO_NOT_INDEX", "_QUARVEL_DATE_"),
            Basic_Section("SYS.UDATE", "QDATE", "DO_NOT_INDEX", "_QUARVEL_DATE_")};
}

Q_TABLE_SCHEMA s1() {
    Q_TABLE_SCHEMA s;
    s.BS = system_sections();
    s.BS.emplace_back("ID", "key", "QCHAR[16]", "INDEX_AS_IS", "", "", "", false, false, false, false, false, -1, -1);
    s.BS.emplace_back("TITLE", "title", "QSTRING", "INDEX_BY_TOKEN", "", " ,.", "'", true, false, true, false, true, 0,
                      10);
    s.BS.emplace_back("BODY", "", "QSTRING", "INDEX_BY_MA", "none", "", "", false, true, false, true, false, -1, -1);
    s.VS.emplace_back("ALL", "all text", "INDEX_BY_TOKEN", " ", "", false, false, true, false, false, -1, -1,
                      std::vector<std::string>{"TITLE", "BODY"});
    s.US.emplace_back("TXT", "", std::vector<std::string>{"TITLE", "ALL"});
    s.PK = {"ID"};
    // The third stop word is written as byte escapes, so it does not depend on the encoding of the
    // source.
    s.SW = {"the", "a", "\xEA\xB7\xB8"};
    return s;
}

Q_TABLE_SCHEMA s2() {
    Q_TABLE_SCHEMA s;
    s.BS = system_sections();
    s.BS.emplace_back("NOTE", "QSTRING", "DO_NOT_INDEX", "");
    s.alias = "second";
    s.aux_flag = true;
    s.df_in_segment = 1000;
    return s;
}

// Returns the first failure. After one, the loop inserts nothing more, but the table is still
// closed, and the code of the close counts only when everything before it succeeded.
int add_documents(qsm_m& q, const std::string& table, const std::vector<std::vector<section_t>>& docs) {
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler h;
    int rc = q.OpenTable(nullptr, table, schema, h);
    for (const auto& d : docs) {
        q_rec_t did = 0;
        if (rc == 0) rc = q.InsertDocument(nullptr, h, schema, d, did);
    }
    const int crc = q.CloseTable(h);
    return rc != 0 ? rc : crc;
}

// Until the database is open a failure returns at once. After that every failure falls through to
// CloseDatabase, whose own code is returned only if the steps before it gave 0.
int make(const std::string& vol) {
    qsm_m q;
    int rc = q.CreateDatabase("db", vol);
    if (rc == 0) rc = q.OpenDatabase("db", vol, false);
    if (rc != 0) return rc;
    if (rc == 0) rc = q.CreateSchema(nullptr, "S1", s1());
    if (rc == 0) rc = q.CreateSchema(nullptr, "S2", s2());
    if (rc == 0) rc = q.CreateTable(nullptr, "A", "S1", "", 1);
    if (rc == 0) rc = q.CreateTable(nullptr, "B", "S1", "bee", 1);
    if (rc == 0) rc = q.CreateTable(nullptr, "C", "S2", "\xEC\x94\xA8", 1);
    if (rc == 0) rc = q.InsertKey_UserDB(nullptr, "NOTE", "hello world");
    // Both schemas start with the two system sections, so every document below carries this same
    // pair.
    const section_t c("SYS.CDATE", "20240101093000"), u("SYS.UDATE", "20240102180000");
    if (rc == 0)
        rc = add_documents(q, "A",
                           {{c, u, {"ID", "a1"}, {"TITLE", "red apple"}, {"BODY", "one"}},
                            {c, u, {"ID", "a2"}, {"TITLE", "blue sea"}, {"BODY", "two"}}});
    // Only A and C receive documents: B shares the schema of A but stays empty.
    if (rc == 0) rc = add_documents(q, "C", {{c, u, {"NOTE", "\xED\x95\x9C note"}}});
    const int crc = q.CloseDatabase(vol);
    return rc != 0 ? rc : crc;
}

}  // namespace

CatalogVolume::CatalogVolume() {
    ::mkdir(vol.c_str(), 0755);
    ::mkdir(work.c_str(), 0755);
    status = make(vol);
    // Made only after the database has been built and closed. If this fails, status holds the -1
    // of mkdir and not a library code.
    if (status == 0) status = ::mkdir((vol + "/temp").c_str(), 0755);
    // Records a failure without ending the test, so a test that needs the volume has to look at
    // status itself.
    if (status != 0) ADD_FAILURE() << "volume not made: " << status;
}

int CatalogVolume::run(const std::string& prog, const std::vector<std::string>& args, std::string& out,
                       std::string* err) const {
    // The directory and the program share one name: "x" runs src/tools/x/x under the build
    // directory.
    return RunProgramAt(std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + prog + "/" + prog, args, out, "", work, err);
}

// A database that cannot be opened gives the empty string too, just like a table that cannot.
std::string CatalogVolume::table_image(const std::string& table) const {
    qsm_m q;
    if (q.OpenDatabase("db", vol, false) != 0) return "";
    std::string image;
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler h;
    if (q.OpenTable(nullptr, table, schema, h) == 0) {
        unsigned long count = 0;
        q.DocumentCount(h, count);
        image += "count " + std::to_string(count) + "\n";
        // Ids are taken as 1 to count, so a count of 2 reads ids 1 and 2. A failed read adds its
        // own line and the walk goes on.
        for (q_rec_t did = 1; did <= count; ++did) {
            std::vector<section_t> doc;
            if (q.ReadDocument(nullptr, h, schema, did, doc) != 0) image += "unreadable\n";
            for (const section_t& s : doc) image += s.secName + "=" + s.secVal + "\n";
        }
        std::string name, alias;
        Q_TABLE_SCHEMA copy;
        // Uses the handle of the open table, as does the entry line below, so both must come
        // before CloseTable.
        if (q.read_schema_from_table(nullptr, h.STATS_DB, name, alias, copy) == 0)
            image += "copy " + name + " " + alias +
                     " differs from the catalog's in: " + qsm_m::schema_difference(copy, schema) + "\n";
        else
            image += "no schema copy\n";
        image += "entry " + std::to_string(h.ID) + " " + h.alias + "\n";
        q.CloseTable(h);
    }
    q.CloseDatabase(vol);
    return image;
}

std::string FixtureText() { return ReadFileBytes(std::string(QUARVEL_TEST_DATA) + "/fixture.cat"); }
