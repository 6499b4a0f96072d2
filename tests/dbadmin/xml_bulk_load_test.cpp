// The XML bulk load (-b) run through the tool: the document-group file as
// the processor reads it, the tallies, the console bytes on a terminal and
// in the two locales, the marker file of the table being loaded, and the
// command's refusals and run-log record.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/test_files.h"
#include "dm/data_manager.h"
#include "share/iconv_str.h"
#include "support/load_volume.h"
#include "common/lock_holder.h"
#include "support/run_dbadmin.h"
#include "support/spawn_dbadmin.h"

namespace {

// Rule lines of 80 and 75 characters, matched to the byte in the expected output. kHash80 frames
// numbered error reports, kEquals the tallies of a file.
const std::string kHash80(80, '#');
const std::string kEquals(75, '=');
const std::string kUtf8Decl = "<?xml version=\"1.0\" encoding=\"utf8\"?>\n";
// Compared for equality with the whole marker file, so the text has no line feed at its end.
const char kMarkerText[] = "LOCKFILE : for loading specified XML documents";

// Each entry of `maps` is pasted unescaped as the attributes of one XMLBulkLoaderMap element. A
// caller can therefore also close the element early and add markup of its own, as the bad-schema
// case does. An empty list gives a schema without load maps.
std::string xml_schema(LoadVolume& v, const std::vector<std::string>& maps) {
    std::string text = "<?xml version=\"1.0\"?>\n<XMLBulkLoaderSchema database-name=\"lib\" volume-dir=\"" + v.vol +
                       "\" quarvel-root=\"/q\">\n";
    for (const std::string& m : maps) text += "  <XMLBulkLoaderMap " + m + "/>\n";
    return v.schema("xml.xml", text + "</XMLBulkLoaderSchema>\n");
}

// A file of `docs` for the map's table, named in the schema as data/a.xml.
std::string one_file_schema(LoadVolume& v, const std::string& body, const std::string& map_extra = "") {
    // The file must be in place before a run, because the schema only names it, by a path relative
    // to the directory the tool works in.
    v.data("data/a.xml", body);
    return xml_schema(v, {"table=\"books\" file=\"data/a.xml\"" + map_extra});
}

// The leading line feed ends the "processed doc counts ... " line, which the tool leaves open
// while it reads. With empty `blocks` the title is followed directly by the closing rule, the form
// expected for a file without documents.
std::string summary(const std::string& blocks) {
    return "\n" + kEquals + "\nThe number of the inserted/deleted/updated/skipped/ documents in each table\n" + blocks +
           kEquals + "\n";
}

// One table's tally. The total counts rejected documents too: block("books", 2, 0, 0, 0, 1) ends
// in "Rejected Doc : 1" and "Total Processed Doc: 3".
std::string block(const std::string& table, int ins, int del, int upd, int skip, int rejected = 0) {
    std::string b = "## " + table + " ##\nInserted Doc : " + std::to_string(ins) +
                    "\nDeleted Doc : " + std::to_string(del) + "\nUpdated Doc : " + std::to_string(upd) +
                    "\nSkipped Doc : " + std::to_string(skip) + "\n";
    // The line is left out at zero, so runs without a rejection expect four counters and the
    // total.
    if (rejected > 0) b += "Rejected Doc : " + std::to_string(rejected) + "\n";
    return b + "Total Processed Doc: " + std::to_string(ins + del + upd + skip + rejected) + "\n";
}

// `lines` must end in a line feed of its own, or the closing rule would join its last line.
std::string frame(const std::string& lines) { return kHash80 + "\n" + lines + kHash80 + "\n\n"; }

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Expected texts are written here in UTF-8. This gives the bytes for EUC-KR input files and for a
// console in the C locale; ASCII parts come out unchanged.
std::string euckr(const std::string& utf8) {
    std::string out;
    UTF8_TO_EUCKR(utf8, out);
    return out;
}

// Further tables "a" and "b" of the book schema.
void add_tables(LoadVolume& v) {
    // The tables are added by a second create run on the volume that already holds "books". A
    // failed ASSERT returns from this helper alone, and the helper has to return void for the
    // macro to compile.
    const std::string create =
        v.schema("more.xml", "<DatabaseSchema><UseDatabase database-name=\"lib\" volume-dir=\"" + v.vol +
                                 "\"/><CreateTable table-name=\"a\" with-schema=\"book\"/>"
                                 "<CreateTable table-name=\"b\" with-schema=\"book\"/>"
                                 "</DatabaseSchema>");
    std::string out;
    ASSERT_EQ(RunDBAdmin({"-c", "-s", create}, out), 0) << out;
}

}  // namespace

