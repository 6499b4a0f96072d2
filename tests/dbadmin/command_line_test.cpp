// The tool's command line: usage, the combination rules, the framed exits,
// the memory checks and the commands not yet in this build.
#include <gtest/gtest.h>

#include <sstream>

#include "admin/admin_guard.h"
#include "support/run_dbadmin.h"
#include "common/test_files.h"

namespace {

// Runs the administration tool with given arguments, and in one test an operator's answer, then
// compares its exit status and printed text with expected strings. The helpers build the texts
// that recur: the usage, the framed error and the memory banner, which depends on the machine. The
// cases also fix which check speaks first when several could. The last test calls the memory
// calculation directly, as its limits cannot be reached on a single machine.
const std::string kUsage =
    "quarvel_dbadmin Ver 3.1.30 on x86_64-unknown-linux-gnu\n"
    "\n"
    "Administration program for the QUARVEL database. \n"
    "Usage: quarvel_dbadmin [COMMANDS]... \n"
    " \n"
    "  -?, --help             Show this help-message \n"
    " \n"
    "Class 1 : Schema-file based commands( belows can be combined ) \n"
    "  -c, --process          Process a database schema depends on database-schema  \n"
    "                         file which include creating/deleting databases,  \n"
    "                         table-schemas and tables. \n"
    "  -l, --load             Load documents into each tables by loader-schema file. \n"
    "  -i, --index            Create indexes by using memory\n"
    "  -b, --xml-bulk-loading \t  Load xml files in bulk by a given schema\n"
    "  -x, --xml-bulk-indexing \t  Index xml files in bulk by a given schema\n"
    "  -q, --csv-bulk-loading \t  Load csv files in bulk by a given schema\n"
    "  -w, --csv-bulk-indexing \t  Index csv files in bulk by a given schema\n"
    "  -s, --schema filename  Schema filename \n"
    "  -f, --force            Force processing \n"
    "  -m, --mem size(MB)     Max memory size to be used (100~2000). \n"
    " \n"
    "The parser has intrinsic supports for the following encodings: \n"
    "    UTF-8, EUC-KR, ISO8859-1, UTF-16 .... \n"
    " \n";

std::string framed(const std::string& msg) {
    // The heading is 24 characters long, so 56 more bring the upper rule to the 80 of the lower
    // one.
    return "####[ QUARVEL DB-Admin ]" + std::string(56, '#') + "\nERROR: " + msg + "\n" + std::string(80, '#') + "\n";
}

// The banner this machine's memory gives.
std::string banner(double& dMem) {
    // Converts KB to MB and hands the figure back, because the memory warnings print the same
    // number. Writing it through a stream gives the default six significant digits, which the
    // expected texts rely on.
    dMem = usable_memory_kb(GetSystemMemory()) / 1024.0;
    std::ostringstream s;
    s << "\n"
      << std::string(78, '=') << "\n When used memory reaches '" << dMem
      << "' (MB), QUARVEL flushes the memory in this machine. \n"
      << std::string(78, '=') << "\n\n";
    return s.str();
}

}  // namespace

TEST(DBAdminCommandLine, UsageTextAndItsExitStatuses) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{}, 255},          // no argument at all
        {{"-?"}, 0},        // asked for
        {{"-z"}, 255},      // unrecognised letter
        {{"--load"}, 255},  // long forms are not accepted
        {{"-s"}, 255},      // missing option argument
    };
    // The empty argument list has no first element, so the failure message must not index it.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunDBAdmin(c.args, out), c.status) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(out, kUsage) << (c.args.empty() ? "" : c.args[0]);
    }
}

TEST(DBAdminCommandLine, FramedRefusalsBeforeAnyCommandRuns) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"-s", "x.xml"}, "No commands are given."},
        {{"-c", "-l", "-s", "x.xml"}, "-c option could not be used following options(\"-liqwbx\")."},
        {{"-cq"}, "-c option could not be used following options(\"-liqwbx\")."},
        {{"-l", "-b"}, "-l option could not be used following options(\"-cqwbx\")."},
        {{"-q", "-b"}, "-q option could not be used following options(\"-clibx\")."},
        {{"-b", "-q"}, "-q option could not be used following options(\"-clibx\")."},
        {{"-C", "-d", "db"}, "No volume directory was given. use -v option"},
        {{"-D", "-v", "/nonexistent-volume"}, "No database name was given. use -d option"},
    };
    // The order of the arguments does not decide which rule answers: "-q -b" and "-b -q" both get
    // the message for -q. Only the frame is searched for, since other text may come before it.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunDBAdmin(c.args, out), 255) << c.message;
        EXPECT_NE(out.find(framed(c.message)), std::string::npos) << out;
    }
}

