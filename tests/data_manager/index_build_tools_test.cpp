// table_index_build and section_index_build: refusals, and the bulk build of
// a loaded table with its key marks (or, for one section, without them).
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/test_programs.h"
#include "support/bulk_fixture.h"
#include "support/dm_test_support.h"

using bulk_test::BulkVolume;
using dm_test::make_doc;

namespace {

// The path is joined from adjacent literals at compile time, so QUARVEL_BUILD_DIR must itself
// expand to a string literal.
const std::string kTableBuild = QUARVEL_BUILD_DIR "/src/tools/table_index_build/table_index_build";
const std::string kSectionBuild = QUARVEL_BUILD_DIR "/src/tools/section_index_build/section_index_build";
const std::string kLine = std::string(50, '-') + "\n";

// RAW has no index-type of its own, yet it is a source of V. Its words are therefore indexed only
// through V, and the section test relies on this when it expects no posting file for RAW.
const char* const kSchema =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"RAW\" data-type=\"QSTRING\"/>"
    "<VirtualSection name=\"V\" source-section=\"BODY,RAW\" index-type=\"INDEX_BY_TOKEN\"/>";

// Keys start at 100, so they stay four characters long for up to 900 documents and fit QCHAR[8].
// BODY and RAW cycle with periods 7 and 3: document 8 gets "word1 common" and "raw2". Terms thus
// recur across documents, and "common" is in each of them.
std::vector<std::vector<section_t>> Docs(int n) {
    std::vector<std::vector<section_t>> docs;
    for (int i = 0; i < n; ++i)
        docs.push_back(make_doc({{"ID", "d" + std::to_string(100 + i)},
                                 {"BODY", "word" + std::to_string(i % 7) + " common"},
                                 {"RAW", "raw" + std::to_string(i % 3)}}));
    return docs;
}

class IndexBuildTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { bulk_test::UseOwnKeyBase(); }
    static void TearDownTestSuite() { bulk_test::RemoveSegments(); }
    static bool Exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }
};

TEST_F(IndexBuildTools, UsageAndPaths) {
    std::string out;
    EXPECT_EQ(RunProgram({kTableBuild, "a"}, out), 1);
    EXPECT_EQ(out, "Usage:" + kTableBuild +
                       " DBDir QuarvelRoot DBName TableName \n"
                       "  -DBDir  : Directory of quarvel db (=env)\n  -QuarvelRoot  : Directory of quarvel root \n"
                       "  -DBName : Database Name \n  -TableName : Table Name \n");
    out.clear();
    // Four arguments would be enough for the table tool; this one also needs a section name, so it
    // still prints its usage.
    EXPECT_EQ(RunProgram({kSectionBuild, "a", "b", "c", "d"}, out), 1);
    EXPECT_NE(out.find("  -SecName : Section Name \n"), std::string::npos);
    BulkVolume vol(kSchema, false);
    for (const std::string& prog : {kTableBuild, kSectionBuild}) {
        std::vector<std::string> args{prog, vol.dir(), "/no/such/root", "db", "t"};
        if (prog == kSectionBuild) args.push_back("BODY");
        out.clear();
        EXPECT_EQ(RunProgram(args, out), 1);
        EXPECT_EQ(out, " -- Invalid QuarvelRoot\n") << prog;
        // The bad root stays in place while the directory goes bad too. The message now names
        // DBDir, which pins the order of the checks: the directory is tested before the root.
        args[1] = "/no/such/volume";
        out.clear();
        EXPECT_EQ(RunProgram(args, out), 1);
        EXPECT_EQ(out, " -- Invalid DBDir\n") << prog;
    }
}

