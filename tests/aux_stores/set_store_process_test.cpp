// Result-set store shared by processes: numbering under concurrent stores,
// retrievals of the same keys at once, a claim left by a killed process,
// and the file as Berkeley DB's tools see it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>

#include "common/test_programs.h"
#include "qsm/bdb_dbt.h"
#include "set_fixture.h"

namespace {

// Runs `body` in a child that opens its own store handles; the child's exit
// status is what `body` returns (0..255).
template <class Body>
pid_t ForkWithStore(const std::string& volume, Body body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    set_m own("db", volume, 0, false);
    int status = 250;
    if (own.OpenSetDB() == 0) {
        status = body(own);
        own.CloseSetDB();
    }
    _exit(status);
}

// A child that claims `key` and then evaluates for ever, until killed; its
// pid once the claim is made, -1 when the claim failed.
pid_t ForkClaimHolder(const std::string& volume, const std::string& key) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t holder = ForkWithStore(volume, [&](set_m& s) {
        int state = 9;
        const int rc = s.Set_start(key, state);
        const char c = (rc == 0 && state == 0) ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        return 0;
    });
    char c = 0;
    const bool claimed = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    close(ready[1]);
    if (claimed) return holder;
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    return -1;
}

int ExitStatus(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST_F(SetStoreTest, EightProcessesGetDistinctSetNumbers) {
    std::vector<pid_t> kids;
    for (int i = 0; i < 8; ++i) {
        kids.push_back(ForkWithStore(vol.path(), [i](set_m& s) {
            std::vector<set_post_t> hits(50, set_post_t(1, static_cast<q_rec_t>(i), 1.0f));
            q_rec_t n = 0;
            for (int round = 0; round < 5; ++round)  // the later stores repeat the key
                if (s.Set_insert("key" + std::to_string(i), "q", 0, hits, "", "", n) != 0) return 251;
            return static_cast<int>(n);
        }));
    }
    std::multiset<int> numbers;
    for (pid_t k : kids) numbers.insert(ExitStatus(k));
    EXPECT_EQ(numbers, (std::multiset<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    unsigned cur = 0, ts = 0;
    ASSERT_EQ(store.get_cur_setnumber(cur), 0);
    ASSERT_EQ(store.get_time_sequence(ts), 0);
    EXPECT_EQ(cur, 8u);
    EXPECT_EQ(ts, 40u);
}

// A holder killed while this process saw it running loses its claim: at
// once when it is reaped, and when it is left unreaped as soon as this
// process no longer trusts its reading of it running.
TEST_F(SetStoreTest, ClaimOfAKilledProcessDoesNotBlock) {
    const struct {
        const char* key;
        bool reaped;
    } cases[] = {{"reaped", true}, {"unreaped", false}};
    for (const auto& c : cases) {
        const pid_t holder = ForkClaimHolder(vol.path(), c.key);
        ASSERT_GT(holder, 0);
        int state = 9;
        ASSERT_EQ(store.Set_start(c.key, state), 0);
        EXPECT_EQ(state, 1) << c.key;  // its owner is alive

        kill(holder, SIGKILL);
        siginfo_t info{};
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(holder), &info, WEXITED | (c.reaped ? 0 : WNOWAIT)), 0);
        ASSERT_EQ(store.Set_start(c.key, state), 0);
        for (int tries = 0; !c.reaped && state == 1 && tries < 2000; ++tries) {
            usleep(1000);
            ASSERT_EQ(store.Set_start(c.key, state), 0);
        }
        EXPECT_EQ(state, 0) << c.key;  // taken over
        ASSERT_EQ(store.Set_start(c.key, state), 0);
        EXPECT_EQ(state, 1) << c.key;  // and now held by this process
        if (!c.reaped) waitpid(holder, nullptr, 0);
        EXPECT_EQ(store.Set_finish(c.key, 0), 0);
    }
}

// A holder that ended but is not yet reaped still has its pid: it can
// finish nothing, and its claim is taken over.
TEST_F(SetStoreTest, ClaimOfAnEndedUnreapedProcessIsTakenOver) {
    const pid_t holder = ForkWithStore(vol.path(), [](set_m& s) {
        int state = 9;
        return s.Set_start("ended", state) == 0 && state == 0 ? 0 : 1;
    });
    siginfo_t info{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(holder), &info, WEXITED | WNOWAIT), 0);  // ended, left unreaped
    ASSERT_EQ(info.si_status, 0);
    int state = 9;
    ASSERT_EQ(store.Set_start("ended", state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(ExitStatus(holder), 0);
    EXPECT_EQ(store.Set_finish("ended", 0), 0);
}

// A process forked after the store object was made, as the server's workers
// are: it reopens the inherited object's store for itself.
template <class Body>
pid_t ForkSharing(set_m& store, Body body) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    _exit(store.OpenSetDB() == 0 ? body(store) : 250);
}

// A process that finds a key claimed pauses until the holder has news for
// it: the set stored after the claim's release, the claim released after
// its set was found, or a failure recorded. The waiter's pause is an hour,
// so a missed wake-up leaves the test to the runner's time limit; after it
// the waiter claims the key and finds the set, or reads the failure.
TEST_F(SetStoreTest, AWaiterForAClaimWakesWhenTheHolderHasNews) {
    struct Case {
        const char* what;
        bool storedBefore;                                      // the set is stored before the claim
        std::function<void(set_m&, const std::string&)> holder;  // after the claim, with the waiter paused
        int claimAfter;                                         // the waiter's next Set_start state
    };
    const Case cases[] = {
        {"set stored after the release", false,
         [](set_m& s, const std::string& key) {
             ASSERT_EQ(s.Set_finish(key, 0), 0);
             std::vector<set_post_t> hits = {{1, 7, 1.0f}};
             q_rec_t n = 0;
             ASSERT_EQ(s.Set_insert(key, "q", 1, hits, "", "", n), 0);
         },
         SET_STATE_FREE},
        {"released after its set was found", true,
         [](set_m& s, const std::string& key) {
             q_rec_t n = 0;
             unsigned df = 0, est = 0;
             ASSERT_EQ(s.Set_find(key, n, df, est), 0);
             ASSERT_NE(n, 0u);
             ASSERT_EQ(s.Set_finish(key, 0), 0);
         },
         SET_STATE_FREE},
        {"failure recorded", false, [](set_m& s, const std::string& key) { ASSERT_EQ(s.Set_finish(key, 2), 0); },
         SET_STATE_OUT_OF_MEMORY},
    };
    int round = 0;
    for (const Case& c : cases) {
        const std::string key = "wake " + std::to_string(round++);
        if (c.storedBefore) Store(key, 1);
        int state = 9;
        ASSERT_EQ(store.Set_start(key, state), 0) << c.what;
        ASSERT_EQ(state, SET_STATE_FREE) << c.what;
        int paused[2];
        ASSERT_EQ(pipe(paused), 0);
        const pid_t waiter = ForkSharing(store, [&](set_m& s) {
            int busy = 9;
            if (s.Set_start(key, busy) != 0 || busy != SET_STATE_EVALUATING) return 251;
            (void)!write(paused[1], "p", 1);
            s.wait_claim(std::chrono::hours(1));
            int next = 9;
            if (s.Set_start(key, next) != 0) return 252;
            if (next != SET_STATE_FREE) return next == c.claimAfter ? 0 : 253;
            q_rec_t n = 0;
            unsigned df = 0, est = 0;
            if (s.Set_find(key, n, df, est) != 0 || n == 0 || df != 1) return 254;
            return s.Set_finish(key, 0) == 0 ? 0 : 255;
        });
        char p = 0;
        ASSERT_EQ(read(paused[0], &p, 1), 1) << c.what;
        close(paused[0]);
        close(paused[1]);
        c.holder(store, key);
        EXPECT_EQ(ExitStatus(waiter), 0) << c.what;
    }
}

TEST_F(SetStoreTest, DumpListsTheFiveTables) {
    if (!ProgramOnPath("db5.3_dump")) GTEST_SKIP() << "db5.3-util not installed";
    Store("A", 2);
    int state = 0;
    ASSERT_EQ(store.Set_start("A", state), 0);  // the owner record lives in WORK_TABLE
    std::string out;
    ASSERT_EQ(RunProgram({"db5.3_dump", "-l", vol.file("set/db.SET")}, out), 0);
    std::vector<std::string> names;
    size_t at = 0;
    while (at < out.size()) {
        size_t nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        if (nl > at) names.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"QUERY_TABLE", "SETNUM_TABLE", "SETPOST_TABLE", "TS_TABLE", "WORK_TABLE"}));
}

