// The database schema commands run through the tool: console lines, run-log
// records, the VERSION file, the interrupt marker and the refusals.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dm/data_manager.h"
#include "support/load_volume.h"
#include "support/run_dbadmin.h"
#include "common/lock_holder.h"
#include "share/version_file.h"
#include "common/test_files.h"
#include "common/test_programs.h"

namespace {

// Runs the tool's schema commands on a volume in a temporary directory and compares exit codes,
// console text and the files left behind, mostly byte for byte. Every test that runs the tool
// builds its own Volume, whose constructor writes the schema file but leaves making the volume
// directory to the first -c run. The later steps of a test rely on the state left by the earlier
// ones, so their order matters. Two tests also open the result through DataManager, and one calls
// the version check directly. The fragment below is the table part of the schema that the
// constructor writes.
const std::string kTableSchema =
    "  <CreateTableSchema name=\"book\">\n"
    "    <PrimaryKey sections=\"ID\"/>\n"
    "    <BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>\n"
    "    <BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
    "  </CreateTableSchema>\n"
    "  <CreateTable table-name=\"books\" with-schema=\"book\"/>\n";

struct Volume {
    // Must stay the first member: vol and schema are initialised from it, and members are
    // initialised in declaration order.
    TempDir dir;
    // Only a path at this point; the directory does not exist until the tool makes it.
    std::string vol = dir.file("vol");
    std::string schema = dir.file("create.xml");

    Volume() {
        WriteFileBytes(schema,
                       "<?xml version=\"1.0\"?>\n<DatabaseSchema>\n  <CreateDatabase database-name=\"lib\" "
                       "volume-dir=\"" +
                           vol + "\"/>\n" + kTableSchema + "</DatabaseSchema>\n");
    }
    std::string write(const std::string& name, const std::string& body) {
        std::string path = dir.file(name);
        WriteFileBytes(path, "<?xml version=\"1.0\"?>\n<DatabaseSchema>\n" + body + "</DatabaseSchema>\n");
        return path;
    }
};

// The rule that frames a run-log record: it stands above the date, below the title and after the
// result.
const std::string kHash57(57, '#');

}  // namespace

TEST(DBAdminSchemaCommands, CreateWritesItsLinesRunLogAndVersionFile) {
    Volume v;
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 0) << out;
    EXPECT_EQ(out, "Making directory .... " + v.vol + "\n" +
                       "lock file created\n"
                       "Creating database     = [lib]\n"
                       "Creating table-schema = [book] \n"
                       "Creating table        = [books] \n"
                       "Successful!!!\n\n");
    EXPECT_EQ(ReadFileBytes(v.vol + "/VERSION"), "3.1.30");
    EXPECT_EQ(ReadFileBytes(v.vol + "/_db.lock"), "LOCKFILE : for creating database schemas");
    // Compared as a whole, so a missing, extra or reordered record fails the test.
    EXPECT_EQ(undated(ReadFileBytes(v.vol + "/qdbadmin.log")),
              kHash57 + "\n[ <date> ]\nPROCESS DATABASE SCHEMA FILE(" + v.schema + ")\n" + kHash57 + "\n" +
                  "DS_CREATE_DATABASE(db=lib,volume=" + v.vol + ")\n" +
                  "DS_MAKE_TABLE_SCHEMA(db=lib,table_schema=book)\n" + "DS_MAKE_TABLE(db=lib,table=books)\n" +
                  "RESULT : SUCCESS\n" + kHash57 + "\n");

    // The table is there for the data manager.
    DataManager dm(v.vol, false);
    ASSERT_EQ(dm.OpenDatabase("lib"), 0);
    std::vector<std::string> tables;
    ASSERT_EQ(dm.GetTableList(tables), 0);
    EXPECT_EQ(tables, std::vector<std::string>{"books"});
    dm.CloseDatabase();
}

