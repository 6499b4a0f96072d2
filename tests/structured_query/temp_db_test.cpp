// The temporary database: table turns, the stored record, reads by
// position, and two processes sharing the tables.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <fstream>
#include <cstring>
#include <unistd.h>

#include "common/test_files.h"
#include "imql/temp_db_m.h"
#include "qsm/bdb_dbt.h"

namespace {

temp_record_t record(std::initializer_list<std::pair<const char*, const char*>> values) {
    temp_record_t r;
    for (auto [n, v] : values) r.put_section(temp_section_t(n, "QSTRING", static_cast<std::uint32_t>(strlen(v)), v));
    return r;
}

std::string quiet_read(temp_db_m& db, const std::string& t, unsigned start, bool fwd, unsigned n,
                       std::vector<temp_record_t>& out, int& rc) {
    testing::internal::CaptureStdout();
    rc = db.temp_record_read(t, start, fwd, n, out);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(TempDb, TablesInTurnEmptiedWhenHandedOutAgain) {
    TempDir dir;
    WriteFileBytes(dir.file("old"), "x");  // an existing directory is emptied first
    temp_db_m db(dir.path() + "/");
    ASSERT_EQ(db.InitTemporaryDB(2), 0);
    EXPECT_FALSE(std::ifstream(dir.file("old")).good());
    EXPECT_EQ(db.GetNextTable(), "temp.1");
    ASSERT_EQ(db.temp_record_insert("temp.1", record({{"A", "x"}})), 0);
    EXPECT_EQ(db.TableSize("temp.1"), 1);
    EXPECT_EQ(db.GetNextTable(), "temp.2");
    EXPECT_EQ(db.GetNextTable(), "temp.1");
    EXPECT_EQ(db.TableSize("temp.1"), 0);
    EXPECT_EQ(db.TableSize("temp.9"), -6412);
    EXPECT_EQ(db.temp_record_insert("NO_TABLE", record({})), -6410);
    EXPECT_EQ(db.ClearTemporaryTable("temp.9"), -6412);
    EXPECT_EQ(db.CloseTemporaryDB(), 0);

    TempDir none;
    temp_db_m empty(none.file("temp"));  // made when missing
    ASSERT_EQ(empty.InitTemporaryDB(0), 0);
    EXPECT_EQ(empty.GetNextTable(), "NO_TABLE");
    EXPECT_EQ(empty.CloseTemporaryDB(), 0);
}

TEST(TempDb, RecordLayoutAndReadsByPosition) {
    TempDir dir;
    temp_db_m db(dir.path());
    ASSERT_EQ(db.InitTemporaryDB(1), 0);
    const std::string t = db.GetNextTable();
    ASSERT_EQ(db.temp_record_insert(t, record({{"T.A", "abc"}, {"T.B", ""}})), 0);
    ASSERT_EQ(db.temp_record_insert(t, record({{"T.A", "second"}})), 0);
    ASSERT_EQ(db.temp_record_insert(t, record({{"T.A", "third"}})), 0);
    EXPECT_EQ(db.CloseTemporaryDB(), 0);

    // The stored bytes of record 1: 4 + (280 + 3) + (280 + 0) = 567.
    std::string out;
    {
        DB_ENV* env = nullptr;
        ASSERT_EQ(db_env_create(&env, 0), 0);
        ASSERT_EQ(env->open(env, dir.path().c_str(), DB_INIT_CDB | DB_INIT_MPOOL, 0), 0);
        DB* h = nullptr;
        ASSERT_EQ(db_create(&h, env, 0), 0);
        ASSERT_EQ(h->open(h, nullptr, "temp.1", "temp.1", DB_RECNO, 0, 0), 0);
        db_recno_t no = 1;
        DBT key = bdb::dbt(&no, sizeof no), data = bdb::dbt_out();
        ASSERT_EQ(h->get(h, nullptr, &key, &data, 0), 0);
        out.assign(static_cast<const char*>(data.data), data.size);
        h->close(h, 0);
        env->close(env, 0);
    }
    ASSERT_EQ(out.size(), 567u);
    EXPECT_EQ(out.substr(0, 4), std::string("\2\0\0\0", 4));
    EXPECT_EQ(std::string(out.c_str() + 4), "T.A");
    EXPECT_EQ(std::string(out.c_str() + 260), "QSTRING");
    EXPECT_EQ(out.substr(280, 7), std::string("\3\0\0\0abc", 7));
    EXPECT_EQ(out.substr(563, 4), std::string("\0\0\0\0", 4));

    // A second process joins without emptying and reads the count from the table.
    temp_db_m other(dir.path());
    ASSERT_EQ(other.JoinTemporaryDB(1), 0);
    EXPECT_EQ(other.TableSize("temp.1"), 3);
    std::vector<temp_record_t> rows;
    int rc;
    quiet_read(other, "temp.1", 1, true, 10, rows, rc);
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[0].sections.size(), 2u);
    EXPECT_STREQ(rows[0].sections[0].name, "T.A");
    EXPECT_STREQ(rows[0].sections[0].dataType, "QSTRING");
    EXPECT_EQ(rows[0].sections[0].length, 3u);
    EXPECT_EQ(rows[0].sections[0].value, "abc");
    EXPECT_EQ(rows[0].sections[1].length, 0u);
    rows.clear();
    quiet_read(other, "temp.1", 3, false, 2, rows, rc);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sections[0].value, "third");
    EXPECT_EQ(rows[1].sections[0].value, "second");
    rows.clear();
    EXPECT_EQ(quiet_read(other, "temp.1", 0, true, 2, rows, rc), "Temp DB:start:0tp.table_size:3\n");
    EXPECT_EQ(rc, 0);
    quiet_read(other, "temp.1", 4, true, 2, rows, rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(rows.empty());
    quiet_read(other, "temp.7", 1, true, 2, rows, rc);
    EXPECT_EQ(rc, -6411);
    EXPECT_EQ(other.CloseTemporaryDB(), 0);
}

TEST(TempDb, TwoProcessesNeverTakeOneTable) {
    TempDir dir;
    {
        temp_db_m parent(dir.path());
        ASSERT_EQ(parent.InitTemporaryDB(2), 0);
        ASSERT_EQ(parent.CloseTemporaryDB(), 0);
    }
    temp_db_m mine(dir.path());
    ASSERT_EQ(mine.JoinTemporaryDB(2), 0);
    ASSERT_EQ(mine.GetNextTable(), "temp.1");  // held by this process
    ASSERT_EQ(mine.temp_record_insert("temp.1", record({{"A", "kept"}})), 0);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        temp_db_m other(dir.path());
        std::string got = other.JoinTemporaryDB(2) == 0 ? other.GetNextTable() : "join failed";
        other.CloseTemporaryDB();
        (void)!write(fds[1], got.data(), got.size());
        _exit(0);
    }
    close(fds[1]);
    char buf[32] = {};
    (void)!read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    EXPECT_STREQ(buf, "temp.2");             // its own turn starts at 1, which is held
    EXPECT_EQ(mine.TableSize("temp.1"), 1);  // and was not emptied
    EXPECT_EQ(mine.err_msg(0), "Successful return: 0");
    EXPECT_EQ(mine.err_msg(-6412), "Cannot find temporary table");
    EXPECT_EQ(mine.err_msg(2), "No such file or directory");
    EXPECT_EQ(mine.CloseTemporaryDB(), 0);
}
