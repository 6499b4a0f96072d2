// Several writer processes on one volume at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/index_docs.h"
#include "support/qsm_test_volume.h"

namespace {

// Runs `children` processes of body(index, start) and waits for them; false
// when one did not exit with 0. start() returns once every child runs, so
// that their writes overlap.
template <class Body>
bool run_children(int children, Body body) {
    // Nothing is ever written to the pipe, so a read on it blocks until the last write end is
    // closed and then returns 0. Each child closes its inherited copy first, and the parent closes
    // its own only after the last fork. A child that kept its write end open would hold up every
    // start(), its own included.
    int gate[2];
    if (::pipe(gate) != 0) return false;
    auto start = [&] {
        char b;
        return ::read(gate[0], &b, 1) == 0;
    };
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        pid_t pid = ::fork();
        if (pid < 0) return false;
        if (pid == 0) {
            ::close(gate[1]);
            // _exit leaves without running destructors or exit handlers, so a child doesn't tear
            // down its copy of the parent's volume or test state. The body's return value becomes
            // the exit status.
            _exit(body(i, start));
        }
        pids.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
        // waitpid stands before ok in the condition so that the remaining children are still
        // waited for after one has failed.
        ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok;
}

}  // namespace

TEST(ConcurrentWriters, DocumentCountKeepsEveryInsertAndDelete) {
    for (bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "logging" : "concurrent-store");
        TestVolume v;
        ASSERT_EQ(v.Open(logging), 0);
        ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("A", "QSTRING").schema), 0);
        const int kWriters = 4, kDocs = 150;
        // Each failing step returns its own number, but run_children only tells zero from the
        // rest. Every child opens the database itself, since Berkeley DB handles must not be used
        // across a fork.
        bool ok = run_children(kWriters, [&](int, auto& start) {
            qsm_m q;
            Q_TABLE_SCHEMA sc;
            Q_TABLEHandler t;
            if (q.OpenDatabase("testdb", v.dir.path(), logging) != 0 || q.OpenTable(nullptr, "T", sc, t) != 0) return 2;
            if (!start()) return 8;
            // The count alone, as fast as it goes, then whole documents.
            for (int i = 0; i < 250; ++i)
                if (q.IncreaseDocumentCount(nullptr, t) != 0 || q.DecreaseDocumentCount(nullptr, t) != 0) return 9;
            for (int i = 0; i < kDocs; ++i) {
                q_rec_t did = 0;
                DB_TXN* x = nullptr;
                // With logging, a document's insertion and its possible deletion share one
                // transaction. Without it x stays null and the calls run on their own, as the
                // counting loop above does in both modes.
                if (logging && q.BeginXct(nullptr, &x) != 0) return 3;
                if (q.InsertDocument(x, t, sc, {{"A", "doc"}}, did) != 0) return 4;
                // Every third document goes again.
                if (i % 3 == 0 && q.DeleteDocument(x, t, sc, did) != 0) return 5;
                if (x != nullptr && q.CommitXct(x) != 0) return 6;
            }
            return q.CloseTable(t) == 0 && q.CloseDatabase(v.dir.path()) == 0 ? 0 : 7;
        });
        ASSERT_TRUE(ok);
        unsigned long n = 0;
        ASSERT_EQ(v.q.DocumentCount(v.tbl, n), 0);
        // Each writer deletes at i = 0, 3, ..., 147, which is (150 + 2) / 3 = 50 documents, so 4 *
        // (150 - 50) = 400 remain. The paired increases and decreases add nothing; a lost update
        // would show as a difference.
        EXPECT_EQ(n, static_cast<unsigned long>(kWriters * (kDocs - (kDocs + 2) / 3)));
    }
}

