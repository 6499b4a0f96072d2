// A writer killed with SIGKILL in logging mode: after recovery the volume
// is consistent and shows exactly the operations it committed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "support/dm_test_support.h"

using dm_test::make_doc;
using dm_test::Volume;

namespace {

struct op_t {
    char kind;  // 'a' append, 'u' update, 'd' delete
    std::string key;
    std::string body;
};

typedef std::map<std::string, std::string> model_t;  // key -> BODY

std::vector<op_t> make_ops(int n) {
    std::mt19937 rng(5);
    const char* words[] = {"north", "south", "east", "west", "up", "down"};
    std::vector<op_t> ops;
    std::vector<std::string> live;
    int next = 0;
    for (int i = 0; i < n; ++i) {
        std::string body;
        for (unsigned w = 0; w < 1 + rng() % 4; ++w) body += std::string(w ? " " : "") + words[rng() % 6];
        unsigned r = rng() % 10;
        if (r < 5 || live.empty()) {
            ops.push_back({'a', "K" + std::to_string(next++), body});
            live.push_back(ops.back().key);
        } else {
            std::size_t at = rng() % live.size();
            ops.push_back({r < 8 ? 'u' : 'd', live[at], body});
            if (r >= 8) live.erase(live.begin() + static_cast<long>(at));
        }
    }
    return ops;
}

void apply(model_t& m, const op_t& op) {
    if (op.kind == 'd')
        m.erase(op.key);
    else
        m[op.key] = op.body;
}

int run_op(DataManager& dm, const op_t& op) {
    if (op.kind == 'a') {
        q_rec_t did = 0;
        return dm.OnlineAppendDocument(make_doc({{"ID", op.key}, {"BODY", op.body}}), did);
    }
    short tid = 0;
    q_rec_t did = 0;
    int rc = dm.OnlineGetDocumentIdTable("t", make_doc({{"ID", op.key}}), tid, did);
    if (rc != 0) return rc;
    if (op.kind == 'u') return dm.OnlineUpdateDocument(did, make_doc({{"BODY", op.body}}));
    return dm.OnlineDeleteDocument(did);
}

// The child: its own session and its own handles; one byte per committed
// operation on the pipe.
[[noreturn]] void writer(const std::string& dir, const std::vector<op_t>& ops, int ack) {
    setsid();
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, STDOUT_FILENO);
    DataManager dm(dir, true);
    if (dm.OpenDatabase("db") != 0 || dm.OpenTable("t", true) != 0) _exit(2);
    for (const op_t& op : ops) {
        if (run_op(dm, op) != 0) _exit(3);
        char b = 1;
        if (write(ack, &b, 1) != 1) _exit(4);
    }
    _exit(0);
}

model_t visible(DataManager& dm) {
    model_t m;
    for (const auto& [key, e] : dm_test::all_keys(dm)) {
        std::vector<section_t> doc;
        dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, e.DID, doc);
        std::string k = dm_test::value_of(doc, "ID");
        m[k] = dm_test::value_of(doc, "BODY");
    }
    return m;
}

TEST(CrashRecovery, KilledWriterLeavesExactlyItsCommittedOperations) {
    const std::vector<op_t> ops = make_ops(200);
    for (int k : {1, 6, 23, 50}) {
        SCOPED_TRACE("killed after " + std::to_string(k) + " operations");
        Volume v(dm_test::kKeyedBody, true);
        ASSERT_EQ(v.status(), 0);
        v.close();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writer(v.dir(), ops, fds[1]);
        }
        close(fds[1]);
        int acks = 0;
        // Bounded wait: 30 s without progress ends the run.
        while (acks < k) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 30000) <= 0) break;
            char buf[64];
            ssize_t n = read(fds[0], buf, std::min<ssize_t>(sizeof buf, k - acks));
            if (n <= 0) break;
            acks += static_cast<int>(n);
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_EQ(acks, k) << "writer stopped early, status " << status;
        // The writer may have committed more before the kill landed; its
        // acknowledgements are still in the pipe.
        char buf[64];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) acks += static_cast<int>(n);
        close(fds[0]);
        ASSERT_LT(acks, static_cast<int>(ops.size()));

        ASSERT_EQ(v.reopen(), 0) << v.dm().m_errmsg;
        EXPECT_EQ(dm_test::check_consistency(v.dm()), "");
        model_t after_k, after_next;
        for (int i = 0; i < acks; ++i) apply(after_k, ops[static_cast<std::size_t>(i)]);
        after_next = after_k;
        apply(after_next, ops[static_cast<std::size_t>(acks)]);
        const model_t seen = visible(v.dm());
        // Every acknowledged operation is there; the one under way when the
        // kill came (committed or not, unacknowledged) is whole or absent.
        EXPECT_TRUE(seen == after_k || seen == after_next)
            << "acknowledged " << acks << ", documents visible: " << seen.size();
    }
}

}  // namespace
