// The log, emptying and recovery tools (table_log_init, db_log_init,
// db_env_empty, quarvel_recover) on a logging-mode volume: their lines, the
// log sequence numbers they leave in the data files, the region files, log
// and result-set store they remove, and their refusals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "qsm/qsm.h"
#include "share/byte_coding.h"
#include "support/tool_support.h"
#include "common/volume_holder.h"

namespace fs = std::filesystem;

namespace {

// The length has to be given: the bytes start with a zero, and without a length the string would
// end there and be empty.
const std::string kNotLogged("\0\0\0\0\x01\0\0\0", 8);  // also "__db.stat" of no process, log mode

std::string R(int n) { return std::string(static_cast<std::size_t>(n), '-'); }

// Starts from an empty vector each time, so listings taken before and after a tool run can be
// compared whole, order included.
std::vector<std::string> Listing(const std::string& dir) {
    std::vector<std::string> names;
    qsm_m q;
    q.read_dir(dir, names);
    return names;
}

// Whether every page of a Berkeley DB file carries the not-logged LSN
// (file 0, offset 1) in its first eight bytes.
bool NotLogged(const std::string& path) {
    const std::string b = ReadFileBytes(path);
    // The page size is read from bytes 20 to 23, so a shorter file cannot be judged and counts as
    // logged.
    if (b.size() < 24) return false;
    const std::size_t page = coding::get_u32(b.data() + 20);
    // The zero test must come first, as the remainder would otherwise divide by zero and the loop
    // below would never advance. A size that is no multiple of the page would also make the last
    // compare read a partial page.
    if (page == 0 || b.size() % page != 0) return false;
    // With 4096-byte pages a file of 8192 bytes is checked at 0 and at 4096. One page with another
    // LSN is enough for false.
    for (std::size_t at = 0; at < b.size(); at += page)
        if (b.compare(at, 8, kNotLogged) != 0) return false;
    return true;
}

// Tables A, B and SA (whose document file name ends with "A.DOC"), their
// keys and BODY indexed, documents appended in logging mode; a result-set
// store with its log.
class EnvTools : public ::testing::Test {
protected:
    void SetUp() override {
        const Q_TABLE_SCHEMA s = SchemaFromText(
            "<PrimaryKey sections=\"ID\"/>"
            "<BasicSection name=\"ID\" data-type=\"QCHAR[8]\" index-type=\"INDEX_AS_IS\"/>"
            "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>",
            false);
        ASSERT_EQ(MakeVolume(vol, "testdb", {{"A", s}, {"B", s}, {"SA", s}}, true), 0);
        // Gives each table the keys k0, k1 and k2. Append opens and closes the volume itself, so
        // nothing holds it when a test starts a tool.
        for (const char* t : {"A", "B", "SA"}) Append(t, 0, 3);
        ASSERT_EQ(::mkdir(dir.file("set").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(dir.file("set/log").c_str(), 0755), 0);
        // The result-set store is only two one-byte files, because the tests ask just whether a
        // tool keeps or removes it.
        WriteFileBytes(dir.file("set/log/log.0000000001"), "x");
        WriteFileBytes(dir.file("set/SET.DB"), "x");
        // These two checks make the later ones meaningful: a volume that never had a log, or whose
        // pages already carried the not-logged LSN, would pass them without the tool doing
        // anything.
        ASSERT_FALSE(Listing(dir.file("log")).empty());
        ASSERT_FALSE(NotLogged(dir.file("data/A.DOC")));
    }

    // Appends documents k<first>.. to the table in logging mode and reads
    // the last one back.
    void Append(const std::string& table, int first, int count) {
        // The manager lives only for this call. It has to be closed before a tool runs, since the
        // tools refuse a volume that is in use.
        DataManager dm(vol, true);
        ASSERT_EQ(dm.OpenDatabase("testdb"), 0);
        ASSERT_EQ(dm.OpenTable(table, true), 0);
        for (int i = first; i < first + count; ++i) {
            const std::string key = "k" + std::to_string(i);
            q_rec_t id = 0;
            ASSERT_EQ(dm.OnlineAppendDocument(Doc({{"ID", key}, {"BODY", "text of " + key}}), id), 0) << dm.m_errmsg;
            std::vector<section_t> doc;
            ASSERT_EQ(dm.ReadDocument(id, doc), 0);
            // The section is searched for by name and value, so the test does not depend on where
            // BODY stands in the document read back.
            bool found = false;
            for (const section_t& s : doc) found = found || (s.secName == "BODY" && s.secVal == "text of " + key);
            EXPECT_TRUE(found) << table << " " << key;
        }
        ASSERT_EQ(dm.CloseTable(), 0);
        ASSERT_EQ(dm.CloseDatabase(), 0);
    }

    int Run(const std::string& tool, const std::vector<std::string>& args, std::string& out) {
        return RunTool(tool, args, out);
    }

    // No region file is left, and the status file shows no process, log mode.
    void ExpectCleanEnvironment() {
        // rfind with position 0 tests for a prefix. A name such as __db.001 fails, __db.stat
        // passes as the one exception, and a name starting with qsm.stat. fails in any case.
        for (const auto& e : fs::directory_iterator(vol)) {
            const std::string n = e.path().filename().string();
            EXPECT_TRUE((n.rfind("__db.", 0) != 0 || n == "__db.stat") && n.rfind("qsm.stat.", 0) != 0) << n;
        }
        EXPECT_EQ(ReadFileBytes(dir.file("__db.stat")), kNotLogged);
    }

    // The log is gone, every data file is independent of it, and the
    // volume opens in logging mode and takes appends again.
    void ExpectNewLogStarts() {
        // The log and the data files must be looked at before the appends, which write log records
        // and new LSNs again.
        EXPECT_TRUE(Listing(dir.file("log")).empty());
        for (const std::string& n : Listing(dir.file("data"))) EXPECT_TRUE(NotLogged(dir.file("data/" + n))) << n;
        // ID is the primary key, so the new documents start at k10 to stay clear of k0 to k2 from
        // SetUp.
        Append("A", 10, 2);
        Append("B", 10, 1);
    }

    TempDir dir;
    const std::string vol = dir.path();
};

TEST_F(EnvTools, TableLogInitResetsTheTablesFilesAndKeepsTheLog) {
    const std::vector<std::string> logs = Listing(dir.file("log"));
    std::string out;
    ASSERT_EQ(Run("table_log_init", {vol, "A"}, out), 0) << out;
    // By name: A's files and SA's document file, not SA's key or the catalog.
    const std::set<std::string> reset = {"A.DOC",       ".A.PK",        ".A.ID.IDX", ".A.ID.POST",
                                         ".A.BODY.IDX", ".A.BODY.POST", "SA.DOC"};
    std::string lines;
    // Checks both directions: a listed file must have been reset, and every other data file must
    // still carry a logged LSN. The expected lines are gathered in listing order, so the tool has
    // to report its files in that order too.
    for (const std::string& n : Listing(dir.file("data"))) {
        if (reset.count(n) != 0) lines += "   " + n + " file LSN reset completed. \n";
        EXPECT_EQ(NotLogged(dir.file("data/" + n)), reset.count(n) != 0) << n;
    }
    EXPECT_EQ(out, R(36) + "\nStart Initialize the quarvel db log. \n- quarvel db verify  -----------------> ok\n\n" +
                       lines +
                       "\n- quarvel table LSN(log serial number) reset  -----> ok\n"
                       "- db environment recovery -----> ok\n"
                       "- initialize enviroment variable -----> ok\n" +
                       R(42) + "\nQuarvel table log reset completed. \n");
    ExpectCleanEnvironment();
    // Compares the names of the log files, not their content.
    EXPECT_EQ(Listing(dir.file("log")), logs);
    EXPECT_TRUE(fs::exists(dir.file("set/SET.DB")));
    Append("A", 10, 1);

    // A name that matches no file resets nothing and succeeds.
    out.clear();
    // With no file to report, the blank line after the verify step is followed directly by the
    // line break that opens the summary, which gives the three line breaks searched for.
    ASSERT_EQ(Run("table_log_init", {vol, "NONE"}, out), 0);
    EXPECT_NE(out.find("ok\n\n\n- quarvel table LSN"), std::string::npos) << out;
}

TEST_F(EnvTools, DbLogInitResetsEveryDataFileAndRemovesTheLog) {
    std::string out;
    ASSERT_EQ(Run("db_log_init", {vol}, out), 0) << out;
    std::string lines;
    // Every entry of the data directory gets a line here, the catalog included, unlike in
    // table_log_init.
    for (const std::string& n : Listing(dir.file("data"))) lines += "   " + n + " file LSN reset completed. \n";
    EXPECT_EQ(out, R(36) + "\nStart Initialize the quarvel db log. \n- quarvel db verify  -----------------> ok\n\n" +
                       lines +
                       "\n- quarvel db LSN(log serial number) reset  -----> ok\n"
                       "- db environment recovery -----> ok\n"
                       "- initialize enviroment variable -----> ok\n"
                       "- delete log files --------------------> ok\n" +
                       R(42) + "\nQuarvel db log reset completed. \n");
    ExpectCleanEnvironment();
    // Resetting the log leaves the result-set store alone; db_env_empty and quarvel_recover remove
    // it.
    EXPECT_TRUE(fs::exists(dir.file("set/SET.DB")));
    ExpectNewLogStarts();
}

TEST_F(EnvTools, DbEnvEmptyKeepsMarkersAndEmptiesADamagedLog) {
    for (const char* f : {"_db.load.A", "_db.ctrl_c", "A.IDX.info"}) WriteFileBytes(dir.file(f), "m");
    // A log that recovery cannot read.
    for (const std::string& n : Listing(dir.file("log"))) WriteFileBytes(dir.file("log/" + n), std::string(4096, 'x'));
    std::string out;
    ASSERT_EQ(Run("db_env_empty", {vol}, out), 0) << out;
    EXPECT_EQ(out, R(33) +
                       "\nStart Initialize the quarvel db. \n"
                       "- create environment stat file -----> ok\n"
                       "- delete log files -----------------> ok\n"
                       "- delete set files -----------------> ok\n" +
                       R(68) + "\n[MESSAGE][SUCCESS][0][Initializing a quarvel db environment success]\n" + R(68) +
                       "\n");
    for (const char* f : {"_db.load.A", "_db.ctrl_c", "A.IDX.info"}) EXPECT_EQ(ReadFileBytes(dir.file(f)), "m") << f;
    EXPECT_FALSE(fs::exists(dir.file("set")));
    // Has to come before ExpectNewLogStarts, whose appends open the volume and so bring its
    // environment into use again.
    ExpectCleanEnvironment();
    ExpectNewLogStarts();
}

TEST_F(EnvTools, DbEnvEmptyRefusesALogThatIsNoDirectoryAfterTheSweep) {
    // An empty plain file takes the place of the log directory. The tool finds this out only after
    // it has written the status file, so the run fails with status 1 although the environment is
    // already clean.
    fs::remove_all(dir.file("log"));
    WriteFileBytes(dir.file("log"), "");
    std::string out;
    EXPECT_EQ(Run("db_env_empty", {vol}, out), 1);
    EXPECT_EQ(out, R(33) + "\nStart Initialize the quarvel db. \n- create environment stat file -----> ok\n" + R(52) +
                       "\nCheck the directory : " + vol + "/log\n" + R(52) +
                       "\n[MESSAGE][ERROR][XXX][Cann't read the log directory]\n" + R(52) + "\n");
    ExpectCleanEnvironment();
}

TEST_F(EnvTools, QuarvelRecoverRecoversResetsAndCleans) {
    // The catalog is the only entry looked for.
    fs::remove_all(dir.file("backup"));
    std::string out;
    ASSERT_EQ(Run("quarvel_recover", {vol, "testdb"}, out), 0) << out;
    EXPECT_EQ(out, "DBDir:" + vol + "\nDBName:testdb\n" + R(40) +
                       "\ntestdb Starting Recovery..\n"
                       "- db environment recovery -----> ok\n"
                       "- initialize enviroment variable -----> ok\n" +
                       R(40) + "\ntestdb Finished Recovery..\n");
    EXPECT_FALSE(fs::exists(dir.file("set")));
    ExpectCleanEnvironment();
    // The backup directory is put back so that the appends below meet the full volume layout.
    ASSERT_EQ(::mkdir(dir.file("backup").c_str(), 0755), 0);
    ExpectNewLogStarts();
}

TEST_F(EnvTools, QuarvelRecoverRefusals) {
    // The database is called testdb, so this name differs only in case and must be refused. Both
    // names are printed before they are checked, which is why the heading appears in front of the
    // error.
    const std::string head = "DBDir:" + vol + "\nDBName:TESTDB\n" + R(40) + "\nTESTDB Starting Recovery..\n";
    std::string out;
    EXPECT_EQ(Run("quarvel_recover", {vol, "TESTDB"}, out), 1);
    EXPECT_EQ(out, head + "Invalid Database Name : TESTDB\n");
    out.clear();
    EXPECT_EQ(Run("quarvel_recover", {"no/such/dir", "testdb"}, out), 1);
    EXPECT_EQ(out, "DBDir:no/such/dir\nDBName:testdb\n" + R(40) +
                       "\ntestdb Starting Recovery..\nInvalid Direcory Name : no/such/dir\n");
    out.clear();
    EXPECT_EQ(Run("quarvel_recover", {vol}, out), 1);
    EXPECT_EQ(out, "Usage:" + ToolPath("quarvel_recover") +
                       " DBDir DBName \n  -DBDir  : Directory of quarvel db (=env)\n  -DBName : Database Name \n");
    // A log that recovery cannot read stops before anything is removed.
    const std::vector<std::string> logs = Listing(dir.file("log"));
    // This case has to be the last one: once the log is overwritten, recovery cannot succeed on
    // this volume any more.
    for (const std::string& n : logs) WriteFileBytes(dir.file("log/" + n), std::string(4096, 'x'));
    out.clear();
    EXPECT_EQ(Run("quarvel_recover", {vol, "testdb"}, out), 1);
    // Only the start of the report is compared, up to the error label; the text behind it is left
    // open.
    EXPECT_NE(out.find("testdb Starting Recovery..\nDB Environment Recovery failed..\nERROR:"), std::string::npos)
        << out;
    // The log and the result-set store must outlive the failed recovery, so that nothing is lost
    // by the attempt.
    EXPECT_EQ(Listing(dir.file("log")), logs);
    EXPECT_TRUE(fs::exists(dir.file("set/SET.DB")));
}

TEST_F(EnvTools, EveryToolRefusesAVolumeInUse) {
    VolumeHolder h(vol, "testdb", true);
    ASSERT_TRUE(h.ok());
    // The snapshots are taken while the holder has the volume open, because opening it can itself
    // change the status file and the directory entries.
    const std::string stat = ReadFileBytes(dir.file("__db.stat"));
    const std::vector<std::string> entries = Listing(vol), logs = Listing(dir.file("log"));
    const std::string frame = R(53) + "\nCheck the directory : " + vol + "\n" + R(53) +
                              "\n[MESSAGE][ERROR][XXX][DB being used by other process]\n" + R(53) + "\n";
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"table_log_init", {vol, "A"}, frame},
        {"db_log_init", {vol}, frame},
        {"db_env_empty", {vol}, frame},
        {"quarvel_recover",
         {vol, "testdb"},
         "DBDir:" + vol + "\nDBName:testdb\n" + R(40) + "\ntestdb Starting Recovery..\n" + frame},
    };
    // All four tools run against the same holder. Besides failing with the right text, each has to
    // leave the status file, the volume entries and the log names as they were.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Run(c.tool, c.args, out), 1) << c.tool;
        EXPECT_EQ(out, c.out) << c.tool;
        EXPECT_EQ(ReadFileBytes(dir.file("__db.stat")), stat) << c.tool;
        EXPECT_EQ(Listing(vol), entries) << c.tool;
        EXPECT_EQ(Listing(dir.file("log")), logs) << c.tool;
    }
    // The holder must still be able to let go of the volume normally after the refused runs.
    EXPECT_EQ(h.Release(), 0);
}

