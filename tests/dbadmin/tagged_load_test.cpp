// The tagged-text load (-l) run through the tool: console texts, the
// operator's answers, the error file, the run log, what is stored, and what
// an interrupted or killed load leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "common/test_programs.h"
#include <db.h>
#include "dm/data_manager.h"
#include "share/base64.h"
#include "share/iconv_str.h"
#include "support/load_volume.h"
#include "support/run_dbadmin.h"

namespace {

const std::string kHash80(80, '#');
const std::string kPrompt = "Skip All(a), Skip(y), Stop(n) ? : ";

std::string loader_schema(LoadVolume& v, const std::string& file = "data/a.txt") { return v.tagged_loader(file); }

// Four documents: the second repeats a tag, the third repeats the key of
// the first.
const std::string kFourDocuments =
    "@DOCUMENT\n#ID=1\n#TITLE=first\n"
    "@DOCUMENT\n#ID=2\n#TITLE=second\n#TITLE=again\n"
    "@DOCUMENT\n#ID=1\n#TITLE=dup\n"
    "@DOCUMENT\n#ID=4\n#TITLE=fourth\n";

std::string frame(const std::string& lines) { return kHash80 + "\n" + lines + kHash80 + "\n\n"; }

const std::string kDuplicateKeyReport = frame("ERROR(-5403): Duplicated primary key error\n   - primary key[1]\n");

size_t count_of(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t p = text.find(piece); p != std::string::npos; p = text.find(piece, p + 1)) ++n;
    return n;
}

// Leaf pages and the bytes free on them of a B-tree store, read without an
// environment; false when the store cannot be read.
bool leaf_fill(const std::string& file, const char* sub, std::uint32_t& pages, std::uint32_t& free_bytes,
               std::uint32_t& page_size) {
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0) return false;
    DB_BTREE_STAT* st = nullptr;
    const bool ok = db->open(db, nullptr, file.c_str(), sub, DB_BTREE, DB_RDONLY, 0) == 0 &&
                    db->stat(db, nullptr, &st, 0) == 0;
    if (ok) {
        pages = st->bt_leaf_pg;
        free_bytes = st->bt_leaf_pgfree;
        page_size = st->bt_pagesize;
    }
    std::free(st);
    db->close(db, 0);
    return ok;
}

}  // namespace

TEST(DBAdminTaggedLoad, RejectedDocumentsAreReportedAskedAboutAndKeptInTheErrorFile) {
    LoadVolume v;
    v.data("data/a.txt", kFourDocuments);
    const std::string schema = loader_schema(v);
    std::string out;
    ASSERT_EQ(v.run({"-l", "-s", schema}, out, "y\n y\n"), 0) << out;
    EXPECT_EQ(out,
              "loading data/a.txt into books ... "
              "\nERROR : the doucment has Too many tags ....\n" +
                  kPrompt + kDuplicateKeyReport + "\nERROR : the doucment was duplicated....\n" + kPrompt +
                  "4\nSuccessful!!!\n\n");
    EXPECT_EQ(ReadFileBytes(v.work + "/error_a.txt"),
              "@DOCUMENT\n#QUARVEL_ERROR=TAG[#TITLE=] was duplicated...\n#ID=2\n#TITLE=second\n#TITLE=again\n"
              "@DOCUMENT\n#QUARVEL_ERROR=primary key[1]\n#ID=1\n#TITLE=dup\n");
    const std::string log = undated(ReadFileBytes(v.vol + "/qdbadmin.log"));
    const std::string record =
        std::string(57, '#') + "\n[ <date> ]\nPROCESS LOADER SCHEMA FILE(" + schema + ")\n" + std::string(57, '#') +
        "\n" + " Time for loading documents[data/a.txt:4] to 'books' table : <time>\n" + std::string(57, '-') +
        "\n TOTAL LOADING TIME (" + schema + ") = <time>\n" + "[ <date> ] Finish Time\n" + std::string(57, '-') + "\n";
    ASSERT_GE(log.size(), record.size());
    EXPECT_EQ(log.substr(log.size() - record.size()), record);
    // Stored unindexed; the job lock is gone.
    EXPECT_EQ(v.documents(), (std::vector<std::string>{"ID=1|TITLE=first|IMAGE=|not indexed",
                                                       "ID=4|TITLE=fourth|IMAGE=|not indexed"}));
    EXPECT_FALSE(access((v.vol + "/_db.load.books").c_str(), F_OK) == 0);
}

