// The server reads its volume into the shared cache after its start: the
// requests that come meanwhile are answered as a warm server answers them,
// an online write goes through, the reading child is reaped once done, and
// a stop right after the start leaves no process of the server behind.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <db.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/requests.h"

using namespace server_test;

namespace {

struct Process {
    pid_t pid;
    char state;
};

// The processes whose parent is `parent`, from /proc.
std::vector<Process> ChildrenOf(pid_t parent) {
    std::vector<Process> found;
    DIR* d = opendir("/proc");
    if (d == nullptr) return found;
    while (dirent* e = readdir(d)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        char state = 0;
        pid_t ppid = 0;
        if (pid > 0 && ProcessState(pid, state, ppid) && ppid == parent) found.push_back({pid, state});
    }
    closedir(d);
    return found;
}

// Waits (bounded) until the server has only its workers and its busy
// checker as children, none of them a zombie: the warm-up child has ended
// and was reaped.
bool WarmupReaped(pid_t server, std::size_t workers) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::vector<Process> kids = ChildrenOf(server);
        bool zombie = false;
        for (const Process& p : kids) zombie = zombie || p.state == 'Z';
        if (!zombie && kids.size() == workers + 1) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct FileReads {
    uint64_t pages_in = 0;
    uint64_t page_size = 0;
};

// The pages of each file that the volume's environment cache has read in,
// by file name (empty when the environment cannot be joined).
std::map<std::string, FileReads> PagesReadIn(const Volume& v) {
    std::map<std::string, FileReads> read;
    DB_ENV* env = nullptr;
    if (db_env_create(&env, 0) != 0) return read;
    DB_MPOOL_FSTAT** files = nullptr;
    if (env->open(env, v.db.c_str(), 0, 0) == 0 && env->memp_stat(env, nullptr, &files, 0) == 0 && files) {
        for (DB_MPOOL_FSTAT** f = files; *f != nullptr; ++f) read[(*f)->file_name] = {(*f)->st_page_in, (*f)->st_pagesize};
        free(files);
    }
    env->close(env, 0);
    return read;
}

const std::vector<std::string> kQueries = {"BODY:apple",           "BODY:honey",
                                           "BODY:apple AND BODY:pie", "BODY:plum OR BODY:jam",
                                           "BODY:cherry /N3 BODY:tart", "BODY:ch*",
                                           "BODY:\"apple pie\""};

std::vector<RetrievalSeen> AskAll(const Volume& v) {
    std::vector<RetrievalSeen> seen;
    for (const std::string& q : kQueries)
        for (int method : {0, 2}) seen.push_back(AskFirstPage(v, q, method));
    return seen;
}

// A volume of a few megabytes: table T of schema S.
void Fill(Volume& v) {
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"), 0);
    std::mt19937 rng(20261228);
    const std::vector<std::string> words = {"apple", "pie",   "cherry", "tart", "plum",  "jam",
                                            "bread", "honey", "chard",  "pear", "grape", "fig"};
    std::discrete_distribution<int> pick({8, 6, 4, 3, 2, 2, 1, 1, 2, 3, 3, 2});
    std::vector<Pairs> docs;
    for (int i = 0; i < 3000; ++i) {
        std::string body;
        for (int k = 20 + i % 40; k > 0; --k) body += (body.empty() ? "" : " ") + words[pick(rng)];
        docs.push_back({{"ID", "d" + std::to_string(i)}, {"BODY", body}});
    }
    ASSERT_EQ(AppendDocuments(v, "T", docs), 0);
}

}  // namespace

TEST(CacheWarmup, RequestsDuringTheWarmupAreAnsweredAsAWarmServerAnswersThem) {
    const int workers = 3;
    Volume v(workers);
    Fill(v);
    std::vector<RetrievalSeen> during, warm;
    {
        // Asked once the warm-up is over.
        Server s(v);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();
        ASSERT_TRUE(WarmupReaped(s.pid(), workers)) << s.Drain();
        // Before any request, every page of the index, table and posting
        // files was read into the cache once.
        const std::map<std::string, FileReads> read = PagesReadIn(v);
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(v.db + "/data")) {
            const std::string name = e.path().filename();
            const std::string ext = e.path().extension();
            if (ext != ".IDX" && ext != ".POST" && ext != ".DOC") continue;
            ++files;
            const auto it = read.find(name);
            ASSERT_NE(it, read.end()) << name;
            ASSERT_GT(it->second.page_size, 0u) << name;
            EXPECT_EQ(it->second.pages_in, e.file_size() / it->second.page_size) << name;
        }
        EXPECT_GE(files, 3);  // T.DOC and the index and postings of each section
        warm = AskAll(v);
        const Output out = s.Stop(SIGUSR1);
        EXPECT_EQ(out.status, 0) << out.out;
    }
    for (const RetrievalSeen& s : warm) EXPECT_EQ(s.process.substr(0, 17), "RETRIEVE_RESPONSE");
    EXPECT_EQ(warm[1].page.size(), 10u);  // "BODY:apple" under model 2
    {
        // A new start (the result sets are not kept), asked at once.
        Server s(v);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();
        during = AskAll(v);
        // An online append while the volume is being read.
        const Answer a = Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"ID", "w1"}, {"BODY", "quince tart"}})});
        EXPECT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
        EXPECT_EQ(AskFirstPage(v, "BODY:quince", 0).total, 1u);
        EXPECT_TRUE(WarmupReaped(s.pid(), workers)) << s.Drain();
        const Output out = s.Stop(SIGUSR1);
        EXPECT_EQ(out.status, 0) << out.out;
    }
    ASSERT_EQ(during.size(), warm.size());
    for (std::size_t i = 0; i < during.size(); ++i)
        EXPECT_EQ(during[i], warm[i]) << kQueries[i / 2] << " model " << (i % 2 ? 2 : 0) << ": " << during[i].total
                                      << " / " << warm[i].total;
}

TEST(CacheWarmup, StopRightAfterTheStartLeavesNoProcessBehind) {
    const int workers = 2;
    Volume v(workers);
    Fill(v);
    for (int signo : {SIGUSR1, SIGINT}) {
        Server s(v);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();
        const std::vector<Process> kids = ChildrenOf(s.pid());
        EXPECT_GE(kids.size(), std::size_t(workers + 1));
        const Output out = s.Stop(signo);
        EXPECT_EQ(out.status, 0) << out.out;
        for (const Process& p : kids) EXPECT_TRUE(kill(p.pid, 0) != 0 && errno == ESRCH) << "pid " << p.pid;
        EXPECT_NE(out.out.find("[MESSAGE]:quarveld has been terminated clearly.."), std::string::npos) << out.out;
    }
}
