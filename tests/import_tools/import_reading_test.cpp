// quarvel_import reading document-group files: the header scan, the
// document lines, action and table resolution, the body's elements and the
// entity decoding, against the stand-in server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "share/iconv_str.h"
#include "support/import_stub.h"
#include "support/run_tool.h"

namespace {

const std::string kDashes(60, '-');
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n";
// Carries no declaration, so that a case can put its own header, good or bad, in front.
const std::string kOneDoc = "<DOCGRP>\n" + Doc("insert", "T", {{"ID", "1"}}) + "</DOCGRP>\n";

// The lines printed before a file is read. "(1/1)" ties it to runs over a single file.
std::string Head(const std::string& file = "a.xml") {
    return kDashes + "\n check (1/1) : [./" + file + "]\n" + kDashes + "\n";
}

// A one-file check run that read its file to the end.
std::string Checked(const std::string& marks, int docs) {
    // marks holds one character per document: '.' for a good one, 'S' for a skipped one and 'E'
    // for a failed one. The bracketed count follows them unless docs is a multiple of 100, so
    // Checked(".", 1) has ". [1]" after the head. Cases with a message between the head and the
    // marks cut the head off again with substr(Head().size()).
    const std::string n = std::to_string(docs);
    return Head() + marks + (docs % 100 != 0 ? " [" + n + "]\n" : "") + "\n" + n + " document(s) checked\n" + kDashes +
           "\n\ntotal 1 file(s) [" + n + " document(s)] checked\n";
}

// A one-file check run under -o whose file was given up.
std::string GivenUp(const std::string& message) {
    // The total is still printed, with 0 documents, because -o lets the run outlive the file.
    return Head() + message + "ERROR : ProcessingOneFile(./a.xml)\n" + kDashes +
           "\n\ntotal 1 file(s) [0 document(s)] checked\n";
}

// Runs the tool without -EXECUTE over one small file per case and compares the complete output, so
// a message that moves, repeats or loses a line feed fails as well.
TEST(ImportReading, HeaderBodyAndDocumentLinesCases) {
    // Expected when anything but blanks, tabs, line feeds and comments comes before the
    // declaration; a single carriage return is enough.
    const std::string header_error = "ERROR : there are some errors in header part[./a.xml]\n";
    const std::string long_line = "ERROR : line 4 of file[./a.xml] is longer than 999999 characters\n";
    // The two lengths belong to two kinds of error: 89 dashes frame the text collected when a
    // <DOCUMENT> turns up inside an open one, 67 frame a body whose sections can't be taken apart.
    const std::string dash89(89, '-'), dash67(67, '-');
    // The long line is the fourth, after the declaration, <DOCGRP> and <DOCUMENT>. With its tags
    // it has 1,000,009 characters, just over the limit of 999,999.
    const std::string too_long = kDecl + "<DOCGRP>\n<DOCUMENT action=\"insert\" table=\"T\">\n<ID>" +
                                 std::string(1000000, 'x') + "</ID>\n</DOCUMENT>\n</DOCGRP>\n";
    // Followed by the body as read so far. It is empty when the group ends on the body's only
    // line, as that line is not part of the dump.
    const std::string dump_header = "=============== 문서 덤프 ===============================\n";
    struct Case {
        // The file is read by lines, which several cases pin down. A <DOCGRP> on the declaration's
        // line is not found, and a whole document on one line leaves it open, so the next
        // <DOCUMENT> is the error. A section named DOCUMENT_TYPE is taken for such a tag too, as
        // its name starts the same way. A section's end tag is sought with the start tag's full
        // text, attributes included. The body of a skipped document may be malformed, since it
        // isn't parsed.
        std::string name, file;
        // Under -o a bad header, a missing declaration or an overlong line gives up only the file,
        // and a bad document only itself. An invalid encoding or a stray </DOCUMENT> ends the run
        // even so, without a total. -t and -a fill in what a <DOCUMENT> line leaves out; "move"
        // still fails under -a=insert, because the line does name an action.
        std::vector<std::string> args;
        // Stays 1 after any error, also when -o carried the run to its total.
        int status;
        // A failed document counts in the total: "E." ends in 2 document(s) checked. Numbers such
        // as "ERROR [2]" give the document's place in the file, so the one before it has already
        // left its '.' in the output. Values holding a NUL byte need std::string with an explicit
        // length, or the literal would end at the NUL.
        std::string out;
    } cases[] = {
        {"blanks and comments first",
         "\n  \t\n<!-- one -->\n<!-- two\n - - lines -->  <?xml version=\"1.0\" encoding=\"euc-kr\"?>\n" + kOneDoc,
         {},
         0,
         Checked(".", 1)},
        {"DOCTYPE first", "<!DOCTYPE x>\n" + kDecl + kOneDoc, {}, 1, Head() + header_error},
        {"DOCTYPE first under -o", "<!DOCTYPE x>\n" + kDecl + kOneDoc, {"-o"}, 1, GivenUp(header_error)},
        {"carriage return before", "<!-- c -->\r\n" + kDecl + kOneDoc, {}, 1, Head() + header_error},
        {"no declaration", "<!-- c -->\n", {"-o"}, 1, GivenUp("ERROR : can't find xml header in file[./a.xml]\n")},
        {"single quotes",
         "<?xml version='1.0' encoding='utf-8'?>\n" + kOneDoc,
         {"-o"},
         1,
         Head() + "ERROR : found an invalid encoding type : [<?xml version='1.0' encoding='utf-8'?>]\n"},
        {"Utf-8",
         "<?xml version=\"1.0\" encoding=\"Utf-8\"?>\n" + kOneDoc,
         {"-o"},
         1,
         Head() + "ERROR : found an invalid encoding type : [<?xml version=\"1.0\" encoding=\"Utf-8\"?>]\n"},
        {"declaration and DOCGRP on one line",
         "<?xml version=\"1.0\" encoding=\"utf8\"?><DOCGRP>\n" + Doc("insert", "T", {{"ID", "1"}}) + "</DOCGRP>\n",
         {},
         1,
         Head() + "ERROR : 문서가 잘못 구성되어 있습니다(<DOCGRP>태그를 발견하지 못했습니다.\n"},
        {"one-line DOCUMENT",
         kDecl + "<DOCGRP>\n<DOCUMENT action=\"insert\" table=\"T\"><ID>1</ID></DOCUMENT>\n" +
             Doc("insert", "T", {{"ID", "2"}}) + "</DOCGRP>\n",
         {},
         1,
         Head() + "ERROR : 문서가 잘못 구성되어 있습니다(</DOCUMENT>태그가 나오기 전에 <DOCUMENT>태그가 나옴\n" +
             dash89 + "\n\n" + dash89 + "\n"},
        {"DOCUMENT_TYPE section",
         Group({Doc("insert", "T", {{"ID", "1"}, {"DOCUMENT_TYPE", "memo"}})}),
         {},
         1,
         Head() + "ERROR : 문서가 잘못 구성되어 있습니다(</DOCUMENT>태그가 나오기 전에 <DOCUMENT>태그가 나옴\n" +
             dash89 + "\n<ID>1</ID>\n\n" + dash89 + "\n"},
        {"section tag with an attribute",
         Group({Doc("insert", "T", {{"ID", "1"}}) +
                "<DOCUMENT action=\"insert\" table=\"T\">\n<TITLE lang=\"ko\">x</TITLE>\n</DOCUMENT>\n"}),
         {},
         1,
         Head() + ".ERROR : 종료태그[</TITLE lang=\"ko\">]를 찾을 수 없습니다\n" + dash67 +
             "\n<TITLE lang=\"ko\">x</TITLE>\n\n" + dash67 + "\nERROR [2] : AnalyzeDocument()\n" + dump_header +
             "<TITLE lang=\"ko\">x</TITLE>\n\n"},
        {"unclosed comment in a body",
         Group({"<DOCUMENT action=\"insert\" table=\"T\">\n<ID>1</ID><!-- x\n</DOCUMENT>\n"}),
         {},
         1,
         Head() + "ERROR [1 : 주석의 끝('-->')을 찾을 수 없습니다\n" + dash67 + "\n<ID>1</ID><!-- x\n\n" + dash67 +
             "\nERROR [1] : AnalyzeDocument()\n" + dump_header + "<ID>1</ID><!-- x\n\n"},
        {"skipped bodies are not parsed",
         Group({"<DOCUMENT action=\"skip\" table=\"T\">\n<A>x\n</DOCUMENT>\n",
                Doc("insert", "T", {{"ID", "<!-- k -->1"}})}),
         {},
         0,
         Checked("S.", 2)},
        {"no action",
         Group({"<DOCUMENT table=\"T\">\n</DOCUMENT>\n"}),
         {},
         1,
         Head() + "ERROR : 액션이 정의되지 않았거나 잘못 정의되어 있습니다\n line : [<DOCUMENT table=\"T\">]\n"},
        {"empty action",
         Group({"<DOCUMENT action=\"\" table=\"T\">\n</DOCUMENT>\n"}),
         {},
         1,
         Head() +
             "ERROR : 액션이 잘못 정의되어 있습니다\nline  : [<DOCUMENT action=\"\" table=\"T\">]\naction(0) : \n"},
        {"unknown action",
         Group({"<DOCUMENT action=\"move\" table=\"T\">\n</DOCUMENT>\n"}),
         {"-a=insert"},
         1,
         Head() + "ERROR  : 액션이 잘못 정의되어 있습니다\naction : [move]\nline   : [<DOCUMENT action=\"move\" "
                  "table=\"T\">]\n"},
        {"no table",
         Group({"<DOCUMENT action=\"insert\">\n</DOCUMENT>\n"}),
         {},
         1,
         Head() +
             "ERROR : 테이블이 정의되지 않았거나 잘못 정의되어 있습니다\n line : [<DOCUMENT action=\"insert\">]\n"},
        {"table from -t, action from -a",
         Group({"<DOCUMENT>\n<ID>1</ID>\n</DOCUMENT>\n"}),
         {"-t=T", "-a=insert"},
         0,
         Checked(".", 1)},
        {"empty table",
         Group({Doc("insert", "", {{"ID", "1"}})}),
         {},
         1,
         Head() + "ERROR(INSERT)-[1] : 삽입될 테이블을 지정하시기 바랍니다.\n"},
        {"unknown table",
         Group({Doc("insert", "X", {{"ID", "1"}})}),
         {},
         1,
         Head() + "ERROR(INSERT)-[1] : 지정한 테이블 [X]을 찾을 수 없습니다.\n"},
        {"table all is not translated in a file",
         Group({Doc("delete", "all", {{"ID", "1"}})}),
         {},
         1,
         Head() + "ERROR(DELETE)-[1] : 테이블명[all]을 찾을 수 없습니다\n"},
        {"line over the limit", too_long, {}, 1, Head() + long_line},
        {"line over the limit under -o", too_long, {"-o"}, 1, GivenUp(long_line)},
        {"stray end of a document",
         Group({"</DOCUMENT>\n", Doc("insert", "T", {{"ID", "1"}})}),
         {"-o"},
         1,
         Head() + "ERROR : 문서가 잘못 구성되어 있습니다(<DOCUMENT>태그 없이 </DOCUMENT>태그가 나옴) : file[./a.xml] "
                  "line[3]\n"},
        // Counted as failed and named; under -o the run goes on.
        {"group ends inside a document",
         kDecl + "<DOCGRP>\n<DOCUMENT action=\"insert\" table=\"T\">\n<ID>1</ID></DOCGRP>\n",
         {"-o"},
         1,
         Head() + "ERROR [1] : the document group ends inside the document (line 4)\n" + dump_header + "\n" +
             Checked("E", 1).substr(Head().size())},
        {"group ends inside a document without -o",
         kDecl + "<DOCGRP>\n<DOCUMENT action=\"insert\" table=\"T\">\n<ID>1</ID></DOCGRP>\n",
         {},
         1,
         Head() + "ERROR [1] : the document group ends inside the document (line 4)\n" + dump_header + "\n"},
        // A value that held its own end tag, "</DOCUMENT>" or a NUL byte.
        {"text left outside the sections",
         Group({Doc("insert", "T", {{"ID", "1"}, {"TITLE", "a</TITLE>b"}}), Doc("insert", "T", {{"ID", "2"}})}),
         {"-o"},
         1,
         Head() + "ERROR [1 : text outside the sections [b]\n" + dash67 +
             "\n<ID>1</ID>\n<TITLE>a</TITLE>b</TITLE>\n\n" + dash67 + "\nERROR [1] : AnalyzeDocument()\n" +
             dump_header + "<ID>1</ID>\n<TITLE>a</TITLE>b</TITLE>\n\n" + Checked("E.", 2).substr(Head().size())},
        {"text beside the end of a document",
         Group({"<DOCUMENT action=\"insert\" table=\"T\">\n<ID>1</ID>\n<TITLE>a</DOCUMENT>b</TITLE>\n</DOCUMENT>\n",
                Doc("insert", "T", {{"ID", "2"}})}),
         {"-o"},
         1,
         Head() + "ERROR [1] : line 5 holds text beside </DOCUMENT>\n" + dump_header + "<ID>1</ID>\n\n" +
             Checked("E.", 2).substr(Head().size())},
        {"NUL byte in a value",
         Group({Doc("insert", "T", {{"ID", "1"}, {"TITLE", std::string("a\0b", 3)}})}),
         {},
         1,
         Head() + "ERROR [1] : section[TITLE] holds a NUL byte\n" + dump_header + "<ID>1</ID>\n<TITLE>" +
             std::string("a\0b", 3) + "</TITLE>\n\n"},
        {"document after the group's end",
         Group({Doc("insert", "T", {{"ID", "1"}})}) + Doc("insert", "T", {{"ID", "2"}}),
         {"-o"},
         1,
         Head() + ".ERROR : file[./a.xml] holds text after </DOCGRP> (line 6): it is not read\n" +
             Checked("", 1).substr(Head().size())},
        {"document and group end on one line",
         kDecl + "<DOCGRP>\n<DOCUMENT action=\"insert\" table=\"T\">\n<ID>1</ID>\n</DOCUMENT></DOCGRP>\n",
         {},
         0,
         Checked(".", 1)},
    };
    // A new directory and server for each case keep one file and its requests from showing up in
    // the next.
    for (const Case& c : cases) {
        TempDir d;
        ImportStub server;
        std::vector<std::string> args = c.args;
        WriteFileBytes(d.file("a.xml"), c.file);
        // The name is relative, and the messages show it as "./a.xml", which is why the expected
        // texts can be fixed strings.
        args.push_back("-f=a.xml");
        const ImportRun r = server.Run(d, args);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
    }
}

// The values of the appended documents, by section, in order.
std::vector<std::vector<std::pair<std::string, std::string>>> Appended(ImportStub& server) {
    // Names and requests are matched by index, and the loop ends with the shorter list. Each
    // APPEND_DOCUMENT adds one entry, even if it has no sections, so the size of the result is the
    // number of appends. Only a request's first document is read, and at(0) throws if there is
    // none.
    std::vector<std::vector<std::pair<std::string, std::string>>> out;
    const std::vector<std::string> names = server.Names();
    const std::vector<Cparameter_t> records = server.Requests();
    for (size_t i = 0; i < names.size() && i < records.size(); ++i) {
        if (names[i] != "APPEND_DOCUMENT") continue;
        out.emplace_back();
        for (const Csection_t& s : records[i].documents.at(0).sections)
            out.back().emplace_back(s.section_name, s.section_value);
    }
    return out;
}

// Decoding goes over the text once: "&amp;lt;" becomes "&lt;" and must not go on to "<". "&quot;"
// is left as it is in each case, so "&gt;", "&lt;" and "&amp;" are the ones seen to change.
TEST(ImportReading, EntitiesAreDecodedOnceInTheChosenSections) {
    using Sections = std::vector<std::pair<std::string, std::string>>;
    const std::string file = Group(
        {Doc("insert", "T", {{"ID", "1"}, {"TITLE", "a &amp;lt; b"}, {"BODY", "x &gt; y &amp;&amp; &quot;z&lt;"}})});
    // With no option both TITLE and BODY are decoded, -nc decodes neither, and -s limits it to the
    // sections listed. In the -s cases the unlisted section must come through unchanged, which
    // tells a working list from one that is ignored.
    struct Case {
        std::vector<std::string> args;
        Sections sections;
    } cases[] = {
        {{}, {{"ID", "1"}, {"TITLE", "a &lt; b"}, {"BODY", "x > y && &quot;z<"}}},
        {{"-nc"}, {{"ID", "1"}, {"TITLE", "a &amp;lt; b"}, {"BODY", "x &gt; y &amp;&amp; &quot;z&lt;"}}},
        {{"-s=BODY"}, {{"ID", "1"}, {"TITLE", "a &amp;lt; b"}, {"BODY", "x > y && &quot;z<"}}},
        {{"-s=ID,TITLE"}, {{"ID", "1"}, {"TITLE", "a &lt; b"}, {"BODY", "x &gt; y &amp;&amp; &quot;z&lt;"}}},
    };
    for (const Case& c : cases) {
        TempDir d;
        ImportStub server;
        WriteFileBytes(d.file("a.xml"), file);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-f=a.xml", "-EXECUTE"});
        const ImportRun r = server.Run(d, args);
        EXPECT_EQ(r.status, 0) << r.out;
        // Comparing with a one-element vector also checks that exactly one document was appended,
        // with its sections in file order.
        EXPECT_EQ(Appended(server), std::vector<Sections>{c.sections}) << (c.args.empty() ? "" : c.args[0]);
    }
}

// Names and values reach the server in UTF-8 whichever way an EUC-KR file
// carries its section names: converted like the values when the file is
// EUC-KR throughout, as written when they are UTF-8 already (as the export
// tool and the table dumps write stored names).
TEST(ImportReading, EucKrFilesReachTheServerInUtf8) {
    const std::string kind = "분류", title = "한국어 제목";
    // Only the two values pass through UECONVCODE. The section name keeps its UTF-8 bytes, so the
    // finished file mixes two encodings although it declares euc-kr.
    const std::string as_stored = "<DOCUMENT action=\"insert\" table=\"T\">\n<ID>" + UECONVCODE("키1") + "</ID>\n<" +
                                  kind + ">" + UECONVCODE(title) + "</" + kind + ">\n</DOCUMENT>\n";
    // In the first case the whole text is converted, names included; its tags and declaration are
    // ASCII and stay the same bytes. The declarations also cover three spellings of the encoding:
    // EUCKR, euc-kr and utf8.
    const struct {
        std::string name, file;
    } cases[] = {
        {"EUC-KR throughout", UECONVCODE(Group({Doc("insert", "T", {{"ID", "키1"}, {kind, title}})}, "EUCKR"))},
        {"names in UTF-8", Group({as_stored}, "euc-kr")},
        {"a UTF-8 file", Group({Doc("insert", "T", {{"ID", "키1"}, {kind, title}})}, "utf8")},
    };
    using Sections = std::vector<std::pair<std::string, std::string>>;
    // One expectation for all three files: however the names were stored, the server must see the
    // same section.
    const std::vector<Sections> appended = {{{"ID", "키1"}, {kind, title}}};
    for (const auto& c : cases) {
        TempDir d;
        ImportStub server;
        WriteFileBytes(d.file("k.xml"), c.file);
        const ImportRun r = server.Run(d, {"-f=k.xml", "-EXECUTE", "-p"});
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.out;
        // The key is shown in the console's character set (UTF-8 here).
        EXPECT_NE(r.out.find("INSERT(T)-1 : [키1]<-->[1,42]\n"), std::string::npos) << c.name << "\n" << r.out;
        EXPECT_EQ(Appended(server), appended) << c.name;
    }
}

// -s names are typed in the console's character set (EUC-KR under the C
// locale) and compared with the documents' names in UTF-8.
TEST(ImportReading, SectionListOfTheConsoleMatchesKoreanNames) {
    // A name outside ASCII has different bytes in EUC-KR and UTF-8, so it matches only if the tool
    // converts the argument.
    const std::string kind = "분류";
    TempDir d;
    ImportStub server;
    WriteFileBytes(d.file("k.xml"),
                   Group({Doc("insert", "T", {{"ID", "1"}, {kind, "a &amp; b"}, {"TITLE", "c &amp; d"}})}));
    // Starts the tool directly, as this run needs its own environment. The server's address and
    // port and the full path of the file must then be passed by hand.
    const ToolResult r = RunTool({ToolPath("quarvel_import"), "-ip=127.0.0.1", "-port=" + std::to_string(server.port()),
                                  "-f=" + d.file("k.xml"), "-EXECUTE", "-s=" + UECONVCODE(kind)},
                                 "", {"LC_ALL=C"});
    EXPECT_EQ(r.status, 0) << r.out;
    using Sections = std::vector<std::pair<std::string, std::string>>;
    // The listed section is decoded and TITLE is not. Had the name failed to match, the first
    // value would still read "a &amp; b".
    const std::vector<Sections> appended = {{{"ID", "1"}, {kind, "a & b"}, {"TITLE", "c &amp; d"}}};
    EXPECT_EQ(Appended(server), appended);
}

// An upper-case default replaces an action written wholly in lower case: under -a=INSERT the
// "delete" of k1 becomes an insert. "Delete" has a capital and stands in both cases. k3 names no
// action and takes the default either way.
TEST(ImportReading, DefaultActionsInUpperCaseOverrideLowerCaseOnes) {
    const std::string file = Group({Doc("delete", "T", {{"ID", "k1"}}), Doc("Delete", "T", {{"ID", "k2"}}),
                                    "<DOCUMENT table=\"T\">\n<ID>k3</ID>\n</DOCUMENT>\n"});
    struct Case {
        std::string action;
        // The lines must appear in this order. New documents are numbered from 42, so k3 gets 43
        // when k1 was inserted before it and 42 when k1 was deleted.
        std::vector<std::string> lines;
    } cases[] = {
        {"-a=INSERT",
         {"INSERT(T)-1 : [k1]<-->[1,42]\n", "DELETE(T)-2 : [k2]<-->[1,7]\n", "INSERT(T)-3 : [k3]<-->[1,43]\n"}},
        {"-a=insert",
         {"DELETE(T)-1 : [k1]<-->[1,5]\n", "DELETE(T)-2 : [k2]<-->[1,7]\n", "INSERT(T)-3 : [k3]<-->[1,42]\n"}},
    };
    for (const Case& c : cases) {
        TempDir d;
        ImportStub server;
        // The deletes need a stored document to find, and the numbers 5 and 7 come back in their
        // output lines.
        server.Store("k1", {{1, 5}});
        server.Store("k2", {{1, 7}});
        WriteFileBytes(d.file("a.xml"), file);
        const ImportRun r = server.Run(d, {"-f=a.xml", "-execute", "-p", c.action});
        EXPECT_EQ(r.status, 0) << r.out;
        // Each search starts where the last line was found, which checks the order as well as the
        // presence. After a miss the position is npos and the remaining lines fail too.
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = r.out.find(line, at);
            EXPECT_NE(at, std::string::npos) << c.action << ": " << line << r.out;
        }
    }
}

}  // namespace
