// The experiment tool's builds on a small volume of two tables ("ap" and
// "patents", the tables the first build's test-collection run searches).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "common/dictionary_keys.h"
#include "dm/data_manager.h"
#include "schema/database_schema.h"
#include "share/iconv_str.h"
#include "stores/summary_m.h"

namespace {

// The macro must expand to a string literal, since it is joined to the path at compile time. The
// trailing slash is needed because Tool() appends the build's name directly.
const std::string kBin = QUARVEL_BUILD_DIR "/src/TOOLS/RedoLynx/";
struct ToolRun {
    // Exit codes run from 0 to 255, so -1 can't be mistaken for one. It stays when the pipe can't
    // be made, and Tool() also sets it for a child ended by a signal.
    int status = -1;
    std::string out;
};

// Runs a build with standard input at its end, the test's dictionary key
// base (set by the fixture, so the tool inherits it) and, when given, the
// locale LC_ALL; standard output collected.
ToolRun Tool(const std::string& build, const std::vector<std::string>& args, const char* lcAll = nullptr) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    const std::string path = kBin + build;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        // Opened for reading and writing because the one descriptor serves as both standard input,
        // which reads as ended at once, and standard error, whose text is dropped.
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 2);
        close(pipefd[0]);
        // Set in the child, after the fork, so the test process and later runs keep their own
        // locale.
        if (lcAll != nullptr) setenv("LC_ALL", lcAll, 1);
        // execv takes non-const pointers and a null entry as the end. The pointers lead into path
        // and args, which outlive the call.
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stream buffers copied from
        // the test process, and 127 matches neither the 0 nor the 1 the tests expect.
        _exit(127);
    }
    // While the parent holds a write end, the pipe never reports its end and the read loop below
    // would hang after the child has gone.
    close(pipefd[1]);
    ToolRun r;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    // Waiting comes after the pipe is drained. In the other order, a child with more output than
    // the pipe holds would block on its write while the parent waits for it.
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The schema "trec" stands before the two tables that name it, because SetUp() carries out the
// parsed commands in list order. DOCNO is indexed as it is and TEXT by token, which is why the
// tests can search TEXT for single words.
const char* kSchema =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DATABASESCHEMA>"
    "<CreateTableSchema name=\"trec\" use-aux-db=\"no\">"
    "<PrimaryKey sections=\"DOCNO\"/>"
    "<BasicSection name=\"DOCNO\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"TEXT\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"ap\" with-schema=\"trec\"/>"
    "<CreateTable table-name=\"patents\" with-schema=\"trec\"/>"
    "</DATABASESCHEMA>";

// SetUp() builds the volume in this process and closes it, then the test body starts the tool as a
// separate process on the same directory. Results come back through the exit status, the standard
// output and files under dir. The database must be closed before the tool starts.
class LynxTool : public ::testing::Test {
protected:
    void SetUp() override {
        // Done before the first DataManager exists. TearDown() passes the same argument to remove
        // the segments.
        UseOwnDictionaryKeys(0);
        DataManager dm(dir.path(), false);
        ASSERT_EQ(dm.CreateDatabase("db"), 0);
        ASSERT_EQ(dm.OpenDatabase("db"), 0);
        std::vector<database_schema_t> list;
        ASSERT_EQ(ParseSchemaCommandText(kSchema, list), 0);
        for (const database_schema_t& c : list) {
            if (c.type == DS_MAKE_TABLE_SCHEMA) {
                ASSERT_EQ(dm.CreateTableSchema(c.table_schema.schema_name, c.table_schema.tschema), 0);
            } else if (c.type == DS_MAKE_TABLE) {
                ASSERT_EQ(dm.CreateTable(c.table.table_name, c.table.with_schema, c.table.alias), 0);
            }
        }
        ASSERT_EQ(dm.CloseDatabase(), 0);
        // The expected counts in the tests rest on these texts: "oil" is in two documents of ap
        // and one of patents, "coast" in two of ap, "guard" in AP-3 alone. A changed text changes
        // those numbers.
        Append({
            {"ap", "AP-1", "oil spill on the coast"},
            {"ap", "AP-2", "oil price"},
            {"ap", "AP-3", "coast guard"},
            {"patents", "PT-1", "oil engine"},
        });
    }
    struct Doc {
        const char *table, *docno, *text;
    };
    // A failed ASSERT returns from this function, not from its caller. Called from SetUp(), the
    // failure still keeps the test body from running; called from a test body, the body goes on.
    void Append(const std::vector<Doc>& docs) {
        DataManager dm(dir.path(), false);
        ASSERT_EQ(dm.OpenDatabase("db"), 0);
        for (const Doc& d : docs) {
            // The table is opened and closed around each document, so one list may mix tables in
            // any order.
            ASSERT_EQ(dm.OpenTable(d.table, true), 0);
            std::vector<section_t> sections = {section_t("DOCNO", d.docno), section_t("TEXT", d.text)};
            q_rec_t did = 0;
            ASSERT_EQ(dm.OnlineAppendDocument(sections, did), 0);
            ASSERT_EQ(dm.CloseTable(), 0);
        }
        ASSERT_EQ(dm.CloseDatabase(), 0);
    }
    void TearDown() override { RemoveOwnDictionarySegments(0); }
    // Puts the three arguments that name the volume (build directory, database, directory) before
    // the options, the order the tool's synopsis gives.
    std::vector<std::string> Vol(std::vector<std::string> rest) const {
        std::vector<std::string> a = {QUARVEL_BUILD_DIR, "db", dir.path()};
        a.insert(a.end(), rest.begin(), rest.end());
        return a;
    }
    TempDir dir;
};

