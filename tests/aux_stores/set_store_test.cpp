// Result-set store in one process: names, counters, set numbers, the dirty
// rule, reads, pages, claims and the codes of its failures.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>

#include "qsm/bdb_dbt.h"
#include "qsm/qsm.h"
#include "qsm/table_change_mark.h"
#include "share/byte_coding.h"
#include "set_fixture.h"
#include "stores/set_m.h"

TEST(SetStoreNames, FromConstructorArguments) {
    struct Case {
        const char* dir;
        unsigned size;
        const char* setDir;
        unsigned maxSet;
    } cases[] = {
        {"/vol/", 0, "/vol/set", 1000000},
        {"/vol", 1000000, "/vol/set", 1000000},
        {"/", 1000001, "//set", 1000001},
    };
    for (const Case& c : cases) {
        set_m s("db", c.dir, c.size, false);
        EXPECT_EQ(s.SETDB.DBName, "db.SET");
        EXPECT_EQ(s.SETDB.DBDir, c.setDir) << c.dir;
        EXPECT_EQ(s.max_set_num, c.maxSet) << c.size;
    }
}

TEST(SetStoreNames, AbsolutePathsAndTexts) {
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    set_m s("db", "vol", 0, false);
    std::string r;
    ASSERT_EQ(s.absolute_path("vol/", r, false), 0);
    EXPECT_EQ(r, std::string(cwd) + "/vol");
    ASSERT_EQ(s.absolute_path("../vol", r, false), 0);
    EXPECT_EQ(r, std::string(cwd) + "/../vol");
    ASSERT_EQ(s.absolute_path(".", r, false), 0);
    EXPECT_EQ(r, cwd);
    EXPECT_EQ(s.absolute_path("/no/such/dir", r, true), -8108);

    EXPECT_EQ(s.err_msg(0), "Successful return: 0");
    EXPECT_EQ(s.err_msg(-8004), "Cannot Destroy Set DB.");
    EXPECT_EQ(s.err_msg(2), std::strerror(2));
}

TEST(SetStoreLife, MissingStoreAndExistingStore) {
    TempDir vol;
    set_m s("db", vol.path(), 0, false);
    EXPECT_EQ(s.OpenSetDB(), ENOENT);
    EXPECT_EQ(s.DestroySetDB(), ENOENT);
    ASSERT_EQ(s.CreateSetDB(), 0);
    EXPECT_EQ(ReadFileBytes(vol.file("set/_SET_LOCK_FILE")), "set lock file..\n");
    EXPECT_EQ(ReadFileBytes(vol.file("set/DB_CONFIG")),
              "set_lk_max_locks 500000\nset_lk_max_lockers 100000\nset_lk_max_objects 50000\n"
              "set_lg_regionmax 600000\nset_tx_max 500000\n");
    EXPECT_EQ(s.CreateSetDB(), -1);
    EXPECT_EQ(ReadFileBytes(vol.file("set/_SET_LOCK_FILE")), "set lock file..\n");

    // Destroy and create again: numbering starts over.
    ASSERT_EQ(s.OpenSetDB(), 0);
    std::vector<set_post_t> none;
    q_rec_t n = 0;
    ASSERT_EQ(s.Set_insert("k", "", 0, none, "", "", n), 0);
    ASSERT_EQ(s.Set_insert("k2", "", 0, none, "", "", n), 0);
    EXPECT_EQ(n, 2u);
    ASSERT_EQ(s.CloseSetDB(), 0);
    ASSERT_EQ(s.ClearSetDB(), 0);
    ASSERT_EQ(s.OpenSetDB(), 0);
    ASSERT_EQ(s.Set_insert("k2", "", 0, none, "", "", n), 0);
    EXPECT_EQ(n, 1u);
    ASSERT_EQ(s.CloseSetDB(), 0);
    ASSERT_EQ(s.DestroySetDB(), 0);
    EXPECT_NE(access(vol.file("set").c_str(), F_OK), 0);
}

