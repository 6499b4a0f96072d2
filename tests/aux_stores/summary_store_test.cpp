// Summary store: preparing and joining the environment, term records with
// and without a limit, key orders by data type, and the codes of failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "common/test_files.h"
#include "qsm/bdb_dbt.h"
#include "stores/summary_m.h"

namespace {

// Entries of document ids 1..n, weight id * 0.5, and the trailing byte.
std::string Entries(unsigned n) {
    // An entry is 12 bytes, the 4 of the id and then the 8 of the weight, both in host byte order.
    // Entries(5) is therefore 5 * 12 + 1 = 61 bytes, the figure the limit cases count with.
    std::string b;
    for (unsigned id = 1; id <= n; ++id) {
        const double w = id * 0.5;
        b.append(reinterpret_cast<const char*>(&id), 4);
        b.append(reinterpret_cast<const char*>(&w), 8);
    }
    return b + '\x7F';
}

// Gives each test a prepared store in a fresh directory. dir is built from vol, so vol has to be
// declared first.
class SummaryStoreTest : public ::testing::Test {
protected:
    TempDir vol;
    std::string dir = vol.file("summaryDB");
    std::unique_ptr<summary_m> sum;
    summary_section_t h;

    void SetUp() override {
        // The directory must exist before the store object is built: db_exist is checked straight
        // after construction, and InitSummaryDB fails with -6200 when the directory is missing.
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        sum = std::make_unique<summary_m>("db.summaryDB", dir + "/");
        ASSERT_TRUE(sum->db_exist);
        ASSERT_EQ(sum->InitSummaryDB(), 0);
    }
    // This also runs after tests that closed the store themselves, such as the one that destroys
    // it, so a repeated CloseSummaryDB has to return 0.
    void TearDown() override { EXPECT_EQ(sum->CloseSummaryDB(), 0); }

    void Put(const std::string& term, unsigned n, unsigned df) {
        const std::string e = Entries(n);
        // The size passed counts the trailing byte, 12 * n + 1. The term is streamed so that a
        // failure inside this helper shows which insert it was.
        EXPECT_EQ(sum->summaryInsert(h, term, n, df, static_cast<unsigned>(e.size()), e.data()), 0) << term;
    }
};

}  // namespace

TEST(SummaryStoreNames, ConstructorAndMissingDirectory) {
    TempDir vol;
    summary_m s("db.summaryDB", vol.file("summaryDB") + "/");
    EXPECT_EQ(s.SUMMARYDB.DBName, "db.summaryDB");
    // The trailing slash given to the constructor is gone from DBDir.
    EXPECT_EQ(s.SUMMARYDB.DBDir, vol.file("summaryDB"));
    EXPECT_FALSE(s.db_exist);
    EXPECT_EQ(s.InitSummaryDB(), -6200);
    std::string r;
    EXPECT_EQ(s.absolute_path(vol.file("none"), r), -6222);
    std::vector<std::string> names;
    EXPECT_EQ(s.read_dir(vol.file("none"), names), -6221);
    EXPECT_EQ(s.err_msg(-6210), "Insert summary information error");
}

TEST_F(SummaryStoreTest, ReadsWithAndWithoutALimit) {
    ASSERT_EQ(sum->OpenSummaryIndex("T", "S", "QSTRING", SUMMARY_WRITE_MODE, h), 0);
    Put("seoul", 5, 900);
    ASSERT_EQ(sum->CloseSummaryIndex(h), 0);

    // Reopening in read mode makes the finds below work on the stored table and not on the write
    // handle.
    ASSERT_EQ(sum->OpenSummaryIndex("T", "S", "QSTRING", SUMMARY_READ_MODE, h), 0);
    const std::string all = Entries(5);
    // A limit below the stored count copies whole entries only, 3 * 12 = 36 bytes. A limit of 5 or
    // more copies the full 61 bytes with the trailing one, and 0 copies nothing.
    struct Case {
        unsigned limit;
        std::size_t copied;
    } cases[] = {{3, 36}, {5, 61}, {8, 61}, {0, 0}};
    for (const Case& c : cases) {
        // Sized for the larger of limit and count: limit 3 gives 12 * 5 + 8 = 68 bytes and limit 8
        // gives 104, so the index c.copied stays inside the buffer.
        std::string buf(12 * std::max(c.limit, 5u) + 8, '#');
        unsigned n = 0, df = 0;
        ASSERT_EQ(sum->summaryFind(h, "seoul", c.limit, n, df, buf.data()), 0);
        // n is the stored count, not the number of entries copied: it is 5 even for the limits 3
        // and 0.
        EXPECT_EQ(n, 5u);
        EXPECT_EQ(df, 900u);
        EXPECT_EQ(buf.substr(0, c.copied), all.substr(0, c.copied)) << c.limit;
        EXPECT_EQ(buf[c.copied], '#') << c.limit;  // nothing beyond
    }
    std::string buf(61 + 4, '#');
    unsigned n = 0, df = 0;
    ASSERT_EQ(sum->summaryFind(h, "seoul", n, df, buf.data()), 0);
    EXPECT_EQ(buf.substr(0, 61), all);
    EXPECT_EQ(buf[61], '#');

    ASSERT_EQ(sum->summarySize(h, "seoul", n), 0);
    EXPECT_EQ(n, 5u);
    // An unknown term comes back as Berkeley DB's own DB_NOTFOUND, not as one of the store's -62xx
    // codes, so callers can tell absence from failure.
    EXPECT_EQ(sum->summarySize(h, "busan", n), DB_NOTFOUND);
    EXPECT_EQ(sum->summaryFind(h, "busan", 3, n, df, buf.data()), DB_NOTFOUND);
    ASSERT_EQ(sum->CloseSummaryIndex(h), 0);
}