TEST(DBAdminTaggedLoad, ForceAndTheOperatorsAnswersDecideWhetherTheLoadGoesOn) {
    struct Case {
        const char* option;
        const char* input;
        int exit;
        size_t prompts;
        size_t error_records;
        size_t stored;
    } cases[] = {
        {"-lf", "", 0, 0, 2, 2},
        {"-l", "a\n", 0, 1, 2, 2},    // "skip all" asks no more
        {"-l", "n\n", 255, 1, 1, 1},  // stop at the repeated tag
        {"-l", "", 255, 1, 1, 1},     // end of input stops too
    };
    for (const Case& c : cases) {
        LoadVolume v;
        v.data("data/a.txt", kFourDocuments);
        std::string out;
        EXPECT_EQ(v.run({c.option, "-s", loader_schema(v)}, out, c.input), c.exit) << c.option << c.input << out;
        EXPECT_EQ(count_of(out, kPrompt), c.prompts) << out;
        EXPECT_EQ(count_of(ReadFileBytes(v.work + "/error_a.txt"), "#QUARVEL_ERROR="), c.error_records);
        EXPECT_EQ(v.documents().size(), c.stored);
        // A stopped load leaves the job lock file of its table.
        EXPECT_EQ(access((v.vol + "/_db.load.books").c_str(), F_OK) == 0, c.exit != 0) << c.option << c.input;
        if (c.prompts == 0) {
            EXPECT_NE(out.find(kDuplicateKeyReport), std::string::npos) << out;
        }
        if (c.exit != 0) {
            EXPECT_EQ(out.find("Successful!!!"), std::string::npos);
        }
    }
}

// The file is read ahead of the stores: a stop stores and reports nothing
// of the documents after the one it stops at, and without a stop the
// reports and error records come in document order, over many batches.
TEST(DBAdminTaggedLoad, DocumentsReadAheadOfAStopAreNeitherStoredNorReported) {
    std::string bytes;
    for (int i = 1; i <= 1500; ++i) {
        if (i == 600)
            bytes += "@DOCUMENT\n#ID=1\n#TITLE=dup\n";
        else if (i == 1200)
            bytes += "@DOCUMENT\n#ID=1200\n#TITLE=a\n#TITLE=b\n";
        else
            bytes += "@DOCUMENT\n#ID=" + std::to_string(i) + "\n#TITLE=t" + std::to_string(i) + "\n";
    }
    const std::string dup_record = "@DOCUMENT\n#QUARVEL_ERROR=primary key[1]\n#ID=1\n#TITLE=dup\n";
    const std::string tag_record =
        "@DOCUMENT\n#QUARVEL_ERROR=TAG[#TITLE=] was duplicated...\n#ID=1200\n#TITLE=a\n#TITLE=b\n";
    struct Case {
        const char* option;
        const char* input;
        int exit;
        size_t prompts;
        size_t tag_questions;  // "Too many tags" is printed before its question
        std::string error_file;
        size_t stored;
    } cases[] = {
        {"-l", "n\n", 255, 1, 0, dup_record, 599},
        {"-l", "y\nn\n", 255, 2, 1, dup_record + tag_record, 1198},
        {"-lf", "", 0, 0, 0, dup_record + tag_record, 1498},
    };
    for (const Case& c : cases) {
        LoadVolume v;
        v.data("data/a.txt", bytes);
        std::string out;
        EXPECT_EQ(v.run({c.option, "-s", loader_schema(v)}, out, c.input), c.exit) << c.option << c.input;
        EXPECT_EQ(count_of(out, kPrompt), c.prompts) << c.option << c.input;
        EXPECT_EQ(count_of(out, kDuplicateKeyReport), 1u) << c.option << c.input;
        EXPECT_EQ(count_of(out, "Too many tags"), c.tag_questions) << c.option << c.input;
        EXPECT_EQ(ReadFileBytes(v.work + "/error_a.txt"), c.error_file) << c.option << c.input;
        const std::vector<std::string> docs = v.documents();
        EXPECT_EQ(docs.size(), c.stored) << c.option << c.input;
    }
}

