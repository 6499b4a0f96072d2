// table_reset in its two modes on the two-table fixture, the marker
// removal, and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "reru/rm_m.h"
#include "common/volume_holder.h"
#include "support/index_volume.h"

using index_tools_test::Exec;
using index_tools_test::IndexVolume;
using index_tools_test::Tool;

namespace {

const std::string kLine = std::string(50, '-') + "\n";

// Markers of loads, interruptions and bulk runs of both tables, and spill
// files.
void PutMarkers(const IndexVolume& v) {
    // One byte is enough as content, since the tests look only at whether these files exist.
    for (const char* m : {"_db.load.A", "_db.load.B", "A.IDX.info", "B.IDX.info", "_db.ctrl_c"})
        WriteFileBytes(v.file(m), "x");
    // The directory must not exist yet, so this helper can run once per volume. A failed assertion
    // here leaves only the helper; the calling test goes on.
    ASSERT_EQ(::mkdir(v.file("idx_cache").c_str(), 0755), 0);
    WriteFileBytes(v.file("idx_cache/B.BODY.0.gz"), "x");
}

// B's markers must go as well, although the tests reset table A only. The idx_cache directory
// itself is not checked, just the spill file in it.
void ExpectMarkersGone(const IndexVolume& v) {
    for (const char* m :
         {"_db.load.A", "_db.load.B", "A.IDX.info", "B.IDX.info", "_db.ctrl_c", "idx_cache/B.BODY.0.gz"})
        EXPECT_FALSE(v.Has(m)) << m;
}

// rc starts at -1, so a database that could not be opened is not mistaken for a catalog entry read
// with result 0.
struct Entry {
    std::string schema, alias;
    short id = 0;
    int rc = -1;
};

Entry TableEntry(const IndexVolume& v, const std::string& table) {
    Entry e;
    rm_m rm;
    if (rm.OpenDatabase("db", v.dir(), false) != 0) return e;
    Q_TABLE_SCHEMA schema;
    e.rc = rm.TableInfo(nullptr, table, e.schema, e.id, e.alias, schema);
    rm.CloseDatabase(v.dir());
    return e;
}

// Three command lines must all give the full reset: no extra argument, an unknown option, and -i
// followed by another word. Index-only mode therefore needs -i as the one and last extra argument,
// as the next test passes it.
TEST(TableReset, FullModeEmptiesTheTableUnderTheLowestFreeId) {
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"-x"}, {"-i", "more"}}) {
        // Each command line gets a new volume, because a reset gives A another id and the expected
        // step from 3 to 2 works only once.
        IndexVolume v(3, 2);
        ASSERT_EQ(v.status(), 0);
        PutMarkers(v);
        const auto b = v.Files("B");
        std::vector<std::string> args{v.dir(), "db", "A"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::string out;
        ASSERT_EQ(Exec("table_reset", args, out), 0) << out;
        EXPECT_EQ(out, kLine +
                           "Initializing table[A] (DOC & IDX)\n\ninitialized table[A] from [db] database.\n"
                           "Success !!\n" +
                           kLine);
        const Entry a = TableEntry(v, "A");
        ASSERT_EQ(a.rc, 0);
        EXPECT_EQ(a.id, 2);  // B holds 1; A's old 3 is not kept
        EXPECT_EQ(a.schema, "s");
        EXPECT_EQ(a.alias, "alias-a");
        // Keys also returns an empty map when the table cannot be read, so this line alone does
        // not show a usable table. The append and the count of one further down do.
        EXPECT_TRUE(v.Keys("A").empty());
        ExpectMarkersGone(v);
        EXPECT_EQ(v.Keys("B").size(), 2u);
        EXPECT_EQ(v.Files("B"), b);
        // The emptied table takes documents again.
        EXPECT_EQ(v.Append("A", 0, 1), 0);
        EXPECT_EQ(v.Keys("A").size(), 1u);
    }
}