TEST_F(SummaryStoreTest, TermsAreWrittenOnce) {
    ASSERT_EQ(sum->OpenSummaryIndex("T", "S", "QSTRING", SUMMARY_WRITE_MODE, h), 0);
    Put("t", 2, 10);
    const std::string e = Entries(5);
    // A second insert of the same term is refused, and the find below must still see the first
    // record, n = 2 and df = 10.
    EXPECT_EQ(sum->summaryInsert(h, "t", 5, 20, static_cast<unsigned>(e.size()), e.data()), -6210);
    // Five entries need 5 * 12 = 60 bytes, so 59 is one short.
    EXPECT_EQ(sum->summaryInsert(h, "short", 5, 20, 59, e.data()), -6210);  // fewer bytes than 5 entries
    unsigned n = 0, df = 0;
    std::string buf(100, '#');
    ASSERT_EQ(sum->summaryFind(h, "t", 10, n, df, buf.data()), 0);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(df, 10u);
    ASSERT_EQ(sum->CloseSummaryIndex(h), 0);
}

TEST_F(SummaryStoreTest, RecordShorterThanItsCountIsRefused) {
    ASSERT_EQ(sum->OpenSummaryIndex("T", "S", "QSTRING", SUMMARY_WRITE_MODE, h), 0);
    // The layout is an 8-byte header, with the count at its start, followed by 24 bytes, which is
    // two entries of 12.
    std::string rec(8 + 24, '\0');
    rec[0] = 100;  // n = 100 but room for 2 entries
    DBT key = bdb::dbt("bad"), data = bdb::dbt(rec.data(), rec.size());
    // The record goes in through the raw handle because summaryInsert refuses data shorter than
    // its count.
    ASSERT_EQ(h.SDB->put(h.SDB, nullptr, &key, &data, 0), 0);
    unsigned n = 0, df = 0;
    // The buffer could hold 200 entries, more than the 100 claimed, so the refusal has to come
    // from the record's size and not from the caller's limit.
    std::string buf(12 * 200 + 1, '#');
    EXPECT_EQ(sum->summaryFind(h, "bad", 200, n, df, buf.data()), -6211);
    EXPECT_EQ(sum->summaryFind(h, "bad", n, df, buf.data()), -6211);
    ASSERT_EQ(sum->CloseSummaryIndex(h), 0);
}

TEST_F(SummaryStoreTest, KeyOrderFollowsTheDataType) {
    // As numbers 2 comes before 10, but as text "10" comes first because '1' sorts before '2'.
    // Each type gets its own section, so no case reads keys written under another order.
    struct Case {
        const char* type;
        const char* section;
        std::string first;
    } cases[] = {{"QINT", "N", "2"}, {"QSTRING", "S", "10"}, {"QFLOAT", "F", "2"}};
    for (const Case& c : cases) {
        ASSERT_EQ(sum->OpenSummaryIndex("T", c.section, c.type, SUMMARY_WRITE_MODE, h), 0);
        Put("10", 1, 1);
        Put("2", 1, 1);
        ASSERT_EQ(sum->CloseSummaryIndex(h), 0);
        ASSERT_EQ(sum->OpenSummaryIndex("T", c.section, c.type, SUMMARY_READ_MODE, h), 0);
        DBC* cur = nullptr;
        ASSERT_EQ(h.SDB->cursor(h.SDB, nullptr, &cur, 0), 0);
        DBT k = bdb::dbt_out(), d = bdb::dbt_out();
        // DB_FIRST returns the lowest key in the table's order, which is enough to tell the two
        // orders apart.
        ASSERT_EQ(cur->get(cur, &k, &d, DB_FIRST), 0);
        EXPECT_EQ(std::string(static_cast<char*>(k.data), k.size), c.first) << c.type;
        // Berkeley DB wants cursors closed before the database handle they came from.
        cur->close(cur);
        ASSERT_EQ(sum->CloseSummaryIndex(h), 0);
    }
}