TEST(EnvToolsArguments, FramedReports) {
    TempDir bare;  // the four layout entries and nothing else
    for (const char* d : {"data", "log", "backup"}) ::mkdir(bare.file(d).c_str(), 0755);
    WriteFileBytes(bare.file("DB_CONFIG"), "");
    TempDir partial;  // no "backup"
    for (const char* d : {"data", "log"}) ::mkdir(partial.file(d).c_str(), 0755);
    WriteFileBytes(partial.file("DB_CONFIG"), "");
    // Builds the report as detail and result between three rules of the same width. The width
    // differs by kind of error: 40 for arguments, 63 for a directory without the layout.
    auto frame = [](int w, const std::string& detail, const std::string& result) {
        return R(w) + "\n" + detail + "\n" + R(w) + "\n[MESSAGE][ERROR][XXX][" + result + "]\n" + R(w) + "\n";
    };
    // Starts with two spaces. db_env_empty prints this line with one space, so its case drops the
    // first character with substr(1).
    const std::string dbdir = "  -DBDir  : Directory of quarvel db (=env)";
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {"table_log_init",
         {bare.path()},
         1,
         frame(40,
               "Usage:" + ToolPath("table_log_init") + " DBDir TableName \n" + dbdir + "\n  -TableName  : Table name",
               "Invalid Arguments")},
        {"db_log_init",
         {},
         1,
         frame(40, "Usage:" + ToolPath("db_log_init") + " DBDir \n" + dbdir, "Invalid Arguments")},
        {"db_env_empty",
         {bare.path(), "x"},
         1,
         frame(40, "Usage:" + ToolPath("db_env_empty") + " DBDir \n" + dbdir.substr(1), "Invalid Arguments")},
        {"db_log_init", {"no/such/dir"}, 1, frame(40, "Check the directory name : no/such/dir", "Invalid Arguments")},
        {"table_log_init",
         {partial.path(), "A"},
         1,
         frame(63, "Check the directory : " + partial.path(), "Invalid quarvel db environment directory")},
        {"db_log_init",
         {partial.path()},
         1,
         frame(63, "Check the directory : " + partial.path(), "Invalid quarvel db environment directory")},
        {"db_env_empty",
         {partial.path()},
         1,
         frame(63, "Check the directory : " + partial.path(), "Invalid quarvel db environment directory")},
        // An empty data directory and log: nothing to reset or remove.
        {"db_log_init",
         {bare.path()},
         0,
         R(36) +
             "\nStart Initialize the quarvel db log. \n- quarvel db verify  -----------------> ok\n\n"
             "\n- quarvel db LSN(log serial number) reset  -----> ok\n- db environment recovery -----> ok\n"
             "- initialize enviroment variable -----> ok\n- delete log files --------------------> ok\n" +
             R(42) + "\nQuarvel db log reset completed. \n"},
    };
    // The cases run in order on shared directories. The one that succeeds on bare comes last,
    // after the run that is refused for its extra argument.
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(RunTool(c.tool, c.args, out), c.status) << c.tool;
        EXPECT_EQ(out, c.out) << c.tool;
    }
    // An incomplete layout is refused before anything is written, so no status file may have
    // appeared.
    EXPECT_FALSE(fs::exists(partial.file("__db.stat")));
}

TEST(EnvToolsArguments, TableLogInitReportsAFileItCannotReset) {
    TempDir v;
    for (const char* d : {"data", "log", "backup"}) ::mkdir(v.file(d).c_str(), 0755);
    WriteFileBytes(v.file("DB_CONFIG"), "");
    // The name matches table A, but the content has no valid header, so the failure comes from the
    // reset and not from the search for files.
    WriteFileBytes(v.file("data/A.DOC"), std::string(8192, 'x'));  // no Berkeley DB file
    std::string out;
    EXPECT_EQ(RunTool("table_log_init", {v.path(), "A"}, out), 1);
    const std::string tail = R(48) + "\n[MESSAGE][ERROR][XXX][DB LSN reset failed]\n" + R(48) + "\n";
    // The verify step has already reported ok here. The reason after the colon is not compared, so
    // the test checks this opening and the closing frame separately.
    EXPECT_NE(out.find("ok\n\n" + R(48) + "\nA.DOC file LSN reset failed :"), std::string::npos) << out;
    // Shorter output would make the subtraction below wrap to a huge position, and substr would
    // throw instead of reporting a failed test.
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

}  // namespace
