// Index work that went wrong, brought back with the system's own programs
// as an operator would: quarvel_dbadmin -i killed (SIGKILL, at chosen steps
// of its job, alone or as the last of three runs) on a concurrent-store
// volume, then the steps its next run names; and -r whose section names
// cannot all be cleared. The index each leads to is compared with the one
// a run that was never stopped builds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "common/dictionary_keys.h"
#include "common/test_files.h"
#include "common/test_programs.h"
#include "support/run_dbadmin.h"
#include "support/spawn_dbadmin.h"
#include "support/volume_compare.h"

namespace {

const std::string kTools = QUARVEL_BUILD_DIR "/src/tools/";

bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// A database "lib" on a concurrent-store volume, made by the tool, with the
// table "books" (key ID; TITLE, BODY, AUTHOR by token; IMAGE not indexed;
// ALL over TITLE and BODY) loaded with 30 documents; 15 more wait in a
// second loader schema.
class Library {
public:
    Library() {
        ::mkdir(work.c_str(), 0755);
        WriteFileBytes(dir.file("create.xml"),
                       "<?xml version=\"1.0\"?>\n<DatabaseSchema>\n  <CreateDatabase database-name=\"lib\" "
                       "volume-dir=\"" +
                           vol +
                           "\"/>\n  <CreateTableSchema name=\"book\">\n    <PrimaryKey sections=\"ID\"/>\n"
                           "    <BasicSection name=\"ID\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>\n"
                           "    <BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
                           "    <BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
                           "    <BasicSection name=\"AUTHOR\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>\n"
                           "    <BasicSection name=\"IMAGE\" data-type=\"QBLOB\"/>\n"
                           "    <VirtualSection name=\"ALL\" source-section=\"TITLE BODY\" "
                           "index-type=\"INDEX_BY_TOKEN\"/>\n  </CreateTableSchema>\n"
                           "  <CreateTable table-name=\"books\" with-schema=\"book\"/>\n</DatabaseSchema>\n");
        auto docs = [](int from, int to) {
            std::string text;
            for (int i = from; i <= to; ++i)
                text += "@DOCUMENT\n#ID=" + std::to_string(i) + "\n#TITLE=red apple " + std::to_string(i % 7) +
                        "\n#BODY=green tree number " + std::to_string(i % 5) + " and apple\n#AUTHOR=kim " +
                        std::to_string(i % 3) + "\n";
            return text;
        };
        WriteFileBytes(work + "/a.txt", docs(1, 30));
        WriteFileBytes(work + "/b.txt", docs(31, 45));
        WriteFileBytes(schema, loaderSchema("a.txt"));
        WriteFileBytes(more, loaderSchema("b.txt"));
        std::string out;
        made = RunDBAdmin({"-c", "-s", dir.file("create.xml")}, out, "", work) == 0 &&
               RunDBAdmin({"-l", "-s", schema}, out, "", work) == 0;
    }
    std::string loaderSchema(const std::string& file) const {
        return "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"lib\" volume-dir=\"" + vol +
               "\" quarvel-root=\"" QUARVEL_BUILD_DIR
               "\">\n  <DocStructure name=\"doc\" border-string=\"@DOCUMENT\">\n"
               "    <Tag name=\"#ID=\" mapping-section=\"ID\"/>\n"
               "    <Tag name=\"#TITLE=\" mapping-section=\"TITLE\"/>\n"
               "    <Tag name=\"#BODY=\" mapping-section=\"BODY\"/>\n"
               "    <Tag name=\"#AUTHOR=\" mapping-section=\"AUTHOR\"/>\n  </DocStructure>\n"
               "  <LoaderMap table=\"books\" doc-structure=\"doc\" file=\"" +
               file +
               "\" encoding=\"UTF-8\"/>\n  <RebuildIndex table-name=\"books\">"
               "<Section name=\"BODY\"/><Section name=\"AUTHOR\"/><Section name=\"NOPE\"/>"
               "<Section name=\"TITLE\"/><Section name=\"ALL\"/></RebuildIndex>\n"
               "</LoaderSchema>\n";
    }
    // The 15 further documents (ids 31 to 45), loaded unindexed.
    int loadMore(std::string& out) { return run({"-l", "-s", more}, out); }
    int run(const std::vector<std::string>& args, std::string& out) {
        out.clear();
        return RunDBAdmin(args, out, "", work);
    }
    int index(std::string& out) { return run({"-i", "-m", "300", "-s", schema}, out); }
    // A program of the tool set on the volume.
    int tool(const std::string& name, std::string& out) {
        out.clear();
        return RunProgramAt(kTools + name + "/" + name, {vol}, out);
    }
    std::string file(const std::string& name) const { return vol + "/" + name; }

