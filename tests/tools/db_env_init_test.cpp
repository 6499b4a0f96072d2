// db_env_init against real volumes: one left by a killed concurrent-store
// writer, one held by a live process, one with a load file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/lock_holder.h"
#include "common/test_files.h"
#include "common/test_programs.h"
#include "qsm/qsm.h"
#include "common/volume_holder.h"

namespace {

const std::string kProgram = QUARVEL_BUILD_DIR "/src/tools/db_env_init/db_env_init";

const std::string kSuccess =
    "---------------------------------\n"
    "Start Initialize the quarvel db. \n"
    "- create environment stat file -----> ok\n"
    "- delete set files -----------------> ok\n" +
    std::string(68, '-') + "\n[MESSAGE][SUCCESS][0][Initializing a quarvel db environment success]\n" +
    std::string(68, '-') + "\n";

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

class DbEnvInit : public ::testing::Test {
protected:
    void SetUp() override {
        qsm_m q;
        ASSERT_EQ(q.CreateDatabase("testdb", dir.path()), 0);
    }
    int Run(std::string& out) { return RunProgram({kProgram, dir.path()}, out); }
    TempDir dir;
};

TEST_F(DbEnvInit, VolumeOfAKilledConcurrentStoreWriterOpensAgain) {
    VolumeHolder h(dir.path(), "testdb");
    ASSERT_TRUE(h.ok());
    EXPECT_TRUE(WIFSIGNALED(h.Kill()));
    {
        qsm_m q;
        ASSERT_EQ(q.OpenDatabase("testdb", dir.path(), false), -4024);
    }
    // Markers, a bulk-index status file (replacing an older one in backup)
    // and a result-set store with its log.
    WriteFileBytes(dir.file("_db.ctrl_c"), "");
    WriteFileBytes(dir.file("T.IDX.info"), "new");
    WriteFileBytes(dir.file("backup/T.IDX.info"), "old");
    ASSERT_EQ(::mkdir(dir.file("set").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("set/log").c_str(), 0755), 0);
    WriteFileBytes(dir.file("set/log/log.0000000001"), "x");
    WriteFileBytes(dir.file("set/SET.DB"), "x");

    std::string out;
    EXPECT_EQ(Run(out), 0);
    EXPECT_EQ(out, kSuccess);
    EXPECT_EQ(ReadFileBytes(dir.file("__db.stat")), std::string("\0\0\0\0\x01\0\0\0", 8));
    EXPECT_FALSE(exists(dir.file("_db.ctrl_c")));
    EXPECT_FALSE(exists(dir.file("T.IDX.info")));
    EXPECT_EQ(ReadFileBytes(dir.file("backup/T.IDX.info")), "new");
    EXPECT_FALSE(exists(dir.file("set")));
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string n = e.path().filename().string();
        EXPECT_TRUE(n.rfind("__db.", 0) != 0 || n == "__db.stat") << n;
    }

    qsm_m q;
    ASSERT_EQ(q.OpenDatabase("testdb", dir.path(), false), 0);
    EXPECT_EQ(q.CloseDatabase(dir.path()), 0);
    // A second run on a clean volume succeeds the same way.
    out.clear();
    EXPECT_EQ(Run(out), 0);
    EXPECT_EQ(out, kSuccess);
}

TEST_F(DbEnvInit, RefusesWhileTheVolumeIsInUse) {
    const std::string before = ReadFileBytes(dir.file("__db.stat"));
    {
        // A live process has the environment open.
        VolumeHolder h(dir.path(), "testdb");
        ASSERT_TRUE(h.ok());
        std::string out;
        EXPECT_EQ(Run(out), 1);
        EXPECT_EQ(out, "\nWARNING !!, check if the database is being used by another process\n\n");
        const std::string held = ReadFileBytes(dir.file("__db.stat"));
        EXPECT_EQ(held[0], 1);  // its count stays
        EXPECT_EQ(h.Release(), 0);
    }
    {
        // A job lock file that a run holds; nothing is changed.
        WriteFileBytes(dir.file("_db.ctrl_c"), "");
        std::string out;
        {
            LockHolder run(dir.file("_db.load.T"), true);
            ASSERT_TRUE(run.holding());
            EXPECT_EQ(Run(out), 1);
        }
        EXPECT_EQ(out, "\nWARNING !!, check if the database is being used by quarvel_dbadmin\n\n");
        EXPECT_TRUE(exists(dir.file("_db.ctrl_c")));
        EXPECT_TRUE(exists(dir.file("_db.load.T")));
        EXPECT_EQ(ReadFileBytes(dir.file("__db.stat")), before);
    }
}