TEST(DBAdminSchemaCommands, RepeatedCreateIsRefusedAndForcedCreateRemakes) {
    Volume v;
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 0) << out;
    // 255 is how an exit value of -1 reaches the parent, since only its low eight bits are kept.
    EXPECT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 255);
    EXPECT_EQ(out, "WARNING!!: database already exists ... \n");
    EXPECT_NE(ReadFileBytes(v.vol + "/qdbadmin.log").find("RESULT : FAILED\n" + kHash57 + "\n"), std::string::npos);

    ASSERT_EQ(RunDBAdmin({"-cf", "-s", v.schema}, out), 0) << out;
    // No "Making directory" line, and the lock file is reported as existing: -cf replaces the
    // database but keeps the volume directory around it.
    EXPECT_EQ(out,
              "WARNING!!: deleting existing database...\n"
              "lock file previously existed\n"
              "Creating database     = [lib]\n"
              "Creating table-schema = [book] \n"
              "Creating table        = [books] \n"
              "Successful!!!\n\n");
}

TEST(DBAdminSchemaCommands, InterruptedVolumeIsRefusedUntilCreateDatabaseClearsIt) {
    Volume v;
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 0) << out;
    // Stands in for a run that was cut off. The create above has to come first, as it makes the
    // directory this file is put in.
    WriteFileBytes(v.vol + "/_db.ctrl_c", "Ctrl-C's been pushed");
    // The database exists as well, yet only the marker is reported, so the marker is checked
    // before the name.
    EXPECT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 255);
    EXPECT_EQ(out,
              "=====  WARNING Message while creating schema/table =====\n"
              "Maybe, 'Ctrl-C' may have been pushed\n"
              "First, execute db_env_init or remove your volume directory..\n");

    // -C clears the marker of its own volume, then refuses the existing name.
    EXPECT_EQ(RunDBAdmin({"-C", "-v", v.vol, "-d", "lib"}, out), 255);
    EXPECT_EQ(out, "file[:] open failed....\n\nWARNING!!: database already exists ... \n");
    EXPECT_NE(access((v.vol + "/_db.ctrl_c").c_str(), F_OK), 0);
    // The same command that met the marker warning now gets as far as the name check, which
    // confirms that the marker no longer blocks it.
    EXPECT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 255);
    EXPECT_EQ(out, "WARNING!!: database already exists ... \n");
}

TEST(DBAdminSchemaCommands, VolumeWhoseVersionDisagreesIsRefused) {
    Volume v;
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 0) << out;
    // Uses the database instead of creating it, so the refusal cannot come from the name already
    // existing.
    std::string use = v.write("use.xml", "  <UseDatabase database-name=\"lib\" volume-dir=\"" + v.vol + "\"/>\n");
    WriteFileBytes(v.vol + "/VERSION", "3.2.0");
    EXPECT_EQ(RunDBAdmin({"-c", "-s", use}, out), 255);
    // The first version is the program's, the second the one read from the file. The text must
    // match to the letter, spelling included. The heading takes 21 characters, so 59 more fill the
    // line to 80.
    EXPECT_EQ(out,
              "ERROR : this version(3.1.30) is not compatable with built versin(3.2.0)\n"
              "####[ QUARVEL ERROR ]" +
                  std::string(59, '#') + "\nERROR(-1): \n" + std::string(80, '#') + "\n");
}

TEST(DBAdminSchemaCommands, VersionFileCheck) {
    TempDir dir;
    struct Case {
        const char* content;  // nullptr: no file
        int result;
    };
    // The first two numbers must agree and the third may differ: 3.1.29 and 3.1.7 pass, 3.2.0 does
    // not. Surrounding blanks and a newline are accepted; an empty, cut-short or absent file is
    // refused.
    const Case cases[] = {{"3.1.30", 0}, {"3.1.29", 0}, {"3.1.30\n", 0}, {" 3.1.7 \n", 0},
                          {"3.2.0", -1}, {"", -1},      {"3.", -1},      {nullptr, -1}};
    for (const Case& c : cases) {
        // Removes the previous case's file, so the nullptr case really finds none. On the first
        // pass there is nothing to remove, and the failed call is ignored.
        std::remove(dir.file("VERSION").c_str());
        if (c.content != nullptr) WriteFileBytes(dir.file("VERSION"), c.content);
        EXPECT_EQ(checkVersionFile(dir.path()), c.result) << (c.content ? c.content : "(none)");
    }
    // The last case left no file, so this one is written from nothing.
    ASSERT_EQ(createVersionFile(dir.path()), 0);
    EXPECT_EQ(ReadFileBytes(dir.file("VERSION")), "3.1.30");
}