TEST_F(SetStoreTest, CountersAndSetNumbers) {
    unsigned cur = 9, cp = 9, ts = 9;
    ASSERT_EQ(store.get_cur_setnumber(cur), 0);
    ASSERT_EQ(store.get_check_point(cp), 0);
    ASSERT_EQ(store.get_time_sequence(ts), 0);
    EXPECT_EQ(cur + cp + ts, 0u);

    EXPECT_EQ(Store("A", 3), 1u);
    EXPECT_EQ(Store("A", 3), 1u);
    EXPECT_EQ(Store("B", 2), 2u);
    ASSERT_EQ(store.get_cur_setnumber(cur), 0);
    ASSERT_EQ(store.get_time_sequence(ts), 0);
    EXPECT_EQ(cur, 2u);  // new keys only
    EXPECT_EQ(ts, 3u);   // every store

    q_rec_t s = 9;
    unsigned df = 9, est = 9;
    EXPECT_EQ(store.Set_find("never", s, df, est), 0);
    EXPECT_EQ(s + df + est, 0u);
}

TEST_F(SetStoreTest, RefreshMakesStoredSetsDirtyUntilStoredAgain) {
    ASSERT_EQ(store.RefreshSetDB(), 0);  // nothing stored: CHECK_POINT stays 0
    unsigned cp = 9;
    ASSERT_EQ(store.get_check_point(cp), 0);
    EXPECT_EQ(cp, 0u);

    ASSERT_EQ(Store("A", 3, 40), 1u);
    q_rec_t s = 0;
    unsigned df = 0, est = 0;
    ASSERT_EQ(store.Set_find("A", s, df, est), 0);
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(df, 3u);
    EXPECT_EQ(est, 40u);

    ASSERT_EQ(store.RefreshSetDB(), 0);
    EXPECT_EQ(store.Set_find("A", s, df, est), -8105);
    EXPECT_EQ(s + df + est, 0u);
    bool dirty = false;
    ASSERT_EQ(store.check_dirty(1, dirty), 0);
    EXPECT_TRUE(dirty);

    EXPECT_EQ(Store("B", 1), 2u);  // a new key after the refresh is clean, A stays dirty
    ASSERT_EQ(store.check_dirty(2, dirty), 0);
    EXPECT_FALSE(dirty);
    ASSERT_EQ(store.check_dirty(1, dirty), 0);
    EXPECT_TRUE(dirty);

    EXPECT_EQ(Store("A", 5, 50), 1u);  // stored again: same number, new counts
    ASSERT_EQ(store.Set_find("A", s, df, est), 0);
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(df, 5u);
    EXPECT_EQ(est, 50u);

    dirty = false;
    EXPECT_EQ(store.check_dirty(77, dirty), -8100);
    EXPECT_TRUE(dirty);
}

TEST_F(SetStoreTest, StoringAgainReplacesHitsAndKeepsTexts) {
    std::vector<set_post_t> first = {{1, 10, 0.5f}, {2, 20, 0.25f}};
    std::vector<set_post_t> second = {{-3, 30, 2.0f}};
    q_rec_t s = 0;
    ASSERT_EQ(store.Set_insert("K", "query", 7, first, "stops", "terms", s), 0);
    ASSERT_EQ(store.Set_insert("K", "other", 8, second, "x", "y", s), 0);

    std::vector<set_post_t> hits = {{9, 9, 9.0f}};
    unsigned est = 0;
    ASSERT_EQ(store.Set_read(s, est, hits), 0);
    EXPECT_EQ(est, 8u);
    EXPECT_EQ(hits, (std::vector<set_post_t>{{9, 9, 9.0f}, {-3, 30, 2.0f}}));

    unsigned df = 0;
    std::string key, query, stops, terms;
    ASSERT_EQ(store.Set_meta(s, df, est, key, query, stops, terms), 0);
    EXPECT_EQ(df, 1u);
    EXPECT_EQ(est, 8u);
    EXPECT_EQ(key, "K");
    EXPECT_EQ(query, "query");
    EXPECT_EQ(stops, "stops");
    EXPECT_EQ(terms, "terms");

    EXPECT_EQ(store.Set_meta(99, est, key, query, stops, terms), -8103);
    hits.assign(2, set_post_t());
    EXPECT_EQ(store.Set_read(99, est, hits), -8102);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(est, 0u);
}

