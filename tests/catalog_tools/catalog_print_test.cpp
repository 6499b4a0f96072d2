// catalog_print and quarvel_dbinfo on the fixture volume.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "qsm/qsm.h"
#include "share/iconv_str.h"
#include "support/catalog_volume.h"

namespace {

// Runs the catalog_print and quarvel_dbinfo programs on a fixture volume and compares their exit
// status and output with the expected text. Each test makes its own CatalogVolume and stops at
// once if its status is not 0, so changes to a volume stay within one test. Where the catalog has
// to differ from the fixture, a test opens it through qsm_m in an inner block and closes it before
// the program runs. The refusal messages are expected to name the resolved directory, which real
// works out, falling back to the path as given when it cannot be resolved.
std::string real(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    std::string s = r != nullptr ? r : path;
    std::free(r);
    return s;
}

// The common tail of the usage text. The blanks before the line ends belong to it, because the
// output is compared as a whole.
const std::string kUsage =
    "  -DBDir  : Directory of quarvel db (=env)\n"
    "  -DBName : Database Name \n"
    "  -fileName : Output file Name (default - stdout) \n";

TEST(CatalogPrint, WritesTheFixtureCatalogToStandardOutput) {
    CatalogVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out, err;
    // Standard error is collected apart from standard output, so a warning would show up in err
    // and not in the catalog text.
    ASSERT_EQ(v.run("catalog_print", {v.vol, "db"}, out, &err), 0) << out;
    EXPECT_EQ(out, FixtureText());
    EXPECT_EQ(err, "");
    // An empty file name is standard output too.
    ASSERT_EQ(v.run("catalog_print", {v.vol, "db", ""}, out), 0);
    EXPECT_EQ(out, FixtureText());
}

TEST(CatalogPrint, WritesToAFileAndChecksIt) {
    CatalogVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    ASSERT_EQ(v.run("catalog_print", {v.vol, "db", "cat.txt"}, out), 0) << out;
    EXPECT_EQ(out, "Print db DB catalog in the cat.txt file\nSuccess..\n");
    // The program was given a bare file name, and the file is looked for in v.work, the directory
    // it runs in.
    EXPECT_EQ(ReadFileBytes(v.work + "/cat.txt"), FixtureText());

    // A file that cannot be created: no "Success..", status 1, and the
    // volume closed again (a later print works).
    EXPECT_EQ(v.run("catalog_print", {v.vol, "db", "missing/cat.txt"}, out), 1);
    EXPECT_EQ(out.find("Success.."), std::string::npos) << out;
    // With a start position of 0, rfind can match only at the very beginning, so this is a "starts
    // with" test. What follows the first line is left open.
    EXPECT_EQ(out.rfind("Print db DB catalog in the missing/cat.txt file\n", 0), 0u) << out;
    EXPECT_EQ(v.run("catalog_print", {v.vol, "db"}, out), 0);
    EXPECT_EQ(out, FixtureText());
}

TEST(CatalogPrint, RefusesBadArgumentsAndVolumes) {
    CatalogVolume v;
    ASSERT_EQ(v.status, 0);
    // The usage text names the program by its full path, so the expected text is built from the
    // build directory.
    const std::string prog = std::string(QUARVEL_BUILD_DIR) + "/src/tools/catalog_print/catalog_print";
    std::string out;
    // One argument is too few and four are too many; two or three are accepted, as the tests above
    // show.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{v.vol}, std::vector<std::string>{v.vol, "db", "f", "x"}}) {
        EXPECT_EQ(v.run("catalog_print", args, out), 1);
        EXPECT_EQ(out, "Usage:" + prog + " DBDir DBName [fileName] \n" + kUsage);
    }
    EXPECT_EQ(v.run("catalog_print", {v.dir.file("none"), "db"}, out), 1);
    // Nothing stands before the blank, because a directory that does not exist has no resolved
    // path to print. The removed backup directory below gives the other form, with the path.
    EXPECT_EQ(out, " -- Invalid DBDir\n");
    EXPECT_EQ(v.run("catalog_print", {v.vol, "dbx"}, out), 1);
    EXPECT_EQ(out, "dbx -- Invalid DBName\n");
    // A volume without its backup directory is expected to be refused. This comes last because the
    // volume stays damaged from here on.
    ASSERT_EQ(::rmdir((v.vol + "/backup").c_str()), 0);
    EXPECT_EQ(v.run("catalog_print", {v.vol + "/", "db"}, out), 1);
    // The argument ended in "/", while the message has the resolved path without it.
    EXPECT_EQ(out, real(v.vol) + " -- Invalid DBDir\n");
}

