// quarvel_export's console: usage, refused options, the directories block,
// an existing bundle root, a volume in use, a refused database name, a bad
// -t name, the -i listing and the whole console of a data run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "dm/data_manager.h"
#include "share/iconv_str.h"
#include "support/export_volume.h"
#include "support/log_mode_holder.h"
#include "support/tool_support.h"

namespace {

// Compared as a whole string, so each space and blank line counts. The refused format test expects
// its error line directly in front of this same text.
const std::string kUsage =
    "quarvel_export Ver 3.1.30 on x86_64-unknown-linux-gnu\n"
    "Maintained by the Quarvel project's maintainers.\n\n"
    "Program to export DATABASE\n"
    "Usage: quarvel_export -v dbdir [-b basedir] [-s schema] [-t table] [-u]...\n\n"
    "  -h,   Show this help-message\n"
    "  -v,   Directory of quarvel db (=volume dir)\n"
    "  -i*,  show database information\n"
    "  -b*,  Base directory for export\n"
    "  -f*,  file format(plain+,xml,csv)\n"
    "  -s*,  schema name(all schemas+)\n"
    "  -t*,  table name(all tables+)\n"
    "  -u*,  data encoding_type(euc-kr+,utf-8)\n"
    "  -c*,  document count(default=total documents)\n"
    "  -r*,  reuse system sections(default=no)\n\n"
    "        * = it is optional.\n"
    "        + = Default if not provided explicitly.\n";

// Looked for anywhere in the output, so text around it does not matter, but the closing blank line
// is part of the match.
const std::string kInUse = "WARNING!!: database being used by other process(quarveld)..\nFirst, end the process.\n\n";

TEST(ExportConsole, UsageAndRefusedOptions) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    // -h wins even though -v has no value after it, and the status is 0. The bare -v below prints
    // the same text but ends with 1.
    EXPECT_EQ(v.run({"-h", "-v"}, out), 0);
    EXPECT_EQ(out, kUsage);
    EXPECT_EQ(v.run({"-v"}, out), 1);
    EXPECT_EQ(out, kUsage);
    EXPECT_EQ(v.run({"-u", "-r"}, out), 1);  // no volume
    EXPECT_EQ(out, kUsage);
    // Format names are compared exactly.
    EXPECT_EQ(v.run({"-v", v.vol, "-f", "XML"}, out), 1);
    EXPECT_EQ(out, "ERROR : NOT SUPPORTED DATA TYPE \"XML\"\n\n" + kUsage);
    // With no directory given, run starts the tool in v.base, where a bundle would land by
    // default. An empty listing shows that none of these runs created anything there.
    EXPECT_EQ(ListFiles(v.base), std::vector<std::string>{});
}

TEST(ExportConsole, DirectoriesAndAnExistingRoot) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    // A relative volume directory, from the directory above it.
    ASSERT_EQ(v.run({"-v", "./vol", "-b", v.base, "-c", "0"}, out, v.dir.path()), 0) << out;
    // The bundle root is the base directory plus the database name, which ExportVolume sets to
    // lib.
    const std::string root = v.base + "/lib";
    // The block must start at position 0, not just occur, so nothing may be printed ahead of it.
    // Whatever the tool prints after the block is left open here.
    EXPECT_EQ(out.find("MAKING DIRECTORIES\nROOT DIRECTORY = " + root + "\nCONFIG DIRECTORY = " + root +
                       "/config\nSCHEMA DIRECTORY = " + root + "/schema\nDATA DIRECTORY = " + root +
                       "/data\nSTOPWORD DIRECTORY = " + root + "/stopword\nDISTRIBUTION DIRECTORY = " + root +
                       "/distdir\n\n"),
              0u)
        << out;
    // A second run finds the root and writes nothing.
    const std::string before = ReadFileBytes(root + "/Makefile");
    ::unlink((root + "/environ.dat").c_str());
    // There is no -b this time: the working directory is v.base, so the root resolves to the same
    // path as in the first run and is refused.
    EXPECT_EQ(v.run({"-v", v.vol, "-f", "csv"}, out), 1);
    EXPECT_EQ(out, "MAKING DIRECTORIES\nROOT DIRECTORY = " + root + "\nWARNING !! directory[" + root +
                       "] already exists.\nFIRST, REMOVE IT\n\n");
    EXPECT_EQ(ReadFileBytes(root + "/Makefile"), before);
    // environ.dat was deleted before the refused run, so an empty read shows that the run did not
    // write it again.
    EXPECT_EQ(ReadFileBytes(root + "/environ.dat"), "");
    // "../vol" from a directory beside it.
    ASSERT_EQ(::mkdir(v.dir.file("other").c_str(), 0755), 0);
    // Without -b the bundle goes below the working directory, so its files are expected in
    // other/lib and not in v.base.
    EXPECT_EQ(v.run({"-v", "../vol", "-c", "0"}, out, v.dir.file("other")), 0) << out;
    EXPECT_NE(ReadFileBytes(v.dir.file("other/lib/Makefile")), "");
}