    TempDir dir;
    std::string vol = dir.file("vol");
    std::string work = dir.file("work");
    std::string schema = dir.file("load.xml");
    std::string more = dir.file("more.xml");
    bool made = false;
};

// The volumes differ only in the load dates.
std::string Differences(const Library& a, const Library& b) {
    VolumeCompareOptions options;
    options.dates = false;
    return CompareVolumes(a.vol, "lib", b.vol, "lib", options);
}

class IndexRecovery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        UseOwnDictionaryKeys(2);
        full = std::make_unique<Library>();
        std::string out;
        if (full->made) built = full->index(out) == 0;
    }
    static void TearDownTestSuite() {
        full.reset();
        RemoveOwnDictionarySegments(2);
    }
    void SetUp() override { ASSERT_TRUE(built) << "the volume of a full build could not be made"; }

    // The index run on the volume, killed at the point.
    static void KilledAt(Library& v, const char* point) {
        KillAt kill(point);
        std::string out;
        EXPECT_EQ(v.index(out), -1) << out;  // signalled
    }

    // After the kill: the next run refuses and names the steps; the job lock
    // file stays as it was (so the server keeps refusing to start).
    static void ExpectRefusedWithTheSteps(Library& v) {
        std::string out;
        EXPECT_NE(v.index(out), 0);
        EXPECT_NE(out.find("bulk_index_resume " + v.vol), std::string::npos) << out;
        EXPECT_NE(out.find("db_env_init"), std::string::npos) << out;
        EXPECT_EQ(out.find("BDB0092"), std::string::npos) << out;
        EXPECT_EQ(out.find("Successful!!!"), std::string::npos) << out;
        EXPECT_EQ(ReadFileBytes(v.file("_db.load.books")), "LOCKFILE : for indexing sections");
    }
    // The named steps, then the index run again: the index of a full build,
    // and nothing of the job left behind.
    static void ExpectRecovered(Library& v, bool env_init_first) {
        std::string out;
        if (env_init_first) {
            ASSERT_EQ(v.tool("db_env_init", out), 0) << out;
            // An index run now would index the finished sections twice.
            EXPECT_NE(v.index(out), 0);
            EXPECT_NE(out.find("bulk_index_resume"), std::string::npos) << out;
        }
        // (A job that was over when the run died leaves no status to resume:
        // the tool then only initialises the volume.)
        ASSERT_EQ(v.tool("bulk_index_resume", out), 0) << out;
        ASSERT_EQ(v.index(out), 0) << out;
        EXPECT_NE(out.find("Successful!!!"), std::string::npos) << out;
        EXPECT_EQ(Differences(*full, v), "");
        for (const char* left : {"_db.load.books", "books.IDX.info", "books.IDX.attach", "backup/books.IDX.info"})
            EXPECT_FALSE(Exists(v.file(left))) << left;
    }

    static std::unique_ptr<Library> full;
    static bool built;
};

std::unique_ptr<Library> IndexRecovery::full;
bool IndexRecovery::built = false;

// A full build leaves no job file behind: not the status file, not the
// file of its attach slots.
TEST_F(IndexRecovery, AFullBuildLeavesNoJobFiles) {
    for (const char* left : {"_db.load.books", "books.IDX.info", "books.IDX.attach"})
        EXPECT_FALSE(Exists(full->file(left))) << left;
}