TEST(DBAdminCommandLine, IndexRuleFiresBeforeTheExternalIndexRule) {
    std::string out;
    double dMem = 0;
    std::string b = banner(dMem);
    EXPECT_EQ(RunDBAdmin({"-i", "-I"}, out), 255);
    // The banner is expected twice, with two options given, and the refusal is the one for -i.
    EXPECT_EQ(out, b + b + framed("-i option could not be used following options(\"-cqwbx\")."));
}

TEST(DBAdminCommandLine, SchemaFileCommandNeedsAnExistingSchemaFile) {
    std::string out;
    EXPECT_EQ(RunDBAdmin({"-c"}, out), 255);
    // The name in brackets is empty because no -s was given. The failed open is printed first,
    // then the framed refusal.
    EXPECT_EQ(out, "file[:] open failed....\n\n" + framed("No schema filename was given. use -s option"));
    TempDir dir;
    std::string missing = dir.file("missing.xml");
    EXPECT_EQ(RunDBAdmin({"-c", "-s", missing}, out), 255);
    // Compared in full with the same variable as before, so each run must replace the output and
    // not add to it.
    EXPECT_EQ(out, "file[:" + missing + "] open failed....\n\n" + framed("File(" + missing + ") does not exist"));
}

TEST(DBAdminCommandLine, MemorySizeBelowTheRangeIsRefused) {
    double dMem = 0;
    std::string b = banner(dMem);
    std::ostringstream v;
    v << ":: WARNING - MEMORY SIZE VIOLATION, The correct range must be more than 200MB ~ " << dMem << " MB :: \n";
    // 199 is the last value below the limit of 200, and text that is no number is refused in the
    // same way.
    for (const char* arg : {"199", "abc"}) {
        std::string out;
        EXPECT_EQ(RunDBAdmin({"-m", arg, "-c"}, out), 255) << arg;
        EXPECT_EQ(out, b + v.str()) << arg;
    }
}

TEST(DBAdminCommandLine, MemorySizeOverTheMachineAsksTheOperator) {
    double dMem = 0;
    std::string b = banner(dMem);
    // The test needs 5000 to exceed the machine's figure. The calculation is capped at 1892352 KB,
    // which is 1848 MB, so this holds on larger machines too.
    ASSERT_LT(dMem, 5000);
    std::ostringstream over;
    over << ":: WARNING - MEMORY SIZE OVER, the available maximum memory size is " << dMem << "MB :: \n"
         << "Will you continue( y or n)?: ";
    // No input at all counts as a refusal, just like "n". Both end the run with status 0, as the
    // operator's choice is not an error.
    for (const char* answer : {"", "n\n"}) {
        std::string out;
        EXPECT_EQ(RunDBAdmin({"-m", "5000", "-s", "x.xml"}, out, answer), 0);
        EXPECT_EQ(out, b + over.str() + "\nQUARVEL is exited by user's request.\n");
    }
    // "y" resets the size to the machine's and the run goes on to its checks.
    std::string out;
    // The blank before the y is skipped. With no command given, the run stops at the next check,
    // which shows that it went on.
    EXPECT_EQ(RunDBAdmin({"-m", "5000", "-s", "x.xml"}, out, " y\n"), 255);
    EXPECT_EQ(out, b + over.str() + "\n\t:: Memory size will be reset to default memory size. :: \n\n" +
                       framed("No commands are given."));
}

TEST(DBAdminCommandLine, UsableMemoryOfAMachine) {
    struct Case {
        int total_kb, usable_kb;
    };
    // Above 204800 KB that amount is subtracted: 1048576 - 204800 = 843776. At or below it the
    // total is returned unchanged, so 204801 gives 1. From 2097152 KB on, the result stays at
    // 1892352.
    const Case cases[] = {
        {1048576, 843776},
        {100000, 100000},
        {204799, 204799},
        // The system's 200 MB are not counted twice: a machine of exactly
        // 200 MB gets what it has, never the 1848 MB cap.
        {204800, 204800},
        {204801, 1},
        {2097151, 1892351},
        {2097152, 1892352},
        {4194304, 1892352},
    };
    for (const Case& c : cases) EXPECT_EQ(usable_memory_kb(c.total_kb), c.usable_kb) << c.total_kb;
}