TEST_F(IndexBuildTools, TableBuildIndexesAndMarksThenRefusesAgain) {
    const auto docs = Docs(123);
    // Both volumes receive the same documents. The one stored with true is the yardstick: the
    // tool's result on the other must dump exactly the same index.
    BulkVolume online(kSchema, false), vol(kSchema, false);
    ASSERT_EQ(online.Store(docs, true), 0);
    ASSERT_EQ(vol.Store(docs, false), 0);
    std::string out;
    // The directory is given with a trailing slash here and without one in the second run, so both
    // spellings have to reach the same volume.
    ASSERT_EQ(RunProgram({kTableBuild, vol.dir() + "/", bulk_test::kRoot, "db", "t"}, out), 0) << out;
    EXPECT_EQ(out.find(kLine + "Build Index DB.\n\n"), 0u) << out;
    // The counter keeps eight columns: five blanks before 123.
    EXPECT_NE(out.find("\nIndex flag setting.\n        "), std::string::npos);
    // The eight backspaces move the cursor back over the previous eight-column count, so the final
    // 123 is printed over it in place.
    EXPECT_NE(out.find(std::string(8, '\b') + "     123\nSuccess !!\n" + kLine), std::string::npos) << out;
    EXPECT_EQ(bulk_test::Describe(online.Dump(), vol.Dump()), "");
    {
        // The block ends the handle's life before the tool is run on the same volume again.
        auto dm = vol.Open();
        ASSERT_TRUE(dm);
        for (const auto& [key, e] : dm_test::all_keys(*dm)) EXPECT_TRUE(e.indexed) << key;
    }
    out.clear();
    EXPECT_EQ(RunProgram({kTableBuild, vol.dir(), bulk_test::kRoot, "db", "t"}, out), 1);
    // The whole output is compared, so a refused run must stop before it prints the "Build Index
    // DB." heading.
    EXPECT_EQ(out, kLine +
                       "ID section in the t table have a index db\n"
                       "should table_index_clear before table_index_build\n" +
                       kLine);
}

TEST_F(IndexBuildTools, SectionBuildLeavesKeyMarks) {
    const auto docs = Docs(20);
    BulkVolume online(kSchema, false), vol(kSchema, false);
    ASSERT_EQ(online.Store(docs, true), 0);
    ASSERT_EQ(vol.Store(docs, false), 0);
    std::string out;
    // RAW, which has no index, and NOPE, which the schema does not define, both count as success:
    // the tool exits with 0 and builds nothing for them. ID is left out on purpose, as the
    // comparison below allows for.
    for (const char* sec : {"V", "BODY", "RAW", "NOPE"}) {
        out.clear();
        EXPECT_EQ(RunProgram({kSectionBuild, vol.dir(), bulk_test::kRoot, "db", "t", sec}, out), 0) << out;
        EXPECT_NE(out.find("Success !!\n"), std::string::npos) << sec;
    }
    bulk_test::IndexDump want = online.Dump();
    // No run above built ID, so its entry is taken out of the yardstick before the two dumps are
    // compared.
    want.erase("ID");
    bulk_test::IndexDump got = vol.Dump();
    EXPECT_EQ(bulk_test::Describe(want, got), "");
    EXPECT_FALSE(Exists(vol.dir() + "/data/.t.RAW.IDX"));
    {
        auto dm = vol.Open();
        // Even with V and BODY built, no key may be marked as indexed; only the table tool sets
        // these marks.
        for (const auto& [key, e] : dm_test::all_keys(*dm)) EXPECT_FALSE(e.indexed) << key;
    }
    // A posting file alone refuses the run too.
    ASSERT_EQ(::unlink((vol.dir() + "/data/.t.BODY.IDX").c_str()), 0);
    out.clear();
    EXPECT_EQ(RunProgram({kSectionBuild, vol.dir(), bulk_test::kRoot, "db", "t", "BODY"}, out), 1);
    // Unlike the table tool's refusal, this one is printed without dashed lines around it.
    EXPECT_EQ(out,
              "BODY section in the t table have a index db\n"
              "should section_index_clear before section_index_build\n");
}

}  // namespace
