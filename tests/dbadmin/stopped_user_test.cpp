// A load after a process that had the volume open ended without closing
// it: a dump whose output pipe was closed under it (as by "| head -1"), and
// a logging-mode process killed outright. Neither is using the volume, so
// the load runs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "common/test_programs.h"
#include "common/volume_holder.h"
#include "support/load_volume.h"

namespace {

std::string documents(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i)
        text += "@DOCUMENT\n#ID=" + std::to_string(i) + "\n#TITLE=a title long enough to fill the pipe soon\n";
    return text;
}

TEST(DBAdminStoppedUser, LoadRunsAfterAReaderCutOffAndAKilledLoggingProcess) {
    LoadVolume v;
    std::string out;
    ASSERT_EQ(v.run({"-l", "-s", v.tagged_loader(v.data("data/a.txt", documents(1000, 300)))}, out), 0) << out;

    // The dump of the documents, its pipe closed after the first line.
    {
        PipedProgram dump(std::string(QUARVEL_BUILD_DIR) + "/src/tools/quarvel_dump/quarvel_dump",
                          {"-d", "-h", v.vol, "-n", "lib", "-t", "books"});
        ASSERT_TRUE(dump.started());
        ASSERT_TRUE(dump.ReadUntil("\n"));
        dump.CloseOutput();
        const int status = dump.Finish();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
    }
    out.clear();
    EXPECT_EQ(v.run({"-l", "-s", v.tagged_loader(v.data("data/b.txt", documents(2000, 2)))}, out), 0) << out;
    EXPECT_NE(out.find("Successful!!!"), std::string::npos) << out;

    // A process killed with the volume open in logging mode: its count is
    // recovered by the next open.
    {
        VolumeHolder killed(v.vol, "lib", true);
        ASSERT_TRUE(killed.ok());
        killed.Kill();
    }
    out.clear();
    EXPECT_EQ(v.run({"-l", "-s", v.tagged_loader(v.data("data/c.txt", documents(3000, 2)))}, out), 0) << out;
    EXPECT_NE(out.find("Successful!!!"), std::string::npos) << out;
    EXPECT_EQ(v.documents().size(), 304u);
}

}  // namespace