TEST(ExportConsole, VolumeInUseInLogMode) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    // The holder lives to the end of the test, so both runs below meet a held volume. The check of
    // holding() keeps a failed set-up from being read as a fault of the tool.
    LogModeHolder server(v.vol, "lib");
    ASSERT_TRUE(server.holding());
    std::string out;
    EXPECT_EQ(v.run({"-v", v.vol}, out), 1);
    EXPECT_NE(out.find(kInUse), std::string::npos) << out;
    // The listing is refused too, although it writes no bundle.
    EXPECT_EQ(v.run({"-v", v.vol, "-i"}, out), 1);
    EXPECT_NE(out.find(kInUse), std::string::npos) << out;
    // The first run was a real export, so an empty base also shows that the volume is checked
    // before any directory is made.
    EXPECT_EQ(ListFiles(v.base), std::vector<std::string>{});
}

TEST(ExportConsole, OtherOpenFailuresSayWhy) {
    // The volume is laid out by hand because it must be incomplete, which ExportVolume cannot
    // produce.
    TempDir dir;
    const std::string vol = dir.file("vol");
    ASSERT_EQ(::mkdir(vol.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((vol + "/data").c_str(), 0755), 0);
    WriteFileBytes(vol + "/data/lib.CAT", "");  // a catalog without its environment
    std::string out;
    EXPECT_EQ(RunTool("quarvel_export", {"-v", vol}, out, dir.path()), 1);
    // The in-use warning must not stand in for other failures. The expected text comes from
    // err_msg, so the test follows the library's wording instead of repeating it.
    EXPECT_EQ(out.find("WARNING!!"), std::string::npos) << out;
    EXPECT_NE(out.find(qsm_m().err_msg(-4016)), std::string::npos) << out;
    // Here the volume directory itself does not exist. The message must open the output and show
    // the path as it was given, with the catalog pattern added.
    EXPECT_EQ(RunTool("quarvel_export", {"-v", dir.file("none")}, out, dir.path()), 1);
    EXPECT_EQ(out.find("ERROR : ExpandPathfile(db_dir = " + dir.file("none") + "/data/*.CAT)\n"), 0u) << out;
}

TEST(ExportConsole, DatabaseNamesTheBundleCannotCarry) {
    // One name per kind of refusal: an equals sign, an ampersand, a backslash and bytes outside
    // ASCII. Each gets a fresh directory, so no name can affect the next.
    for (const std::string name : {"a=b", "a&b", "a\\b", "\xED\x95\x9C"}) {
        TempDir dir;
        const std::string vol = dir.file("vol");
        ASSERT_EQ(::mkdir(vol.c_str(), 0755), 0);
        {
            // The inner block destroys the manager before the tool starts, so the tool does not
            // meet a volume this process still has open.
            DataManager dm(vol, false);
            // Creating the database succeeds with each of these names, so the refusal that follows
            // comes from the export alone.
            ASSERT_EQ(dm.CreateDatabase(name), 0) << name;
        }
        std::string out;
        EXPECT_EQ(RunTool("quarvel_export", {"-v", vol}, out, dir.path()), 1) << name;
        EXPECT_EQ(out.find("ERROR : database name[" + name + "] cannot be exported: "), 0u) << out;
        // The tool runs in dir, so a bundle root would have appeared there under the database
        // name.
        EXPECT_FALSE(::access(dir.file(name).c_str(), F_OK) == 0) << name;
    }
}

TEST(ExportConsole, ABadTableNameFailsTheRunAfterTheOthers) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    // The valid table comes first and the unknown one second. MEMOS must still be exported, while
    // NOPE turns the status to 1.
    EXPECT_EQ(v.run({"-v", v.vol, "-t", "MEMOS", "-t", "NOPE"}, out), 1);
    EXPECT_NE(out.find(qsm_m().err_msg(DB_NOTFOUND) + "\n"), std::string::npos) << out;
    const std::string schema = v.bundle("distdir/create.schema.xml-dist");
    EXPECT_NE(schema.find("<CreateTable table-name=\"MEMOS\""), std::string::npos) << schema;
    // BOOKS exists in the volume but was not asked for, so the schema file must not mention it.
    EXPECT_EQ(schema.find("BOOKS"), std::string::npos) << schema;
    // MEMOS is created without documents and none are added here, so no data is expected.
    EXPECT_EQ(v.bundle("data/MEMOS.export.000000001.dat"), "");
}

