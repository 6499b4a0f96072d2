// The bulk index and rebuild index commands on a volume made by the tool:
// their refusals, the job lock file, the run-log texts, and a job left by a
// process that ended while attached.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "admin/index_commands.h"
#include "common/test_files.h"
#include "dm/data_manager.h"
#include "share/file_util.h"
#include "common/dictionary_keys.h"
#include "support/run_dbadmin.h"
#include "../../src/libdata-manager/dm_test_seam.h"

namespace {

// Calls the index and rebuild commands in-process on a new volume and checks their return codes,
// console text, run-log text and the files they leave. For each test SetUp creates the volume
// through the tool and stores 20 unindexed documents; the test then runs a command and reads the
// resulting postings back through df. The lock file and the status file in the volume directory
// carry a job's state, so tests plant or inspect them to stand for other jobs.
class IndexCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseOwnDictionaryKeys(0); }
    static void TearDownTestSuite() { RemoveOwnDictionarySegments(0); }
    void SetUp() override {
        info.m_volume_dir = dir.file("vol");
        info.m_quarvel_root = QUARVEL_BUILD_DIR;
        info.m_database_name = "lib";
        info.m_table_names = {"books"};
        const std::string schema = dir.file("create.xml");
        WriteFileBytes(
            schema, "<?xml version=\"1.0\"?>\n<DatabaseSchema>\n  <CreateDatabase database-name=\"lib\" volume-dir=\"" +
                        info.m_volume_dir +
                        "\"/>\n  <CreateTableSchema name=\"book\">\n"
                        "    <PrimaryKey sections=\"ID\"/>\n"
                        "    <BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>\n"
                        "    <BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
                        "    <BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
                        "  </CreateTableSchema>\n  <CreateTable table-name=\"books\" with-schema=\"book\"/>\n"
                        "</DatabaseSchema>\n");
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test runs on a half-made
        // volume.
        std::string out;
        ASSERT_EQ(RunDBAdmin({"-c", "-s", schema}, out), 0) << out;
        DataManager dm(info.m_volume_dir, false);
        ASSERT_EQ(dm.OpenDatabase("lib"), 0);
        ASSERT_EQ(dm.OpenTable("books", false), 0);
        // Gives the counts the tests expect. Every title holds "title", so its df is 20 once
        // indexed. The body number is i % 5, so "3" occurs in documents 3, 8, 13 and 18, a df of
        // 4.
        for (int i = 0; i < 20; ++i) {
            q_rec_t did = 0;
            ASSERT_EQ(dm.BulkInsertDocument({section_t("ID", "b" + std::to_string(i)),
                                             section_t("TITLE", "title " + std::to_string(i % 4)),
                                             section_t("BODY", "body text " + std::to_string(i % 5))},
                                            did),
                      0);
        }
    }
    // df of a term of the section, 0 when absent.
    std::uint32_t df(const std::string& sec, const std::string& term) {
        DataManager dm(info.m_volume_dir, false);
        // A volume that cannot be opened gives ~0u, which matches neither the 0 of an absent term
        // nor an expected count, so the comparison fails.
        if (dm.OpenDatabase("lib") != 0 || dm.OpenTable("books", true) != 0) return ~0u;
        Q_IDXHandler h;
        if (dm_test_seam::Access::getIndexDB(dm, sec, h) != 0) return ~0u;
        postsize_t ps;
        return dm.rm->Exact_ResultLength(h, term, ps) == 0 ? ps.df : 0;
    }
    std::string lockFile() const { return info.m_volume_dir + "/_db.load.books"; }

    TempDir dir;
    index_info_t info;
};