// Six documents cover the action's spellings: "INSERT" and "Insert" give 2 inserted, "delete" and
// "update" 1 each, and "sKiP" together with the document that has no action gives 2 skipped. The
// delete and the update both name ID 1, yet document 1 is still stored as inserted: here they are
// tallied and change nothing.
TEST(DBAdminXmlBulkLoad, InsertDocumentsAreStoredAndEveryActionIsTallied) {
    LoadVolume v;
    const std::string schema = one_file_schema(v, kUtf8Decl +
                                                      "<DOCGRP>\n"
                                                      "<!-- between documents -->\n"
                                                      "<DOCUMENT action=\"INSERT\">\n"
                                                      "<ID>1</ID>\n"
                                                      "<TITLE>a <b>bold</b> &amp; <!-- gone -->x\n"
                                                      "second line</TITLE>\n"
                                                      "</DOCUMENT>\n"
                                                      "<DOCUMENT action=\"Insert\" table=\"books\">\n"
                                                      "<ID>2</ID>\n"
                                                      "</DOCUMENT>\n"
                                                      "<DOCUMENT action=\"delete\"><ID>1</ID>\n</DOCUMENT>\n"
                                                      "<DOCUMENT action=\"update\">\n<ID>1</ID>\n</DOCUMENT>\n"
                                                      "<DOCUMENT action=\"sKiP\">\n<ID>9</ID>\n</DOCUMENT>\n"
                                                      "<DOCUMENT>\n<ID>8</ID>\n</DOCUMENT>\n"
                                                      "</DOCGRP>\n<!-- after the group -->\n");
    std::string out;
    ASSERT_EQ(v.run({"-b", "-s", schema}, out), 0) << out;
    // The whole output is compared, so this also shows that no running counter is printed here,
    // unlike on a terminal.
    EXPECT_EQ(out,
              "In data/a.xml, processed doc counts ... " + summary(block("books", 2, 1, 1, 2)) + "Successful!!!\n\n");
    // Values byte for byte: nested tags and references stay, comments go.
    EXPECT_EQ(v.documents(),
              (std::vector<std::string>{"ID=1|TITLE=a <b>bold</b> &amp; x\nsecond line|IMAGE=|not indexed",
                                        "ID=2|TITLE=|IMAGE=|not indexed"}));
    // The marker belongs to a load in progress and has to be gone once the run has ended.
    EXPECT_FALSE(exists(v.vol + "/_db.load.books"));
    // undated puts <date> and <time> in place of the values that differ from run to run, so the
    // record can be compared as fixed text.
    const std::string log = undated(ReadFileBytes(v.vol + "/qdbadmin.log"));
    const std::string record = std::string(57, '#') + "\n[ <date> ]\nPROCESS XML BULK LOADER SCHEMA FILE(" + schema +
                               ")\n" + std::string(57, '#') + "\n" + std::string(57, '-') +
                               "\n TOTAL XML BULK LOADING TIME(" + schema + ") = <time>\n[ <date> ] Finish Time\n" +
                               std::string(57, '-') + "\n";
    // Stops the test on a log that is too short. The subtraction below is unsigned and would wrap
    // around to a huge offset.
    ASSERT_GE(log.size(), record.size());
    // Only the tail is compared, so whatever the log held before this run does not matter.
    EXPECT_EQ(log.substr(log.size() - record.size()), record);
}

