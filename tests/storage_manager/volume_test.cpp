// The volume: status file, DB_CONFIG, directory layout, environment modes,
// stale counts and removal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/qsm_test_volume.h"

namespace {

// Builds the expected eight-byte status file: the open count in byte 0, the logging flag in byte 4
// and zeros elsewhere. For example, (5, true) gives 05 00 00 00 01 00 00 00. The count must fit
// one byte, which is ample for these tests.
std::string stat_bytes(int count, bool log) {
    std::string s(8, '\0');
    s[0] = static_cast<char>(count);
    s[4] = log ? 1 : 0;
    return s;
}

// Replaces the status file from outside the volume's own code, to fake a state that no open or
// close in the test produced. Mode "wb" truncates first, so the file holds exactly the eight new
// bytes.
void write_stat(const std::string& dir, int count, bool log) {
    std::string s = stat_bytes(count, log);
    FILE* f = std::fopen((dir + "/__db.stat").c_str(), "wb");
    std::fwrite(s.data(), 1, s.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(Volume, CreateLaysOutDirectoryStatusAndConfig) {
    TestVolume v;
    ASSERT_EQ(v.created, 0);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(0, false));
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/DB_CONFIG"),
              "set_lk_max_locks 500000\n"
              "set_lk_max_lockers 100000\n"
              "set_lk_max_objects 50000\n"
              "set_lg_regionmax 600000\n"
              "set_lg_bsize 3276800\n"
              "set_tx_max 500000\n");
    for (const char* d : {"data", "log", "backup"}) {
        struct stat st;
        ASSERT_EQ(::stat((v.dir.path() + "/" + d).c_str(), &st), 0) << d;
        // The mask drops the file type bits that st_mode also carries, so that only the permission
        // bits are compared, and they must match exactly.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << d;
    }
    EXPECT_TRUE(v.q.isFileExist(v.data() + "/testdb.CAT"));
    // Written twice, DB_CONFIG still holds its six lines once.
    std::string once = ReadFileBytes(v.dir.path() + "/DB_CONFIG");
    v.q.create_db_config_file(v.dir.path());
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/DB_CONFIG"), once);
    // A second creation is refused and leaves the first database alone.
    qsm_m other;
    EXPECT_EQ(other.CreateDatabase("testdb", v.dir.path()), -4001);
    // The refusal above must not have damaged anything: the first database still opens and reports
    // its version.
    EXPECT_EQ(v.Open(false), 0);
    std::string version;
    EXPECT_EQ(v.q.GetDatabaseVersion(version), 0);
    EXPECT_EQ(version, "QUARVEL-3.1.30");
}

TEST(Volume, StatusCountFollowsOpensAndCloses) {
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(1, false));
    qsm_m second;
    // The count follows open handles, not processes: both handles live in this process, yet the
    // second open raises it from 1 to 2.
    ASSERT_EQ(second.OpenDatabase("testdb", v.dir.path(), false), 0);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(2, false));
    ASSERT_EQ(second.CloseDatabase(v.dir.path()), 0);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(1, false));
    ASSERT_EQ(v.Close(), 0);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(0, false));
    // With the count back at 0 the next open may choose the other mode, and byte 4 changes with
    // it.
    ASSERT_EQ(v.Open(true), 0);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(1, true));
    EXPECT_TRUE(v.q.QDBH.logging);
}

TEST(Volume, ModeClashesAreRefused) {
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    qsm_m log;
    EXPECT_EQ(log.OpenDatabase("testdb", v.dir.path(), true), -4013);
    // A refused open must not be counted, so the file still shows one opening without logging.
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(1, false));
    // Closing the last handle lets the mode change; the opposite clash then has its own code,
    // -4014 instead of -4013.
    ASSERT_EQ(v.Close(), 0);
    ASSERT_EQ(v.Open(true), 0);
    qsm_m cdb;
    EXPECT_EQ(cdb.OpenDatabase("testdb", v.dir.path(), false), -4014);
}