// The search resumes one character after the last match, so overlapping matches count: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(LynxTool, HelpTextOnABadCommandLine) {
    // Four ways to be wrong: no arguments, too few, an unknown option, and an option letter
    // without its dash.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a", "b"}, Vol({"-x"}), Vol({"t"})}) {
        const ToolRun r = Tool("quarvel_firelynx", args);
        EXPECT_EQ(r.status, 1);
        const std::string stars(60, '*'), sep(60, '-');
        // rfind with position 0 can match at the start alone, so this asks whether the output
        // begins with the stars.
        EXPECT_EQ(r.out.rfind(stars + "\n", 0), 0u) << r.out;
        EXPECT_NE(r.out.find(sep + "\nSYNOPSIS : QUARVELDir DBName DBDir [-tsfqb] ...\n" + sep + "\n"),
                  std::string::npos);
        EXPECT_NE(r.out.find("\t\t\tex) quarvel_firelynx ~/quarvel BLUE ./volume -s -a -b TIK:정보 TIK\n"),
                  std::string::npos);
        EXPECT_NE(r.out.find("\t\t\tRedoLynx -e -d ./*.txt  @START TI.0001.1000.lynx 100\n" + stars + "\n"),
                  std::string::npos);
    }
}

TEST_F(LynxTool, TableListQueryAndTermScan) {
    const ToolRun t = Tool("quarvel_firelynx", Vol({"-t"}));
    EXPECT_EQ(t.status, 0) << t.out;
    const std::string sep(47, '*');
    // TableSize is the number of documents, 3 for ap here and 1 for patents below. The two SYS
    // date sections are listed although kSchema doesn't declare them.
    EXPECT_NE(t.out.find(sep + "\nTableSize:3\n" + sep + "\n" + sep + "\n* Basic Table Info\n" + sep +
                         "\nTable Name:ap\nTable Section\nsecName:SYS.CDATE dataType:QDATE idxType:DO_NOT_INDEX\n"
                         "secName:SYS.UDATE dataType:QDATE idxType:DO_NOT_INDEX\n"
                         "secName:DOCNO dataType:QCHAR[16] idxType:INDEX_AS_IS\n"
                         "secName:TEXT dataType:QSTRING idxType:INDEX_BY_TOKEN\n" +
                         sep + "\n* Virtual Table Info\n" + sep + "\n" + sep + "\n* PK List\n" + sep + "\nPK:DOCNO\n"),
              std::string::npos)
        << t.out;
    EXPECT_NE(t.out.find("TableSize:1\n"), std::string::npos);
    EXPECT_NE(t.out.find("Close all tables..."), std::string::npos);

    // With -a both tables are searched: two hits in ap and one in patents give DF 3.
    // SummaryBuildAndDrop names ap instead and gets 2.
    const ToolRun s = Tool("quarvel_firelynx", Vol({"-s", "-a", "-v", "TEXT:oil", "DOCNO"}));
    EXPECT_EQ(s.status, 0) << s.out;
    EXPECT_NE(s.out.find("userQuery:TEXT:oil\n"), std::string::npos);
    EXPECT_NE(s.out.find("DF:3 time:"), std::string::npos) << s.out;
    EXPECT_EQ(Count(s.out, " DOCNO : "), 3u);
    EXPECT_NE(s.out.find(" DOCNO : PT-1\n"), std::string::npos);

    // The last argument is the lowest DF listed. "coast" and "oil" reach 2 within ap, while
    // "guard" has 1 and is left out.
    const ToolRun q = Tool("quarvel_firelynx", Vol({"-q", "ap", "TEXT", "2"}));
    EXPECT_EQ(q.status, 0) << q.out;
    EXPECT_NE(q.out.find("coast\tDF\t2\tTTF\t2\noil\tDF\t2\tTTF\t2\n"), std::string::npos) << q.out;
    EXPECT_EQ(q.out.find("guard\tDF"), std::string::npos);
    EXPECT_EQ(Tool("quarvel_firelynx", Vol({"-q", "nosuch", "TEXT", "0"})).status, 1);

    const ToolRun f = Tool("quarvel_firelynx", Vol({"-f", "ap", "-v", "queries"}));
    EXPECT_EQ(f.status, 0);
    EXPECT_NE(f.out.find("finished...\n"), std::string::npos);
}

