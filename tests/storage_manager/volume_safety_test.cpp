// The volume under interruption and refusal: a process killed at each step
// of an open, names too long for the files they make, and creations that
// fail half-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "common/volume_holder.h"
#include "qsm/volume_gate.h"
#include "support/qsm_test_volume.h"

namespace {

int g_kill_at = 0;

void kill_at_step(int step) {
    if (step == g_kill_at) ::raise(SIGKILL);
}

// Names of the entries of a directory, sorted.
std::vector<std::string> listing(qsm_m& q, const std::string& dir) {
    std::vector<std::string> names;
    q.read_dir(dir, names);
    std::sort(names.begin(), names.end());
    return names;
}

// Section "A" of document did of table "T" of the open volume ("<error>"
// when it cannot be read).
std::string section_of(TestVolume& v, q_rec_t did) {
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    if (v.q.OpenTable(nullptr, "T", sc, t) != 0) return "<error>";
    section_t s;
    int rc = v.q.ReadSection(nullptr, t, sc, did, "A", s);
    if (v.q.CloseTable(t) != 0 || rc != 0) return "<error>";
    return s.secVal;
}

}  // namespace

TEST(VolumeSafety, KilledAtEveryStepOfAnOpenLeavesAnOpenableVolume) {
    for (bool logging : {true, false}) {
        for (int step = 1; step <= 5; ++step) {
            SCOPED_TRACE(std::string(logging ? "logging" : "concurrent-store") + ", killed after step " +
                         std::to_string(step));
            TestVolume v;
            ASSERT_EQ(v.Open(logging), 0);
            ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
            q_rec_t did = 0;
            ASSERT_EQ(v.q.InsertDocument(nullptr, v.tbl, v.sc, {{"A", "kept"}}, did), 0);
            ASSERT_EQ(v.Close(), 0);

            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                g_kill_at = step;
                qsm_test::open_step = kill_at_step;
                qsm_m q;
                q.OpenDatabase("testdb", v.dir.path(), logging);
                _exit(0);  // the step was never reached
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

            ASSERT_EQ(v.Open(logging), 0);
            EXPECT_EQ(section_of(v, did), "kept");
            ASSERT_EQ(v.Close(), 0);
            EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"),
                      std::string("\0\0\0\0", 4) + std::string(1, logging ? 1 : 0) + std::string(3, '\0'));
            EXPECT_FALSE(v.q.isFileExist(v.dir.path() + "/qsm.stat.keep"));
        }
    }
}

TEST(VolumeSafety, KeptStatusStandsInForAMissingStatusFile) {
    // What a kill between the environment removal and the new status file
    // leaves: the copy alone.
    TestVolume v;
    ASSERT_EQ(::rename((v.dir.path() + "/__db.stat").c_str(), (v.dir.path() + "/qsm.stat.keep").c_str()), 0);
    env_stat_t st(7, true);
    ASSERT_EQ(v.q.read_env_stat_file(v.dir.path(), st), 0);
    EXPECT_EQ(st.num_of_process, 0);
    EXPECT_FALSE(st.log_mode);
    ASSERT_EQ(v.Open(false), 0);
    EXPECT_TRUE(v.q.isFileExist(v.dir.path() + "/__db.stat"));
    EXPECT_FALSE(v.q.isFileExist(v.dir.path() + "/qsm.stat.keep"));
}

TEST(VolumeSafety, DatabaseNamesMustFitTheCatalogFileName) {
    // The catalog is the name followed by ".CAT", and Berkeley DB creates a
    // file under its name with "__db." before it: 246 bytes is the longest.
    struct Case {
        std::size_t length;
        int code;
    };
    for (const Case& c : {Case{246, 0}, Case{247, -4005}, Case{300, -4005}}) {
        TempDir d;
        qsm_m q;
        EXPECT_EQ(q.CreateDatabase(std::string(c.length, 'n'), d.path()), c.code) << c.length;
        if (c.code != 0) {
            EXPECT_TRUE(listing(q, d.path()).empty()) << c.length;  // nothing made
            EXPECT_EQ(q.CreateDatabase("db", d.path()), 0) << c.length;
        }
    }
}