// Storing a key again rewrites its query record's counts and stamp and its
// meta record's counts, and nothing else: the records after each store,
// byte for byte.
TEST_F(SetStoreTest, StoringAgainLeavesTheRecordsByteForByte) {
    auto le = [](std::initializer_list<std::uint32_t> words) {
        std::string out;
        for (std::uint32_t w : words)
            for (int i = 0; i < 4; ++i) out += static_cast<char>(w >> (8 * i));
        return out;
    };
    struct Case {
        const char* what;
        unsigned hits, estimated;
    };
    const Case cases[] = {
        {"first store", 2, 5},       {"same counts", 2, 5},       {"more hits", 3, 5},
        {"other estimate", 3, 9},    {"both counts", 0, 0},
    };
    unsigned char nkey[4] = {1, 0, 0, 0};
    std::uint32_t stamp = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(Store("K", c.hits, c.estimated), 1u) << c.what;
        EXPECT_EQ(Record(store.SETDB.QUERY_DB, "K", 1), le({c.hits, c.estimated, 1, stamp})) << c.what;
        EXPECT_EQ(Record(store.SETDB.SETNUM_DB, nkey, 4),
                  le({c.hits, c.estimated, 1, 3, 4, 5}) + "Kq:Kstopterms")
            << c.what;
        db_recno_t recno = 1;
        EXPECT_EQ(Record(store.SETDB.SETPOST_DB, &recno, sizeof recno).size(), 12u * c.hits) << c.what;
        unsigned cur = 0, ts = 0;
        ASSERT_EQ(store.get_cur_setnumber(cur), 0);
        ASSERT_EQ(store.get_time_sequence(ts), 0);
        EXPECT_EQ(cur, 1u) << c.what;
        EXPECT_EQ(ts, ++stamp) << c.what;
    }
}

TEST_F(SetStoreTest, EmptySet) {
    q_rec_t s = Store("E", 0);
    EXPECT_NE(s, 0u);
    q_rec_t f = 0;
    unsigned df = 9, est = 9;
    ASSERT_EQ(store.Set_find("E", f, df, est), 0);
    EXPECT_EQ(f, s);
    EXPECT_EQ(df, 0u);
    std::vector<set_post_t> hits;
    ASSERT_EQ(store.Set_read(s, est, hits), 0);
    EXPECT_TRUE(hits.empty());
    ASSERT_EQ(store.Set_page(s, 0, 10, hits), 0);
    EXPECT_TRUE(hits.empty());
}

TEST_F(SetStoreTest, Pages) {
    const q_rec_t s = Store("P", 5);
    struct Case {
        unsigned start;
        int count;
        std::vector<q_rec_t> dids;
    } cases[] = {
        {0, 2, {1, 2}},
        {3, 10, {4, 5}},
        {0, 100, {1, 2, 3, 4, 5}},
        {5, 3, {}},
        {0, 0, {}},
        {1, -4, {}},
        {400000000u, 3, {}},  // 12 x start passes 32 bits
        {0xFFFFFFFFu, 0x7FFFFFFF, {}},
    };
    for (const Case& c : cases) {
        std::vector<set_post_t> hits;
        ASSERT_EQ(store.Set_page(s, c.start, c.count, hits), 0) << c.start;
        std::vector<q_rec_t> dids;
        for (const set_post_t& h : hits) dids.push_back(h.DID);
        EXPECT_EQ(dids, c.dids) << c.start << " " << c.count;
    }
    std::vector<set_post_t> hits(3);
    EXPECT_EQ(store.Set_page(77, 0, 3, hits), -8104);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(store.Set_page(77, 0xFFFFFFFFu, 3, hits), -8104);
}