TEST(Volume, NamesAndMissingFiles) {
    TestVolume v;
    qsm_m q;
    EXPECT_EQ(q.OpenDatabase("otherdb", v.dir.path(), false), -4005);
    for (const char* bad : {"", ".", "..", "a/b"}) {
        EXPECT_EQ(q.OpenDatabase(bad, v.dir.path(), false), -4005) << bad;
        // A fresh directory for each name, so the refusal can only come from the name and not from
        // a database that already exists (-4001).
        TempDir d;
        EXPECT_EQ(q.CreateDatabase(bad, d.path()), -4005) << bad;
    }
    EXPECT_EQ(q.OpenDatabase("testdb", v.dir.path() + "/missing", false), -4312);
    EXPECT_EQ(q.init_subsystem(v.dir.path() + "/missing"), -4312);
    ::unlink((v.dir.path() + "/__db.stat").c_str());
    // The directory and the catalog are still there, so this code stands for the lost status file
    // alone, unlike -4312 for a missing directory.
    EXPECT_EQ(q.OpenDatabase("testdb", v.dir.path(), false), -4016);
}

TEST(Volume, StaleCountIsDetectedAndReset) {
    // A count left by processes that died: nobody holds the attach lock, so
    // the environment is rebuilt instead of joined.
    TestVolume v;
    // If this count were believed, the open below would be refused with -4014, because the file
    // claims a logging environment. Instead the count restarts and ends at 1, not 6.
    write_stat(v.dir.path(), 5, true);
    ASSERT_EQ(v.Open(false), 0);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(1, false));
}

TEST(Volume, StatusFileSurvivesAFailedRecreation) {
    // The environment removal deletes "__db.stat"; a failure after it must
    // write the file again or every later open fails.
    TestVolume v;
    // Without its log directory the logging open fails part way through. rmdir succeeds only on an
    // empty directory, so this also needs a new volume to hold no log files yet.
    ASSERT_EQ(::rmdir((v.dir.path() + "/log").c_str()), 0);
    EXPECT_EQ(v.Open(true), -4003);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(0, false));
    ASSERT_EQ(::mkdir((v.dir.path() + "/log").c_str(), 0755), 0);
    // The same open works once the directory is back, so the failed attempt left nothing behind
    // that blocks a later one.
    EXPECT_EQ(v.Open(true), 0);
}

TEST(Volume, InitSubsystemRecoversAClosedVolumeOnly) {
    TestVolume v;
    ASSERT_EQ(v.q.init_subsystem(v.dir.path()), 0);
    // Recovery leaves the logging byte set while the count is 0, so the flag alone does not mean
    // that the volume is open.
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(0, true));
    ASSERT_EQ(v.Open(true), 0);
    qsm_m q;
    EXPECT_EQ(q.init_subsystem(v.dir.path()), -4019);  // never under a live process
}

TEST(Volume, DestroyRemovesTheWholeVolumeOfOneDatabase) {
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING", "INDEX_BY_TOKEN").schema), 0);
    qsm_m q;
    // The refusal depends on the volume's state, not on the handle: q never opened the database,
    // but v still has it open.
    EXPECT_EQ(q.DestroyDatabase("testdb", v.dir.path()), -4009);  // still open
    ASSERT_EQ(v.Close(), 0);
    // A file outside the set that removal covers. It must survive, so destroying may not simply
    // empty the directory.
    FILE* f = std::fopen((v.dir.path() + "/VERSION").c_str(), "w");
    std::fclose(f);
    ASSERT_EQ(q.DestroyDatabase("testdb", v.dir.path()), 0);
    for (const char* gone : {"data", "log", "backup", "DB_CONFIG", "__db.stat", "__db.001"})
        EXPECT_FALSE(q.isFileExist(v.dir.path() + "/" + gone)) << gone;
    EXPECT_TRUE(q.isFileExist(v.dir.path() + "/VERSION"));
}