TEST_F(LynxTool, TestCollectionRunWritesTheRunFormat) {
    // Query 301 finds three documents, 302 one and 303 none, so the run has 3 + 1 + 0 = 4 lines
    // and 303 doesn't appear in it.
    WriteFileBytes(dir.file("q.txt"), "<num> 301\n<quer> oil\n<num> 302\n<quer> guard\n<num> 303\n<quer> zebra\n");
    for (const std::string build : {"quarvel_firelynx", "quarvel_firelynx_nopersonal"}) {
        const ToolRun h = Tool(build, Vol({"-h", dir.file("q.txt"), "<num>", "<quer>", "-v", "TEXT", "INDEX_BY_TOKEN",
                                           dir.file("run.txt"), "DOCNO"}));
        EXPECT_EQ(h.status, 0) << h.out;
        EXPECT_NE(h.out.find("Token Size:3\n"), std::string::npos);
        EXPECT_NE(h.out.find("Finished PLOVEX testing"), std::string::npos);
        // Both builds write to the same path. The count of 4 holds on the second pass too, so a
        // run replaces the file's earlier content; appending would give 8.
        const std::string run = ReadFileBytes(dir.file("run.txt"));
        EXPECT_EQ(Count(run, "\tQUARVEL\n"), 4u) << run;
        EXPECT_EQ(Count(run, "301\tQ0\t"), 3u);
        EXPECT_NE(run.find("302\tQ0\tAP-3\t1\t"), std::string::npos) << run;
        EXPECT_EQ(run.find("303\t"), std::string::npos);
        EXPECT_NE(run.find("301\tQ0\tPT-1\t"), std::string::npos);
        if (build == "quarvel_firelynx") {
            EXPECT_NE(h.out.find("Starting IR Query size:"), std::string::npos);
        } else {
            EXPECT_NE(h.out.find("<quer> oil\n"), std::string::npos);  // the lines echoed
            EXPECT_NE(h.out.find("Starting IR\n"), std::string::npos);
        }
    }
}

// The texts of a query file are EUC-KR under every locale; a query typed on
// the command line, and what the console shows, follow the locale.
TEST_F(LynxTool, QueryFilesAreEucKrUnderEveryLocale) {
    // PT-2 holds both words and AP-4 just the second, so query 401 has one hit and 402 has two.
    Append({{"patents", "PT-2", "정보 검색"}, {"ap", "AP-4", "검색 엔진"}});
    const std::string word = "정보";
    WriteFileBytes(dir.file("k.txt"), "<num> 401\n<quer> " + UECONVCODE(word) + "\n<num> 402\n<quer> " +
                                          UECONVCODE("검색") + "\n");
    const struct {
        const char* locale;
        std::string console;  // the word as the console shows it
    } locales[] = {{"C.UTF-8", word}, {"C", UECONVCODE(word)}};
    std::vector<std::string> runs;
    for (const auto& l : locales) {
        SCOPED_TRACE(l.locale);
        const ToolRun h = Tool("quarvel_firelynx",
                               Vol({"-h", dir.file("k.txt"), "<num>", "<quer>", "-v", "TEXT", "INDEX_BY_TOKEN",
                                    dir.file("run.txt"), "DOCNO"}),
                               l.locale);
        EXPECT_EQ(h.status, 0) << h.out;
        EXPECT_NE(h.out.find("401: " + l.console + "\n"), std::string::npos) << h.out;
        // The next locale's run overwrites run.txt, so its bytes are kept here for the comparison
        // after the loop.
        runs.push_back(ReadFileBytes(dir.file("run.txt")));
        EXPECT_NE(runs.back().find("401\tQ0\tPT-2\t1\t"), std::string::npos) << runs.back();
        EXPECT_EQ(Count(runs.back(), "402\tQ0\t"), 2u);

        const ToolRun s = Tool("quarvel_firelynx", Vol({"-s", "-a", "-v", "TEXT:" + l.console, "DOCNO"}), l.locale);
        EXPECT_EQ(s.status, 0) << s.out;
        EXPECT_NE(s.out.find("DF:1 time:"), std::string::npos) << s.out;
        EXPECT_NE(s.out.find(" DOCNO : PT-2\n"), std::string::npos) << s.out;
    }
    // Byte for byte the same, so the locale may change what the console shows but nothing in the
    // run file.
    EXPECT_EQ(runs[0], runs[1]);
}