TEST_F(SetStoreTest, ClaimStates) {
    int state = 9;
    ASSERT_EQ(store.Set_start("Q", state), 0);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(store.Set_start("Q", state), 0);
    EXPECT_EQ(state, 1);  // this process is alive and the claim is fresh
    ASSERT_EQ(store.Set_finish("Q", 0), 0);
    ASSERT_EQ(store.Set_start("Q", state), 0);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(store.Set_finish("Q", 2), 0);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(store.Set_start("Q", state), 0);
        EXPECT_EQ(state, 2);  // never taken over
    }
    ASSERT_EQ(store.Set_finish("Q", 0), 0);
    ASSERT_EQ(store.Set_start("Q", state), 0);
    EXPECT_EQ(state, 0);

    EXPECT_EQ(store.Set_finish("unknown", 0), -8113);
}

// Owner records as a dead process, a reused pid, an earlier boot or an
// older release would have left them, made from the record of a live claim.
TEST_F(SetStoreTest, OnlyAClaimWhoseOwnerIsGoneIsTakenOver) {
    enum Change { kNone, kPid, kStart, kBoot, kOldSize, kNoRecord };
    struct Case {
        const char* what;
        Change change;
        int state;
    } cases[] = {
        {"live owner", kNone, 1},
        {"no such process", kPid, 0},
        {"the pid names a process started later", kStart, 0},
        {"claimed before the last boot", kBoot, 0},
        {"a 12-byte record of an older release", kOldSize, 0},
        {"no owner record", kNoRecord, 0},
    };
    DB* work = store.SETDB.WORK_DB;
    for (const Case& c : cases) {
        int state = 9;
        ASSERT_EQ(store.Set_start(c.what, state), 0);
        ASSERT_EQ(state, 0);
        const std::string k = std::string("\0owner\0", 7) + c.what;
        DBT key = bdb::dbt(k);
        bdb::MallocDbt rec;
        ASSERT_EQ(work->get(work, nullptr, &key, &rec.d, 0), 0);
        ASSERT_EQ(rec.size(), 20u);  // pid, start time, boot
        std::string owner(static_cast<const char*>(rec.d.data), rec.size());
        pid_t pid = 0;
        std::memcpy(&pid, owner.data(), 4);
        EXPECT_EQ(pid, getpid());
        switch (c.change) {
            case kPid: {
                const pid_t gone = 0x3FFFFFF0;
                std::memcpy(owner.data(), &gone, 4);
                break;
            }
            case kStart: owner[4] = static_cast<char>(owner[4] + 1); break;
            case kBoot: owner[12] = static_cast<char>(owner[12] ^ 0x5A); break;
            case kOldSize: owner.resize(12); break;
            default: break;
        }
        if (c.change == kNoRecord) {
            ASSERT_EQ(work->del(work, nullptr, &key, 0), 0);
        } else {
            DBT data = bdb::dbt(owner.data(), owner.size());
            ASSERT_EQ(work->put(work, nullptr, &key, &data, 0), 0);
        }
        for (int again = 0; again < 2; ++again) {  // a live claim stays however often it is tried
            ASSERT_EQ(store.Set_start(c.what, state), 0);
            EXPECT_EQ(state, again == 0 ? c.state : 1) << c.what;
        }
    }
}

TEST(SetStoreDistributed, RefusesSetOperations) {
    TempDir vol;
    set_m s("db", vol.path(), 0, true);
    ASSERT_EQ(s.CreateSetDB(), 0);
    ASSERT_EQ(s.OpenSetDB(), 0);
    std::vector<set_post_t> hits;
    q_rec_t n = 0;
    unsigned est = 0;
    EXPECT_EQ(s.Set_insert("k", "", 0, hits, "", "", n), -8112);
    EXPECT_EQ(s.Set_read(1, est, hits), -8112);
    EXPECT_EQ(s.Set_page(1, 0, 1, hits), -8112);
    EXPECT_EQ(s.CloseSetDB(), 0);
}