TEST_F(SummaryStoreTest, ReadOpenOfAMissingTable) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(sum->OpenSummaryIndex("Missing", "S", "QSTRING", SUMMARY_READ_MODE, h), -6203);
    // rfind with position 0 matches only at the start, so this checks that the output begins with
    // the prefix.
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("SDB:->open:", 0), 0u);
    // A table name that leads out of the directory is refused with a code of its own, even in
    // write mode, where a missing table would be created.
    EXPECT_EQ(sum->OpenSummaryIndex("../T", "S", "QSTRING", SUMMARY_WRITE_MODE, h), -6202);
}

TEST_F(SummaryStoreTest, PreparingAgainReplacesTheEnvironmentAndKeepsTheData) {
    ASSERT_EQ(sum->OpenSummaryIndex("T", "S", "QSTRING", SUMMARY_WRITE_MODE, h), 0);
    Put("kept", 3, 3);
    ASSERT_EQ(sum->CloseSummaryIndex(h), 0);
    ASSERT_EQ(sum->CloseSummaryDB(), 0);

    // Plants leftovers that preparing must deal with: the status file is reset to five zero bytes,
    // DB_CONFIG is rewritten and the stale region file is removed, while the table file under data
    // stays.
    WriteFileBytes(dir + "/__db.stat", "old status");
    WriteFileBytes(dir + "/DB_CONFIG", "set_cachesize 0 1 1\n");
    WriteFileBytes(dir + "/__db.999", "stale region");
    ASSERT_EQ(sum->InitSummaryDB(), 0);
    EXPECT_EQ(ReadFileBytes(dir + "/__db.stat"), std::string(5, '\0'));
    EXPECT_EQ(ReadFileBytes(dir + "/DB_CONFIG"),
              "set_lk_max_locks 500000\nset_lk_max_lockers 100000\nset_lk_max_objects 50000\n"
              "set_lg_regionmax 600000\nset_lg_bsize 3276800\nset_tx_max 500000\n");
    EXPECT_NE(access((dir + "/__db.999").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir + "/data/db.summaryDB.T").c_str(), F_OK), 0);

    // A worker joins the prepared environment with handles of its own.
    const pid_t child = fork();
    // The child builds its own store object and leaves the inherited sum alone, since Berkeley DB
    // handles must not be carried across a fork. The directory is given without a trailing slash
    // here.
    if (child == 0) {
        summary_m own("db.summaryDB", dir);
        summary_section_t mine;
        unsigned n = 0;
        // Starts as failure, so a failed join, open or size call, or a count other than 3, reaches
        // the parent as exit code 1.
        int status = 1;
        if (own.JoinSummaryDB() == 0 && own.OpenSummaryIndex("T", "S", "QSTRING", SUMMARY_READ_MODE, mine) == 0 &&
            own.summarySize(mine, "kept", n) == 0 && n == 3)
            status = 0;
        own.CloseSummaryIndex(mine);
        own.CloseSummaryDB();
        // _exit skips destructors and exit handlers, so the child does not run the fixture's
        // teardown or the rest of the test program.
        _exit(status);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is checked first because the exit code has no meaning if a signal ended the child.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadFileBytes(dir + "/__db.stat"), std::string(5, '\0'));  // joining changes no file
}

TEST_F(SummaryStoreTest, DestroyingIndexesAndTheStore) {
    ASSERT_EQ(sum->OpenSummaryIndex("T", "S", "QSTRING", SUMMARY_WRITE_MODE, h), 0);
    Put("x", 1, 1);
    ASSERT_EQ(sum->CloseSummaryIndex(h), 0);
    // The table's handle is closed by now, but the store itself is still open.
    ASSERT_EQ(sum->DestroySummaryIndex("T"), 0);
    EXPECT_NE(access((dir + "/data/db.summaryDB.T").c_str(), F_OK), 0);
    EXPECT_EQ(sum->DestroySummaryIndex("T"), -6205);

    ASSERT_EQ(sum->OpenSummaryIndex("U", "S", "QSTRING", SUMMARY_WRITE_MODE, h), 0);
    Put("y", 1, 1);
    ASSERT_EQ(sum->CloseSummaryIndex(h), 0);
    // Unlike a single index, the whole store is destroyed after it has been closed.
    ASSERT_EQ(sum->CloseSummaryDB(), 0);
    ASSERT_EQ(sum->DestroySummaryDB(), 0);
    std::vector<std::string> left;
    // The directory itself survives and can still be listed, but it must be empty.
    ASSERT_EQ(sum->read_dir(dir, left), 0);
    EXPECT_TRUE(left.empty());
}