// The same Korean title is given in the bytes each declaration promises. The accepted declarations
// must all read back as the same UTF-8 text; the refused ones must store nothing.
TEST(DBAdminXmlBulkLoad, DeclaredEncodingDecidesHowValuesAreStored) {
    const std::string korean = "한글 제목";
    struct Case {
        std::string decl;
        // The raw bytes put into the file, while `stored` is in UTF-8. For the two EUC-KR cases
        // they differ, so a value stored without conversion would fail the comparison.
        std::string title_bytes;
        int exit;
        std::vector<std::string> stored;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"euc-kr\"?>",
         euckr(korean),
         0,
         {"ID=1|TITLE=" + korean + "|IMAGE=|not indexed"}},
        {"<?xml version=\"1.0\" encoding=\"EUCKR\"?>",
         euckr(korean),
         0,
         {"ID=1|TITLE=" + korean + "|IMAGE=|not indexed"}},
        {"<?xml version=\"1.0\" encoding=\"utf8\"?>", korean, 0, {"ID=1|TITLE=" + korean + "|IMAGE=|not indexed"}},
        {"<?xml version=\"1.0\" encoding='UTF-8'?>", korean, 255, {}},
        {"<?xml version=\"1.0\" encoding=\"latin1\"?>", korean, 255, {}},
        {"<DOCGRP>", korean, 255, {}},
    };
    // A volume of its own for each case: the key is 1 every time and would otherwise collide with
    // the document of the case before.
    for (const Case& c : cases) {
        LoadVolume v;
        // The declaration is the file's first line. In the last case "<DOCGRP>" takes its place,
        // so the file has no XML header at all.
        const std::string schema = one_file_schema(v, c.decl + "\n<DOCUMENT action=\"insert\">\n<ID>1</ID>\n<TITLE>" +
                                                          c.title_bytes + "</TITLE>\n</DOCUMENT>\n");
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", schema}, out), c.exit) << c.decl << out;
        EXPECT_EQ(v.documents(), c.stored) << c.decl;
        // Accepted declarations are done here; what follows describes the refusals.
        if (c.exit == 0) continue;
        // A missing header and an unknown encoding are told apart. The second message repeats the
        // whole declaration line, not just the encoding's name.
        const std::string refusal = c.decl == "<DOCGRP>" ? "can't find xml header in file[data/a.xml]\n"
                                                         : "found an invalid encoding type : [" + c.decl + "]\n";
        EXPECT_EQ(out, "In data/a.xml, processed doc counts ... " + refusal + "can't process 'data/a.xml'\n") << c.decl;
        // A failed run keeps its run-log record.
        EXPECT_NE(ReadFileBytes(v.vol + "/qdbadmin.log").find("TOTAL XML BULK LOADING TIME"), std::string::npos);
    }
}

// Four bad start lines, each run in two locales. The file is UTF-8 in all of them, so a difference
// in the output bytes comes from the console's locale alone.
TEST(DBAdminXmlBulkLoad, BadStartLinesAreReportedInTheConsolesCharacterSet) {
    struct Case {
        const char* line;
        const char* map_extra;
        std::string report;  // UTF-8
    } cases[] = {
        {"<DOCUMENT action=\"\">", "",
         "ERROR : 액션이 잘못 정의되어 있습니다\nline  : [<DOCUMENT action=\"\">]\n"
         "action(0) : \n"},
        {"<DOCUMENT action=\"append\">", "",
         "ERROR  : 액션이 잘못 정의되어 있습니다\naction : [append]\nline   : [<DOCUMENT action=\"append\">]\n"},
        {"<DOCUMENT action=\"insert>", "",
         "ERROR : 액션이 정의되지 않았거나 잘못 정의되어 있습니다\n line : [<DOCUMENT action=\"insert>]\n"},
        {"<DOCUMENT action=\"insert\">", " table=\"\"",
         "ERROR : 테이블이 정의되지 않았거나 잘못 정의되어 있습니다\n line : [<DOCUMENT action=\"insert\">]\n"},
    };
    for (const Case& c : cases) {
        for (const char* locale : {"C", "C.UTF-8"}) {
            LoadVolume v;
            v.data("data/a.xml", kUtf8Decl + c.line + "\n<ID>1</ID>\n</DOCUMENT>\n");
            // Where map_extra is given it replaces the table attribute instead of following it.
            // The case with table="" then has no table name from the map or from the document, and
            // no attribute appears twice.
            const std::string schema =
                xml_schema(v, {std::string(c.map_extra).empty() ? "table=\"books\" file=\"data/a.xml\""
                                                                : std::string("file=\"data/a.xml\"") + c.map_extra});
            std::string out;
            // The run goes through RunDBAdminWith because the locale has to be set for the tool's
            // process. The working directory must then be given as well, since the schema names
            // data/a.xml relative to it.
            SpawnOptions options;
            options.cwd = v.work;
            options.lc_all = locale;
            EXPECT_EQ(RunDBAdminWith({"-b", "-s", schema}, options, out), 255) << out;
            // The C locale expects EUC-KR, C.UTF-8 the text as it is written here.
            const std::string report = std::string(locale) == "C" ? euckr(c.report) : c.report;
            EXPECT_EQ(out, "In data/a.xml, processed doc counts ... " + report + "can't process 'data/a.xml'\n")
                << c.line << " " << locale;
            EXPECT_FALSE(exists(v.vol + "/_db.load.books"));
        }
    }
}