// Index-only mode drops the stores of the indexed sections and clears the key marks, but the
// document file, the keys and the table's id stay.
TEST(TableReset, IndexOnlyModeKeepsTheDocuments) {
    IndexVolume v(3, 2);
    ASSERT_EQ(v.status(), 0);
    PutMarkers(v);
    const auto b = v.Files("B");
    // Taken before the run so that the document file can be compared byte for byte afterwards, not
    // just by its presence.
    const std::string doc = ReadFileBytes(v.file("data/A.DOC"));
    std::string out;
    ASSERT_EQ(Exec("table_reset", {v.dir(), "db", "A", "-i"}, out), 0) << out;
    EXPECT_EQ(out, kLine +
                       "Initializing table[A] (IDX ONLY).\n\n"
                       "A.ID section index db destroyed.\nA.BODY section index db destroyed.\n"
                       "\nInitializing indexing flags.\n"
                       "\ninitialized table[A] (IDX ONLY) from [db] database.\nSuccess !!\n" +
                       kLine + "\n");
    std::vector<std::string> left;
    for (const auto& [name, bytes] : v.Files("A")) left.push_back(name);
    // Files returns a map sorted by name, and "." sorts before "A", which puts A.DOC last. The
    // NOTE pair stays because that section is not indexed, even though its file names look like
    // those of an index.
    EXPECT_EQ(left, (std::vector<std::string>{".A.NOTE.IDX", ".A.NOTE.POST", ".A.PK", "A.DOC"}));
    EXPECT_EQ(ReadFileBytes(v.file("data/A.DOC")), doc);
    const auto keys = v.Keys("A");
    EXPECT_EQ(keys.size(), 3u);
    for (const auto& [key, indexed] : keys) EXPECT_FALSE(indexed) << key;
    // The id is still 3, whereas the full reset would have moved the table to the free id 2.
    EXPECT_EQ(TableEntry(v, "A").id, 3);
    ExpectMarkersGone(v);
    EXPECT_EQ(v.Files("B"), b);
}

TEST(TableReset, RefusalsChangeNothing) {
    IndexVolume v(2, 2);
    ASSERT_EQ(v.status(), 0);
    std::string out;
    EXPECT_EQ(Exec("table_reset", {v.dir(), "db"}, out), 1);
    EXPECT_EQ(out, "Usage:" + Tool("table_reset") +
                       " DBDir DBName TableName [-i]\n"
                       "  -DBDir  : Directory of quarvel db (=env)\n  -DBName : Database Name \n"
                       "  -TableName : Table Name \n  -i : index only option \n");
    // These snapshots are compared once at the very end, so they cover every refusal from here on.
    // The usage run above comes before them.
    const auto a = v.Files("A"), b = v.Files("B");
    // The last name, "../data/A", leads from the data directory back to the existing A.DOC, so a
    // mere test for the file would accept it. It has to be refused as a name.
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"no/such/volume", "db", "A"}, "ERROR : Invalid database directory [no/such/volume]\n"},
        {{v.dir(), "nodb", "A"}, "nodb -- Invalid DBName\n"},
        {{v.dir(), "db", "C", "-i"}, "C -- Invalid TableName\n"},
        {{v.dir(), "db", "../data/A"}, "../data/A -- Invalid TableName\n"},
    };
    for (const Case& c : cases) {
        out.clear();
        EXPECT_EQ(Exec("table_reset", c.args, out), 1) << c.out;
        EXPECT_EQ(out, c.out);
    }
    // An incomplete volume.
    ASSERT_EQ(std::rename(v.file("log").c_str(), v.file("log.away").c_str()), 0);
    out.clear();
    EXPECT_EQ(Exec("table_reset", {v.dir(), "db", "A"}, out), 1);
    EXPECT_EQ(out, "ERROR : Invalid database directory [" + v.dir() + "]\n");
    ASSERT_EQ(std::rename(v.file("log.away").c_str(), v.file("log").c_str()), 0);
    {
        // While another holder has the volume open, both modes must refuse before they touch a
        // file. The empty mode string stands for no fourth argument, which is why it is not pushed
        // onto the list.
        VolumeHolder h(v.dir(), "db");
        ASSERT_TRUE(h.ok());
        for (const char* mode : {"", "-i"}) {
            std::vector<std::string> args{v.dir(), "db", "A"};
            if (*mode != '\0') args.push_back(mode);
            out.clear();
            EXPECT_EQ(Exec("table_reset", args, out), 1) << mode;
            EXPECT_EQ(out, "DB being used by other process\n") << mode;
        }
        // The release has to succeed before the files are compared, so the comparison sees a
        // volume that nobody holds.
        EXPECT_EQ(h.Release(), 0);
    }
    EXPECT_EQ(v.Files("A"), a);
    EXPECT_EQ(v.Files("B"), b);
}

}  // namespace