TEST_F(IndexCommands, IndexesTheTablesAndRemovesTheJobLock) {
    std::string desc;
    testing::internal::CaptureStdout();
    EXPECT_EQ(IndexTables(info, "schema.xml", 1000000, desc), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("indexing table: books\n"), std::string::npos) << out;
    // The match stops after the minutes because the seconds vary from run to run.
    EXPECT_NE(desc.find(" " + std::string(74, '-') + "\n Time for indexing documents in 'books' table : 0h 0m "),
              std::string::npos)
        << desc;
    EXPECT_NE(desc.find(" Indexing_time on 'TITLE' basic section in 'books' table : "), std::string::npos);
    EXPECT_EQ(df("TITLE", "title"), 20u);
    EXPECT_EQ(df("BODY", "3"), 4u);
    // access returns -1 for a missing path: a finished job must remove both its lock file and its
    // status file.
    EXPECT_EQ(::access(lockFile().c_str(), F_OK), -1);
    EXPECT_EQ(::access((info.m_volume_dir + "/books.IDX.info").c_str(), F_OK), -1);

    // A rebuild of all sections gives the same postings, and of some
    // sections logs their names.
    desc.clear();
    testing::internal::CaptureStdout();
    // The two entries name the same table and run in one call: first the whole table, then just
    // BODY and TITLE. The log names the sections in the order given.
    EXPECT_EQ(RebuildIndexes(info, {{"books", {"all"}}, {"books", {"BODY", "TITLE"}}}, 1000000, desc), 0);
    const std::string rebuilt = testing::internal::GetCapturedStdout();
    EXPECT_NE(rebuilt.find(":: Rebuild indexing :: \n\n- clear index on 'books' table -\n"), std::string::npos)
        << rebuilt;
    EXPECT_NE(rebuilt.find("re-indexing on some sections of 'books' table\n"), std::string::npos);
    EXPECT_NE(desc.find(" " + std::string(58, '-') + "\n Time for Rebuilding indexes on documents in 'books' table : "),
              std::string::npos)
        << desc;
    EXPECT_NE(
        desc.find("\n Time for Rebuilding indexes on documents of 'BODY' 'TITLE'  section(s) in 'books' table : "),
        std::string::npos)
        << desc;
    // Both rebuilds ran over an existing index, so unchanged counts show that the old postings
    // were cleared, not added to.
    EXPECT_EQ(df("TITLE", "title"), 20u);
    EXPECT_EQ(df("BODY", "3"), 4u);
    EXPECT_EQ(::access(lockFile().c_str(), F_OK), -1);
}

TEST_F(IndexCommands, Refusals) {
    std::string desc;
    index_info_t noRoot = info;
    // Only the copy loses its root, so info stays valid for the later steps.
    noRoot.m_quarvel_root.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(IndexTables(noRoot, "s.xml", 1000, desc), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\nERROR : quarvel-root directory[] was not found\n        Check schema file[s.xml]\n\n");

    // A load holds the table's job lock: the index command is refused and
    // the file keeps the load's text.
    WriteFileBytes(lockFile(), "LOCKFILE : for loading");
    // The child reports through ready that it holds the lock, and waits on release until the
    // parent lets it go.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Without this close the child would hold a write end of its own pipe, its read would
        // never see end of file, and the parent's waitpid would hang.
        close(release[1]);
        const int fd = FileUtil().GetLockFile(lockFile());
        char c = fd >= 0 ? 1 : 0;
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // _exit skips exit handlers and does not flush the stdio buffers copied from the parent.
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock; a value other than 1 stops the test, since
    // the refusals below would prove nothing.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(IndexTables(info, "s.xml", 1000, desc), -1);
    EXPECT_EQ(RebuildIndexes(info, {{"books", {"all"}}}, 1000, desc), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("ERROR!! Please check other process ....\n"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(lockFile()), "LOCKFILE : for loading");
    // Closing the last write end ends the child's read, and waitpid then makes sure it is gone
    // before the test goes on.
    close(release[1]);
    waitpid(pid, nullptr, 0);
    // Zero, not ~0u, shows that the volume opens and neither refused command indexed anything.
    EXPECT_EQ(df("TITLE", "title"), 0u);

    // Without the volume lock file (a volume no tool prepared) nothing runs.
    ASSERT_EQ(::unlink((info.m_volume_dir + "/_db.lock").c_str()), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(IndexTables(info, "s.xml", 1000, desc), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING!!! Please Check If Your Server Is \"On\" State ... \n");
}

// A job whose process ended while attached is not finished over: the
// command fails, naming the resume tool, and keeps the job lock file.
TEST_F(IndexCommands, DeadJobIsLeftToTheResumeTool) {
    // One attached run, with ID done, TITLE under way and BODY not begun, while no process is
    // working on the job.
    WriteFileBytes(info.m_volume_dir + "/books.IDX.info",
                   "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n<Attach count=\"1\"/>\n<IndexStatus>\n"
                   "\t<secname=\"ID\" status=\"finish\"/>\n\t<secname=\"TITLE\" status=\"active\"/>\n"
                   "\t<secname=\"BODY\" status=\"ready\"/>\n</IndexStatus>");
    std::string desc;
    testing::internal::CaptureStdout();
    // The code differs from the -1 of a job lock held by a live process.
    EXPECT_EQ(IndexTables(info, "s.xml", 1000, desc), -3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("bulk_index_resume"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR(-5313): "), std::string::npos) << out;
    EXPECT_EQ(::access(lockFile().c_str(), F_OK), 0);
    // BODY was still "ready", so a run that carried on with the job would have given "3" a df of
    // 4.
    EXPECT_EQ(df("BODY", "3"), 0u);
}

}  // namespace