TEST(CatalogPrint, WarnsOfValuesThatDoNotReadBackIntact) {
    CatalogVolume v;
    ASSERT_EQ(v.status, 0);
    {
        qsm_m q;
        ASSERT_EQ(q.OpenDatabase("db", v.vol, false), 0);
        // Three entries, one for each kind of warning: a line break inside the value, a blank at
        // its start, and a closing marker of the format.
        ASSERT_EQ(q.InsertKey_UserDB(nullptr, "LINES", "one\ntwo"), 0);
        ASSERT_EQ(q.InsertKey_UserDB(nullptr, "PAD", " padded"), 0);
        ASSERT_EQ(q.InsertKey_UserDB(nullptr, "TAG", "x</TABLE>y"), 0);
        ASSERT_EQ(q.CloseDatabase(v.vol), 0);
    }
    std::string out, err;
    ASSERT_EQ(v.run("catalog_print", {v.vol, "db"}, out, &err), 0);
    // Standard output keeps the values as they are.
    EXPECT_NE(out.find("<USER_DATA> one\ntwo </USER_DATA>"), std::string::npos);
    // Two blanks stand before the word: one from the layout around the value and one from the
    // value itself.
    EXPECT_NE(out.find("<USER_DATA>  padded </USER_DATA>"), std::string::npos);
    // The whole text is compared, so the fixture's own entries must give no warning, and the three
    // lines must come in the order LINES, PAD, TAG.
    EXPECT_EQ(err,
              "WARNING: USER_DATA of user entry LINES holds a line break, which is dropped with the blanks around it "
              "when the catalog text is read back\n"
              "WARNING: USER_DATA of user entry PAD has blanks or line ends at its ends, which are dropped when the "
              "catalog text is read back\n"
              "WARNING: USER_DATA of user entry TAG holds the marker of TABLE, which cuts it or its block short when "
              "the catalog text is read back\n");
}

TEST(DbInfo, DescribesTheFixture) {
    CatalogVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    const std::string dashes(63, '-');
    // The alias of C ("씨") in the console's character set: UTF-8 here.
    auto listing = [&](const std::string& alias) {
        // The alias of C is the one part that changes between runs. S1 and table A have no alias,
        // so nothing is printed in its place.
        return dashes + "\n QUARVEL DB Information \n" + dashes + "\n" +
               " DB : [db] , Version(QUARVEL-3.1.30)\n"
               "   1.SCHEMA : [S1] ,PLAIN ,NO AUX\n"
               "      1.TABLE : [A]\n"
               "      2.TABLE : [B] ,bee\n"
               "   2.SCHEMA : [S2] ,second ,PLAIN ,AUX(segment size = 1000)\n"
               "      1.TABLE : [C] ," +
               alias + "\n" + std::string(45, '-') + "\n";
    };
    const std::string expected = listing("\xEC\x94\xA8");
    ASSERT_EQ(v.run("quarvel_dbinfo", {v.vol}, out), 0);
    EXPECT_EQ(out, expected);
    // Under the C locale the EUC-KR bytes.
    const char* was = std::getenv("LC_ALL");
    // Copied before setenv, which may make the pointer from getenv invalid.
    const std::string saved = was != nullptr ? was : "";
    // The program started by run inherits this setting, so it has to be changed before the call
    // and put back after it.
    setenv("LC_ALL", "C", 1);
    ASSERT_EQ(v.run("quarvel_dbinfo", {v.vol}, out), 0);
    setenv("LC_ALL", saved.c_str(), 1);
    EXPECT_EQ(out, listing(UECONVCODE("\xEC\x94\xA8")));
    // Through a symbolic link and with a trailing "/", the same.
    ASSERT_EQ(::symlink(v.vol.c_str(), v.dir.file("link").c_str()), 0);
    ASSERT_EQ(v.run("quarvel_dbinfo", {v.dir.file("link") + "/"}, out), 0);
    EXPECT_EQ(out, expected);

    // Without the version key.
    {
        qsm_m q;
        ASSERT_EQ(q.OpenDatabase("db", v.vol, false), 0);
        // Done last, because the version line expected by the listings above depends on this key.
        ASSERT_EQ(q.DeleteKey_UserDB(nullptr, "__QUARVEL_DB_VERSION__"), 0);
        ASSERT_EQ(q.CloseDatabase(v.vol), 0);
    }
    ASSERT_EQ(v.run("quarvel_dbinfo", {v.vol}, out), 0);
    EXPECT_NE(out.find(" DB : [db] , Version(Old Version)\n"), std::string::npos) << out;
}

TEST(DbInfo, RefusesBadArgumentsAndVolumes) {
    CatalogVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    const std::string prog = std::string(QUARVEL_BUILD_DIR) + "/src/tools/quarvel_dbinfo/quarvel_dbinfo";
    const std::string dashes(48, '-');
    // No argument and two arguments: the program takes exactly one.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{v.vol, "x"}}) {
        EXPECT_EQ(v.run("quarvel_dbinfo", args, out), 1);
        EXPECT_EQ(out,
                  dashes + "\nUsage:" + prog + " DBDir \n  -DBDir  : Directory of quarvel db (=env)\n" + dashes + "\n");
    }
    EXPECT_EQ(v.run("quarvel_dbinfo", {v.dir.file("none")}, out), 1);
    EXPECT_EQ(out, " -- Invalid DBDir\n");
    // The catalog intact, but no "log": refused, the path resolved.
    ASSERT_EQ(std::rename((v.vol + "/log").c_str(), v.dir.file("log").c_str()), 0);
    // The link and the trailing "/" show that the message prints the directory behind the link and
    // not the argument.
    ASSERT_EQ(::symlink(v.vol.c_str(), v.dir.file("link").c_str()), 0);
    EXPECT_EQ(v.run("quarvel_dbinfo", {v.dir.file("link") + "/"}, out), 1);
    EXPECT_EQ(out, real(v.vol) + " -- Invalid DBDir\n");
}

}  // namespace
