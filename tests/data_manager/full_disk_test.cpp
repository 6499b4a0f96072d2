// A full disk, without mounting anything: a writer whose file-size limit
// (RLIMIT_FSIZE, SIGXFSZ ignored) makes writes past it fail with EFBIG.
// Every failure is reported as a code; in logging mode what was
// acknowledged stays readable, and in concurrent-store mode a volume whose
// pages could not all be written is not served as if it were whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ftw.h>

#include "support/dm_test_support.h"

using dm_test::make_doc;
using dm_test::Volume;

namespace {

off_t g_largest = 0;

int note_size(const char*, const struct stat* st, int type, struct FTW*) {
    if (type == FTW_F && st->st_size > g_largest) g_largest = st->st_size;
    return 0;
}

// The largest data or log file of the volume now (the environment's region
// files are mapped, sized once at the open).
off_t largest_file(const std::string& dir) {
    g_largest = 0;
    ::nftw((dir + "/data").c_str(), note_size, 16, FTW_PHYS);
    ::nftw((dir + "/log").c_str(), note_size, 16, FTW_PHYS);
    return g_largest;
}

// 20 KB of text: the log file is made 10 MB long at once, so the data files
// are what outgrows the limit; large documents get there in a few hundred
// appends.
std::string big_body() { return std::string(20000, 'x'); }

struct Report {
    int acknowledged = 0;  // appends that returned 0
    int append_rc = 0;     // the first failing append's code, 0 when none failed
    int close_rc = 0;      // CloseDatabase's result
};

// The writer: opens the volume, lowers its file-size limit to `room` bytes
// above the largest file, appends until an append fails (at most `most`),
// then closes. One line per acknowledged key on `ack`, then the report.
[[noreturn]] void writer(const std::string& dir, bool logging, off_t room, int most, int ack) {
    int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        ::dup2(devnull, STDOUT_FILENO);
    }
    ::signal(SIGXFSZ, SIG_IGN);
    DataManager dm(dir, logging);
    if (dm.OpenDatabase("db") != 0 || dm.OpenTable("t", true) != 0) _exit(2);
    struct rlimit lim;
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(largest_file(dir) + room);
    if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(3);
    Report r;
    const std::string body = big_body();
    for (int i = 0; i < most; ++i) {
        q_rec_t did = 0;
        int rc = dm.OnlineAppendDocument(
            make_doc({{"ID", "K" + std::to_string(i)}, {"BODY", body + " w" + std::to_string(i)}}), did);
        if (rc != 0) {
            r.append_rc = rc;
            break;
        }
        ++r.acknowledged;
    }
    r.close_rc = dm.CloseDatabase();
    if (::write(ack, &r, sizeof r) != sizeof r) _exit(4);
    _exit(0);
}

Report run_writer(const std::string& dir, bool logging, off_t room, int most) {
    Report r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    pid_t pid = ::fork();
    if (pid < 0) return r;
    if (pid == 0) {
        ::close(fds[0]);
        writer(dir, logging, room, most, fds[1]);
    }
    ::close(fds[1]);
    r.acknowledged = -1;
    if (::read(fds[0], &r, sizeof r) != sizeof r) r.acknowledged = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return r;
}

}  // namespace

TEST(FullDisk, LoggingModeReportsTheFailureAndKeepsWhatWasAcknowledged) {
    Volume v(dm_test::kKeyedBody, true);
    ASSERT_EQ(v.status(), 0);
    v.close();
    Report r = run_writer(v.dir(), true, 256 * 1024, 5000);
    ASSERT_GE(r.acknowledged, 0) << "the writer did not report";
    EXPECT_NE(r.append_rc, 0) << "5000 appends of 20 KB fitted in 256 KB";
    EXPECT_GT(r.acknowledged, 0);

    ASSERT_EQ(v.reopen(), 0) << v.dm().m_errmsg;
    EXPECT_EQ(dm_test::check_consistency(v.dm()), "");
    for (int i = 0; i < r.acknowledged; ++i) {
        short tid = 0;
        q_rec_t did = 0;
        ASSERT_EQ(v.dm().OnlineGetDocumentIdTable("t", make_doc({{"ID", "K" + std::to_string(i)}}), tid, did), 0) << i;
        std::vector<section_t> doc;
        ASSERT_EQ(v.dm().rm->ReadDocument(nullptr, v.dm().m_table_handler, v.dm().m_table_schema, did, doc), 0) << i;
        EXPECT_EQ(dm_test::value_of(doc, "BODY"), big_body() + " w" + std::to_string(i));
    }
}

TEST(FullDisk, ConcurrentStoreModeNeverReportsLostPagesAsSuccess) {
    Volume v(dm_test::kKeyedBody, false);
    ASSERT_EQ(v.status(), 0);
    v.close();
    // The cache holds the acknowledged documents' pages until the close,
    // whose flush cannot write them all.
    Report r = run_writer(v.dir(), false, 64 * 1024, 400);
    ASSERT_GE(r.acknowledged, 0) << "the writer did not report";
    EXPECT_GT(r.acknowledged, 3);
    EXPECT_EQ(r.close_rc, -5107) << r.acknowledged << " appends, the first failure " << r.append_rc;
    // Pages that did not reach the files: the volume is refused, not served.
    DataManager dm(v.dir(), false);
    EXPECT_EQ(dm.OpenDatabase("db"), -5105);
    EXPECT_NE(dm.m_errmsg.find("db_env_init"), std::string::npos) << dm.m_errmsg;
}
