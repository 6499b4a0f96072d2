// A process killed while it holds the volume open in logging mode: the next
// open proves nobody is attached, recovers the environment and finds every
// committed document. Also the files as Berkeley DB's own tools see them.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "qsm/store_flush.h"
#include "support/qsm_test_volume.h"

namespace {

const int kCommitted = 20;

// The child: open in logging mode, commit kCommitted documents, leave one
// uncommitted, report the ids and wait to be killed.
[[noreturn]] void child(const TestVolume& v, int fd) {
    ::setsid();
    qsm_m q;
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    if (q.OpenDatabase(v.name, v.dir.path(), true) != 0 || q.OpenTable(nullptr, "T", sc, t) != 0) _exit(2);
    for (int i = 0; i < kCommitted; ++i) {
        DB_TXN* x = nullptr;
        q_rec_t did = 0;
        if (q.BeginXct(nullptr, &x) != 0) _exit(3);
        if (q.InsertDocument(x, t, sc, {{"TITLE", "doc " + std::to_string(i)}, {"NO", std::to_string(i)}}, did) != 0)
            _exit(4);
        if (q.CommitXct(x) != 0) _exit(5);
        if (::write(fd, &did, sizeof did) != sizeof did) _exit(6);
    }
    DB_TXN* open = nullptr;
    q_rec_t did = 0;
    if (q.BeginXct(nullptr, &open) != 0 || q.InsertDocument(open, t, sc, {{"TITLE", "uncommitted"}}, did) != 0)
        _exit(7);
    if (::write(fd, &did, sizeof did) != sizeof did) _exit(8);
    for (;;) ::pause();
}

}  // namespace

TEST(Recovery, KilledLoggingProcessIsRecoveredOnNextOpen) {
    TestVolume v;
    ASSERT_EQ(v.Open(true), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("TITLE", "QSTRING").Add("NO", "QINT").schema), 0);
    ASSERT_EQ(v.Close(), 0);

    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(p[0]);
        child(v, p[1]);
    }
    ::close(p[1]);
    std::vector<q_rec_t> ids;
    for (int i = 0; i <= kCommitted; ++i) {
        struct pollfd pfd = {p[0], POLLIN, 0};
        if (::poll(&pfd, 1, 60000) <= 0) break;  // bounded wait
        q_rec_t did;
        if (::read(p[0], &did, sizeof did) != sizeof did) break;
        ids.push_back(did);
    }
    ::close(p[0]);
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(kCommitted + 1)) << "child status " << status;

    // The status file still counts the dead process.
    std::string st = ReadFileBytes(v.dir.path() + "/__db.stat");
    ASSERT_EQ(st.size(), 8u);
    EXPECT_EQ(st[0], 1);

    ASSERT_EQ(v.Open(true), 0);
    EXPECT_EQ(ReadFileBytes(v.dir.path() + "/__db.stat"), std::string("\x01\0\0\0\x01\0\0\0", 8));
    Q_TABLE_SCHEMA sc;
    Q_TABLEHandler t;
    ASSERT_EQ(v.q.OpenTable(nullptr, "T", sc, t), 0);
    for (int i = 0; i < kCommitted; ++i) {
        std::vector<section_t> d;
        ASSERT_EQ(v.q.ReadDocument(nullptr, t, sc, ids[i], d), 0) << i;
        EXPECT_EQ(d[0].secVal, "doc " + std::to_string(i));
        EXPECT_EQ(d[1].secVal, std::to_string(i));
    }
    std::vector<section_t> d;
    EXPECT_EQ(v.q.ReadDocument(nullptr, t, sc, ids[kCommitted], d), -4104);  // rolled back
    unsigned long n = 0;
    ASSERT_EQ(v.q.DocumentCount(t, n), 0);
    EXPECT_EQ(n, static_cast<unsigned long>(kCommitted));
    EXPECT_EQ(v.q.CloseTable(t), 0);
}

TEST(BerkeleyDbTools, FilesListAndVerify) {
    if (!ProgramOnPath("db5.3_dump") || !ProgramOnPath("db5.3_verify")) GTEST_SKIP() << "db5.3-util not installed";
    TestVolume v;
    ASSERT_EQ(v.Open(false), 0);
    ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("TITLE", "QSTRING").Add("NO", "QINT").schema), 0);
    q_rec_t did = 0;
    ASSERT_EQ(v.q.InsertDocument(nullptr, v.tbl, v.sc, {{"TITLE", "x"}, {"NO", "1"}}, did), 0);
    ASSERT_EQ(v.q.InsertPKey(nullptr, v.tbl, "k", pkentity_t(did, false)), 0);
    ASSERT_EQ(v.Close(), 0);

    struct Case {
        const char* file;
        std::vector<std::string> stores;
    };
    const Case cases[] = {
        {"testdb.CAT", {"CATALOG_DB", "META_INFO", "SCHEMA_LIST", "TABLE_LIST"}},
        {"T.DOC", {"SEQ_TABLE", "STATIC_SECTION_TABLE", "STATS_TABLE", "VARIABLE_SECTION_TABLE"}},
        {".T.PK", {"PK_TABLE"}},
    };
    for (const Case& c : cases) {
        std::string path = v.data() + "/" + c.file, out;
        ASSERT_EQ(RunProgram({"db5.3_dump", "-l", path}, out), 0) << c.file;
        for (const std::string& s : c.stores) EXPECT_NE(out.find(s), std::string::npos) << c.file << " " << s;
        out.clear();
        EXPECT_EQ(RunProgram({"db5.3_verify", "-q", path}, out), 0) << c.file;
    }
}

// A volume closed cleanly in logging mode leaves files that hold every
// committed change, read here without any environment (as a copy of the
// volume or Berkeley DB's own tools read them), not only a log to recover:
// also when the process deferred its store flushes to the checkpoints.
TEST(BerkeleyDbTools, LoggingVolumeClosedCleanlyHasCurrentFiles) {
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "flushes deferred" : "flushes at the closes");
        qsm_defer_store_flushes(deferred);
        TestVolume v;
        ASSERT_EQ(v.Open(true), 0);
        ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("TITLE", "QSTRING").Add("NO", "QINT").schema), 0);
        DB_TXN* x = nullptr;
        ASSERT_EQ(v.q.BeginXct(nullptr, &x), 0);
        q_rec_t did = 0;
        ASSERT_EQ(v.q.InsertDocument(x, v.tbl, v.sc, {{"TITLE", "x"}, {"NO", "1"}}, did), 0);
        ASSERT_EQ(v.q.InsertPKey(x, v.tbl, "k", pkentity_t(did, false)), 0);
        ASSERT_EQ(v.q.CommitXct(x), 0);
        ASSERT_EQ(v.Close(), 0);
        qsm_defer_store_flushes(false);

        auto raw = [&](const std::string& file, const char* store, DBTYPE type, auto read) {
            DB* db = nullptr;
            std::string value;
            if (db_create(&db, nullptr, 0) == 0 &&
                db->open(db, nullptr, (v.data() + "/" + file).c_str(), store, type, DB_RDONLY, 0) == 0)
                value = read(db);
            if (db != nullptr) db->close(db, 0);
            return value;
        };
        EXPECT_NE(raw("T.DOC", "STATIC_SECTION_TABLE", DB_RECNO, [&](DB* db) { return RawRecord(db, did); }), "");
        EXPECT_NE(raw(".T.PK", "PK_TABLE", DB_BTREE, [](DB* db) { return RawValue(db, "k"); }), "");
    }
}
