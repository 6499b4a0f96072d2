// table_index_clear and section_index_clear on the two-table fixture: what
// goes, what stays, the lines byte for byte, and the refusals.
#include <db.h>
#include <gtest/gtest.h>

#include "common/volume_holder.h"
#include "support/index_volume.h"

using index_tools_test::Exec;
using index_tools_test::IndexVolume;
using index_tools_test::Tool;

namespace {

// Frames a run's output. A run refused before its work begins prints no such line, and one that
// fails midway prints only the first, so its presence in the expected texts shows how far a run
// got.
const std::string kLine = std::string(50, '-') + "\n";

// The index files of the table left in "data".
std::vector<std::string> IndexFiles(const IndexVolume& v, const std::string& table) {
    // Index files are told by their leading dot. The .PK file has one too but holds the table's
    // keys, which a clear must keep, so it is left out.
    std::vector<std::string> names;
    for (const auto& [name, bytes] : v.Files(table))
        if (name[0] == '.' && name != "." + table + ".PK") names.push_back(name);
    return names;
}

TEST(TableIndexClear, RemovesEveryIndexStoreAndClearsTheMarks) {
    IndexVolume v(123, 2);
    ASSERT_EQ(v.status(), 0);
    // Taken before the run and compared after it, to show that clearing A leaves the neighbouring
    // table's files unchanged byte for byte.
    const auto b = v.Files("B");
    // All keys must start out marked, or finding them unmarked later would prove nothing.
    for (const auto& [key, indexed] : v.Keys("A")) ASSERT_TRUE(indexed) << key;
    std::string out;
    ASSERT_EQ(Exec("table_index_clear", {v.dir(), "db", "A"}, out), 0) << out;
    // The tool's progress counter overwrites itself in place: eight blanks first, then for each
    // key eight backspaces and the number right-aligned in eight columns. For 12 that is eight
    // backspaces, six blanks and "12".
    std::string counter = "        ";
    for (int i = 1; i <= 123; ++i) {
        const std::string n = std::to_string(i);
        counter += std::string(8, '\b') + std::string(8 - n.size(), ' ') + n;
    }
    // Only ID and BODY are named. The virtual section V gets no line of its own, so its removal
    // shows only in the file list checked next.
    EXPECT_EQ(out, kLine +
                       "A table index db destroying..\n\n"
                       "A.ID section index db destroyed.\n"
                       "A.BODY section index db destroyed.\n"
                       "\nIndex flag setting.\n" +
                       counter + "\nSuccess..\n" + kLine);
    // The not-indexed section keeps the files it carries.
    EXPECT_EQ(IndexFiles(v, "A"), (std::vector<std::string>{".A.NOTE.IDX", ".A.NOTE.POST"}));
    // The keys themselves have to survive: still 123 of them, with only the marks gone.
    const auto keys = v.Keys("A");
    EXPECT_EQ(keys.size(), 123u);
    for (const auto& [key, indexed] : keys) EXPECT_FALSE(indexed) << key;
    EXPECT_EQ(v.Files("B"), b);

    // Nothing left to remove: no destroyed line, the marks cleared again.
    out.clear();
    // Clearing an already cleared table is a success, so the tool can be run again without harm to
    // its status.
    ASSERT_EQ(Exec("table_index_clear", {v.dir(), "db", "A"}, out), 0) << out;
    EXPECT_EQ(out.find("destroyed"), std::string::npos) << out;
}

TEST(TableIndexClear, HalfBuiltStoresGoToo) {
    IndexVolume v(2, 0);
    ASSERT_EQ(v.status(), 0);
    // A build stopped half-way: one file of a store alone.
    ASSERT_EQ(::unlink(v.file("data/.A.ID.POST").c_str()), 0);
    // ID is left with its .IDX alone and V with its .POST alone, so either file by itself must be
    // enough for the store to be removed.
    ASSERT_EQ(::unlink(v.file("data/.A.V.IDX").c_str()), 0);
    std::string out;
    ASSERT_EQ(Exec("table_index_clear", {v.dir(), "db", "A"}, out), 0) << out;
    // ID is reported like the complete BODY store although half of it was missing.
    EXPECT_NE(out.find("\nA.ID section index db destroyed.\nA.BODY section index db destroyed.\n\n"), std::string::npos)
        << out;
    EXPECT_EQ(IndexFiles(v, "A"), (std::vector<std::string>{".A.NOTE.IDX", ".A.NOTE.POST"}));
}

TEST(TableIndexClear, UnknownTableFailsWithTheNotFoundText) {
    IndexVolume v(1, 1);
    ASSERT_EQ(v.status(), 0);
    std::string out;
    EXPECT_EQ(Exec("table_index_clear", {v.dir(), "db", "C"}, out), 1);
    // The middle part comes from the Berkeley DB library, so the expectation follows the wording
    // of the library in use. The closing dashes are absent because the run stops at the error.
    EXPECT_EQ(out, kLine + "C table index db destroying..\n\nDestroy Index Section error:" + db_strerror(DB_NOTFOUND) +
                       "\nInvalid TableName:C\n");
    out.clear();
    // A wrong database name is refused earlier than a wrong table name, before the opening dashes.
    EXPECT_EQ(Exec("table_index_clear", {v.dir(), "nodb", "A"}, out), 1);
    EXPECT_EQ(out, "Check DBName or DBDir." + v.dir() + "/nodb\n");
}

TEST(SectionIndexClear, RemovesOneSectionsStoreOnly) {
    IndexVolume v(3, 1);
    ASSERT_EQ(v.status(), 0);
    const auto before = v.Files("A");
    std::string out;
    ASSERT_EQ(Exec("section_index_clear", {v.dir(), "db", "A", "BODY"}, out), 0) << out;
    EXPECT_EQ(out, kLine + "A.BODY section index db destroying..\nSuccess..\n" + kLine);
    // Not const, because the two removed files are put back from the earlier snapshot. The maps
    // can then be compared whole, which covers every other file at once.
    auto after = v.Files("A");
    EXPECT_EQ(after.count(".A.BODY.IDX") + after.count(".A.BODY.POST"), 0u);
    // The other stores, the documents and the marks stay as they were.
    for (const char* gone : {".A.BODY.IDX", ".A.BODY.POST"}) after[gone] = before.at(gone);
    // The key file is taken out of both sides of the byte comparison; the marks are read through
    // Keys() below instead.
    after.erase(".A.PK");
    auto kept = before;
    kept.erase(".A.PK");
    EXPECT_EQ(after, kept);
    for (const auto& [key, indexed] : v.Keys("A")) EXPECT_TRUE(indexed) << key;

    // A virtual section's store, and a lone dictionary file.
    ASSERT_EQ(::unlink(v.file("data/.A.ID.POST").c_str()), 0);
    // V has both its files while ID has lost its .POST, and each run must leave neither file
    // behind.
    for (const char* sec : {"V", "ID"}) {
        out.clear();
        EXPECT_EQ(Exec("section_index_clear", {v.dir(), "db", "A", sec}, out), 0) << sec << out;
        EXPECT_FALSE(v.Has(std::string("data/.A.") + sec + ".IDX")) << sec;
        EXPECT_FALSE(v.Has(std::string("data/.A.") + sec + ".POST")) << sec;
    }
}

TEST(SectionIndexClear, KeepsOrRefusesWhatIsNoIndexStore) {
    IndexVolume v(1, 0);
    ASSERT_EQ(v.status(), 0);
    std::string out;
    // Not indexed: its files stay, and the run succeeds.
    ASSERT_EQ(Exec("section_index_clear", {v.dir(), "db", "A", "NOTE"}, out), 0) << out;
    // The output is the same as for a real clear, so only the file's content, checked next, shows
    // that nothing was removed.
    EXPECT_EQ(out, kLine + "A.NOTE section index db destroying..\nSuccess..\n" + kLine);
    EXPECT_EQ(ReadFileBytes(v.file("data/.A.NOTE.IDX")), "note of A.IDX");
    // Neither file: nothing to clear.
    ASSERT_EQ(Exec("section_index_clear", {v.dir(), "db", "A", "BODY"}, out), 0);
    out.clear();
    // The run before this one removed the store, so a second clear fails with status 1. This
    // differs from table_index_clear, where a repeated run succeeds.
    EXPECT_EQ(Exec("section_index_clear", {v.dir(), "db", "A", "BODY"}, out), 1);
    EXPECT_EQ(out, "BODY section in the A table did not have a index db\n");
    // Files of a name the schema lacks.
    WriteFileBytes(v.file("data/.A.NOPE.IDX"), "x");
    // With both files present the run gets past the check for a missing store and fails only when
    // the store is to be destroyed. That is why the opening lines appear here but not for the
    // cleared BODY.
    WriteFileBytes(v.file("data/.A.NOPE.POST"), "x");
    out.clear();
    EXPECT_EQ(Exec("section_index_clear", {v.dir(), "db", "A", "NOPE"}, out), 1);
    EXPECT_EQ(
        out,
        kLine +
            "A.NOPE section index db destroying..\nDestroy Index Section error..:QSM_INDEX: Cannot destroy index\n");
    EXPECT_TRUE(v.Has("data/.A.NOPE.IDX"));
    out.clear();
    // An unknown table is not reported as such: it gets the same text as a section without a
    // store.
    EXPECT_EQ(Exec("section_index_clear", {v.dir(), "db", "C", "BODY"}, out), 1);
    EXPECT_EQ(out, "BODY section in the C table did not have a index db\n");
}

TEST(IndexClearTools, RefuseBadArgumentsAndABusyVolume) {
    IndexVolume v(2, 2);
    ASSERT_EQ(v.status(), 0);
    std::string out;
    // One argument short, as is the call of the other tool below; the usage text begins with the
    // tool's path as it was called.
    EXPECT_EQ(Exec("table_index_clear", {"a", "b"}, out), 1);
    EXPECT_EQ(out, "Usage:" + Tool("table_index_clear") +
                       " DBDir DBName TableName \n"
                       "  -DBDir  : Directory of quarvel db (absolute path) (=env)\n"
                       "  -DBName : Database Name \n  -TableName : Table Name \n");
    out.clear();
    EXPECT_EQ(Exec("section_index_clear", {"a", "b", "c"}, out), 1);
    EXPECT_EQ(out, "Usage:" + Tool("section_index_clear") +
                       " DBDir DBName TableName SecName\n"
                       "  -DBDir  : Directory of quarvel db (absolute path) (=env)\n"
                       "  -DBName : Database Name \n  -TableName : Table Name \n  -SecName : Section Name \n");
    // Each row is a tool followed by its arguments without the volume directory, which the loops
    // insert in front. The second row thus becomes section_index_clear with the directory, db, A
    // and BODY.
    const std::vector<std::vector<std::string>> runs = {{"table_index_clear", "db", "A"},
                                                        {"section_index_clear", "db", "A", "BODY"}};
    for (const auto& r : runs) {
        std::vector<std::string> args(r.begin() + 1, r.end());
        args.insert(args.begin(), v.file("missing"));
        out.clear();
        EXPECT_EQ(Exec(r[0], args, out), 1) << r[0];
        EXPECT_EQ(out, " -- Invalid DBDir\n") << r[0];
    }
    // Taken before the volume is held and compared once it is released, so a change made by either
    // refused run would show.
    const auto a = v.Files("A"), b = v.Files("B");
    {
        // Keeps the volume in use during both runs, each of which must give up with status 1
        // before printing its dashes.
        VolumeHolder h(v.dir(), "db");
        ASSERT_TRUE(h.ok());
        for (const auto& r : runs) {
            std::vector<std::string> args(r.begin() + 1, r.end());
            args.insert(args.begin(), v.dir());
            out.clear();
            EXPECT_EQ(Exec(r[0], args, out), 1) << r[0];
            EXPECT_EQ(out, "DB being used by other process\n") << r[0];
        }
        // Released explicitly so that a failure to let go of the volume fails the test.
        EXPECT_EQ(h.Release(), 0);
    }
    EXPECT_EQ(v.Files("A"), a);
    EXPECT_EQ(v.Files("B"), b);
}

}  // namespace