// The volume's table-change mark (moved by the storage manager whenever a
// table is made, dropped or changed past the online writes) dirties every
// set stored before it moved, once; a store that never saw a mark (one made
// before the mark existed) follows the first it finds.
TEST_F(SetStoreTest, AMovedTableChangeMarkDirtiesTheSetsStoredBeforeItOnce) {
    q_rec_t s = 0;
    unsigned df = 0, est = 0;
    bool dirty = true;
    ASSERT_EQ(Store("A", 3), 1u);
    ASSERT_EQ(store.Set_find("A", s, df, est), 0) << "no mark in the volume: nothing to follow";
    EXPECT_EQ(df, 3u);

    ASSERT_EQ(qsm_m::MarkTablesChanged(vol.path()), 0);
    const std::string mark = ReadFileBytes(vol.file("_TABLE_CHANGE"));
    ASSERT_EQ(mark.size(), 8u);
    const std::uint64_t stamp = qsm_m::TablesChangeMark(vol.path());
    EXPECT_NE(stamp, 0u);
    EXPECT_EQ(static_cast<unsigned char>(mark[0]), stamp & 0xff) << "little-endian";

    ASSERT_EQ(Store("B", 1), 2u);  // stored before any lookup saw the mark
    EXPECT_EQ(store.Set_find("A", s, df, est), -8105);
    ASSERT_EQ(store.check_dirty(2, dirty), 0);
    EXPECT_TRUE(dirty);

    ASSERT_EQ(Store("A", 2), 1u);  // evaluated again after the change: clean, and stays so
    ASSERT_EQ(store.Set_find("A", s, df, est), 0);
    EXPECT_EQ(df, 2u);
    ASSERT_EQ(store.check_dirty(1, dirty), 0);
    EXPECT_FALSE(dirty);

    // A mark file removed and made again never gives back a stamp seen.
    ASSERT_EQ(unlink(vol.file("_TABLE_CHANGE").c_str()), 0);
    EXPECT_EQ(qsm_m::TablesChangeMark(vol.path()), 0u);
    ASSERT_EQ(qsm_m::MarkTablesChanged(vol.path()), 0);
    EXPECT_NE(qsm_m::TablesChangeMark(vol.path()), stamp);
    EXPECT_EQ(store.Set_find("A", s, df, est), -8105);
}

// A store made anew under the same object follows the volume's mark again:
// its first lookup records the mark in the new store, so that another
// process's lookup (a store object of its own) finds the sets stored after
// it clean.
TEST_F(SetStoreTest, AStoreMadeAgainFollowsTheMarkAgain) {
    ASSERT_EQ(qsm_m::MarkTablesChanged(vol.path()), 0);
    q_rec_t s = 0;
    unsigned df = 0, est = 0;
    ASSERT_EQ(Store("A", 1), 1u);
    ASSERT_EQ(store.Set_find("A", s, df, est), -8105) << "stored before the mark was followed";
    ASSERT_EQ(store.Set_find("A", s, df, est), -8105);

    ASSERT_EQ(store.CloseSetDB(), 0);
    ASSERT_EQ(store.DestroySetDB(), 0);
    ASSERT_EQ(store.CreateSetDB(), 0);
    ASSERT_EQ(store.OpenSetDB(), 0);
    ASSERT_EQ(store.Set_find("none", s, df, est), 0);  // follows the mark into the new store
    ASSERT_EQ(Store("B", 2), 1u);
    set_m other("db", vol.path(), 0, false);
    ASSERT_EQ(other.OpenSetDB(), 0);
    EXPECT_EQ(other.Set_find("B", s, df, est), 0);
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(df, 2u);
    EXPECT_EQ(other.CloseSetDB(), 0);
}