// The job lock file of a run that died (no process holds it) is its run's
// leftover: it is named and removed with the markers. An index job's table
// holds whole documents (bulk_index_resume takes the job up again); a
// load's table holds what the cache had written when the load died, so the
// environment is reset but the table is named to be rebuilt, with status 1.
TEST_F(DbEnvInit, RemovesTheJobLockOfARunThatDiedAndNamesTheTableOfALoad) {
    const std::string vol = std::filesystem::canonical(dir.path()).string();
    const std::string r68(68, '-');
    const std::string kUnfinished =
        "---------------------------------\n"
        "Start Initialize the quarvel db. \n"
        "- create environment stat file -----> ok\n"
        "- delete set files -----------------> ok\n" +
        r68 + "\ntable 'T' was left unfinished by a load that did not end: rebuild it with table_reset " + vol +
        " DBName T, then load it again\n" + r68 +
        "\n[MESSAGE][ERROR][XXX][Tables left unfinished by a load: rebuild them with table_reset, then load them "
        "again]\n" +
        r68 + "\n";
    struct Case {
        const char* job;
        int status;
        const std::string& out;
    } cases[] = {
        {"LOCKFILE : for indexing sections", 0, kSuccess},
        {"LOCKFILE : for Rebuilding Indexes", 0, kSuccess},
        {"LOCKFILE : for indexing documents(XML)", 0, kSuccess},
        {"LOCKFILE : for loading bulk documents", 1, kUnfinished},
        {"LOCKFILE : for loading bulk csv documents", 1, kUnfinished},
        {"LOCKFILE : for loading specified XML documents", 1, kUnfinished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        WriteFileBytes(dir.file("_db.load.T"), c.job);
        std::string out;
        EXPECT_EQ(Run(out), c.status);
        EXPECT_EQ(out, "- job lock file of a run that ended: _db.load.T\n" + c.out);
        EXPECT_FALSE(exists(dir.file("_db.load.T")));
        // The environment was reset either way.
        EXPECT_EQ(ReadFileBytes(dir.file("__db.stat")), std::string("\0\0\0\0\x01\0\0\0", 8));
    }
}

TEST(DbEnvInitArguments, ReportsBadArguments) {
    const std::string r40(40, '-');
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{},
         r40 + "\nUsage:" + kProgram + " DBDir \n -DBDir  : Directory of quarvel db (=env)\n" + r40 +
             "\n[MESSAGE][ERROR][XXX][Invalid Arguments]\n" + r40 + "\n"},
        {{"no/such/dir"},
         r40 + "\nCheck the directory name : no/such/dir\n" + r40 + "\n[MESSAGE][ERROR][XXX][Invalid Arguments]\n" +
             r40 + "\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out;
        EXPECT_EQ(RunProgram(argv, out), 1);
        EXPECT_EQ(out, c.out);
    }
    // A directory that is no volume.
    TempDir empty;
    const std::string r63(63, '-');
    std::string out;
    EXPECT_EQ(RunProgram({kProgram, empty.path()}, out), 1);
    EXPECT_EQ(out, r63 + "\nCheck the directory : " + empty.path() + "\n" + r63 +
                       "\n[MESSAGE][ERROR][XXX][Invalid quarvel db environment directory]\n" + r63 + "\n");
}

}  // namespace
