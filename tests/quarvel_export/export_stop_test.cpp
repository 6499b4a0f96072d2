// quarvel_export stopped while it has the volume open: its output pipe
// closed under it (as by "| head -1"), Ctrl-C, SIGTERM. It closes the volume
// after the document in hand and ends non-zero, and the next dump opens the
// volume.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "common/test_programs.h"
#include "qsm/qsm.h"
#include "support/export_volume.h"
#include "support/tool_support.h"

namespace {

// Whether a live process has the volume open, asked until it has (bounded).
bool WaitAttached(const std::string& vol) {
    qsm_m q;
    for (int i = 0; i < 20000; ++i) {
        bool in_use = false;
        if (q.volume_in_use(vol, in_use) == 0 && in_use) return true;
        ::usleep(1000);
    }
    return false;
}

TEST(ExportStop, ClosedPipeCtrlCAndSigtermLeaveTheVolumeOpenable) {
    struct Case {
        const char* name;
        int signo;  // 0: the output pipe is closed
    };
    for (const Case& c : {Case{"closed pipe", 0}, Case{"SIGINT", SIGINT}, Case{"SIGTERM", SIGTERM}}) {
        SCOPED_TRACE(c.name);
        ExportVolume v;
        ASSERT_EQ(v.status, 0);
        // Enough documents that the progress lines fill the pipe while the
        // table is open.
        ASSERT_EQ(v.bulk_memos(3000), 0);
        PipedProgram p(ToolPath("quarvel_export"), {"-v", v.vol, "-t", "MEMOS"}, v.base);
        ASSERT_TRUE(p.started());
        // The directories block is written with the volume closed; the next
        // output comes from the table's export.
        ASSERT_TRUE(p.ReadUntil("DISTRIBUTION DIRECTORY = ")) << p.output();
        if (c.signo == 0) {
            p.CloseOutput();
        } else {
            ASSERT_TRUE(WaitAttached(v.vol));
            ASSERT_EQ(::kill(p.pid(), c.signo), 0);
        }
        const int status = p.Finish();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + (c.signo == 0 ? SIGPIPE : c.signo));
        // Stopped part way, not run to the end.
        const std::string data = v.bundle("data/MEMOS.export.000000001.dat");
        std::size_t docs = 0;
        for (std::size_t at = data.find("@DOCUMENT\n"); at != std::string::npos; at = data.find("@DOCUMENT\n", at + 1))
            ++docs;
        EXPECT_LT(docs, 3000u);

        qsm_m q;
        env_stat_t st(-1, true);
        ASSERT_EQ(q.read_env_stat_file(v.vol, st), 0);
        EXPECT_EQ(st.num_of_process, 0);
        std::string out;
        EXPECT_EQ(RunTool("quarvel_dump", {"-c", "-h", v.vol, "-n", "lib"}, out), 0) << out;
        EXPECT_NE(out.find("MEMOS"), std::string::npos) << out;
    }
}

}  // namespace