TEST(DBAdminTaggedLoad, BlobFilesOnlyFromTheDataTreeAndUntaggedDocumentsAreRejected) {
    LoadVolume v;
    const std::string picture("\x89PNG\0\x01\x02", 7);
    v.data("data/pic.bin", picture);
    WriteFileBytes(v.dir.file("outside.bin"), "secret");
    v.data("data/b.txt",
           "@DOCUMENT\n#ID=1\n#IMAGE=data/pic.bin\n"
           "@DOCUMENT\n#ID=2\n#IMAGE=data/missing.bin\n"
           "@DOCUMENT\n#ID=3\n#IMAGE=" +
               v.dir.file("outside.bin") +
               "\n"
               "@DOCUMENT\nnothing tagged here\n"
               "@DOCUMENT\n");
    std::string out;
    ASSERT_EQ(v.run({"-lf", "-s", loader_schema(v, "data/b.txt")}, out), 0) << out;
    EXPECT_EQ(out,
              "loading data/b.txt into books ... "
              "\nWARNING!!: Cannot read a BLOB file - [data/missing.bin]\n"
              "\nWARNING!!: Cannot read a BLOB file - [" +
                  v.dir.file("outside.bin") +
                  "]\n"
                  "\nWARNING : the document has no tag of its structure ....\n"
                  "5\nSuccessful!!!\n\n");
    std::string encoded;
    ap_base64encode_string(encoded, picture);
    EXPECT_EQ(v.documents(), std::vector<std::string>{"ID=1|TITLE=|IMAGE=" + encoded + "|not indexed"});
    EXPECT_EQ(ReadFileBytes(v.work + "/error_b.txt"),
              "@DOCUMENT\n#QUARVEL_ERROR=Cannot read a BLOB file - [data/missing.bin]\n#ID=2\n#IMAGE=data/missing.bin\n"
              "@DOCUMENT\n#QUARVEL_ERROR=Cannot read a BLOB file - [" +
                  v.dir.file("outside.bin") + "]\n#ID=3\n#IMAGE=" + v.dir.file("outside.bin") +
                  "\n"
                  "@DOCUMENT\n#QUARVEL_ERROR=No tag of the document structure was found...\nnothing tagged here\n");
}