// A section's end tag is sought as "</" plus the start tag's full text. `<TITLE lang="ko">`
// therefore needs `</TITLE lang="ko">`, and `<TITLE/>` needs `</TITLE/>`, so attributes and
// self-closing tags are refused in an insert document.
TEST(DBAdminXmlBulkLoad, BrokenInsertDocumentsStopTheFileAndLeaveNoMarker) {
    const std::string dashes(67, '-');
    struct Case {
        const char* body;
        // The "2" in "ERROR [2 :" is the position of the document in the file: the broken one
        // follows the good one with ID 0. The document's text is repeated in each report, between
        // dashes except for the open comment.
        std::string report;
    } cases[] = {
        {"<ID>1</ID>\n<TITLE lang=\"ko\">x</TITLE>\n", "ERROR : 종료태그[</TITLE lang=\"ko\">]를 찾을 수 없습니다\n" +
                                                           dashes + "\n<ID>1</ID>\n<TITLE lang=\"ko\">x</TITLE>\n\n" +
                                                           dashes + "\n"},
        {"<ID>1</ID>\n<TITLE/>\n",
         "ERROR : 종료태그[</TITLE/>]를 찾을 수 없습니다\n" + dashes + "\n<ID>1</ID>\n<TITLE/>\n\n" + dashes + "\n"},
        {"<ID>1</ID>\n<TITLE\n",
         "ERROR [2 : '>'를 찾을 수 없습니다\n" + dashes + "\n<ID>1</ID>\n<TITLE\n\n" + dashes + "\n"},
        {"<ID>1</ID><!-- open\n", "ERROR [2 : 주석의 끝('-->')을 >찾을 수 없습니다\n<ID>1</ID><!-- open\n\n"},
    };
    for (const Case& c : cases) {
        LoadVolume v;
        // The broken document comes second: the first stays stored.
        const std::string schema = one_file_schema(
            v, kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>0</ID>\n</DOCUMENT>\n<DOCUMENT action=\"insert\">\n" +
                   c.body + "</DOCUMENT>\n");
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", schema}, out), 255) << out;
        EXPECT_EQ(out, "In data/a.xml, processed doc counts ... " + c.report +
                           "Can't insert xml doc \ncan't process 'data/a.xml'\n");
        // Documents are stored one after another, and the failure of the second does not take back
        // the first.
        EXPECT_EQ(v.documents(), (std::vector<std::string>{"ID=0|TITLE=|IMAGE=|not indexed"}));
        EXPECT_FALSE(exists(v.vol + "/_db.load.books"));
    }
}

// The second of three documents repeats key K1. Plain -b ends there with 255 and never stores K2;
// -bf prints the same report, goes on to K2 and returns 0.
TEST(DBAdminXmlBulkLoad, DuplicateKeyStopsTheRunUnlessForcedThenItIsCountedAsRejected) {
    const std::string body = kUtf8Decl +
                             "<DOCUMENT action=\"insert\">\n<ID>K1</ID>\n</DOCUMENT>\n"
                             "<DOCUMENT action=\"insert\">\n<ID>K1</ID>\n</DOCUMENT>\n"
                             "<DOCUMENT action=\"insert\">\n<ID>K2</ID>\n</DOCUMENT>\n";
    // Shared by both halves, as forcing changes what follows the report and not the report itself.
    const std::string report = frame("ERROR(-5403): Duplicated primary key error\n   - primary key[K1]\n");
    {
        // Each half has its own volume, so that K1 is new for the first document of both runs.
        LoadVolume v;
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", one_file_schema(v, body)}, out), 255);
        EXPECT_EQ(out, "In data/a.xml, processed doc counts ... " + report +
                           "Can't insert xml doc \ncan't process 'data/a.xml'\n");
        // One K1 remains, and K2 is missing because it comes after the stop.
        EXPECT_EQ(v.documents(), (std::vector<std::string>{"ID=K1|TITLE=|IMAGE=|not indexed"}));
        EXPECT_FALSE(exists(v.vol + "/_db.load.books"));
    }
    {
        LoadVolume v;
        std::string out;
        EXPECT_EQ(v.run({"-bf", "-s", one_file_schema(v, body)}, out), 0);
        // Two stored and one rejected make a total of 3. "Can't insert xml doc" is absent, since
        // the duplicate did not end the file.
        EXPECT_EQ(out, "In data/a.xml, processed doc counts ... " + report + summary(block("books", 2, 0, 0, 0, 1)) +
                           "Successful!!!\n\n");
        EXPECT_EQ(v.documents(),
                  (std::vector<std::string>{"ID=K1|TITLE=|IMAGE=|not indexed", "ID=K2|TITLE=|IMAGE=|not indexed"}));
    }
}