TEST(Volume, DestroyKeepsAnotherDatabasesFiles) {
    TestVolume v("one");
    ASSERT_EQ(v.Open(false), 0);
    ASSERT_EQ(v.MakeTable("T1", SchemaBuilder().Add("A", "QSTRING").schema), 0);
    // The volume must be closed first, or the destroy below would be refused with -4009.
    ASSERT_EQ(v.Close(), 0);
    {
        // A second catalog beside it, made in its own volume and copied in.
        TestVolume w("two");
        ASSERT_EQ(w.created, 0);
        std::string cat = ReadFileBytes(w.data() + "/two.CAT");
        FILE* f = std::fopen((v.data() + "/two.CAT").c_str(), "wb");
        std::fwrite(cat.data(), 1, cat.size(), f);
        std::fclose(f);
    }
    qsm_m q;
    // Since data still holds two.CAT, only the files of "one" may go: its catalog and the document
    // and key files of T1. The status file, DB_CONFIG and log directory serve both databases and
    // stay.
    ASSERT_EQ(q.DestroyDatabase("one", v.dir.path()), 0);
    EXPECT_FALSE(q.isFileExist(v.data() + "/one.CAT"));
    EXPECT_FALSE(q.isFileExist(v.data() + "/T1.DOC"));
    EXPECT_FALSE(q.isFileExist(v.data() + "/.T1.PK"));
    for (const char* kept : {"data/two.CAT", "__db.stat", "DB_CONFIG", "log"})
        EXPECT_TRUE(q.isFileExist(v.dir.path() + "/" + kept)) << kept;
    // Opening "two" shows that what was kept is a working volume and not just a set of file names.
    ASSERT_EQ(q.OpenDatabase("two", v.dir.path(), false), 0);
    EXPECT_EQ(q.CloseDatabase(v.dir.path()), 0);
}

TEST(Volume, DirectoryHelpers) {
    TempDir d;
    qsm_m q;
    std::vector<std::string> names;
    EXPECT_EQ(q.read_dir(d.path(), names), 0);
    // An empty directory yields no names at all, so the entries "." and ".." are left out.
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(q.read_dir(d.path() + "/none", names), -4311);
    std::string out = "unchanged";
    // With true as the last argument the path must exist, and on failure the output keeps its old
    // value. With false, as below, no existence is required and the trailing slash is dropped.
    EXPECT_EQ(q.absolute_path(d.path() + "/none", out, true), -4312);
    EXPECT_EQ(out, "unchanged");
    EXPECT_EQ(q.absolute_path("/a/b/", out, false), 0);
    EXPECT_EQ(out, "/a/b");
    EXPECT_TRUE(q.isFileExist(d.path()));
}

TEST(Volume, ConcurrentOpensAndClosesKeepTheCount) {
    // Opens and closes of several processes at once: every update of the
    // count happens under the volume's gate, and none of them rebuilds the
    // environment under the process that keeps it open.
    TestVolume v;
    // The parent stays open throughout, so the count never falls to 0 while the children run; it
    // moves between 1 and 5.
    ASSERT_EQ(v.Open(false), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
    q_rec_t did = 0;
    ASSERT_EQ(v.q.InsertDocument(nullptr, v.tbl, v.sc, {{"A", "kept"}}, did), 0);
    const int kChildren = 4, kRounds = 10;
    pid_t pids[kChildren];
    for (pid_t& pid : pids) {
        pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit on every path, so it runs no destructors on its copies of
        // the parent's open handles and never goes on into the rest of the test. Codes 2 and 3
        // tell a failed open from a failed close.
        if (pid == 0) {
            for (int i = 0; i < kRounds; ++i) {
                qsm_m q;
                if (q.OpenDatabase("testdb", v.dir.path(), false) != 0) _exit(2);
                if (q.CloseDatabase(v.dir.path()) != 0) _exit(3);
            }
            _exit(0);
        }
    }
    // All children must be reaped before the count is read, or an opening still in progress could
    // show in it.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The 4 * 10 = 40 pairs of open and close cancel out, leaving the parent's own opening. A lost
    // update would leave another number.
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), stat_bytes(1, false));
    section_t s;
    // Reads through the handle opened before the forks, which would fail if a child had rebuilt
    // the environment under it.
    ASSERT_EQ(v.q.ReadSection(nullptr, v.tbl, v.sc, did, "A", s), 0);
    EXPECT_EQ(s.secVal, "kept");
}