// One run, killed at each step of its job: just attached, a section claimed,
// a section's store written but not marked finished, a section finished,
// the keys half marked, the job ended but the volume not closed. Half of
// the cases run db_env_init by itself first.
TEST_F(IndexRecovery, OneRunKilledAtEachStep) {
    const struct {
        const char* point;
        bool env_init_first;
    } cases[] = {
        {"attach", false},    {"claim:TITLE", true}, {"store:BODY", false}, {"finish:AUTHOR", true},
        {"store:ALL", false}, {"mark", true},        {"detach", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        Library v;
        ASSERT_TRUE(v.made);
        KilledAt(v, c.point);
        ExpectRefusedWithTheSteps(v);
        ExpectRecovered(v, c.env_init_first);
    }
}

// A table indexed before, 15 documents loaded since, and the index run of
// those killed (a section claimed, a basic or the virtual section's store
// written but not finished, a section finished): the resume takes from the
// unfinished section only the new documents' postings, and the next run
// leaves every section as one run over all 45 documents builds it.
TEST_F(IndexRecovery, KilledAfterAnEarlierIndexThenResumed) {
    Library all;
    std::string out;
    ASSERT_TRUE(all.made);
    ASSERT_EQ(all.loadMore(out), 0) << out;
    ASSERT_EQ(all.index(out), 0) << out;
    for (const char* point : {"claim:TITLE", "store:BODY", "store:ALL", "finish:AUTHOR"}) {
        SCOPED_TRACE(point);
        Library v;
        ASSERT_TRUE(v.made);
        ASSERT_EQ(v.index(out), 0) << out;
        ASSERT_EQ(v.loadMore(out), 0) << out;
        KilledAt(v, point);
        ExpectRefusedWithTheSteps(v);
        ASSERT_EQ(v.tool("bulk_index_resume", out), 0) << out;
        EXPECT_NE(out.find("Bulk indexing status was resumed....OK..."), std::string::npos) << out;
        if (std::string(point).starts_with("store:")) {
            EXPECT_NE(out.find("  the postings of 15 document(s) not marked indexed were removed; those indexed "
                               "before stay"),
                      std::string::npos)
                << out;
        }
        ASSERT_EQ(v.index(out), 0) << out;
        EXPECT_NE(out.find("Successful!!!"), std::string::npos) << out;
        EXPECT_EQ(Differences(all, v), "");
        for (const char* left : {"_db.load.books", "books.IDX.info", "books.IDX.attach", "backup/books.IDX.info"})
            EXPECT_FALSE(Exists(v.file(left))) << left;
    }
}

// Three runs share the job and one is killed: while the others still work
// (they then fail and name the steps too), or as the last one, marking the
// keys.
TEST_F(IndexRecovery, OneOfThreeRunsKilled) {
    for (const char* point : {"claim:BODY", "store:ALL", "mark"}) {
        SCOPED_TRACE(point);
        Library v;
        ASSERT_TRUE(v.made);
        std::vector<int> results;
        {
            KillAt kill(point);
            std::vector<std::unique_ptr<BackgroundDBAdmin>> runs;
            for (int i = 0; i < 3; ++i)
                runs.push_back(
                    std::make_unique<BackgroundDBAdmin>(std::vector<std::string>{"-i", "-m", "300", "-s", v.schema},
                                                        v.work, v.dir.file("out" + std::to_string(i))));
            for (auto& r : runs) results.push_back(r->wait());
        }
        int killed = 0;
        for (int i = 0; i < 3; ++i) {
            const std::string out = ReadFileBytes(v.dir.file("out" + std::to_string(i)));
            if (results[i] == -1) ++killed;
            // A run that ended by itself either did its part or names the
            // steps.
            if (results[i] > 0) {
                EXPECT_NE(out.find("bulk_index_resume"), std::string::npos) << out;
            }
        }
        EXPECT_EQ(killed, 1);
        ExpectRefusedWithTheSteps(v);
        ExpectRecovered(v, false);
    }
}

// A run of the index command after the creating form of the resume tool,
// which writes every section "ready": either the full build's index, or
// refused with -4206 at a section that holds its documents' postings, the
// status file as the run found it; never a posting stored twice with
// success. Each refusal is followed by the first way out it names (the
// section marked "finish"), until a run succeeds.
TEST_F(IndexRecovery, KilledThenTheCreatingFormOfTheResume) {
    enum Refusal { kNever, kAtLeastOnce, kMaybe };
    const struct {
        const char* point;
        Refusal refusal;
    } cases[] = {
        {"attach", kNever},
        {"claim:TITLE", kAtLeastOnce},
        {"store:BODY", kAtLeastOnce},
        {"finish:AUTHOR", kAtLeastOnce},
        {"store:ALL", kAtLeastOnce},
        // The keys' marks may or may not have reached the file.
        {"mark", kMaybe},
        {"detach", kNever},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        Library v;
        ASSERT_TRUE(v.made);
        KilledAt(v, c.point);
        std::string out;
        ASSERT_EQ(RunProgramAt(kTools + "bulk_index_resume/bulk_index_resume", {v.vol, "books"}, out), 0) << out;
        EXPECT_NE(out.find("Edit the file & run your job"), std::string::npos) << out;
        int refusals = 0;
        for (int run = 0; run < 6; ++run) {
            const std::string status = ReadFileBytes(v.file("books.IDX.info"));
            const int rc = v.index(out);
            if (rc == 0) {
                EXPECT_NE(out.find("Successful!!!"), std::string::npos) << out;
                break;
            }
            ++refusals;
            EXPECT_NE(out.find("ERROR(-4206): QSM_INDEX: Cannot build index"), std::string::npos) << out;
            EXPECT_EQ(out.find("Successful!!!"), std::string::npos) << out;
            EXPECT_EQ(ReadFileBytes(v.file("books.IDX.info")), status);
            const std::string lead = "[ERROR] the '";
            const std::size_t at = out.find(lead);
            ASSERT_NE(at, std::string::npos) << out;
            const std::string sec = out.substr(at + lead.size(), out.find('\'', at + lead.size()) - at - lead.size());
            std::string text = status;
            const std::string ready = "<secname=\"" + sec + "\" status=\"ready\"/>";
            ASSERT_NE(text.find(ready), std::string::npos) << text;
            text.replace(text.find(ready), ready.size(), "<secname=\"" + sec + "\" status=\"finish\"/>");
            WriteFileBytes(v.file("books.IDX.info"), text);
        }
        if (c.refusal == kNever) {
            EXPECT_EQ(refusals, 0);
        } else if (c.refusal == kAtLeastOnce) {
            EXPECT_GT(refusals, 0);
        }
        EXPECT_EQ(Differences(*full, v), "");
        for (const char* left : {"_db.load.books", "books.IDX.info", "books.IDX.attach", "backup/books.IDX.info"})
            EXPECT_FALSE(Exists(v.file(left))) << left;
    }
}

// The refusal sends the user to the record of the job that was cut short:
// the copy of its status file that db_env_init set aside outlives every
// refused run, byte for byte, and its path is named. Its "finish" sections
// marked so, and its "active" one cleared, the next run builds the full
// index, and the job's end removes the copy (which would refuse every later
// run).
TEST_F(IndexRecovery, RefusedRunsKeepTheSetAsideStatusFile) {
    Library v;
    ASSERT_TRUE(v.made);
    KilledAt(v, "store:BODY");
    std::string out;
    ASSERT_EQ(v.tool("db_env_init", out), 0) << out;
    const std::string aside = v.file("backup/books.IDX.info");
    const std::string record =
        "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n<Attach count=\"1\"/>\n<IndexStatus>\n"
        "\t<secname=\"ID\" status=\"finish\"/>\n\t<secname=\"TITLE\" status=\"finish\"/>\n"
        "\t<secname=\"BODY\" status=\"active\"/>\n\t<secname=\"AUTHOR\" status=\"ready\"/>\n"
        "\t<secname=\"ALL\" status=\"ready\"/>\n</IndexStatus>";
    ASSERT_EQ(ReadFileBytes(aside), record);
    ASSERT_EQ(RunProgramAt(kTools + "bulk_index_resume/bulk_index_resume", {v.vol, "books"}, out), 0) << out;
    const std::string named = "left its status file in " + aside + ": the sections it shows \"finish\" were "
                              "indexed in full, and one it shows \"active\" was being written (clear it with "
                              "section_index_clear " + v.vol + " lib books SECTION before the run)";
    const std::string fresh = ReadFileBytes(v.file("books.IDX.info"));
    EXPECT_NE(v.index(out), 0);
    EXPECT_NE(out.find("[ERROR] the 'ID' section"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR(-4206): QSM_INDEX: Cannot build index"), std::string::npos) << out;
    EXPECT_NE(out.find(named), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(v.file("books.IDX.info")), fresh);
    EXPECT_EQ(ReadFileBytes(aside), record);
    // A second refusal (a section the record shows "active") keeps it too.
    std::string text = fresh;
    for (const char* sec : {"ID", "TITLE"}) {
        const std::string ready = std::string("<secname=\"") + sec + "\" status=\"ready\"/>";
        text.replace(text.find(ready), ready.size(), std::string("<secname=\"") + sec + "\" status=\"finish\"/>");
    }
    WriteFileBytes(v.file("books.IDX.info"), text);
    EXPECT_NE(v.index(out), 0);
    EXPECT_NE(out.find("[ERROR] the 'BODY' section"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(aside), record);
    ASSERT_EQ(RunProgramAt(kTools + "section_index_clear/section_index_clear", {v.vol, "lib", "books", "BODY"}, out),
              0)
        << out;
    ASSERT_EQ(v.index(out), 0) << out;
    EXPECT_NE(out.find("Successful!!!"), std::string::npos) << out;
    EXPECT_EQ(Differences(*full, v), "");
    for (const char* left : {"_db.load.books", "books.IDX.info", "books.IDX.attach", "backup/books.IDX.info"})
        EXPECT_FALSE(Exists(v.file(left))) << left;
}

// The other way out of the refusal: the table's indexes reset with
// table_reset -i, then the table indexed again.
TEST_F(IndexRecovery, RefusedThenTheTableResetAndIndexedAgain) {
    Library v;
    ASSERT_TRUE(v.made);
    KilledAt(v, "store:BODY");
    std::string out;
    ASSERT_EQ(RunProgramAt(kTools + "bulk_index_resume/bulk_index_resume", {v.vol, "books"}, out), 0) << out;
    EXPECT_NE(v.index(out), 0);
    EXPECT_NE(out.find("ERROR(-4206): QSM_INDEX: Cannot build index"), std::string::npos) << out;
    EXPECT_NE(out.find("table_reset " + v.vol + " lib books -i"), std::string::npos) << out;
    ASSERT_EQ(RunProgramAt(kTools + "table_reset/table_reset", {v.vol, "lib", "books", "-i"}, out), 0) << out;
    ASSERT_EQ(v.index(out), 0) << out;
    EXPECT_EQ(Differences(*full, v), "");
}

// -r whose entry names BODY, AUTHOR, a section the table lacks, TITLE and
// ALL: every named section is cleared and indexed again (the result is the
// full build's), the unknown name is reported and the run ends non-zero.
// A store that cannot be removed keeps its postings, is not indexed on top
// of them, and is named.
TEST_F(IndexRecovery, RebuildWithNamesThatCannotBeCleared) {
    Library v;
    ASSERT_TRUE(v.made);
    std::string out;
    ASSERT_EQ(v.index(out), 0) << out;
    EXPECT_NE(v.run({"-r", "-m", "300", "-s", v.schema}, out), 0);
    EXPECT_NE(out.find("secName: NOPE , "), std::string::npos) << out;
    EXPECT_NE(out.find("clear indexing error\n"), std::string::npos) << out;
    for (const char* sec : {"BODY", "AUTHOR", "TITLE", "ALL"})
        EXPECT_NE(out.find(std::string("Indexes on '") + sec + "' section of 'books' table has been totally cleared"),
                  std::string::npos)
            << sec;
    EXPECT_EQ(out.find("BDB0092"), std::string::npos) << out;
    EXPECT_EQ(Differences(*full, v), "");
    EXPECT_FALSE(Exists(v.file("_db.load.books")));

    // AUTHOR's term file made a directory: its store cannot be removed.
    const std::string idx = v.file("data/.books.AUTHOR.IDX"), post = v.file("data/.books.AUTHOR.POST");
    ASSERT_EQ(::rename(idx.c_str(), (idx + ".kept").c_str()), 0);
    ASSERT_EQ(::mkdir(idx.c_str(), 0755), 0);
    const std::string postings = ReadFileBytes(post);
    EXPECT_NE(v.run({"-r", "-m", "300", "-s", v.schema}, out), 0);
    EXPECT_NE(out.find("secName: AUTHOR , "), std::string::npos) << out;
    EXPECT_NE(out.find("'AUTHOR' section of 'books' table keeps its old index"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(post), postings);
    ASSERT_EQ(::rmdir(idx.c_str()), 0);
    ASSERT_EQ(::rename((idx + ".kept").c_str(), idx.c_str()), 0);
    EXPECT_EQ(Differences(*full, v), "");
}

}  // namespace