// The documents name tables b, a, b, and the tally lists b before a: the order is that of first
// appearance, not of the names. The maps give no table, so it comes from the documents.
TEST(DBAdminXmlBulkLoad, CountersShowOnATerminalAndTalliesFollowFirstAppearance) {
    LoadVolume v;
    add_tables(v);
    v.data("data/a.xml", kUtf8Decl +
                             "<DOCUMENT table=\"b\" action=\"insert\">\n<ID>1</ID>\n</DOCUMENT>\n"
                             "<DOCUMENT table=\"a\" action=\"skip\">\n</DOCUMENT>\n"
                             "<DOCUMENT table=\"b\" action=\"delete\">\n</DOCUMENT>\n");
    // A file of zero bytes is accepted without an XML header, whereas a file with text but no
    // header is refused.
    v.data("data/empty.xml", "");
    const std::string schema = xml_schema(v, {"file=\"data/a.xml\"", "file=\"data/empty.xml\""});
    std::string out;
    SpawnOptions options;
    options.cwd = v.work;
    // The counter is shown only when the output is a terminal, so the run gets a pseudo-terminal.
    options.pty = true;
    ASSERT_EQ(RunDBAdminWith({"-b", "-s", schema}, options, out), 0) << out;
    // Eight blanks reserve the counter's field. Before each number eight backspaces return to the
    // field's start, and the number is right-aligned to eight places, so "       2" overwrites "
    // 1". The empty file counts nothing and prints the blanks alone.
    const std::string back(8, '\b');
    EXPECT_EQ(out, "In data/a.xml, processed doc counts ... " + std::string(8, ' ') + back + "       1" + back +
                       "       2" + back + "       3" + summary(block("b", 1, 1, 0, 0) + block("a", 0, 0, 0, 1)) +
                       "In data/empty.xml, processed doc counts ... " + std::string(8, ' ') + summary("") +
                       "Successful!!!\n\n");
}