// A writer's change of the mark between two lookups of one open store (the
// store's process looking the mark up again and again) is seen by the
// second lookup, however the writer made it: in place from another
// process, the file removed, removed and made again, or another file put
// in its place.
TEST_F(SetStoreTest, EveryChangeOfTheMarkBetweenTwoLookupsIsSeenByTheSecond) {
    const std::string markFile = vol.file("_TABLE_CHANGE");
    auto inOtherProcess = [&](const std::function<int()>& change) {
        const pid_t pid = fork();
        if (pid == 0) _exit(change() == 0 ? 0 : 1);
        int status = -1;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto mark = [&] { return qsm_m::MarkTablesChanged(vol.path()); };
    auto remove = [&] { return unlink(markFile.c_str()); };
    auto replace = [&] {
        // A stamp past every one seen, written beside the mark and renamed over it.
        const std::string next = vol.file("_TABLE_CHANGE.next");
        unsigned char b[8];
        const std::uint64_t stamp = qsm_m::TablesChangeMark(vol.path()) + 1000;
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(stamp >> (8 * i));
        WriteFileBytes(next, std::string(reinterpret_cast<const char*>(b), sizeof b));
        return rename(next.c_str(), markFile.c_str());
    };
    auto overwrite = [&] {
        // Truncated and written again, as a copy over the file does.
        unsigned char b[8];
        const std::uint64_t stamp = qsm_m::TablesChangeMark(vol.path()) + 1000;
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(stamp >> (8 * i));
        WriteFileBytes(markFile, std::string(reinterpret_cast<const char*>(b), sizeof b));
        return 0;
    };
    const struct {
        const char* change;
        std::function<int()> apply;
    } cases[] = {
        {"moved in place by another process", [&] { return inOtherProcess(mark); }},
        {"moved in place by this process", mark},
        {"removed", remove},
        {"made again by another process after its removal", [&] { return inOtherProcess(mark); }},
        {"removed again", remove},
        {"made again after its removal", mark},
        {"removed and made again by another process",
         [&] { return inOtherProcess([&] { return remove() == 0 ? mark() : 1; }); }},
        {"replaced by another file", replace},
        {"moved in place after the replacement", [&] { return inOtherProcess(mark); }},
        {"overwritten whole by a plain write", [&] { return overwrite(); }},
        {"its directory entry renamed away", [&] { return rename(markFile.c_str(), (markFile + ".old").c_str()); }},
        {"renamed back", [&] { return rename((markFile + ".old").c_str(), markFile.c_str()); }},
    };
    ASSERT_EQ(mark(), 0);
    q_rec_t s = 0;
    unsigned df = 0, est = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        store.Set_find("A", s, df, est);  // follows the mark as it stands
        ASSERT_EQ(Store("A", 2), 1u);
        ASSERT_EQ(store.Set_find("A", s, df, est), 0);  // the mark followed, the set clean
        ASSERT_EQ(store.Set_find("A", s, df, est), 0);
        ASSERT_EQ(c.apply(), 0);
        EXPECT_EQ(store.Set_find("A", s, df, est), -8105);
        EXPECT_EQ(df, 0u);
    }
}