namespace {

// A load of many documents started in the background; `signo` is sent once
// its table's job lock file is there. Returns the exit status (-1 signalled).
int interrupted_load(LoadVolume& v, int signo) {
    std::string docs;
    for (int i = 0; i < 40000; ++i) docs += "@DOCUMENT\n#ID=" + std::to_string(i) + "\n#TITLE=title\n";
    v.data("data/big.txt", docs);
    const std::string schema = loader_schema(v, "data/big.txt");
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        if (chdir(v.work.c_str()) != 0) _exit(126);
        execl(DBAdminPath().c_str(), DBAdminPath().c_str(), "-lf", "-s", schema.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The lock is created, then its text written: wait for the text, so the
    // signal never lands between the two.
    const std::string lock = v.vol + "/_db.load.books";
    for (int i = 0; i < 20000 && (access(lock.c_str(), F_OK) != 0 || ReadFileBytes(lock).empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(pid, signo);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(DBAdminTaggedLoad, SigtermLeavesTheMarkerAsCtrlCDoes) {
    LoadVolume v;
    EXPECT_EQ(interrupted_load(v, SIGTERM), 255);
    EXPECT_EQ(ReadFileBytes(v.vol + "/_db.ctrl_c"), "Ctrl-C's been pushed");
}

TEST(DBAdminTaggedLoad, InterruptedLoadLeavesTheMarkerThatStopsTheNextLoad) {
    LoadVolume v;
    EXPECT_EQ(interrupted_load(v, SIGINT), 255);
    EXPECT_EQ(ReadFileBytes(v.vol + "/_db.ctrl_c"), "Ctrl-C's been pushed");
    std::string out;
    EXPECT_EQ(v.run({"-l", "-s", v.dir.file("load.xml")}, out), 255);
    EXPECT_EQ(out,
              "=====  ERROR Message while loading documents =====\n"
              "Maybe, 'Ctrl-C' may have been pushed\n"
              "Delete your volume directory and re-create your database\n");
}

TEST(DBAdminTaggedLoad, KilledLoadLeavesItsJobLockSoTheServerRefusesTheVolume) {
    LoadVolume v;
    EXPECT_EQ(interrupted_load(v, SIGKILL), -1);
    EXPECT_EQ(ReadFileBytes(v.vol + "/_db.load.books"), "LOCKFILE : for loading bulk documents");

    const std::string config = v.dir.file("server.xml");
    WriteFileBytes(config, "<SERVERCONFIG><SERVER IP_ADDRESS=\"127.0.0.1\" QUARVEL_ROOT=\"" QUARVEL_BUILD_DIR
                           "\" PORT=\"1\" NO_OF_CHILD=\"1\" TIMEOUT=\"30\"/><DATABASE DIRECTORY=\"" +
                               v.vol + "\" NAME=\"lib\" DESCRIPTION=\"test volume\"/></SERVERCONFIG>");
    std::string out;
    EXPECT_NE(RunProgram({QUARVEL_BUILD_DIR "/src/server/quarveld", config}, out), 0);
    EXPECT_NE(out.find("WARNING !!, check if the database is being used by quarvel_dbadmin"), std::string::npos) << out;

    // The writer died with the volume open: the volume is refused until it is
    // reset, as after any unclean end of a concurrent-store writer.
    DataManager dm(v.vol, false);
    EXPECT_EQ(dm.OpenDatabase("lib"), -5105);
    EXPECT_NE(dm.m_errmsg.find("db_env_init"), std::string::npos) << dm.m_errmsg;
}

// A load killed while the table's close flushes its stores: at
// "close:keys" the document file is written and the key file is not, so
// the table holds its documents and count without keys. db_env_init names
// the table to rebuild and ends with 1; a load into the table is refused
// (otherwise it would store every document again, its keys not being
// found); after table_reset the load gives the whole table. Killed before
// the flush ("close:documents"), whatever reached the files is either
// refused alike or a whole table: never a table holding a document twice.
TEST(DBAdminTaggedLoad, LoadKilledInItsFinalFlushIsRebuiltNeverStoredTwice) {
    const std::string kTools = QUARVEL_BUILD_DIR "/src/tools/";
    struct Case {
        const char* point;
        bool must_refuse;
    } cases[] = {{"close:keys", true}, {"close:documents", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        LoadVolume v;
        std::string docs;
        for (int i = 1; i <= 50; ++i) docs += "@DOCUMENT\n#ID=" + std::to_string(i) + "\n#TITLE=title\n";
        v.data("data/a.txt", docs);
        const std::string schema = loader_schema(v);
        std::string out;
        {
            KillAt kill(c.point);
            ASSERT_EQ(v.run({"-lf", "-s", schema}, out), -1) << out;
        }
        ASSERT_EQ(RunProgram({kTools + "db_env_init/db_env_init", v.vol}, out), 1) << out;
        EXPECT_NE(out.find("table 'books' was left unfinished by a load that did not end: rebuild it with "
                           "table_reset " +
                           v.vol + " DBName books, then load it again\n"),
                  std::string::npos)
            << out;

        const qsm_m::Tally left = v.tally();
        const bool refused = v.run({"-lf", "-s", schema}, out) != 0;
        if (refused) {
            EXPECT_EQ(out, frame("ERROR(-5124): Open table error\n   - table 'books' was left unfinished by a load "
                                 "that did not end (" +
                                 std::to_string(left.count) + " documents counted, " + std::to_string(left.keys) +
                                 " keys, last document id " + std::to_string(left.last_document) +
                                 (left.last_read != 0 && left.last_document != 0 ? " unreadable" : "") +
                                 "): rebuild it with table_reset " + v.vol + " lib books, then load it again\n"))
                << out;
            // The refused load stored nothing.
            const qsm_m::Tally after = v.tally();
            EXPECT_EQ(after.count, left.count);
            EXPECT_EQ(after.keys, left.keys);
            EXPECT_EQ(after.last_document, left.last_document);
            ASSERT_EQ(RunProgram({kTools + "table_reset/table_reset", v.vol, "lib", "books"}, out), 0) << out;
            ASSERT_EQ(v.run({"-lf", "-s", schema}, out), 0) << out;
        } else {
            EXPECT_FALSE(c.must_refuse) << out;
        }
        if (c.must_refuse) {
            EXPECT_TRUE(refused);
            EXPECT_EQ(left.count, 50u);
            EXPECT_EQ(left.keys, 0u);
        }
        const qsm_m::Tally whole = v.tally();
        EXPECT_EQ(whole.count, 50u);
        EXPECT_EQ(whole.keys, 50u);
        EXPECT_EQ(v.documents().size(), 50u);
    }
}

// The load's test of its table: the stored count, the keys (one per
// document) and the documents (the highest id at least the count, and
// readable) must agree. A whole table takes more documents; one whose
// stores were set apart here is refused before anything is stored.
TEST(DBAdminTaggedLoad, LoadIntoATableWhoseStoresDisagreeIsRefused) {
    struct Case {
        const char* name;
        std::function<void(DataManager&)> spoil;
        const char* found;  // "" for a whole table
    } cases[] = {
        {"whole", [](DataManager&) {}, ""},
        {"count above the keys", [](DataManager& dm) { dm.rm->SetDocumentCount(nullptr, dm.m_table_handler, 3); },
         "3 documents counted, 2 keys, last document id 2"},
        {"a key without its document",
         [](DataManager& dm) { dm.rm->InsertPKey(nullptr, dm.m_table_handler, "9", pkentity_t(9, false)); },
         "2 documents counted, 3 keys, last document id 2"},
        {"no count", [](DataManager& dm) { dm.rm->SetDocumentCount(nullptr, dm.m_table_handler, 0); },
         "0 documents counted, 2 keys, last document id 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadVolume v;
        v.data("data/a.txt", "@DOCUMENT\n#ID=1\n#TITLE=first\n@DOCUMENT\n#ID=2\n#TITLE=second\n");
        std::string out;
        ASSERT_EQ(v.run({"-lf", "-s", loader_schema(v)}, out), 0) << out;
        {
            DataManager dm(v.vol, false);
            ASSERT_EQ(dm.OpenDatabase("lib"), 0);
            ASSERT_EQ(dm.OpenTable("books", false), 0);
            c.spoil(dm);
            dm.CloseTable();
            ASSERT_EQ(dm.CloseDatabase(), 0);
        }
        v.data("data/b.txt", "@DOCUMENT\n#ID=3\n#TITLE=third\n");
        const std::string more = loader_schema(v, "data/b.txt");
        if (std::string(c.found).empty()) {
            EXPECT_EQ(v.run({"-lf", "-s", more}, out), 0) << out;
            EXPECT_EQ(v.documents().size(), 3u);
            continue;
        }
        EXPECT_EQ(v.run({"-lf", "-s", more}, out), 255);
        EXPECT_EQ(out, frame("ERROR(-5124): Open table error\n   - table 'books' was left unfinished by a load that "
                             "did not end (" +
                             std::string(c.found) + "): rebuild it with table_reset " + v.vol +
                             " lib books, then load it again\n"));
        EXPECT_EQ(v.tally().last_document, 2u);
    }
}

TEST(DBAdminTaggedLoad, VolumeHeldByAServerIsRefused) {
    LoadVolume v;
    v.data("data/a.txt", kFourDocuments);
    std::string out;
    EXPECT_EQ(v.runHolding("_db.lock", {"-lf", "-s", loader_schema(v)}, out), 255);
    EXPECT_EQ(out, "WARNING!!! Please Check If Your Server Is \"On\" State ... \n");
    EXPECT_TRUE(v.documents().empty());
}

TEST(DBAdminTaggedLoad, TableBeingLoadedByAnotherProcessIsRefused) {
    LoadVolume v;
    v.data("data/a.txt", kFourDocuments);
    std::string out;
    EXPECT_EQ(v.runHolding("_db.load.books", {"-lf", "-s", loader_schema(v)}, out), 255);
    EXPECT_EQ(out, "ERROR!! Please check other process ....\n");
    // The refused run closed the volume it had opened.
    DataManager dm(v.vol, false);
    ASSERT_EQ(dm.OpenDatabase("lib"), 0) << dm.m_errmsg;
    dm.CloseDatabase();
    EXPECT_TRUE(v.documents().empty());
    // The other process's file is left as it holds it.
    EXPECT_EQ(ReadFileBytes(v.vol + "/_db.load.books"), "");
}

TEST(DBAdminTaggedLoad, XmlTablesGetTheSystemTagsAndEachFileIsMerged) {
    LoadVolume v;
    const std::string create =
        v.schema("xml.xml", "<DatabaseSchema><UseDatabase database-name=\"lib\" volume-dir=\"" + v.vol +
                                "\"/><CreateTableSchema name=\"node\" doc-type=\"XML\">"
                                "<BasicSection name=\"TITLE\" data-type=\"QSTRING\"/>"
                                "</CreateTableSchema><CreateTable table-name=\"nodes\" "
                                "with-schema=\"node\"/></DatabaseSchema>");
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", create}, out), 0) << out;
    // Node ids of each file count from 1; the load moves them past the rows
    // stored before.
    v.data("data/n1.txt",
           "@DOCUMENT\n#TITLE=root\n#SYS.RECID=1\n#SYS.PARENT=0\n"
           "@DOCUMENT\n#TITLE=child\n#SYS.RECID=2\n#SYS.PARENT=1\n");
    v.data("data/n2.txt", "@DOCUMENT\n#TITLE=other root\n#SYS.RECID=1\n#SYS.PARENT=0\n");
    const std::string schema = v.schema(
        "load.xml", "<LoaderSchema database-name=\"lib\" volume-dir=\"" + v.vol +
                        "\" quarvel-root=\"/q\">"
                        "<DocStructure name=\"d\" border-string=\"@DOCUMENT\">"
                        "<Tag name=\"#TITLE=\" mapping-section=\"TITLE\"/></DocStructure>"
                        "<LoaderMap table=\"nodes\" doc-structure=\"d\" file=\"data/n*.txt\" encoding=\"UTF-8\"/>"
                        "</LoaderSchema>");
    ASSERT_EQ(v.run({"-l", "-s", schema}, out), 0) << out;
    EXPECT_EQ(out, "loading data/n1.txt into nodes ... 2\nloading data/n2.txt into nodes ... 1\nSuccessful!!!\n\n");

    DataManager dm(v.vol, false);
    ASSERT_EQ(dm.OpenDatabase("lib"), 0);
    ASSERT_EQ(dm.OpenTable("nodes", false), 0);
    std::vector<std::string> rows;
    for (q_rec_t id = 1; id <= 3; ++id) {
        std::vector<section_t> doc;
        ASSERT_EQ(dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, id, doc), 0) << id;
        std::string row;
        for (const section_t& s : doc)
            if (s.secName == "TITLE" || s.secName == "SYS.RECID" || s.secName == "SYS.PARENT")
                row += s.secName + "=" + s.secVal + ";";
        rows.push_back(row);
    }
    dm.CloseTable();
    dm.CloseDatabase();
    EXPECT_EQ(rows,
              (std::vector<std::string>{"SYS.RECID=1;SYS.PARENT=0;TITLE=root;", "SYS.RECID=2;SYS.PARENT=1;TITLE=child;",
                                        "SYS.RECID=3;SYS.PARENT=0;TITLE=other root;"}));
}

// A value longer than its QCHAR width is cut at a character boundary of its
// stored (UTF-8) text, whether the file was UTF-8 or EUC-KR: never half a
// character, and the key is cut where the value is.
TEST(DBAdminTaggedLoad, FixedWidthValuesAreCutAtACharacterBoundary) {
    LoadVolume v;
    const std::string create =
        v.schema("codes.xml", "<DatabaseSchema><UseDatabase database-name=\"lib\" volume-dir=\"" + v.vol +
                                  "\"/><CreateTableSchema name=\"code\"><PrimaryKey sections=\"CODE\"/>"
                                  "<BasicSection name=\"CODE\" data-type=\"QCHAR[4]\" index-type=\"INDEX_AS_IS\"/>"
                                  "<BasicSection name=\"NOTE\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
                                  "</CreateTableSchema><CreateTable table-name=\"codes\" with-schema=\"code\"/>"
                                  "</DatabaseSchema>");
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", create}, out), 0) << out;
    std::string euckr;
    ASSERT_EQ(UTF8_TO_EUCKR("@DOCUMENT\n#CODE=나다\n#NOTE=e1\n@DOCUMENT\n#CODE=xy나\n#NOTE=e2\n", euckr), 0);
    v.data("data/u.txt",
           "@DOCUMENT\n#CODE=가나\n#NOTE=u1\n@DOCUMENT\n#CODE=ab가\n#NOTE=u2\n@DOCUMENT\n#CODE=abcd\n#NOTE=u3\n");
    v.data("data/e.txt", euckr);
    const std::string schema = v.schema(
        // The line feed ends the first line: an encoding name on it would
        // be taken for the schema file's own.
        "load.xml", "<LoaderSchema database-name=\"lib\" volume-dir=\"" + v.vol +
                        "\" quarvel-root=\"/q\">\n<DocStructure name=\"d\" border-string=\"@DOCUMENT\">"
                        "<Tag name=\"#CODE=\" mapping-section=\"CODE\"/><Tag name=\"#NOTE=\" mapping-section=\"NOTE\"/>"
                        "</DocStructure>"
                        "<LoaderMap table=\"codes\" doc-structure=\"d\" file=\"data/u.txt\" encoding=\"UTF-8\"/>"
                        "<LoaderMap table=\"codes\" doc-structure=\"d\" file=\"data/e.txt\" encoding=\"EUC-KR\"/>"
                        "</LoaderSchema>");
    ASSERT_EQ(v.run({"-l", "-s", schema}, out), 0) << out;

    DataManager dm(v.vol, false);
    ASSERT_EQ(dm.OpenDatabase("lib"), 0);
    ASSERT_EQ(dm.OpenTable("codes", false), 0);
    std::vector<std::string> rows;
    for (q_rec_t id = 1; id <= 5; ++id) {
        std::vector<section_t> doc;
        ASSERT_EQ(dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, id, doc), 0) << id;
        std::string row;
        for (const section_t& s : doc)
            if (s.secName == "CODE" || s.secName == "NOTE") row += s.secName + "=" + s.secVal + ";";
        rows.push_back(row);
    }
    std::vector<std::string> keys;
    for (const char* key : {"가", "ab", "abcd", "나", "xy", "가\xEB", "ab\xEA"}) {
        bool exists = false;
        ASSERT_EQ(dm.rm->FindPKey(nullptr, dm.m_table_handler, key, exists), 0) << key;
        if (exists) keys.push_back(key);
    }
    dm.CloseTable();
    dm.CloseDatabase();
    EXPECT_EQ(rows, (std::vector<std::string>{"CODE=가;NOTE=u1;", "CODE=ab;NOTE=u2;", "CODE=abcd;NOTE=u3;",
                                              "CODE=나;NOTE=e1;", "CODE=xy;NOTE=e2;"}));
    EXPECT_EQ(keys, (std::vector<std::string>{"가", "ab", "abcd", "나", "xy"}));
}

// Keys 1 .. 20000 do not arrive in the key store's byte order ("10" sorts
// between "1" and "2"): the pages split half full during the load, and the
// load ends by filling them again. Every key still finds its document.
TEST(DBAdminTaggedLoad, ALoadLeavesTheKeyStorePagesFull) {
    LoadVolume v;
    std::string text;
    constexpr int kDocuments = 20000;
    for (int i = 1; i <= kDocuments; ++i) text += "@DOCUMENT\n#ID=" + std::to_string(i) + "\n#TITLE=t\n";
    v.data("data/a.txt", text);
    std::string out;
    ASSERT_EQ(v.run({"-l", "-s", loader_schema(v)}, out), 0) << out;
    std::uint32_t pages = 0, free_bytes = 0, page_size = 0;
    ASSERT_TRUE(leaf_fill(v.vol + "/data/.books.PK", "PK_TABLE", pages, free_bytes, page_size));
    ASSERT_GT(pages, 0u);
    EXPECT_LT(free_bytes, std::uint64_t(pages) * page_size / 10) << pages << " leaf pages";
    const std::vector<std::string> docs = v.documents();
    ASSERT_EQ(docs.size(), std::size_t(kDocuments));
    EXPECT_EQ(docs.front(), "ID=1|TITLE=t|IMAGE=|not indexed");
}
