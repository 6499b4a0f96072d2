// memdb_create: the files' bytes from stored documents and from index
// terms, an empty table, the cut of long QSTRING values, an empty count
// index, replacement on a rerun, and the memory store's load of a file.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "dm/data_manager.h"
#include "reru/rm_m.h"
#include "stores/mem_m.h"
#include "support/maint_volume.h"

namespace {

const std::string kRule = std::string(68, '-') + "\n";

std::string U32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

const char* const kS3 =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"NAME\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"CODE\" data-type=\"QCHAR[4]\" index-type=\"INDEX_AS_IS\"/>";
const char* const kS4 =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"CNT\" data-type=\"QINT\" index-type=\"INDEX_AS_COUNT\"/>";

// Schema S3 with table M (ids 1 and 3: the second document deleted) and
// the empty table E; schema S4 with table K, whose count index is empty.
struct MemVolume : MaintVolume {
    MemVolume() {
        if (status != 0) return;
        {
            DataManager dm(vol, false);
            if ((status = dm.OpenDatabase("db")) == 0) status = dm.CreateTableSchema("S3", SchemaText("S3", kS3));
            if (status == 0) status = dm.CreateTableSchema("S4", SchemaText("S4", kS4));
            dm.CloseDatabase();
        }
        if (status == 0)
            status = AddTable(vol, "M", "S3",
                              {{{"ID", "m1"}, {"NAME", "aB"}, {"CODE", "Ab"}},
                               {{"ID", "m2"}, {"NAME", "gone"}, {"CODE", "g"}},
                               {{"ID", "m3"}, {"NAME", "XYZ"}, {"CODE", "xyz"}}});
        if (status == 0) status = AddTable(vol, "E", "S3", {});
        if (status == 0) status = AddTable(vol, "K", "S4", {{{"ID", "k1"}}});
        if (status != 0) return;
        {
            DataManager dm(vol, false);
            if ((status = dm.OpenDatabase("db")) == 0 && (status = dm.OpenTable("M", true)) == 0)
                status = dm.OnlineDeleteDocument(2);
            dm.CloseDatabase();
        }
        if (status != 0) return;
        rm_m rm;
        Q_TABLE_SCHEMA s;
        Q_TABLEHandler t;
        status = rm.OpenDatabase("db", vol, false);
        // K's count index exists but holds no term.
        if (status == 0) status = rm.OpenTable(nullptr, "K", s, t);
        if (status == 0 && rm.DestroyIndex("K", s, "CNT") == -4205) status = -4205;
        Q_IDXHandler idx;
        if (status == 0) status = rm.OpenIndex(t, s, "CNT", bt_compare_t(3), idx);
        if (status == 0) status = rm.CloseIndex(idx);
        if (t.STATIC_SEC_DB != nullptr) rm.CloseTable(t);
        rm.CloseDatabase(vol);
    }
    std::string memdb(const std::string& name) const { return ReadFileBytes(vol + "/memdb/" + name); }
};

TEST(MemdbCreate, FilesFromDocumentsAndFromIndexTerms) {
    MemVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    ASSERT_EQ(v.run("memdb_create", {v.vol, "db", "S3", "NAME", "ignored"}, out), 0) << out;
    EXPECT_EQ(out, kRule + "NAME section with the S3 schema Memory DB Creating.\n\n" +
                       "NAME section in the M table memory file created\n" +
                       "NAME section in the E table memory file created\n" + kRule + "Success !!\n");
    // Values from documents are lower-cased.
    EXPECT_EQ(v.memdb("M.NAME"), U32(3) + U32(3) + U32(2) + std::string("ab\0\0\0\0xyz", 9));
    EXPECT_EQ(v.memdb("E.NAME"), std::string(12, '\0'));
    // Index terms are taken as the index holds them (lower-cased by the
    // as-is index itself).
    out.clear();
    ASSERT_EQ(v.run("memdb_create", {v.vol, "db", "S3", "CODE"}, out), 0) << out;
    EXPECT_EQ(v.memdb("M.CODE"), U32(3) + U32(3) + U32(2) + std::string("ab\0\0\0\0xyz", 9));
    // The memory store loads a file with no staleness warning.
    memory_db mem("db", v.vol);
    ASSERT_EQ(mem.CreateMemoryDB({memory_section_info_t("M", "NAME", "QSTRING", 3, 3, 2, 0)}), 0);
    memory_section_t* s = mem.MEMDB.get_tableMap("M")->get_secMap("NAME");
    testing::internal::CaptureStdout();
    ASSERT_EQ(mem.readSectionIntoMemory("M", "NAME", s), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(std::string(s->secMap, 9), std::string("ab\0\0\0\0xyz", 9));

    // A rerun replaces the schema's files and leaves other tables' alone.
    WriteFileBytes(v.vol + "/memdb/M.NAME", "old");
    WriteFileBytes(v.vol + "/memdb/A.NAME", "other schema");
    out.clear();
    ASSERT_EQ(v.run("memdb_create", {v.vol, "db", "S3", "NAME"}, out), 0) << out;
    EXPECT_EQ(v.memdb("M.NAME").size(), 12u + 9u);
    EXPECT_EQ(v.memdb("A.NAME"), "other schema");

    out.clear();
    EXPECT_EQ(v.run("memdb_create", {v.vol, "db", "S3", "NOPE"}, out), 1);
    EXPECT_NE(out.find("NOPEsection is not Basic Section name .. \nM : QUARVEL Memory DB Create error...\n"),
              std::string::npos)
        << out;
}

TEST(MemdbCreate, LongStringsCutEmptyCountIndexAndUsage) {
    MemVolume v;
    ASSERT_EQ(v.status, 0);
    std::string longer(300, 'Q');
    longer[299] = 'z';
    ASSERT_EQ(AddTable(v.vol, "L", "S3", {{{"ID", "l1"}, {"NAME", longer}}}), 0);
    std::string out;
    ASSERT_EQ(v.run("memdb_create", {v.vol, "db", "S3", "NAME"}, out), 0) << out;
    EXPECT_EQ(v.memdb("L.NAME"), U32(1) + U32(256) + U32(1) + std::string(256, 'q'));

    // An empty count index: no slots, the table's document count.
    out.clear();
    ASSERT_EQ(v.run("memdb_create", {v.vol, "db", "S4", "CNT"}, out), 0) << out;
    EXPECT_EQ(v.memdb("K.CNT"), U32(0) + U32(0) + U32(1));

    std::string usage;
    EXPECT_EQ(v.run("memdb_create", {v.vol, "db", "S3"}, usage), 1);
    EXPECT_EQ(usage.substr(0, usage.find('\n')),
              "Usage:" + std::string(QUARVEL_BUILD_DIR) +
                  "/src/tools/memdb_create/memdb_create DBDir DBName SchemaName secName ");
}

}  // namespace
