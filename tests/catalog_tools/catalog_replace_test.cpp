// catalog_update and catalog_create: round trips through the printed text,
// the refusals that change nothing, and the volume in use.
#include <db.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "qsm/bdb_dbt.h"
#include "qsm/qsm.h"
#include "support/catalog_volume.h"

namespace {

// Runs catalog_update and catalog_create on a fixture volume and checks that they replace the
// catalog as asked or, when they fail, leave it as it was. SetUp prints the catalog into cat.txt,
// and the tests keep or edit that file, run a program on it and compare the results. They look at
// the catalog printed again, at its raw bytes, at Images of the three tables, and at the backup
// and temporary paths. Holder keeps the volume open from a second process for the test of a volume
// in use.
const std::string kRule(39, '-');

std::string real(const std::string& path) {
    // With a null second argument realpath allocates the result, which is why it is freed here. It
    // returns null when the path cannot be resolved, and the path is then used as given.
    char* r = ::realpath(path.c_str(), nullptr);
    std::string s = r != nullptr ? r : path;
    std::free(r);
    return s;
}

bool exists(const std::string& path) {
    struct stat st;
    // True for files and directories alike, which matters as both are asked about. Any error from
    // stat counts as "not there".
    return ::stat(path.c_str(), &st) == 0;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    // Changes the first place only. A text that is not found fails the test but still returns the
    // input.
    const std::string::size_type at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A snapshot of the three tables, taken when the object is made. Build one before the program runs
// and another after it, then compare them.
struct Images {
    std::string a, b, c;
    explicit Images(const CatalogVolume& v) : a(v.table_image("A")), b(v.table_image("B")), c(v.table_image("C")) {}
    bool operator==(const Images& o) const { return a == o.a && b == o.b && c == o.c; }
};

// A child process that holds the volume open until the object goes.
class Holder {
public:
    // Two pipes link the processes: up carries the child's answer about the open, and down tells
    // it when to let go. The constructor returns once the answer is in, so the volume is already
    // open, or known not to be, when the test goes on.
    explicit Holder(const std::string& vol) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            // Made after the fork, so the open database belongs to the child and the programs
            // under test meet a user in another process.
            qsm_m q;
            const char ok = q.OpenDatabase("db", vol, false) == 0 ? '1' : '0';
            // _exit leaves without running the exit handlers and destructors copied from the test
            // process.
            if (::write(up[1], &ok, 1) != 1) ::_exit(1);
            char c;
            // Nothing is ever written to this pipe. The read blocks until the last writing end is
            // closed and then returns 0. The child closed its own copy of that end above;
            // otherwise it would keep itself waiting.
            while (::read(down[0], &c, 1) > 0) {
            }
            q.CloseDatabase(vol);
            ::_exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        release_ = down[1];
        char c = 0;
        // If the child ends without an answer, the read returns 0 and opened_ stays false. That
        // works because the parent has closed its own writing end of up.
        opened_ = ::read(up[0], &c, 1) == 1 && c == '1';
        ::close(up[0]);
    }
    ~Holder() {
        // This must come before waitpid: closing the pipe is what lets the child finish, so
        // waiting first would block for good.
        if (release_ >= 0) ::close(release_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    bool opened() const { return opened_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool opened_ = false;
};

class CatalogReplace : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(v.status, 0);
        std::string out;
        // The bare name puts the file in v.work, where later runs find it again as "cat.txt". A
        // failed assertion in SetUp keeps the test body from running.
        ASSERT_EQ(v.run("catalog_print", {v.vol, "db", "cat.txt"}, out), 0) << out;
        file = v.work + "/cat.txt";
    }
    // The catalog printed again.
    std::string print() {
        std::string out;
        // An EXPECT and not an ASSERT, since the fatal form needs a function that returns void.
        EXPECT_EQ(v.run("catalog_print", {v.vol, "db"}, out), 0) << out;
        return out;
    }
    void write_file(const std::string& text) { WriteFileBytes(file, text); }

    CatalogVolume v;
    std::string file;
    std::string backup() const { return v.vol + "/backup/db.CAT"; }
};

TEST_F(CatalogReplace, UpdateWithThePrintLeavesEverythingAsItWas) {
    // Taken before the update, so that the schema copies and entries of the tables can be compared
    // afterwards as well as the catalog text.
    const Images before(v);
    std::string out;
    ASSERT_EQ(v.run("catalog_update", {v.vol, "db", "cat.txt"}, out), 0) << out;
    EXPECT_EQ(out, "\n" + kRule + "\nUpdate catalog -  ok \n" + kRule + "\nSuccess..\n");
    EXPECT_EQ(print(), FixtureText());
    EXPECT_TRUE(Images(v) == before) << Images(v).a;
    EXPECT_TRUE(exists(backup()));
}

TEST_F(CatalogReplace, UpdateStoresTheFileAndRewritesTheSchemaCopies) {
    // The new word is put in byte order, after "a" and before "the", because the text is later
    // compared with a print of the stored set.
    std::string text = replaced(FixtureText(), "\t\t\t<STOPWORD>the</STOPWORD>",
                                "\t\t\t<STOPWORD>an</STOPWORD>\n\t\t\t<STOPWORD>the</STOPWORD>");
    text = replaced(text, "<TABLE_ALIAS> bee ", "<TABLE_ALIAS> honey bee ");
    // Table C's entry is left out, and so is the user entry NOTE.
    const std::string c = text.substr(text.find("\t<TABLE>\n\t\t<TABLE_NAME> C "));
    // c starts at the entry of C, so the position found in it is also the length up to the closing
    // tag. 9 more takes "</TABLE>" with its line end, and 1 the empty line after it.
    text.erase(text.find("\t<TABLE>\n\t\t<TABLE_NAME> C "), c.find("</TABLE>\n") + 9 + 1);
    // K sorts before the version key, as NOTE did, so the edited text still has the order of the
    // print.
    text = replaced(text, "<USER_KEY> NOTE </USER_KEY>\n\t\t<USER_DATA> hello world",
                    "<USER_KEY> K </USER_KEY>\n\t\t<USER_DATA> v");
    write_file(text);
    std::string out;
    ASSERT_EQ(v.run("catalog_update", {v.vol, "db", "cat.txt"}, out), 0) << out;
    // The entries left out of the file are gone from the catalog too: the update replaces the
    // contents and does not merge them.
    EXPECT_EQ(print(), text);
    // The copies of A and B hold the new stop word: they equal the catalog's
    // schema again.
    for (const char* t : {"A", "B"})
        EXPECT_NE(v.table_image(t).find("differs from the catalog's in: \n"), std::string::npos) << v.table_image(t);
    EXPECT_NE(v.table_image("B").find("entry 2 honey bee\n"), std::string::npos);
    // C's files stay, without a catalog entry.
    EXPECT_EQ(v.table_image("C"), "");
    EXPECT_TRUE(exists(v.vol + "/data/C.DOC"));
}

TEST_F(CatalogReplace, UpdateRefusesBeforeAnyChange) {
    const std::string catalog = v.catalog();
    const std::string fx = FixtureText();
    const struct {
        const char* what;
        // out is the part after "Update catalog - ". The text after "failure :" is the system's
        // message for the numbers 2 and 1, the codes the reader gives for a wrong name and for
        // other refusals.
        std::string text, out;
    } cases[] = {
        {"another database name", replaced(fx, "<DB_NAME> db ", "<DB_NAME> other "),
         " failure :" + std::string(std::strerror(2)) + "\n"},
        {"a table given twice", replaced(fx, "<TABLE_NAME> C ", "<TABLE_NAME> A "),
         " failure :" + std::string(std::strerror(1)) + "\n"},
        {"a table without its files", replaced(fx, "<TABLE_NAME> C ", "<TABLE_NAME> D "),
         "D -- Invalid TableName\n failure :" + std::string(std::strerror(1)) + "\n"},
    };
    for (const auto& c : cases) {
        write_file(c.text);
        std::string out;
        EXPECT_EQ(v.run("catalog_update", {v.vol, "db", "cat.txt"}, out), 1) << c.what;
        EXPECT_EQ(out, "\n" + kRule + "\nUpdate catalog - " + c.out) << c.what;
        // The raw catalog bytes are compared, which is stricter than comparing prints. EXPECT_TRUE
        // keeps those bytes out of the failure message.
        EXPECT_TRUE(v.catalog() == catalog) << c.what;
    }
    EXPECT_EQ(print(), fx);
}

TEST_F(CatalogReplace, UpdatePutsTheCatalogBackWhenTheReplacementFails) {
    // A damaged schema entry, which is not removed (-4131), listed after S1
    // and S2: they are removed before the failure.
    {
        DB* db = nullptr;
        ASSERT_EQ(db_create(&db, nullptr, 0), 0);
        // Written through Berkeley DB directly, past qsm, into the SCHEMA_LIST database inside the
        // catalog file.
        ASSERT_EQ(db->open(db, nullptr, (v.vol + "/data/db.CAT").c_str(), "SCHEMA_LIST", DB_BTREE, 0, 0), 0);
        // "ZZZ" sorts after "S1" and "S2" in the B-tree's byte order, which puts the failure in
        // the middle of the replacement.
        DBT k = bdb::dbt("ZZZ"), d = bdb::dbt("x");
        ASSERT_EQ(db->put(db, nullptr, &k, &d, 0), 0);
        // Closing writes the entry out to the file, so the program started later can see it.
        ASSERT_EQ(db->close(db, 0), 0);
    }
    // Both snapshots are taken after the damage, so putting the catalog back means the state with
    // the ZZZ entry and not the fixture's.
    const Images before(v);
    const std::string catalog = v.catalog();
    std::string out;
    EXPECT_EQ(v.run("catalog_update", {v.vol, "db", "cat.txt"}, out), 1);
    EXPECT_EQ(out,
              "\n" + kRule + "\nUpdate catalog - " + qsm_m::err_msg(-4131) + "\n failure :" + std::strerror(1) + "\n");
    EXPECT_TRUE(v.catalog() == catalog);
    EXPECT_TRUE(Images(v) == before);
}

TEST_F(CatalogReplace, CreateFromThePrintGivesTheSameCatalog) {
    const Images before(v);
    const std::string old = v.catalog();
    std::string out;
    ASSERT_EQ(v.run("catalog_create", {v.vol, "db", "cat.txt"}, out), 0) << out;
    EXPECT_EQ(out, "\n" + kRule + "\nCreate catalog -  ok \n" + kRule + "\nSuccess..\n");
    EXPECT_EQ(print(), FixtureText());
    EXPECT_TRUE(Images(v) == before);
    // The backup is the former catalog byte for byte, and the working directory temp/cat is gone
    // again.
    EXPECT_TRUE(ReadFileBytes(backup()) == old);
    EXPECT_FALSE(exists(v.vol + "/temp/cat"));
}

TEST_F(CatalogReplace, CreateKeepsItsOwnVersionEntry) {
    // The file asks for another version, but the print equals the unchanged fixture: the new
    // catalog's own entry wins over the one in the text.
    write_file(replaced(FixtureText(), "<USER_DATA> QUARVEL-3.1.30 ", "<USER_DATA> QUARVEL-9.9.9 "));
    std::string out;
    ASSERT_EQ(v.run("catalog_create", {v.vol, "db", "cat.txt"}, out), 0) << out;
    EXPECT_EQ(print(), FixtureText());
}

TEST_F(CatalogReplace, CreateFailuresLeaveTheCatalogInPlace) {
    const std::string catalog = v.catalog();
    const std::string fx = FixtureText();
    // Checks that a failed create left no trace: same catalog bytes, no backup and no temp/cat. It
    // is called after each failure, with the name of the case for the message.
    auto untouched = [&](const char* what) {
        EXPECT_TRUE(v.catalog() == catalog) << what;
        EXPECT_FALSE(exists(backup())) << what;
        EXPECT_FALSE(exists(v.vol + "/temp/cat")) << what;
    };
    std::string out;
    write_file(replaced(fx, "<DB_NAME> db ", "<DB_NAME> other "));
    EXPECT_EQ(v.run("catalog_create", {v.vol, "db", "cat.txt"}, out), 1);
    EXPECT_EQ(out, "\n" + kRule + "\nCreate catalog -  failure :" + std::strerror(2) + "\n");
    untouched("another database name");

    // Keeps the heading up to the first schema and closes the catalog there, so the database name
    // is right and the lack of a schema is what is refused.
    write_file(fx.substr(0, fx.find("\t<SCHEMA>")) + "</QUARVEL_DB>\n");
    EXPECT_EQ(v.run("catalog_create", {v.vol, "db", "cat.txt"}, out), 1);
    EXPECT_EQ(out, "\n" + kRule + "\nCreate catalog -  failure :" + std::strerror(1) + "\n");
    untouched("no schema");

    // The good text is put back first, so that the missing directory is the sole cause of the next
    // failure.
    write_file(fx);
    ASSERT_EQ(::rmdir((v.vol + "/temp").c_str()), 0);
    EXPECT_EQ(v.run("catalog_create", {v.vol, "db", "cat.txt"}, out), 1);
    EXPECT_EQ(out, "\n" + kRule + "\nCreate catalog - cannot temp directory:" + real(v.vol) +
                       "/temp/cat\n failure :" + std::strerror(1) + "\n");
    untouched("no temp directory");
    EXPECT_EQ(print(), fx);
}

TEST_F(CatalogReplace, BothRefuseWhileTheVolumeIsInUse) {
    const std::string catalog = v.catalog();
    {
        // The inner block ends the Holder, and with it the child, before the catalog is read
        // below.
        Holder h(v.vol);
        ASSERT_TRUE(h.opened());
        for (const char* prog : {"catalog_update", "catalog_create"}) {
            std::string out;
            EXPECT_EQ(v.run(prog, {v.vol, "db", "cat.txt"}, out), 1) << prog;
            // This message is the whole output: the programs stop before the heading with the rule
            // is printed.
            EXPECT_EQ(out, "DB being used by other process\n") << prog;
        }
    }
    EXPECT_TRUE(v.catalog() == catalog);
    // No backup and no temp/cat: the check for other users comes before any preparation.
    EXPECT_FALSE(exists(backup()));
    EXPECT_FALSE(exists(v.vol + "/temp/cat"));
}

TEST_F(CatalogReplace, ArgumentsAndPaths) {
    for (const char* prog : {"catalog_update", "catalog_create"}) {
        const std::string path = std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + prog + "/" + prog;
        const std::string usage = "Usage:" + path +
                                  " DBDir DBName File\n  -DBDir  : Directory of quarvel db (=env)\n"
                                  "  -DBName : Database Name \n  -File : Catalog file \n";
        std::string out;
        EXPECT_EQ(v.run(prog, {v.vol, "db"}, out), 1);
        EXPECT_EQ(out, usage);
        // From here on one argument at a time is wrong and the others are good, so each message
        // can be tied to its argument. The messages for the directory and the file have nothing
        // before the blank, while the one for the database repeats the name.
        EXPECT_EQ(v.run(prog, {v.dir.file("none"), "db", "cat.txt"}, out), 1);
        EXPECT_EQ(out, " -- Invalid DBDir\n");
        EXPECT_EQ(v.run(prog, {v.vol, "db", "none.txt"}, out), 1);
        EXPECT_EQ(out, " -- Invalid FileName\n");
        EXPECT_EQ(v.run(prog, {v.vol, "dbx", "cat.txt"}, out), 1);
        EXPECT_EQ(out, "dbx -- Invalid DBName\n");
    }
}

}  // namespace