TEST(ExportConsole, SchemaSelection) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    // A schema name that matches nothing is not an error: the status is 0 and the database element
    // is still written, just without any table schema in it.
    EXPECT_EQ(v.run({"-v", v.vol, "-s", "nothing"}, out), 0) << out;
    const std::string schema = v.bundle("distdir/create.schema.xml-dist");
    EXPECT_NE(schema.find("<CreateDatabase database-name=\"lib\""), std::string::npos);
    EXPECT_EQ(schema.find("CreateTableSchema"), std::string::npos) << schema;
    // Stop words of every schema whatever the selection.
    EXPECT_EQ(ListFiles(v.base + "/lib/stopword").size(), 3u);
}

TEST(ExportConsole, ListingUnderTheConsoleCharacterSet) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    // Two memos give MEMOS a count of 2 in the listing. BOOKS stays at 0, and XDOC has 2 from the
    // nodes the fixture appends.
    ASSERT_EQ(v.add("MEMOS", {{{"TEXT", "one"}}, {{"TEXT", "two"}}}), 0);
    // The Korean parts are kept apart from the table names and counts so that the second check can
    // convert just them.
    const std::string aux = "\xEB\xB3\xB4\xEC\xA1\xB0 DB (X)", items = " \xEA\xB1\xB4) - ";
    std::string out;
    ASSERT_EQ(v.run({"-v", v.vol, "-i"}, out), 0) << out;
    const std::string dashes(57, '-');
    // The number in brackets follows the order in which ExportVolume creates the tables. The first
    // field in parentheses is the last argument of CreateTable, so it is kBookWord for BOOKS and
    // empty for MEMOS and XDOC.
    EXPECT_EQ(out, "\n" + dashes + "\nDATABASE DIRECTORY : " + v.vol + "\n" + dashes + "\nDBNAME : lib\n" + dashes +
                       "\nBOOKS[1] (" + kBookWord + ",plain," + aux + ",0" + items + "book\n" + "MEMOS[2] (,plain," +
                       aux + ",2" + items + "memo\n" + "XDOC[3] (,xml," + aux + ",2" + items + "xs\n" + dashes + "\n");
    // Under the C locale the Korean words are EUC-KR bytes.
    const char* was = std::getenv("LC_ALL");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = was != nullptr ? was : "";
    setenv("LC_ALL", "C", 1);
    v.run({"-v", v.vol, "-i"}, out);
    setenv("LC_ALL", saved.c_str(), 1);
    EXPECT_NE(out.find("BOOKS[1] (" + UECONVCODE(kBookWord) + ",plain," + UECONVCODE(aux) + ",0" + UECONVCODE(items) +
                       "book\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("MEMOS[2] (,plain," + UECONVCODE(aux) + ",2" + UECONVCODE(items) + "memo\n"), std::string::npos)
        << out;
    EXPECT_EQ(ListFiles(v.base), std::vector<std::string>{});
}

// The whole console of a data export, byte for byte: the directories, the
// progress line every ten documents, a warning between two of them, and the
// closing line of the file.
TEST(ExportConsole, WholeConsoleOfADataRun) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    std::vector<std::vector<std::pair<std::string, std::string>>> docs;
    // Document 12 starts with a blank, which triggers the warning. It lies between 10 and 20 so
    // that the warning must appear between two progress lines.
    for (int i = 1; i <= 23; ++i) docs.push_back({{"TEXT", i == 12 ? " twelve" : std::to_string(i)}});
    ASSERT_EQ(v.add("MEMOS", docs), 0);
    std::string out;
    // The status is 2, not 0, although all 23 documents are dumped: the warning about document 12
    // shows in the result.
    ASSERT_EQ(v.run({"-v", v.vol, "-t", "MEMOS", "-f", "csv", "-u"}, out), 2) << out;
    const std::string root = v.base + "/lib", file = root + "/data/MEMOS.export.000000001.csv";
    std::string want = "MAKING DIRECTORIES\nROOT DIRECTORY = " + root + "\nCONFIG DIRECTORY = " + root +
                       "/config\nSCHEMA DIRECTORY = " + root + "/schema\nDATA DIRECTORY = " + root +
                       "/data\nSTOPWORD DIRECTORY = " + root + "/stopword\nDISTRIBUTION DIRECTORY = " + root +
                       "/distdir\n\n";
    want += "dumping table[MEMOS] to file[" + file + "]";
    want += "\rdumping table[MEMOS:10] to file[" + file + "]";
    // Progress lines start with a carriage return and overwrite each other on a terminal. The
    // warning starts with a line feed instead, so it does not run into the line for 10.
    want += "\nWARNING : table[MEMOS] key[0000000012] section[TEXT] has blanks, tabs or line breaks at its ends\n";
    want += "\rdumping table[MEMOS:20] to file[" + file + "]";
    // 23 is no multiple of ten, so the last count appears only in this closing line.
    want += "\rtable[MEMOS:23] was dumped to file[" + file + "]\n";
    EXPECT_EQ(out, want);
}

}  // namespace