// The input file is a FIFO, which lets the test stop the load between two lines and look at the
// marker at that moment.
TEST(DBAdminXmlBulkLoad, MarkerLivesWhileTheTableIsBeingLoaded) {
    LoadVolume v;
    const std::string fifo = v.work + "/data/a.xml";
    // mkfifo creates no parent directories, so the volume's data directory has to exist already.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string schema = xml_schema(v, {"table=\"books\" file=\"data/a.xml\""});
    const std::string marker = v.vol + "/_db.load.books";
    // Runs beside the test: a call that waited for the tool would block, as the tool cannot finish
    // before the test has fed it.
    BackgroundDBAdmin run({"-b", "-s", schema}, v.work, v.dir.file("out"));
    int fd = -1;
    // A non-blocking open for writing fails while nobody has the FIFO open for reading. Repeating
    // it until it succeeds waits for the tool to reach the file, and cannot hang if the tool never
    // does.
    ASSERT_TRUE(Eventually([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    // Clears O_NONBLOCK again, so that a write waits for room instead of failing.
    fcntl(fd, F_SETFL, 0);
    // True only if the whole text was taken, so a partial write counts as a failure.
    auto feed = [&](const std::string& s) { return write(fd, s.data(), s.size()) == static_cast<ssize_t>(s.size()); };
    ASSERT_TRUE(feed(kUtf8Decl + "<DOCGRP>\n"));
    // The group's start names no table, so there is nothing to mark yet.
    EXPECT_FALSE(exists(marker));
    ASSERT_TRUE(feed("<DOCUMENT action=\"insert\">\n"));
    // The document's start line is enough to create the marker, before any section has arrived.
    // The tool works in its own process, hence the repeated look.
    EXPECT_TRUE(Eventually([&] { return ReadFileBytes(marker) == kMarkerText; })) << ReadFileBytes(marker);
    ASSERT_TRUE(feed("<ID>1</ID>\n</DOCUMENT>\n</DOCGRP>\n"));
    // Closes the one write end, which gives the tool its end of file. This must come before the
    // wait.
    close(fd);
    EXPECT_EQ(run.wait(), 0) << ReadFileBytes(v.dir.file("out"));
    EXPECT_FALSE(exists(marker));
    EXPECT_EQ(v.documents().size(), 1u);
}

// The table is claimed when its first document is met, not when the run starts, so the refusal
// follows the "processed doc counts" text.
TEST(DBAdminXmlBulkLoad, TableWhoseMarkerAnotherRunHoldsIsRefused) {
    LoadVolume v;
    const std::string schema =
        one_file_schema(v, kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n</DOCUMENT>\n");
    std::string out;
    // The name is relative to the volume directory and is the marker path of table "books".
    EXPECT_EQ(v.runHolding("_db.load.books", {"-b", "-s", schema}, out), 255);
    EXPECT_EQ(out,
              "In data/a.xml, processed doc counts ... ERROR!! Please check other process ....\n"
              "can't process 'data/a.xml'\n");
    EXPECT_TRUE(v.documents().empty());
    // The other run's file is neither rewritten nor removed.
    EXPECT_EQ(ReadFileBytes(v.vol + "/_db.load.books"), "");
}

// Shows where a document or a group may end. An end tag may share its line with the group's end or
// lack a line feed, but whatever would leave text unread gives 255 rather than a partial success.
TEST(DBAdminXmlBulkLoad, DocumentGroupEndsAndStrayLinesAreHandledSafely) {
    struct Case {
        const char* what;
        std::string body;
        int exit;
        size_t stored;
        const char* printed;  // a piece of the output
    } cases[] = {
        {"end tags on one line", kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n</DOCUMENT></DOCGRP>\n", 0, 1,
         "Inserted Doc : 1\n"},
        {"last line without a line feed", kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n</DOCUMENT>", 0, 1,
         "Inserted Doc : 1\n"},
        {"section named DOCUMENT_TYPE",
         kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n<DOCUMENT_TYPE>x</DOCUMENT_TYPE>\n</DOCUMENT>\n", 255,
         0, "ERROR(-5208): Not existing section name\n   - section name = DOCUMENT_TYPE"},
        {"end of file inside a document", kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n", 255, 0,
         "without </DOCUMENT>"},
        {"group end inside a document", kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n</DOCGRP>\n", 255, 0,
         "without </DOCUMENT>"},
        {"stray end line", kUtf8Decl + "</DOCUMENT>\n", 255, 0, "</DOCUMENT> without <DOCUMENT>"},
        // A value that held "</DOCUMENT>" and "</DOCGRP>" on lines of their
        // own: the documents after it would be lost.
        {"document after the group's end",
         kUtf8Decl +
             "<DOCGRP>\n<DOCUMENT action=\"insert\">\n<ID>1</ID>\n<TITLE></TITLE>\n</DOCUMENT>\n"
             "</DOCGRP></TITLE>\n</DOCUMENT>\n<DOCUMENT action=\"insert\">\n<ID>2</ID>\n</DOCUMENT>\n</DOCGRP>\n",
         255, 1, "holds text after </DOCGRP> (line 7): it is not read"},
        {"text beside the end of a document",
         kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n<TITLE>a</DOCUMENT>b</TITLE>\n"
                     "<DOCUMENT action=\"insert\">\n<ID>2</ID>\n</DOCUMENT>\n",
         255, 0, "ERROR : document (1) of file[data/a.xml] cannot be read whole: line 4 holds text beside </DOCUMENT>"},
        {"text left outside the sections",
         kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n<TITLE>a</TITLE>b</TITLE>\n</DOCUMENT>\n", 255, 0,
         "ERROR [1 : text outside the sections [b]: the document cannot be read whole"},
        {"document on one line",
         kUtf8Decl + "<DOCUMENT action=\"insert\"><ID>1</ID></DOCUMENT>\n<DOCUMENT action=\"insert\">\n", 255, 0,
         "<DOCUMENT>태그가 나옴\n"},
        {"line too long", kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>" + std::string(1000000, 'x') + "</ID>\n", 255,
         0, "is longer than 999999 bytes"},
    };
    for (const Case& c : cases) {
        LoadVolume v;
        std::string out;
        // The output is cut to 2000 bytes in failure messages, because one case has a line of a
        // million bytes that may be repeated there.
        EXPECT_EQ(v.run({"-b", "-s", one_file_schema(v, c.body)}, out), c.exit) << c.what << out.substr(0, 2000);
        EXPECT_EQ(v.documents().size(), c.stored) << c.what;
        EXPECT_NE(out.find(c.printed), std::string::npos) << c.what << out.substr(0, 2000);
        EXPECT_FALSE(exists(v.vol + "/_db.load.books")) << c.what;
    }
}

// The values hold bare "<", "&&" and ">", which strict XML would not allow. They must come back
// unchanged, while the tabs that indent the lines belong to no value. The last line has no line
// feed.
TEST(DBAdminXmlBulkLoad, TableDumpLayoutLoadsByteIdentical) {
    LoadVolume v;
    const std::string schema = one_file_schema(v,
                                               "<?xml version=\"1.0\" encoding=\"utf8\"?>\n<DOCGRP>\n"
                                               "\t<DOCUMENT action=\"insert\" table=\"books\">\n"
                                               "\t<ID>d1</ID>\n"
                                               "\t<TITLE>a < b && c > d</TITLE>\n"
                                               "\t</DOCUMENT>\n"
                                               "</DOCGRP>");
    std::string out;
    ASSERT_EQ(v.run({"-b", "-s", schema}, out), 0) << out;
    EXPECT_EQ(v.documents(), (std::vector<std::string>{"ID=d1|TITLE=a < b && c > d|IMAGE=|not indexed"}));
}

// The documents are skips, so even an action that stores nothing needs a table that can be opened.
TEST(DBAdminXmlBulkLoad, TableNamesThatAreNoTablesOfTheDatabaseMakeNoFile) {
    for (const char* table : {"../x", "nosuch", "."}) {
        LoadVolume v;
        const std::string schema =
            one_file_schema(v, kUtf8Decl + "<DOCUMENT action=\"skip\" table=\"" + table + "\">\n</DOCUMENT>\n");
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", schema}, out), 255);
        EXPECT_EQ(out, "In data/a.xml, processed doc counts ... " +
                           frame("ERROR(-5124): Open table error\n   - table name : '" + std::string(table) + "'\n") +
                           "can't process 'data/a.xml'\n")
            << table;
        // No marker may be left under the refused name. The second look is outside the volume's
        // marker names, for the name that holds "../".
        EXPECT_FALSE(exists(v.vol + "/_db.load." + table)) << table;
        EXPECT_FALSE(exists(v.dir.file("x")));
    }
}

TEST(DBAdminXmlBulkLoad, CommandRefusalsAndFailingFiles) {
    // A bad schema is reported before the volume lock is looked at.
    {
        LoadVolume v;
        LockHolder server(v.vol + "/_db.lock");
        ASSERT_TRUE(server.holding());
        // The string closes its own map element and opens a LoaderMap, which the "/>" added by
        // xml_schema completes. The XML is well formed, and the refusal is about the element's
        // name, reported in upper case.
        const std::string schema = xml_schema(v, {"file=\"x\"/><LoaderMap"});
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", schema}, out), 255);
        EXPECT_EQ(out, frame("ERROR in loader schema file '" + schema +
                             "'\nERROR(-5031): Undefined element name\n   -  'LOADERMAP'\n"));
        // A sound schema meets the server's lock.
        EXPECT_EQ(v.run({"-b", "-s", xml_schema(v, {})}, out), 255);
        EXPECT_EQ(out, "WARNING!!! Please Check If Your Server Is \"On\" State ... \n");
    }
    // A volume directory without a database.
    {
        LoadVolume v;
        TempDir empty;
        // The directory gets a lock file and nothing else, so the report is about the missing
        // database and not about a lock in use.
        WriteFileBytes(empty.file("_db.lock"), "");
        // Written by hand because xml_schema always names the volume of `v`.
        const std::string schema = v.schema("none.xml", "<XMLBulkLoaderSchema database-name=\"lib\" volume-dir=\"" +
                                                            empty.path() + "\" quarvel-root=\"/q\"/>");
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", schema}, out), 255);
        EXPECT_EQ(out, "WARNING!!: database does not exist ...\n");
    }
    // No load maps: every table opened once, nothing printed but success.
    {
        LoadVolume v;
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", xml_schema(v, {})}, out), 0);
        EXPECT_EQ(out, "Successful!!!\n\n");
    }
    // A missing second file: the first file's documents stay.
    {
        LoadVolume v;
        v.data("data/a.xml", kUtf8Decl + "<DOCUMENT action=\"insert\">\n<ID>1</ID>\n</DOCUMENT>\n");
        const std::string schema =
            xml_schema(v, {"table=\"books\" file=\"data/a.xml\"", "table=\"books\" file=\"data/missing.xml\""});
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", schema}, out), 255);
        // The first file's tally is complete before the second file is opened, so a missing file
        // is noticed only when its turn comes. "Successful!!!" is not printed.
        EXPECT_EQ(out, "In data/a.xml, processed doc counts ... " + summary(block("books", 1, 0, 0, 0)) +
                           "In data/missing.xml, processed doc counts ... file[data/missing.xml] open failed....\n"
                           "can't process 'data/missing.xml'\n");
        EXPECT_EQ(v.documents().size(), 1u);
    }
}

// A child process keeps the database open in log mode while the tool runs. One pipe tells the
// parent that the database is open, the other tells the child when to let go.
TEST(DBAdminXmlBulkLoad, VolumeInUseInLogModeIsRefused) {
    LoadVolume v;
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // The child leaves through _exit in each branch, so it runs neither the destructor of its copy
    // of `v` nor the test program's exit handlers.
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        // Without this the child would hold a write end of `done` itself, and its read below would
        // never see the end of file.
        close(done[1]);
        int devnull = open("/dev/null", O_WRONLY);
        // Keeps what the child prints out of the test's own output.
        dup2(devnull, STDOUT_FILENO);
        {
            // The inner block ends the DataManager's life before _exit, which would not run its
            // destructor.
            DataManager dm(v.vol, true);
            // Leaving here closes the child's end of `ready` with nothing written, so the parent's
            // read returns 0 and the test fails instead of waiting.
            if (dm.OpenDatabase("lib") != 0) _exit(2);
            (void)!write(ready[1], "x", 1);
            char c;
            (void)!read(done[0], &c, 1);
            // Reached when the read above returns, which is when the parent closes its end of
            // `done`; no byte is ever sent.
            dm.CloseDatabase();
        }
        _exit(0);
    }
    // The parent must give up its write end too, or a child that failed to open the database would
    // leave the read below waiting for ever.
    close(ready[1]);
    close(done[0]);
    char c;
    // The tool may start only after this byte, since before it the database might not be open yet.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    std::string out;
    const int status = v.run({"-b", "-s", xml_schema(v, {})}, out);
    // Releases the child. It has to come after the run, which needs the database still open, and
    // before waitpid, which would otherwise never return.
    close(done[1]);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(status, 255);
    EXPECT_EQ(out, "WARNING!!: database being used by other process using log.\nFirst, end the process.\n");
}

// The document group is read ahead of the load: a load that stops keeps
// none of the documents read past its stop and prints nothing of them, not
// even the reading's own refusal of a line; a forced load reports each at
// its document, whatever the batch it travelled in.
TEST(DBAdminXmlBulkLoad, DocumentsReadAheadOfAStopAreNeitherStoredNorReported) {
    // 1500 documents: the 600th repeats the key of the first, the 700th has
    // no key, and a stray end line follows the 1400th.
    std::string body = kUtf8Decl + "<DOCGRP>\n";
    // Document i has key "K" plus i, except that 600 repeats K1 and 700 has no ID line. No K600
    // exists, so these two are the only inserts that can fail.
    for (int i = 1; i <= 1500; ++i) {
        const std::string id = i == 600 ? "K1" : "K" + std::to_string(i);
        body += "<DOCUMENT action=\"insert\">\n" + (i == 700 ? std::string() : "<ID>" + id + "</ID>\n") + "<TITLE>t " +
                std::to_string(i) + "</TITLE>\n</DOCUMENT>\n";
        // Placed between two documents, where no document is open for it to end.
        if (i == 1400) body += "</DOCUMENT>\n";
    }
    body += "</DOCGRP>\n";
    const std::string dup = frame("ERROR(-5403): Duplicated primary key error\n   - primary key[K1]\n");
    // Unlike the duplicate key's report, this one has no frame and begins with a line feed.
    const std::string no_key = "\nERROR(-5220): Primary key section value is empty\n   - section name = ...\n";
    const std::string stray = "\nERROR : </DOCUMENT> without <DOCUMENT> in file[data/a.xml]\n line : [</DOCUMENT>]\n";
    struct Case {
        const char* option;
        std::string out;
        // Plain -b stops at the 600th document and keeps the 599 before it. With -bf the stray
        // line after the 1400th ends the file, so 1400 less the two rejected gives 1398, and
        // documents 1401 to 1500 are not stored.
        size_t stored;
    } cases[] = {
        {"-b", "In data/a.xml, processed doc counts ... " + dup + "Can't insert xml doc \ncan't process 'data/a.xml'\n",
         599},
        {"-bf", "In data/a.xml, processed doc counts ... " + dup + no_key + stray + "can't process 'data/a.xml'\n",
         1398},
    };
    for (const Case& c : cases) {
        LoadVolume v;
        std::string out;
        EXPECT_EQ(v.run({c.option, "-s", one_file_schema(v, body)}, out), 255) << c.option;
        // Compared whole: for -b this shows that neither the missing key nor the stray line is
        // mentioned, and for -bf that the reports come in the order of the file, without a tally.
        EXPECT_EQ(out, c.out) << c.option;
        EXPECT_EQ(v.documents().size(), c.stored) << c.option;
        EXPECT_FALSE(exists(v.vol + "/_db.load.books")) << c.option;
    }
}