TEST_F(LynxTool, SummaryBuildAndDrop) {
    const ToolRun b = Tool("quarvel_firelynx", Vol({"-b", "ap", "1", "10"}));
    EXPECT_EQ(b.status, 0) << b.out;
    EXPECT_NE(b.out.find("Building : ap\n"), std::string::npos) << b.out;
    EXPECT_NE(b.out.find("Creating:" + dir.file("summaryDB/DB_CONFIG") + " finished...\n"), std::string::npos);
    {
        // The block closes and destroys this store before the tool, another process, uses the same
        // summary.
        summary_m store("db.summaryDB", dir.file("summaryDB"));
        ASSERT_EQ(store.InitSummaryDB(), 0);
        summary_section_t sec;
        ASSERT_EQ(store.OpenSummaryIndex("ap", "TEXT", "QSTRING", SUMMARY_READ_MODE, sec), 0);
        unsigned n = 0, df = 0;
        ASSERT_EQ(store.summarySize(sec, "oil", n), 0);
        EXPECT_EQ(n, 2u);
        // The size is asked for first so the buffer can be made to fit: 12 bytes an entry and one
        // spare, 25 bytes for the two entries of "oil".
        std::string entries(12 * n + 1, '\0');
        ASSERT_EQ(store.summaryFind(sec, "oil", n, df, entries.data()), 0);
        EXPECT_EQ(df, 2u);
        store.CloseSummaryIndex(sec);
        store.CloseSummaryDB();
    }
    // With the summary present the engine reads it.
    const ToolRun s = Tool("quarvel_firelynx", Vol({"-s", "ap", "-v", "TEXT:oil", "DOCNO"}));
    EXPECT_EQ(s.status, 0) << s.out;
    EXPECT_NE(s.out.find("DF:2 time:"), std::string::npos) << s.out;
    // A check for absence passes on any text the tool doesn't print, so this string must follow
    // the message letter for letter.
    EXPECT_EQ(s.out.find("summary_db initalize error"), std::string::npos);

    const ToolRun d = Tool("quarvel_firelynx", Vol({"-d", "ap"}));
    EXPECT_EQ(d.status, 0) << d.out;
    EXPECT_NE(d.out.find("table name : ap deleted\n"), std::string::npos) << d.out;
}

TEST_F(LynxTool, RefusesAVolumeAServerHolds) {
    const int fd = open(dir.file("_db.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // The zeroed start and length, with SEEK_SET, make the lock cover the whole file.
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    // A record lock belongs to the process and isn't inherited over fork, so the tool meets it as
    // another's. Closing any descriptor of this file in the test process would drop it, so nothing
    // here may open and close the file before the tool has run.
    ASSERT_EQ(fcntl(fd, F_SETLK, &lk), 0);
    const ToolRun r = Tool("quarvel_firelynx", Vol({"-t"}));
    close(fd);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("WARNING !!, check if the server is already launched..."), std::string::npos) << r.out;
    // The refusal has to come before the database is opened, not after.
    EXPECT_EQ(r.out.find("Open Database..."), std::string::npos);
}

TEST_F(LynxTool, ExtractionNeedsNoVolume) {
    WriteFileBytes(dir.file("raw.txt"), "@START 1\nalpha\n@START 2\nbeta\n");
    // No Vol() here, as -e comes first in place of the volume. The final 1 limits the output to
    // one record, so "beta" is not written.
    const ToolRun r = Tool("quarvel_firelynx", {"-e", "-f", dir.file("raw.txt"), "@START", dir.file("out.lynx"), "1"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(ReadFileBytes(dir.file("out.lynx")), "@START 1\nalpha\n");
    // execv runs no shell, so the tool itself receives and expands the pattern. The outputs end in
    // .lynx and are not picked up as input. The limit of 10 exceeds the two records, hence DF:2.
    const ToolRun p =
        Tool("quarvel_firelynx", {"-e", "-d", dir.path() + "/*.txt", "@START", dir.file("all.lynx"), "10", "x"});
    EXPECT_EQ(p.status, 0) << p.out;
    EXPECT_NE(p.out.find("Processing FileName:" + dir.file("raw.txt") + " -> finished... DF:2 bye ^^;"),
              std::string::npos)
        << p.out;
}
