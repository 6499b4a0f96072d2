// Several writer processes on one volume at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/qsm_test_volume.h"

namespace {

// Runs `children` processes of body(index, start) and waits for them; false
// when one did not exit with 0. start() returns once every child runs, so
// that their writes overlap.
template <class Body>
bool run_children(int children, Body body) {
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
            _exit(body(i, start));
        }
        pids.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    bool ok = true;
    for (pid_t pid : pids) {
        int status = 0;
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
        EXPECT_EQ(n, static_cast<unsigned long>(kWriters * (kDocs - (kDocs + 2) / 3)));
    }
}
