// bulk_index_resume: the resume of an interrupted bulk index job (claimed
// sections cleared and made ready again, the attach count down to 0, the
// status file back in the volume directory, spill files gone), the create
// mode's status file, and the refusals.
#include <db.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/lock_holder.h"

#include "common/volume_holder.h"
#include "dm/data_manager.h"
#include "support/index_volume.h"
#include "support/volume_compare.h"
#include "../../src/libdata-manager/dm_test_seam.h"

using index_tools_test::Exec;
using index_tools_test::IndexVolume;

namespace {

const std::string kHead = "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n";

std::string Status(int count, const std::vector<std::pair<std::string, std::string>>& sections) {
    std::string text = kHead + "<Attach count=\"" + std::to_string(count) + "\"/>\n<IndexStatus>\n";
    for (const auto& [sec, status] : sections) text += "\t<secname=\"" + sec + "\" status=\"" + status + "\"/>\n";
    return text + "</IndexStatus>";
}

bool HasStore(const IndexVolume& v, const std::string& sec) {
    return v.Has("data/.A." + sec + ".IDX") || v.Has("data/.A." + sec + ".POST");
}

// Runs the tool with a search path that does not hold the build tree.
int Resume(const std::vector<std::string>& args, std::string& out, const std::string& cwd = "") {
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", "/usr/bin:/bin", 1);
    const int rc = Exec("bulk_index_resume", args, out, cwd);
    ::setenv("PATH", path.c_str(), 1);
    return rc;
}

void PutSpill(const IndexVolume& v) {
    ::mkdir(v.file("idx_cache").c_str(), 0755);
    WriteFileBytes(v.file("idx_cache/A.ID.0.gz"), "x");
    WriteFileBytes(v.file("idx_cache/notes.txt"), "x");
}

// Every process still counted is gone, so every "active" section was left
// unfinished, however many the count shows. The stores hold postings of the
// job's documents alone (no key is marked indexed): they are cleared whole.
TEST(BulkIndexResume, ClearsEverySectionLeftActive) {
    IndexVolume v(3, 1);
    ASSERT_EQ(v.status(), 0);
    std::string marks;
    ASSERT_EQ(Exec("primary_key_flag_set", {v.dir(), "db", "A", "0"}, marks), 0) << marks;
    WriteFileBytes(v.file("A.IDX.info"), Status(2, {{"ID", "active"}, {"BODY", "active"}, {"V", "active"}}));
    PutSpill(v);
    const auto b = v.Files("B");
    // The volume named relative to the working directory.
    const std::string parent = v.dir().substr(0, v.dir().rfind('/'));
    const std::string name = v.dir().substr(parent.size() + 1);
    std::string out;
    ASSERT_EQ(Resume({"./" + name}, out, parent), 0) << out;
    EXPECT_EQ(ReadFileBytes(v.file("A.IDX.info")), Status(0, {{"ID", "ready"}, {"BODY", "ready"}, {"V", "ready"}}));
    EXPECT_FALSE(v.Has("backup/A.IDX.info"));
    EXPECT_FALSE(HasStore(v, "ID"));
    EXPECT_FALSE(HasStore(v, "BODY"));
    EXPECT_FALSE(HasStore(v, "V"));
    EXPECT_FALSE(v.Has("idx_cache/A.ID.0.gz"));
    EXPECT_TRUE(v.Has("idx_cache/notes.txt"));
    EXPECT_EQ(v.Files("B"), b);
    const std::string vol = v.dir() + "/";
    const std::vector<std::string> steps = {
        "\n\n[Step 1] Initializing volume directory....\n",
        "[MESSAGE][SUCCESS][0][Initializing a quarvel db environment success]\n",
        "\n[Step 2] Clearing index file of 'ID' section\n",
        "A.ID section index db destroying..\nSuccess..\n",
        "\n[Step 2] Clearing index file of 'BODY' section\n",
        "\n[Step 2] Clearing index file of 'V' section\n",
        "\n[Step 3] Making bulk indexing information file[" + vol +
            "A.IDX.info]\n\n"
            "[Step 4] Removing flushing files....\n\n"
            "Bulk indexing status was resumed....OK...\n\nContinue bulk indexing job with 'quarvel_dbadmin'\n\n"};
    std::size_t at = 0;
    for (const std::string& s : steps) {
        at = out.find(s, at);
        ASSERT_NE(at, std::string::npos) << s << "\nin:\n" << out;
    }
}

// A section left active whose store holds postings of documents marked
// indexed keeps them: only postings of documents not marked indexed are the
// job's to take back, and here there are none.
TEST(BulkIndexResume, KeepsThePostingsOfDocumentsIndexedBefore) {
    IndexVolume v(3, 1);
    ASSERT_EQ(v.status(), 0);
    WriteFileBytes(v.file("A.IDX.info"), Status(1, {{"ID", "finish"}, {"BODY", "active"}}));
    const auto a = v.Files("A");
    std::string out;
    ASSERT_EQ(Resume({v.dir()}, out), 0) << out;
    EXPECT_NE(out.find("\n[Step 2] Clearing index file of 'BODY' section\n"
                       "  the postings of 0 document(s) not marked indexed were removed; those indexed before stay\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("section index db destroying"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(v.file("A.IDX.info")), Status(0, {{"ID", "finish"}, {"BODY", "ready"}}));
    EXPECT_EQ(v.Files("A"), a);
}

// Processes that died between two sections, or before their first claim,
// hold none: the count goes to 0 all the same.
TEST(BulkIndexResume, ProcessesThatHeldNoSection) {
    IndexVolume v(2, 0);
    ASSERT_EQ(v.status(), 0);
    WriteFileBytes(v.file("A.IDX.info"), Status(2, {{"ID", "finish"}, {"BODY", "ready"}}));
    WriteFileBytes(v.file("A.IDX.attach"), "");
    std::string out;
    ASSERT_EQ(Resume({v.dir()}, out), 0) << out;
    EXPECT_EQ(ReadFileBytes(v.file("A.IDX.info")), Status(0, {{"ID", "finish"}, {"BODY", "ready"}}));
    EXPECT_FALSE(v.Has("A.IDX.attach"));
    EXPECT_TRUE(HasStore(v, "ID"));
}

TEST(BulkIndexResume, CountZeroSkipsTheClearing) {
    IndexVolume v(2, 0);
    ASSERT_EQ(v.status(), 0);
    const std::string text = Status(0, {{"ID", "active"}, {"BODY", "finish"}});
    WriteFileBytes(v.file("A.IDX.info"), text);
    PutSpill(v);
    std::string out;
    ASSERT_EQ(Resume({v.dir()}, out), 0) << out;
    EXPECT_NE(out.find("WARNING !! this volume might have been already resumed ...(Skip [Step 2])\n\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("[Step 2]\n"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(v.file("A.IDX.info")), text);
    EXPECT_FALSE(v.Has("backup/A.IDX.info"));
    EXPECT_TRUE(HasStore(v, "ID"));
    EXPECT_FALSE(v.Has("idx_cache/A.ID.0.gz"));
}

TEST(BulkIndexResume, PassesOverUnbuiltSectionsAndAJobLockNobodyHolds) {
    IndexVolume v(2, 0);
    ASSERT_EQ(v.status(), 0);
    // BODY was claimed but its build had not begun; the job lock file of
    // the run that died is held by no process.
    for (const char* ext : {".IDX", ".POST"}) ASSERT_EQ(::unlink(v.file(std::string("data/.A.BODY") + ext).c_str()), 0);
    WriteFileBytes(v.file("A.IDX.info"), Status(1, {{"ID", "finish"}, {"BODY", "active"}}));
    WriteFileBytes(v.file("_db.load.A"), "LOCKFILE : for indexing sections");
    std::string out;
    ASSERT_EQ(Resume({v.dir()}, out), 0) << out;
    EXPECT_NE(out.find("- job lock file of a run that ended: _db.load.A\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Bulk indexing status was resumed....OK..."), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(v.file("A.IDX.info")), Status(0, {{"ID", "finish"}, {"BODY", "ready"}}));
    EXPECT_FALSE(v.Has("_db.load.A"));
    EXPECT_TRUE(HasStore(v, "ID"));
}

// While a run holds its job lock file the job is that run's: nothing is
// changed and the resume fails.
TEST(BulkIndexResume, RefusesAJobOfALiveRun) {
    IndexVolume v(2, 0);
    ASSERT_EQ(v.status(), 0);
    const std::string text = Status(1, {{"ID", "finish"}, {"BODY", "active"}});
    WriteFileBytes(v.file("A.IDX.info"), text);
    LockHolder run(v.file("_db.load.A"), true);
    ASSERT_TRUE(run.holding());
    std::string out;
    EXPECT_EQ(Resume({v.dir()}, out), 1);
    EXPECT_NE(out.find("WARNING !!, check if the database is being used by quarvel_dbadmin"), std::string::npos);
    EXPECT_EQ(out.find("resumed....OK"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(v.file("A.IDX.info")), text);
    EXPECT_TRUE(HasStore(v, "BODY"));
}

TEST(BulkIndexResume, CreateModeWritesAReadyFileForTheTable) {
    IndexVolume v(0, 0, true);
    ASSERT_EQ(v.status(), 0);
    WriteFileBytes(v.file("B.IDX.info"), Status(1, {{"BODY", "active"}}));
    std::string out;
    ASSERT_EQ(Resume({v.dir(), "A"}, out), 0) << out;
    // Not the indexed system section, not the unindexed one; the virtual one.
    EXPECT_EQ(ReadFileBytes(v.file("A.IDX.info")), Status(0, {{"ID", "ready"}, {"BODY", "ready"}, {"V", "ready"}}));
    const std::string tail =
        "\n[Step 2] Creating bulk index information file for[A]...\n"
        "Bulk index information file[" +
        v.dir() +
        "/A.IDX.info] was created successfully...\n"
        "Edit the file & run your job\n\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    out.clear();
    EXPECT_EQ(Resume({v.dir(), "C"}, out), 1);
    EXPECT_NE(out.find("ERROR :: rm->TableInfo(table_name = C)\nerr_no = "), std::string::npos) << out;
    EXPECT_FALSE(v.Has("C.IDX.info"));
}

TEST(BulkIndexResume, Refusals) {
    IndexVolume v(1, 0);
    ASSERT_EQ(v.status(), 0);
    std::string out;
    EXPECT_EQ(Resume({}, out), 1);
    EXPECT_EQ(out, "Usage : bulk_index_resume volume_dir [table_name]\n\n");
    out.clear();
    EXPECT_EQ(Resume({v.file("missing")}, out), 1);
    EXPECT_EQ(out, "\n\nERROR :: given vol_dir[" + v.file("missing") + "] was not exist\n\n");
    // Nothing to resume.
    out.clear();
    EXPECT_EQ(Resume({v.dir()}, out), 0);
    EXPECT_NE(out.find("WARNING !! : bulk indexing information file was not found...\n\n"), std::string::npos);

    const std::string text = Status(1, {{"ID", "active"}});
    WriteFileBytes(v.file("A.IDX.info"), text);
    {
        VolumeHolder h(v.dir(), "db");
        ASSERT_TRUE(h.ok());
        out.clear();
        EXPECT_EQ(Resume({v.dir()}, out), 1);
        EXPECT_EQ(out, "\n\nDB being used by other process\n");
        EXPECT_EQ(h.Release(), 0);
    }
    EXPECT_EQ(ReadFileBytes(v.file("A.IDX.info")), text);
    EXPECT_TRUE(HasStore(v, "ID"));

    // Two candidates: listed, nothing changed.
    WriteFileBytes(v.file("backup/B.IDX.info"), text);
    out.clear();
    EXPECT_EQ(Resume({v.dir()}, out), 1);
    EXPECT_NE(
        out.find("ERROR : more than one bulk indexing information file was found:\n        " + v.dir() + "/backup/"),
        std::string::npos)
        << out;
    EXPECT_TRUE(HasStore(v, "ID"));
    ASSERT_EQ(::unlink(v.file("backup/B.IDX.info").c_str()), 0);

    struct Case {
        std::string text, error;
    } cases[] = {
        {Status(4, {{"ID", "active"}}), "ERROR : <Attach> element might have some wrong value\n\n"},
        {Status(1, {{"../x", "active"}}), "ERROR : invalid section name[../x] in file["},
    };
    for (const Case& c : cases) {
        WriteFileBytes(v.file("backup/A.IDX.info"), c.text);
        out.clear();
        EXPECT_EQ(Resume({v.dir()}, out), 1) << c.error;
        EXPECT_NE(out.find(c.error), std::string::npos) << out;
        ASSERT_EQ(::unlink(v.file("backup/A.IDX.info").c_str()), 0);
    }
}

// A bulk index process of table A that claims its first section, begins
// its store and is killed there.
void KilledBuilder(const std::string& vol) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        DataManager dm(vol, QUARVEL_BUILD_DIR, false, false);
        Q_IDXHandler idx;
        const bool ok = dm.OpenDatabase("db") == 0 && dm.OpenTable("A", false) == 0 &&
                        dm_test_seam::Access::createIdxStatusInfo(dm, "A") == 0 &&
                        dm_test_seam::Access::CheckReadyStatus_and_Set(dm, "A", "ID") == 0 &&
                        dm.rm->OpenIndex(dm.m_table_handler, dm.m_table_schema, "ID", bt_compare_t(0), idx) == 0;
        const char c = ok ? 1 : 0;
        if (::write(ready[1], &c, 1) != 1) _exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool claimed = ::read(ready[0], &c, 1) == 1 && c == 1;
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(claimed);
}

int BulkIndex(const std::string& vol) {
    DataManager dm(vol, QUARVEL_BUILD_DIR, false, false);
    int rc = dm.OpenDatabase("db");
    if (rc == 0) rc = dm.SetMaxBulkMemory(2);
    if (rc == 0) rc = dm.OpenTable("A", false);
    if (rc == 0) rc = dm.BulkIndexTable("A");
    const int crc = dm.CloseDatabase();
    return rc != 0 ? rc : crc;
}

TEST(BulkIndexResume, AKilledRunResumedGivesTheIndexOfAFullBuild) {
    IndexVolume full(0, 1), killed(0, 1);
    ASSERT_EQ(full.status(), 0);
    ASSERT_EQ(killed.status(), 0);
    ASSERT_EQ(full.Append("A", 0, 30, false), 0);
    ASSERT_EQ(killed.Append("A", 0, 30, false), 0);
    ASSERT_EQ(BulkIndex(full.dir()), 0);

    KilledBuilder(killed.dir());
    ASSERT_TRUE(killed.Has("data/.A.ID.IDX"));
    // Before the resume no new run finishes the job.
    EXPECT_NE(BulkIndex(killed.dir()), 0);
    std::string out;
    ASSERT_EQ(Resume({killed.dir()}, out), 0) << out;
    ASSERT_EQ(BulkIndex(killed.dir()), 0);
    VolumeCompareOptions options;
    options.dates = false;
    EXPECT_EQ(CompareVolumes(full.dir(), "db", killed.dir(), "db", options), "");
    EXPECT_FALSE(killed.Has("A.IDX.info"));
}

}  // namespace