// The owner's identity is read once per process: a child forked after this
// process made a claim records its own, so its live claim is not taken over.
TEST_F(SetStoreTest, ClaimOfAChildForkedAfterAClaimRecordsTheChild) {
    int state = 9;
    ASSERT_EQ(store.Set_start("parent", state), 0);
    ASSERT_EQ(state, 0);
    const pid_t holder = ForkClaimHolder(vol.path(), "child");
    ASSERT_GT(holder, 0);
    ASSERT_EQ(store.Set_start("child", state), 0);
    EXPECT_EQ(state, 1);  // held by the living child
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    ASSERT_EQ(store.Set_start("child", state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(store.Set_finish("child", 0), 0);
    EXPECT_EQ(store.Set_finish("parent", 0), 0);
}

namespace {

constexpr int kSharedKeys = 20;

std::string SharedKey(int k) { return "shared" + std::to_string(k); }

// Key k's hits: the same for every process that evaluates it.
std::vector<set_post_t> SharedHits(int k) {
    std::vector<set_post_t> hits;
    for (int i = 0; i <= k; ++i) hits.emplace_back(static_cast<std::int16_t>(k + 1), static_cast<q_rec_t>(i), i * 0.5f);
    return hits;
}

// The engine's calling protocol for one retrieval of key k: claim (asking
// again after a pause while another process holds it), look up, release,
// and store when nothing was found. Adds the stores made to `inserts`; 0 or a failing code.
int RetrieveShared(set_m& s, int k, int& inserts) {
    const std::string key = SharedKey(k);
    int state = SET_STATE_EVALUATING;
    while (state == SET_STATE_EVALUATING) {
        if (int rc = s.Set_start(key, state)) return rc;
        if (state == SET_STATE_EVALUATING) usleep(200);
    }
    if (state != SET_STATE_FREE) return -1;
    q_rec_t found = 0;
    unsigned df = 0, est = 0;
    if (int rc = s.Set_find(key, found, df, est); rc != 0 && rc != -8105) return rc;
    if (int rc = s.Set_finish(key, SET_STATE_FREE)) return rc;
    if (found != 0) return 0;
    ++inserts;
    return s.Set_insert(key, "query " + key, 100u + k, SharedHits(k), "stop " + key, "terms " + key, found);
}

}  // namespace

// Eight processes running the same retrievals in the same order at once
// leave the store as one process running them alone does: the same set
// number for each key, the same meta records and hit arrays byte for byte,
// one stamp per store, every claim released, and the dirty rule over them.
TEST_F(SetStoreTest, EightProcessesOnTheSameKeysStoreWhatOneProcessStores) {
    std::vector<pid_t> kids;
    for (int i = 0; i < 8; ++i) {
        kids.push_back(ForkWithStore(vol.path(), [](set_m& s) {
            int inserts = 0;
            for (int k = 0; k < kSharedKeys; ++k)
                if (RetrieveShared(s, k, inserts) != 0) return 251;
            return inserts;
        }));
    }
    unsigned inserts = 0;
    for (pid_t k : kids) {
        const int status = ExitStatus(k);
        ASSERT_GE(status, 0);
        ASSERT_LE(status, kSharedKeys);
        inserts += static_cast<unsigned>(status);
    }
    ASSERT_GE(inserts, static_cast<unsigned>(kSharedKeys));

    TempDir aloneDir;
    set_m alone("db", aloneDir.path(), 0, false);
    ASSERT_EQ(alone.CreateSetDB(), 0);
    ASSERT_EQ(alone.OpenSetDB(), 0);
    int aloneInserts = 0;
    for (int k = 0; k < kSharedKeys; ++k) ASSERT_EQ(RetrieveShared(alone, k, aloneInserts), 0);
    ASSERT_EQ(aloneInserts, kSharedKeys);

    unsigned cur = 0, ts = 0;
    ASSERT_EQ(store.get_cur_setnumber(cur), 0);
    ASSERT_EQ(store.get_time_sequence(ts), 0);
    EXPECT_EQ(cur, static_cast<unsigned>(kSharedKeys));
    EXPECT_EQ(ts, inserts);  // each store took a stamp of its own
    std::set<std::uint32_t> stamps;
    for (int k = 0; k < kSharedKeys; ++k) {
        const std::string key = SharedKey(k);
        const std::string q = Record(store.SETDB.QUERY_DB, key.data(), key.size());
        const std::string qa = Record(alone.SETDB.QUERY_DB, key.data(), key.size());
        ASSERT_EQ(q.size(), 16u) << key;
        EXPECT_EQ(q.substr(0, 12), qa.substr(0, 12)) << key;  // counts and set number
        std::uint32_t stamp = 0, number = 0;
        std::memcpy(&number, q.data() + 8, 4);
        std::memcpy(&stamp, q.data() + 12, 4);
        EXPECT_EQ(number, static_cast<std::uint32_t>(k + 1)) << key;
        EXPECT_LT(stamp, ts) << key;
        stamps.insert(stamp);
        unsigned char nkey[4];
        std::memcpy(nkey, &number, 4);
        EXPECT_EQ(Record(store.SETDB.SETNUM_DB, nkey, 4), Record(alone.SETDB.SETNUM_DB, nkey, 4)) << key;
        db_recno_t recno = number;
        EXPECT_EQ(Record(store.SETDB.SETPOST_DB, &recno, sizeof recno),
                  Record(alone.SETDB.SETPOST_DB, &recno, sizeof recno))
            << key;
    }
    EXPECT_EQ(stamps.size(), static_cast<std::size_t>(kSharedKeys));
    DBC* cursor = nullptr;
    ASSERT_EQ(store.SETDB.WORK_DB->cursor(store.SETDB.WORK_DB, nullptr, &cursor, 0), 0);
    DBT k = bdb::dbt_out(), d = bdb::dbt_out();
    EXPECT_EQ(cursor->get(cursor, &k, &d, DB_NEXT), DB_NOTFOUND);  // no claim left
    cursor->close(cursor);

    ASSERT_EQ(store.RefreshSetDB(), 0);
    for (int k = 0; k < kSharedKeys; ++k) {
        q_rec_t found = 9;
        unsigned df = 9, est = 9;
        EXPECT_EQ(store.Set_find(SharedKey(k), found, df, est), -8105);
        EXPECT_EQ(found, 0u);
    }
    EXPECT_EQ(alone.CloseSetDB(), 0);
}