TEST(VolumeSafety, FailedCreationRemovesWhatItMade) {
    TempDir d;
    WriteFileBytes(d.file("backup"), "in the way");
    qsm_m q;
    EXPECT_EQ(q.CreateDatabase("db", d.path()), -4001);
    // "data" and "log" were made and are gone again; the blocker stays, and
    // so does the attach lock that serialised the call.
    EXPECT_EQ(listing(q, d.path()), (std::vector<std::string>{"backup", "qsm.attach.lock"}));
    ASSERT_EQ(std::remove(d.file("backup").c_str()), 0);
    ASSERT_EQ(q.CreateDatabase("db", d.path()), 0);
    ASSERT_EQ(q.OpenDatabase("db", d.path(), false), 0);
    EXPECT_EQ(q.CloseDatabase(d.path()), 0);
}

TEST(VolumeSafety, TableFilesMustFitFileNames) {
    // Table "T": ".T." + section + ".POST" is the longest file and Berkeley
    // DB adds five bytes while it creates one, so an indexed section takes
    // 242 bytes at most; an unindexed one makes no file.
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    struct Case {
        std::string table;
        std::size_t section;
        const char* idx;
        int code;
    };
    const Case cases[] = {
        {"T", 242, "INDEX_BY_TOKEN", 0},
        {"U", 243, "INDEX_BY_TOKEN", -4030},
        {"V", 255, "INDEX_BY_TOKEN", -4030},
        {"W", 255, "DO_NOT_INDEX", 0},
        {std::string(246, 'x'), 1, "DO_NOT_INDEX", 0},
        {std::string(247, 'y'), 1, "DO_NOT_INDEX", -4030},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.substr(0, 8) + " / " + std::to_string(c.section));
        std::string schema = "S" + std::to_string(n++);
        ASSERT_EQ(v.q.CreateSchema(nullptr, schema,
                                   SchemaBuilder().Add(std::string(c.section, 's'), "QSTRING", c.idx).schema),
                  0);
        std::vector<std::string> before = listing(v.q, v.data());
        EXPECT_EQ(v.q.CreateTable(nullptr, c.table, schema, "", 1), c.code);
        if (c.code != 0) {
            EXPECT_EQ(listing(v.q, v.data()), before);
            std::vector<std::string> tables;
            ASSERT_EQ(v.q.DescribeTable(tables), 0);
            EXPECT_EQ(std::count(tables.begin(), tables.end(), c.table), 0);
            continue;
        }
        Q_TABLE_SCHEMA sc;
        Q_TABLEHandler t;
        ASSERT_EQ(v.q.OpenTable(nullptr, c.table, sc, t), 0);
        Q_IDXHandler idx;
        if (std::string(c.idx) != "DO_NOT_INDEX") {
            ASSERT_EQ(v.q.OpenIndex(t, sc, sc.BS.back().secName, bt_compare_t(3), idx), 0);
            EXPECT_EQ(v.q.CloseIndex(idx), 0);
        }
        EXPECT_EQ(v.q.CloseTable(t), 0);
    }
}

namespace {

// A child that opens the volume, stores one document and ends without
// closing: the document id, or 0 when a step failed.
q_rec_t store_and_vanish(TestVolume& v, bool logging) {
    int p[2];
    if (::pipe(p) != 0) return 0;
    pid_t pid = ::fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        ::close(p[0]);
        qsm_m q;
        Q_TABLE_SCHEMA sc;
        Q_TABLEHandler t;
        q_rec_t did = 0;
        DB_TXN* x = nullptr;
        if (q.OpenDatabase("testdb", v.dir.path(), logging) != 0 || q.OpenTable(nullptr, "T", sc, t) != 0) _exit(2);
        if (logging && q.BeginXct(nullptr, &x) != 0) _exit(3);
        if (q.InsertDocument(x, t, sc, {{"A", "stored"}}, did) != 0) _exit(4);
        if (x != nullptr && q.CommitXct(x) != 0) _exit(5);
        if (::write(p[1], &did, sizeof did) != sizeof did) _exit(6);
        _exit(0);
    }
    ::close(p[1]);
    q_rec_t did = 0;
    if (::read(p[0], &did, sizeof did) != sizeof did) did = 0;
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return did;
}

}  // namespace