// The mark reader of a store object inherited by a forked child: the child
// and the parent each see every change made after the fork, whichever of
// them looks first, and neither sees one the other looked at as its own.
TEST(TableChangeMarkReader, AParentAndItsForkedChildEachSeeEveryChange) {
    TempDir vol;
    qsm_mark::TableChangeMarkReader reader;
    ASSERT_EQ(qsm_m::MarkTablesChanged(vol.path()), 0);
    const std::uint64_t first = qsm_m::TablesChangeMark(vol.path());
    ASSERT_EQ(reader.read(vol.path()), first);
    const pid_t pid = fork();
    if (pid == 0) {
        bool ok = reader.read(vol.path()) == first;
        ok = ok && qsm_m::MarkTablesChanged(vol.path()) == 0;
        const std::uint64_t second = qsm_m::TablesChangeMark(vol.path());
        ok = ok && reader.read(vol.path()) == second && reader.read(vol.path()) == second;
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::uint64_t second = qsm_m::TablesChangeMark(vol.path());
    EXPECT_NE(second, first);
    EXPECT_EQ(reader.read(vol.path()), second) << "the child's look took nothing from the parent";
    ASSERT_EQ(qsm_m::MarkTablesChanged(vol.path()), 0);
    EXPECT_EQ(reader.read(vol.path()), qsm_m::TablesChangeMark(vol.path()));
}

// A set of several hundred hits with table ids, document ids and weights at
// their extremes is stored as the 12-byte forms of its hits in order, fill
// bytes zero, byte for byte; storing the key again with other hits replaces
// the array whole and keeps the meta record's texts.
TEST_F(SetStoreTest, HitArraysByteForByte) {
    const std::int16_t tids[] = {1, -1, 0, 32767, -32768, 7, 300};
    const q_rec_t dids[] = {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 0x01020304u, 123456789u};
    const float weights[] = {0.0f, -0.0f, 1.0f, 0.5f, 3.1415927f, 1e-40f, -2.5e7f,
                             std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    auto hitsOf = [&](unsigned n, unsigned shift) {
        std::vector<set_post_t> hits;
        for (unsigned i = 0; i < n; ++i)
            hits.emplace_back(tids[(i + shift) % 7], dids[i % 6] + i * 2654435761u * (i % 3 == 0),
                              weights[(i * 5 + shift) % 9] * (1.0f + static_cast<float>(i) / 64.0f));
        return hits;
    };
    auto storedForm = [](const std::vector<set_post_t>& hits) {
        std::string out;
        for (const set_post_t& h : hits) {
            const auto tid = static_cast<std::uint16_t>(h.TID);
            const auto weight = std::bit_cast<std::uint32_t>(h.Weight);
            out += static_cast<char>(tid & 0xFF);
            out += static_cast<char>(tid >> 8);
            out += std::string(2, '\0');
            for (int i = 0; i < 4; ++i) out += static_cast<char>(h.DID >> (8 * i));
            for (int i = 0; i < 4; ++i) out += static_cast<char>(weight >> (8 * i));
        }
        return out;
    };
    // FNV-1a of the bytes: the arrays as this store wrote them when the
    // test was made.
    auto digest = [](const std::string& bytes) {
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
        return h;
    };
    struct Case {
        const char* what;
        unsigned hits, shift;
        std::uint64_t digest;
    } cases[] = {
        {"new key, 700 hits", 700, 0, 15532222807148234321ull},
        {"again, 333 other hits", 333, 4, 4322950854350150613ull},
        {"again, 701 hits", 701, 2, 2711110242194478962ull},
    };
    const std::string key = "RETRIEVE|B:word|0|0";
    for (const Case& c : cases) {
        const std::vector<set_post_t> hits = hitsOf(c.hits, c.shift);
        q_rec_t s = 0;
        ASSERT_EQ(store.Set_insert(key, "B:word", 9000, hits, "a the", "word", s), 0) << c.what;
        ASSERT_EQ(s, 1u) << c.what;
        db_recno_t recno = 1;
        const std::string array = Record(store.SETDB.SETPOST_DB, &recno, sizeof recno);
        EXPECT_EQ(array, storedForm(hits)) << c.what;
        EXPECT_EQ(digest(array), c.digest) << c.what;
        std::vector<set_post_t> back;
        unsigned est = 0;
        ASSERT_EQ(store.Set_read(s, est, back), 0) << c.what;
        EXPECT_EQ(storedForm(back), array) << c.what;
        unsigned char nkey[4] = {1, 0, 0, 0};
        std::string meta = Record(store.SETDB.SETNUM_DB, nkey, 4);
        ASSERT_GE(meta.size(), 24u) << c.what;
        EXPECT_EQ(coding::get_u32(meta.data()), c.hits) << c.what;
        EXPECT_EQ(meta.substr(24), key + "B:word" + "a the" + "word") << c.what;
    }
}
