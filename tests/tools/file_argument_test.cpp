// A file argument that is a directory, an empty file or a file that cannot
// be read gives a clear error and a failed run, never an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/test_files.h"
#include "common/test_programs.h"
#include "support/tool_support.h"

namespace {

std::string DbAdmin() { return std::string(QUARVEL_BUILD_DIR) + "/src/TOOLS/DBAdmin/quarvel_dbadmin"; }

TEST(FileArguments, DirectoryEmptyOrUnreadableFileIsRefused) {
    TempDir d;
    const std::string dir = d.file("dir"), empty = d.file("empty.xml"), locked = d.file("locked.xml");
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    WriteFileBytes(empty, "");
    WriteFileBytes(locked, "<QUARVEL_DB/>\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // Root reads a file whatever its mode: the unreadable case is then left out.
    const bool can_lock = ::geteuid() != 0;
    const std::string is_dir = "ERROR : file[" + dir + "] is a directory, not a file\n";
    const std::string is_empty = "ERROR : file[" + empty + "] is empty\n";
    const std::string unreadable = "ERROR : file[" + locked + "] cannot be read: Permission denied\n";
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string text;
        bool run = true;
    } cases[] = {
        {DbAdmin(), {"-l", "-s", dir}, is_dir},
        {DbAdmin(), {"-c", "-s", dir}, is_dir},
        {DbAdmin(), {"-x", "-s", dir}, is_dir},
        {DbAdmin(), {"-c", "-s", empty}, is_empty},
        {DbAdmin(), {"-l", "-s", locked}, unreadable, can_lock},
        {ToolPath("quarvel_csv_check"), {dir}, is_dir},
        {ToolPath("quarvel_csv_check"), {locked}, unreadable, can_lock},
        {ToolPath("server_log_analyse"), {"-l", dir}, is_dir},
        {ToolPath("qmon"), {dir, "5", d.file("qmon.log")}, is_dir},
    };
    for (const Case& c : cases) {
        if (!c.run) continue;
        std::string out, err;
        const int rc = RunProgramAt(c.program, c.args, out, "", d.path(), &err);
        const std::string label = c.program + " " + c.args[0];
        EXPECT_GT(rc, 0) << label << "\n" << out << err;  // -1 would be a signal (an abort)
        EXPECT_NE(out.find(c.text), std::string::npos) << label << "\n" << out << err;
        EXPECT_EQ(err.find("terminate called"), std::string::npos) << label << "\n" << err;
    }
}

}  // namespace