TEST(VolumeSafety, UncleanConcurrentStoreShutdownIsRefusedUntilInitialised) {
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
    ASSERT_EQ(v.Close(), 0);
    ASSERT_NE(store_and_vanish(v, false), 0u);
    for (bool logging : {false, true}) {
        qsm_m q;
        EXPECT_EQ(q.OpenDatabase("testdb", v.dir.path(), logging), -4024) << logging;
        EXPECT_EQ(q.err_msg(-4024),
                  "QSM_DB: The volume was not closed after a concurrent-store open and may be damaged: run "
                  "db_env_init, then rebuild the database");
    }
    // Refusing changed nothing: the count of the dead process is still there.
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), std::string("\x01\0\0\0\0\0\0\0", 8));
    ASSERT_EQ(v.q.init_subsystem(v.dir.path()), 0);
    ASSERT_EQ(v.Open(false), 0);
}

TEST(VolumeSafety, DeadLoggingProcessIsRecoveredForAConcurrentStoreOpen) {
    TestVolume v;
    ASSERT_EQ(v.Open(true), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
    ASSERT_EQ(v.Close(), 0);
    q_rec_t did = store_and_vanish(v, true);
    ASSERT_NE(did, 0u);
    ASSERT_EQ(v.Open(false), 0);
    EXPECT_EQ(section_of(v, did), "stored");
}

TEST(VolumeSafety, VolumeInUseSeesLiveProcessesOnly) {
    qsm_m q;
    bool in_use = true;
    {
        // Never opened: no attach lock file, and none is made.
        TempDir plain;
        EXPECT_EQ(q.volume_in_use(plain.path(), in_use), 0);
        EXPECT_FALSE(in_use);
        EXPECT_TRUE(listing(q, plain.path()).empty());
        EXPECT_EQ(q.volume_in_use(plain.file("missing"), in_use), -4312);
    }
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
    ASSERT_EQ(v.Close(), 0);
    ASSERT_EQ(q.volume_in_use(v.dir.path(), in_use), 0);
    EXPECT_FALSE(in_use);
    VolumeHolder child(v.dir.path(), "testdb");
    ASSERT_TRUE(child.ok());
    EXPECT_EQ(q.volume_in_use(v.dir.path(), in_use), 0);
    EXPECT_TRUE(in_use);
    EXPECT_EQ(child.Release(), 0);
    EXPECT_EQ(q.volume_in_use(v.dir.path(), in_use), 0);
    EXPECT_FALSE(in_use);
    // A process that died with the volume open leaves its count, not a use.
    ASSERT_NE(store_and_vanish(v, true), 0u);
    EXPECT_EQ(q.volume_in_use(v.dir.path(), in_use), 0);
    EXPECT_FALSE(in_use);
    // This process's own open counts.
    ASSERT_EQ(v.Open(false), 0);
    EXPECT_EQ(q.volume_in_use(v.dir.path(), in_use), 0);
    EXPECT_TRUE(in_use);
    EXPECT_EQ(v.Close(), 0);
}

TEST(VolumeSafety, HeldGateRefusesOpensOfItsOwnThread) {
    TestVolume v;
    qsm_volume_gate gate;
    bool in_use = true;
    ASSERT_EQ(gate.enter(v.dir.path(), in_use), 0);
    EXPECT_TRUE(gate.held());
    EXPECT_FALSE(in_use);
    // An open under the gate of the same thread would wait for itself.
    qsm_m q;
    EXPECT_EQ(q.OpenDatabase("testdb", v.dir.path(), false), -4003);
    EXPECT_EQ(q.volume_in_use(v.dir.path(), in_use), -4003);
    gate.leave();
    EXPECT_FALSE(gate.held());
    ASSERT_EQ(q.OpenDatabase("testdb", v.dir.path(), false), 0);
    EXPECT_EQ(q.CloseDatabase(v.dir.path()), 0);
    EXPECT_EQ(gate.enter(v.dir.file("missing"), in_use), -4312);
}

TEST(VolumeSafety, OnlyAWriterKilledWithTheVolumeOpenLeavesItRefused) {
    // A reader is attached while it lives, is left out of the count, and
    // its death leaves nothing; a concurrent-store writer's death is the
    // unclean shutdown that keeps the volume refused, a logging writer's is
    // recovered by the next open.
    struct Case {
        bool logging, reader;
        int next_open;
    };
    for (const Case& c : {Case{false, true, 0}, Case{true, true, 0}, Case{false, false, -4024}, Case{true, false, 0}}) {
        SCOPED_TRACE(std::string(c.logging ? "logging " : "concurrent-store ") + (c.reader ? "reader" : "writer"));
        TestVolume v;
        ASSERT_EQ(v.created, 0);
        VolumeHolder h(v.dir.path(), v.name, c.logging, c.reader);
        ASSERT_TRUE(h.ok());
        bool in_use = false;
        ASSERT_EQ(v.q.volume_in_use(v.dir.path(), in_use), 0);
        EXPECT_TRUE(in_use);
        env_stat_t st;
        ASSERT_EQ(v.q.read_env_stat_file(v.dir.path(), st), 0);
        EXPECT_EQ(st.num_of_process, c.reader ? 0 : 1);
        EXPECT_EQ(st.log_mode, c.logging);
        h.Kill();
        EXPECT_EQ(v.q.OpenDatabase(v.name, v.dir.path(), false), c.next_open);
        if (c.next_open == 0) {
            EXPECT_EQ(v.q.CloseDatabase(v.dir.path()), 0);
        }
    }
}

TEST(VolumeSafety, AReaderBesideAWriterLeavesTheWritersCount) {
    TestVolume v;
    ASSERT_EQ(v.created, 0);
    VolumeHolder writer(v.dir.path(), v.name);
    ASSERT_TRUE(writer.ok());
    {
        VolumeHolder reader(v.dir.path(), v.name, false, true);
        ASSERT_TRUE(reader.ok());
        env_stat_t st;
        ASSERT_EQ(v.q.read_env_stat_file(v.dir.path(), st), 0);
        EXPECT_EQ(st.num_of_process, 1);
        EXPECT_EQ(reader.Release(), 0);
        ASSERT_EQ(v.q.read_env_stat_file(v.dir.path(), st), 0);
        EXPECT_EQ(st.num_of_process, 1);
    }
    EXPECT_EQ(writer.Release(), 0);
    env_stat_t st;
    ASSERT_EQ(v.q.read_env_stat_file(v.dir.path(), st), 0);
    EXPECT_EQ(st.num_of_process, 0);
}

TEST(VolumeSafety, ALoggingReaderAloneMakesRegionsTheServerCanJoin) {
    TestVolume v;
    ASSERT_EQ(v.created, 0);
    VolumeHolder reader(v.dir.path(), v.name, true, true);
    ASSERT_TRUE(reader.ok());
    EXPECT_TRUE(v.q.isFileExist(v.dir.path() + "/__db.001"));
    ASSERT_EQ(v.q.OpenDatabase(v.name, v.dir.path(), true), 0);
    EXPECT_EQ(reader.Release(), 0);
    EXPECT_EQ(v.q.CloseDatabase(v.dir.path()), 0);
}

TEST(VolumeSafety, TheLastWriterToCloseRemovesTheRegions) {
    // A writer alone takes them away at its close; beside a reader they
    // stay, also after the reader's close (the next opener removes them).
    // The status file keeps its count and mode, and the volume opens
    // again with what was stored.
    for (const bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "logging" : "concurrent-store");
        TestVolume v;
        const std::string regions = v.dir.path() + "/__db.001";
        ASSERT_EQ(v.Open(logging), 0);
        ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
        DB_TXN* x = nullptr;
        q_rec_t did = 0;
        if (logging) {
            ASSERT_EQ(v.q.BeginXct(nullptr, &x), 0);
        }
        ASSERT_EQ(v.q.InsertDocument(x, v.tbl, v.sc, {{"A", "kept"}}, did), 0);
        if (logging) {
            ASSERT_EQ(v.q.CommitXct(x), 0);
        }
        EXPECT_TRUE(v.q.isFileExist(regions));
        ASSERT_EQ(v.Close(), 0);
        EXPECT_FALSE(v.q.isFileExist(regions));
        {
            VolumeHolder reader(v.dir.path(), v.name, logging, true);
            ASSERT_TRUE(reader.ok());
            ASSERT_EQ(v.Open(logging), 0);
            ASSERT_EQ(v.Close(), 0);
            EXPECT_TRUE(v.q.isFileExist(regions));
            EXPECT_EQ(reader.Release(), 0);
        }
        EXPECT_TRUE(v.q.isFileExist(regions));
        EXPECT_FALSE(v.q.isFileExist(v.dir.path() + "/qsm.stat.keep"));
        env_stat_t st;
        ASSERT_EQ(v.q.read_env_stat_file(v.dir.path(), st), 0);
        EXPECT_EQ(st.num_of_process, 0);
        EXPECT_EQ(st.log_mode, logging);
        ASSERT_EQ(v.Open(logging), 0);
        EXPECT_EQ(section_of(v, did), "kept");
    }
}