TEST(ConcurrentWriters, ReadersDuringIndexWritesNeverSeeDamage) {
    // One writer appends to and deletes from one term's posting list while
    // two readers read it: a read that met the writer half-way is settled or
    // answered "busy" (-4137), never reported as damage (-4131).
    for (bool logging : {false, true}) {
        SCOPED_TRACE(logging ? "logging" : "concurrent-store");
        TestVolume v;
        ASSERT_EQ(v.Open(logging), 0);
        ASSERT_EQ(v.MakeTable("T", SchemaBuilder().Add("TEXT", "QSTRING", "INDEX_BY_TOKEN").schema), 0);
        // The table handler is taken by value, so the segment size of 1000 is set on a copy and
        // the caller's handler keeps its own. All processes open the index through this lambda and
        // so agree on the size.
        auto open_index = [&](qsm_m& q, Q_TABLEHandler t, Q_IDXHandler& idx) {
            t.df_in_segment = 1000;
            return q.OpenIndex(t, v.sc, "TEXT", bt_compare_t(3), idx);
        };
        {
            // Sixty documents are in the list before any child starts, so the readers find the
            // term from their first read. The index is closed again before the forks.
            Q_IDXHandler idx;
            ASSERT_EQ(open_index(v.q, v.tbl, idx), 0);
            for (q_rec_t did = 1; did <= 60; ++did)
                ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(did, {{"t", 1 + did % 3}})), 0);
            ASSERT_EQ(v.q.CloseIndex(idx), 0);
        }
        const int kRounds = 400;
        // Child 0 writes; children 1 and 2 read.
        bool ok = run_children(3, [&](int role, auto& start) {
            qsm_m q;
            Q_TABLE_SCHEMA sc;
            Q_TABLEHandler t;
            Q_IDXHandler idx;
            if (q.OpenDatabase("testdb", v.dir.path(), logging) != 0 || q.OpenTable(nullptr, "T", sc, t) != 0 ||
                open_index(q, t, idx) != 0)
                return 2;
            if (!start()) return 8;
            int result = 0;
            for (int i = 0; i < kRounds && result == 0; ++i) {
                if (role == 0) {
                    // The writer: one document more at the end, one less inside.
                    DB_TXN* x = nullptr;
                    if (logging && q.BeginXct(nullptr, &x) != 0) return 3;
                    // Round i appends document 61 + i and deletes 1 + i, so the list holds 60
                    // documents after each round. From round 60 on, the deleted ones are those
                    // appended earlier. The deletion passes the same 1 + did % 3 as the append did
                    // for that document.
                    const q_rec_t did = static_cast<q_rec_t>(61 + i);
                    if (q.AppendIndex(x, idx, indexDoc(did, {{"t", 1 + did % 3}})) != 0 ||
                        q.DeleteIndex(x, idx, indexDoc(static_cast<q_rec_t>(1 + i), {{"t", 1 + (1 + i) % 3}})) != 0)
                        result = 4;
                    if (x != nullptr && q.CommitXct(x) != 0) result = 5;
                    continue;
                }
                for (int r = 0; r < 5 && result == 0; ++r) {
                    postsize_t ps;
                    if (q.Exact_ResultLength(idx, "t", ps) != 0) return 6;
                    // The buffers follow the length just asked for: 12 bytes for each document, so
                    // 720 for 60 of them, and 4 for each unit of ttf. The writer may change the
                    // list between this and the reads below, which is the overlap under test.
                    std::vector<char> rank(ps.df * 12), loc(ps.ttf * 4);
                    int rc = q.Exact_Result(idx, "t", ps, rank.data(), loc.data());
                    // fetch_result is tried after a busy answer too, so both ways of reading meet
                    // the writer. Another error from the first call skips the second and is judged
                    // below.
                    if (rc == 0 || rc == -4137) rc = q.fetch_result(idx, "t", ps, rank.data(), loc.data());
                    // A busy answer doesn't end the loop. Damage gets its own result, 9.
                    if (rc != 0 && rc != -4137) result = rc == -4131 ? 9 : 7;
                }
            }
            q.CloseIndex(idx);
            q.CloseTable(t);
            q.CloseDatabase(v.dir.path());
            return result;
        });
        EXPECT_TRUE(ok);
    }
}
