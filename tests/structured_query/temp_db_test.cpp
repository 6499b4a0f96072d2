// The temporary database: table turns, the stored record, reads by
// position, result names and their generations, and processes sharing the
// tables and their turn.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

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

// The store as the server's parent leaves it for its workers.
bool prepared(const std::string& dir, int tables) {
    temp_db_m parent(dir);
    return parent.InitTemporaryDB(tables) == 0 && parent.CloseTemporaryDB() == 0;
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

namespace {

// The 8-byte little-endian slot of the lock file.
std::uint64_t slot(const std::string& lock_file, int n) {
    const std::string bytes = ReadFileBytes(lock_file);
    std::uint64_t v = 0;
    for (int i = 7; i >= 0 && bytes.size() >= static_cast<size_t>(8 * n + 8); --i)
        v = v << 8 | static_cast<unsigned char>(bytes[8 * n + i]);
    return v;
}

int read_result(temp_db_m& db, const std::string& name, unsigned start, unsigned count, std::vector<std::string>& got) {
    std::vector<temp_record_t> rows;
    unsigned size = 0;
    testing::internal::CaptureStdout();
    const int rc = db.ReadResult(name, start, count, rows, size);
    testing::internal::GetCapturedStdout();
    got.clear();
    for (const temp_record_t& r : rows) got.push_back(r.sections.empty() ? "" : r.sections[0].value);
    return rc;
}

// Runs `body` in a child process with pipes from and to the parent and
// answers everything the child wrote, its result last; `parent` runs
// meanwhile with the other ends.
std::string in_child(const std::function<std::string(int from_parent, int to_parent)>& body,
                     const std::function<void(int to_child, int from_child)>& parent = nullptr) {
    int up[2], down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(up[0]);
        close(down[1]);
        const std::string got = body(down[0], up[1]);
        (void)!write(up[1], got.data(), got.size());
        _exit(0);
    }
    close(up[1]);
    close(down[0]);
    if (parent) parent(down[1], up[0]);
    close(down[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(up[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(up[0]);
    waitpid(pid, nullptr, 0);
    return out;
}

}  // namespace

TEST(TempDb, ResultsAreNamedWithTheirTablesGeneration) {
    TempDir dir;
    const std::string lock = dir.file("temp.lock");
    temp_db_m db(dir.path());
    ASSERT_EQ(db.InitTemporaryDB(2), 0);
    const std::uint64_t first = slot(lock, 2);
    EXPECT_EQ(slot(lock, 1), first);
    ASSERT_EQ(db.GetNextTable(), "temp.1");
    ASSERT_EQ(db.temp_record_insert("temp.1", record({{"A", "x"}})), 0);
    ASSERT_EQ(db.temp_record_insert("temp.1", record({{"A", "y"}})), 0);
    const std::string name = db.ResultName("temp.1");
    // The lock file: the table in turn, then each table's generation.
    EXPECT_EQ(ReadFileBytes(lock).size(), 24u);
    EXPECT_EQ(slot(lock, 0), 2u);
    EXPECT_EQ(slot(lock, 1), first + 1);
    EXPECT_EQ(name, "temp.1@" + std::to_string(first + 1));

    std::vector<std::string> got;
    const struct {
        std::string name;
        unsigned start, count;
        int rc;
        std::vector<std::string> rows;
    } cases[] = {
        {name, 0, 10, 0, {"x", "y"}},
        {name, 1, 10, 0, {"y"}},
        {name, 2, 10, 0, {}},
        {"temp.1", 0, 1, 0, {"x"}},  // a bare table name reads what it holds
        {"temp.1@", 0, 1, -6412, {}},
        {"temp.1@1x", 0, 1, -6412, {}},
        {"temp.1@" + std::to_string(first), 0, 1, -6412, {}},
        {"temp.9@" + std::to_string(first + 1), 0, 1, -6412, {}},
        {"../temp.1", 0, 1, -6412, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_result(db, c.name, c.start, c.count, got), c.rc) << c.name;
        EXPECT_EQ(got, c.rows) << c.name << " " << c.start;
    }

    // Its turn comes again: the result is gone, not replaced by other rows.
    db.ReleaseTables();
    EXPECT_EQ(db.GetNextTable(), "temp.2");
    EXPECT_EQ(db.GetNextTable(), "temp.1");
    ASSERT_EQ(db.temp_record_insert("temp.1", record({{"A", "other"}})), 0);
    EXPECT_EQ(read_result(db, name, 0, 10, got), -6412);
    EXPECT_EQ(read_result(db, db.ResultName("temp.1"), 0, 10, got), 0);
    EXPECT_EQ(got, (std::vector<std::string>{"other"}));
    EXPECT_EQ(db.CloseTemporaryDB(), 0);

    // A restart begins with later generations: no name from before matches.
    const std::string before = "temp.1@" + std::to_string(first + 1);
    ASSERT_EQ(db.InitTemporaryDB(2), 0);
    ASSERT_EQ(db.GetNextTable(), "temp.1");
    ASSERT_EQ(db.temp_record_insert("temp.1", record({{"A", "new"}})), 0);
    EXPECT_EQ(read_result(db, before, 0, 10, got), -6412);
    EXPECT_GT(slot(lock, 1), first + 2);
    EXPECT_EQ(db.CloseTemporaryDB(), 0);
}

TEST(TempDb, ProcessesShareOneTurnAndNeverTakeAHeldTable) {
    TempDir dir;
    ASSERT_TRUE(prepared(dir.path(), 3));  // by the parent, before the workers
    temp_db_m mine(dir.path());
    ASSERT_EQ(mine.JoinTemporaryDB(3), 0);
    ASSERT_EQ(mine.GetNextTable(), "temp.1");  // held by this process
    ASSERT_EQ(mine.temp_record_insert("temp.1", record({{"A", "mine"}})), 0);
    const std::string name = mine.ResultName("temp.1");
    std::string got = in_child([&](int, int) {
        temp_db_m other(dir.path());
        std::string out = other.JoinTemporaryDB(3) == 0 ? other.GetNextTable() : "join failed";
        other.CloseTemporaryDB();
        return out;
    });
    EXPECT_EQ(got, "temp.2");                // the turn is at 2; 1 is held anyway
    EXPECT_EQ(mine.TableSize("temp.1"), 1);  // and was not emptied
    EXPECT_EQ(mine.err_msg(0), "Successful return: 0");
    EXPECT_EQ(mine.err_msg(-6412), "Cannot find temporary table");
    EXPECT_EQ(mine.err_msg(2), "No such file or directory");

    // The job has ended: another process pages its result, then takes the
    // tables in the one turn, temp.1 again last.
    mine.ReleaseTables();
    got = in_child([&](int, int) {
        temp_db_m other(dir.path());
        if (other.JoinTemporaryDB(3) != 0) return std::string("join failed");
        std::vector<std::string> rows;
        const int rc = read_result(other, name, 0, 5, rows);
        std::string out = std::to_string(rc) + (rows.empty() ? "" : rows[0]);
        out += " " + other.GetNextTable();
        out += " " + other.GetNextTable();
        other.CloseTemporaryDB();
        return out;
    });
    EXPECT_EQ(got, "0mine temp.3 temp.1");
    std::vector<std::string> rows;
    EXPECT_EQ(read_result(mine, name, 0, 5, rows), -6412);  // gone, and no other rows shown

    // A table being paged is passed over.
    got = in_child(
        [&](int from_parent, int to_parent) {
            const int fd = open(dir.file("temp.lock").c_str(), O_RDWR);
            struct flock fl {};
            fl.l_type = F_RDLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = 16;  // temp.2's slot
            fl.l_len = 8;
            const bool locked = fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0;
            char byte = 0;
            (void)!write(to_parent, "r", 1);
            return std::string(locked ? "locked" : "not locked") + (read(from_parent, &byte, 1) == 1 ? "" : "?");
        },
        [&](int to_child, int from_child) {
            char byte = 0;
            EXPECT_EQ(read(from_child, &byte, 1), 1);  // the child holds its lock
            EXPECT_EQ(mine.GetNextTable(), "temp.3");  // temp.2 is in turn but read
            mine.ReleaseTables();
            (void)!write(to_child, "x", 1);
        });
    EXPECT_EQ(got, "locked");
    EXPECT_EQ(mine.CloseTemporaryDB(), 0);

    // With every table held, a process waits for the one in turn; the table
    // it gets is emptied and what it held is no longer paged.
    TempDir single;
    temp_db_m one(single.path());
    ASSERT_EQ(one.InitTemporaryDB(1), 0);
    ASSERT_EQ(one.GetNextTable(), "temp.1");
    const std::string held = one.ResultName("temp.1");
    got = in_child(
        [&](int from_parent, int) {
            char byte = 0;
            (void)!read(from_parent, &byte, 1);
            temp_db_m other(single.path());
            if (other.JoinTemporaryDB(1) != 0) return std::string("join failed");
            const std::string t = other.GetNextTable();
            const std::string out = t + " " + std::to_string(other.TableSize(t));
            other.CloseTemporaryDB();
            return out;
        },
        [&](int to_child, int) {
            (void)!write(to_child, "x", 1);
            EXPECT_EQ(one.temp_record_insert("temp.1", record({{"A", "a"}})), 0);
            one.ReleaseTables();
        });
    EXPECT_EQ(got, "temp.1 0");
    EXPECT_EQ(read_result(one, held, 0, 1, rows), -6412);
    EXPECT_EQ(one.CloseTemporaryDB(), 0);
}
