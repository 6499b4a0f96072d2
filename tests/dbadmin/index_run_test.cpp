// The bulk index (-i, -w) and rebuild (-r) commands run through the tool
// after the loads, their run-log records, and a job left by a dead process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "common/test_files.h"
#include "dm/data_manager.h"
#include "common/dictionary_keys.h"
#include "support/load_volume.h"

namespace {

// Each test gets a new LoadVolume, because gtest builds a fresh fixture every time, and the
// dictionary keys are set up once for the whole suite. A test writes an input file and a loader
// schema, runs the tool on that schema, then reads the results back through the console text, the
// run log and the counts from df(). Later runs work on what earlier ones left in the volume, so
// the order of the runs within a test matters.
class IndexRun : public ::testing::Test {
protected:
    // The tool loads the dictionaries under this process's key base.
    static void SetUpTestSuite() { UseOwnDictionaryKeys(1); }
    // Takes the same number as UseOwnDictionaryKeys above; the two must change together.
    static void TearDownTestSuite() { RemoveOwnDictionarySegments(1); }
    std::string root() const { return QUARVEL_BUILD_DIR; }
    // Writes two documents whose titles share the word "apple" and returns the schema's path for
    // -s. The extra text lands after LoaderMap but inside LoaderSchema, so it must be complete
    // child elements.
    std::string tagged(const std::string& extra = "") {
        v.data("data/a.txt", "@DOCUMENT\n#ID=1\n#TITLE=red apple\n@DOCUMENT\n#ID=2\n#TITLE=green apple\n");
        return v.schema("load.xml", "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"lib\" volume-dir=\"" +
                                        v.vol + "\" quarvel-root=\"" + root() +
                                        "\">\n  <DocStructure name=\"doc\" border-string=\"@DOCUMENT\">\n"
                                        "    <Tag name=\"#ID=\" mapping-section=\"ID\"/>\n"
                                        "    <Tag name=\"#TITLE=\" mapping-section=\"TITLE\"/>\n  </DocStructure>\n"
                                        "  <LoaderMap table=\"books\" doc-structure=\"doc\" file=\"data/a.txt\" "
                                        "encoding=\"UTF-8\"/>\n" +
                                        extra + "</LoaderSchema>\n");
    }
    std::uint32_t df(const std::string& term) { return v.df("books", term); }
    LoadVolume v;
};

TEST_F(IndexRun, LoadThenIndexThenRebuild) {
    // One schema file serves both runs: LoaderMap feeds the load and index, and RebuildIndex names
    // the table and section that -r clears.
    const std::string schema =
        tagged("  <RebuildIndex table-name=\"books\"><Section name=\"TITLE\"/></RebuildIndex>\n");
    std::string out;
    ASSERT_EQ(v.run({"-il", "-m", "300", "-s", schema}, out), 0) << out;
    EXPECT_NE(out.find("indexing table: books\n"), std::string::npos) << out;
    EXPECT_NE(out.find("updating new index marks on primary-keys\n\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Successful!!!"), std::string::npos);
    EXPECT_EQ(df("apple"), 2u);
    // IMAGE is empty because the schema maps only the ID and TITLE tags.
    EXPECT_EQ(v.documents(), (std::vector<std::string>{"ID=1|TITLE=red apple|IMAGE=|indexed",
                                                       "ID=2|TITLE=green apple|IMAGE=|indexed"}));
    // undated() leaves placeholders such as <time> in the text, so the expected lines do not
    // depend on how long the run took.
    std::string log = undated(ReadFileBytes(v.vol + "/qdbadmin.log"));
    EXPECT_NE(log.find("PROCESS INDEX SCHEMA FILE(" + schema + ")\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\n Time for indexing documents in 'books' table : <time>\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" TOTAL INDEXING TIME(" + schema + ") = <time>\n"), std::string::npos) << log;

    // Emptied so that nothing printed by the first run can satisfy the searches below.
    out.clear();
    ASSERT_EQ(v.run({"-r", "-m", "300", "-s", schema}, out), 0) << out;
    EXPECT_NE(out.find(":: Rebuild indexing :: \n\n- clear index on some sections of 'books' table -\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Indexes on 'TITLE' section of 'books' table has been totally cleared ... \n"),
              std::string::npos);
    // Still 2, as before the rebuild: the cleared section was filled again from the stored
    // documents, and neither title was counted twice.
    EXPECT_EQ(df("apple"), 2u);
    log = undated(ReadFileBytes(v.vol + "/qdbadmin.log"));
    EXPECT_NE(log.find("PROCESS REBUILD INDEX SCHEMA FILE(" + schema + ")\n"), std::string::npos) << log;
    EXPECT_NE(log.find("of 'TITLE'  section(s) in 'books' table : <time>\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" TOTAL REBUILDING INDEX TIME (" + schema + ") = <time>\n"), std::string::npos) << log;
}

TEST_F(IndexRun, CsvIndex) {
    v.data("data/a.csv", "1,blue sky\n2,blue sea\n3,grey sky\n");
    // CSV fields have no tags, so the order of the Column elements decides the mapping: in "1,blue
    // sky" the first field goes to ID and the second to TITLE.
    const std::string schema = v.schema(
        "csv.xml", "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"lib\" volume-dir=\"" + v.vol +
                       "\" quarvel-root=\"" + root() +
                       "\">\n  <CsvStructure>\n    <Column mapping-section=\"ID\"/>\n"
                       "    <Column mapping-section=\"TITLE\"/>\n  </CsvStructure>\n"
                       "  <LoaderMap table=\"books\" file=\"data/a.csv\" encoding=\"UTF-8\"/>\n</LoaderSchema>\n");
    std::string out;
    // No load comes before this, so the single -qw run has to both store the rows and index them.
    ASSERT_EQ(v.run({"-qw", "-m", "300", "-s", schema}, out), 0) << out;
    // "blue" stands in rows 1 and 2, "sky" in rows 1 and 3.
    EXPECT_EQ(df("blue"), 2u);
    EXPECT_EQ(df("sky"), 2u);
    EXPECT_NE(undated(ReadFileBytes(v.vol + "/qdbadmin.log")).find("TOTAL CSV INDEXING TIME "), std::string::npos);
}

// A job whose process ended while attached: the run fails, names the
// resume tool, and writes no index record.
TEST_F(IndexRun, DeadJobFailsTheRun) {
    const std::string schema = tagged();
    std::string out;
    // Loads without indexing, so the documents are stored but their terms are not yet in the
    // index.
    ASSERT_EQ(v.run({"-l", "-s", schema}, out), 0) << out;
    // Written after the load, so only the -i run meets it. It claims one attached process although
    // none is running, with ID finished and TITLE still active.
    WriteFileBytes(v.vol + "/books.IDX.info",
                   "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n<Attach count=\"1\"/>\n<IndexStatus>\n"
                   "\t<secname=\"ID\" status=\"finish\"/>\n\t<secname=\"TITLE\" status=\"active\"/>\n</IndexStatus>");
    out.clear();
    EXPECT_NE(v.run({"-i", "-m", "300", "-s", schema}, out), 0);
    EXPECT_NE(out.find("bulk_index_resume"), std::string::npos) << out;
    EXPECT_EQ(out.find("Successful!!!"), std::string::npos);
    EXPECT_EQ(undated(ReadFileBytes(v.vol + "/qdbadmin.log")).find("PROCESS INDEX SCHEMA FILE"), std::string::npos);
    // Zero although both titles hold "apple": -l alone indexes nothing, and the refused -i run
    // added nothing.
    EXPECT_EQ(df("apple"), 0u);
}

}  // namespace
