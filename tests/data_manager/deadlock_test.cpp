// Writers and readers of one table in logging mode at once: lock cycles
// between them are broken by Berkeley DB's deadlock detector, so every
// operation commits or fails with a code, none waits forever, and the
// volume stays consistent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "support/dm_test_support.h"

using dm_test::make_doc;
using dm_test::Volume;

namespace {

const int kKeys = 12;

std::string key_of(unsigned n) { return "K" + std::to_string(n % kKeys); }

// One writer: appends, updates and deletes over a small set of keys shared
// with the other writers. Exit status 0 when every operation returned.
[[noreturn]] void writer(const std::string& dir, unsigned seed, int ops) {
    std::mt19937 rng(seed);
    DataManager dm(dir, true);
    if (dm.OpenDatabase("db") != 0 || dm.OpenTable("t", true) != 0) _exit(2);
    const char* words[] = {"red", "green", "blue", "amber", "grey"};
    for (int i = 0; i < ops; ++i) {
        const std::string key = key_of(rng());
        const std::string body = std::string(words[rng() % 5]) + " " + words[rng() % 5];
        q_rec_t did = 0;
        short tid = 0;
        switch (rng() % 3) {
            case 0: dm.OnlineAppendDocument(make_doc({{"ID", key}, {"BODY", body}}), did); break;
            case 1:
                if (dm.OnlineGetDocumentIdTable("t", make_doc({{"ID", key}}), tid, did) == 0)
                    dm.OnlineUpdateDocument(did, make_doc({{"BODY", body}}));
                break;
            default:
                if (dm.OnlineGetDocumentIdTable("t", make_doc({{"ID", key}}), tid, did) == 0)
                    dm.OnlineDeleteDocument(did);
        }
    }
    _exit(dm.CloseDatabase() == 0 ? 0 : 3);
}

// One plain reader: key lookups and document reads without a transaction.
[[noreturn]] void reader(const std::string& dir, unsigned seed, int ops) {
    std::mt19937 rng(seed);
    DataManager dm(dir, true);
    if (dm.OpenDatabase("db") != 0 || dm.OpenTable("t", false) != 0) _exit(2);
    for (int i = 0; i < ops; ++i) {
        q_rec_t did = 0;
        short tid = 0;
        if (dm.OnlineGetDocumentIdTable("t", make_doc({{"ID", key_of(rng())}}), tid, did) != 0) continue;
        std::vector<section_t> doc;
        dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, did, doc);
    }
    _exit(dm.CloseDatabase() == 0 ? 0 : 3);
}

// Waits for the children for at most `limit`; the ones still running then
// are killed. The number of children that ended with status 0.
int wait_bounded(const std::vector<pid_t>& pids, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int clean = 0;
    std::vector<pid_t> left = pids;
    while (!left.empty() && std::chrono::steady_clock::now() < end) {
        for (auto it = left.begin(); it != left.end();) {
            int status = 0;
            if (::waitpid(*it, &status, WNOHANG) == *it) {
                clean += WIFEXITED(status) && WEXITSTATUS(status) == 0;
                it = left.erase(it);
            } else {
                ++it;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (pid_t pid : left) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return clean;
}

struct Mix {
    const char* name;
    int writers;
    int readers;
};

}  // namespace

TEST(Deadlocks, MixedWritersAndReadersNeverHang) {
    for (const Mix& m : {Mix{"three mixed writers", 3, 0}, Mix{"one writer and two readers", 1, 2}}) {
        SCOPED_TRACE(m.name);
        Volume v(dm_test::kKeyedBody, true);
        ASSERT_EQ(v.status(), 0);
        for (int k = 0; k < kKeys; k += 2) {
            q_rec_t did = 0;
            ASSERT_EQ(v.dm().OnlineAppendDocument(make_doc({{"ID", key_of(k)}, {"BODY", "red blue"}}), did), 0);
        }
        v.close();
        std::vector<pid_t> pids;
        for (int i = 0; i < m.writers + m.readers; ++i) {
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                int devnull = ::open("/dev/null", O_WRONLY);
                if (devnull >= 0) ::dup2(devnull, STDOUT_FILENO);
                if (i < m.writers) writer(v.dir(), 11u + static_cast<unsigned>(i), 150);
                reader(v.dir(), 31u + static_cast<unsigned>(i), 600);
            }
            pids.push_back(pid);
        }
        EXPECT_EQ(wait_bounded(pids, std::chrono::seconds(120)), static_cast<int>(pids.size()))
            << "a process hung or failed";
        ASSERT_EQ(v.reopen(), 0) << v.dm().m_errmsg;
        EXPECT_EQ(dm_test::check_consistency(v.dm()), "");
    }
}