TEST(DBAdminSchemaCommands, DropRefusesANameWithoutACatalogAndKeepsTheDatabase) {
    Volume v;
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 0) << out;
    EXPECT_EQ(RunDBAdmin({"-D", "-v", v.vol, "-d", "typo"}, out), 255);
    EXPECT_EQ(out, "file[:] open failed....\n\nWARNING!!: database(typo) not exists...\n");
    DataManager dm(v.vol, false);
    EXPECT_EQ(dm.OpenDatabase("lib"), 0);
    // Closed before the next run, so that the drop does not happen while this process has the
    // database open.
    dm.CloseDatabase();

    ASSERT_EQ(RunDBAdmin({"-D", "-v", v.vol, "-d", "lib"}, out), 0) << out;
    EXPECT_EQ(out, "file[:] open failed....\n\nDeleting database     = [lib]\nSuccessful!!!\n\n");
    // Dropping the database leaves the volume itself in place, with its VERSION file.
    EXPECT_EQ(ReadFileBytes(v.vol + "/VERSION"), "3.1.30");
}

TEST(DBAdminSchemaCommands, VolumeHeldByAServerIsRefused) {
    Volume v;
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", v.schema}, out), 0) << out;
    std::string use = v.write("use.xml", "  <UseDatabase database-name=\"lib\" volume-dir=\"" + v.vol + "\"/>\n");
    // Declared outside the block because the lock is held only while server lives; the result is
    // checked after its release.
    int status = 0;
    {
        LockHolder server(v.vol + "/_db.lock");
        ASSERT_TRUE(server.holding());
        status = RunDBAdmin({"-c", "-s", use}, out);
    }
    EXPECT_EQ(status, 255);
    EXPECT_EQ(out, "Failed to get lock on " + v.vol + "/_db.lock\nPlease Exit Your Server ... \n");
    // Without the server the same run passes.
    EXPECT_EQ(RunDBAdmin({"-c", "-s", use}, out), 0) << out;
    EXPECT_EQ(out, "Using database        = [lib]\nSuccessful!!!\n\n");
}

// The volume is found by a text scan of the schema file, before any parse:
// a file that is not well-formed reaches the schema parser, which refuses
// it; only the lower-case, double-quoted spelling names the volume.
TEST(DBAdminSchemaCommands, VolumeLookupScansTheTextAndLeavesMalformedFilesToTheParser) {
    Volume v;
    const std::string malformed = v.write("malformed.xml",
                                          "  <CreateDatabase database-name=\"lib\" volume-dir=\"" + v.vol +
                                              "\"/>\n  <CreateTableSchema name=\"book\">\n"
                                              "    <BasicSection name=\"ID\" data-type=\"QSTRING\"/>\n"
                                              "  </CreateTable>\n");
    std::string out, err;
    // Takes the error stream separately, because the parser's message goes there while the tool's
    // own report goes to standard output.
    EXPECT_EQ(RunProgramAt(DBAdminPath(), {"-c", "-s", malformed}, out, "", "", &err), 255);
    EXPECT_EQ(out, "####[ QUARVEL SCHEMA ERROR ]" + std::string(52, '#') +
                       "\nERROR in database schema file '" + malformed + "'\n\nERROR(-2): \n" +
                       std::string(80, '#') + "\n");
    // rfind with position 0 tests for a prefix, which leaves the column number open.
    EXPECT_EQ(err.rfind("Fatal Error at line 6, column ", 0), 0u) << err;
    EXPECT_NE(err.find("'CreateTableSchema'"), std::string::npos) << err;
    // The volume's path was found in the text, but the parser refused the file before any
    // directory was made.
    EXPECT_NE(access(v.vol.c_str(), F_OK), 0);

    // This file is well-formed and differs only in the attribute's case. The output has no schema
    // error banner, so the run stops at the lookup.
    const std::string upper =
        v.write("upper.xml", "  <CreateDatabase database-name=\"lib\" VOLUME-DIR=\"" + v.vol + "\"/>\n");
    EXPECT_EQ(RunProgramAt(DBAdminPath(), {"-c", "-s", upper}, out), 255);
    EXPECT_EQ(out, "ERROR : volume directory was not found in file [" + upper + "]\n\n\n");
}
