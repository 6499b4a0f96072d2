// quarvel_import's requests against the stand-in server: progress marks,
// the -p lines, failed lookups and changes with and without -o, the
// access-list refusal, and the summaries with the -l log.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/test_files.h"
#include "share/iconv_str.h"
#include "support/import_stub.h"

namespace {

const std::string kDashes(60, '-');
// Equals signs frame the totals over the whole run; dashes frame the parts about one file.
const std::string kEquals(60, '=');

// The title is derived from the key, so "k1" gives an ID of "k1" and a TITLE of "t k1".
std::string Keyed(const std::string& action, const std::string& table, const std::string& key) {
    return Doc(action, table, {{"ID", key}, {"TITLE", "t " + key}});
}

// Written by hand because the element must carry no table attribute; the cases using it name the
// table with -t=all instead.
std::string Untabled(const std::string& action, const std::string& key) {
    return "<DOCUMENT action=\"" + action + "\">\n<ID>" + key + "</ID>\n</DOCUMENT>\n";
}

bool Holds(const std::string& out, const std::string& piece) { return out.find(piece) != std::string::npos; }

int Count(const std::vector<std::string>& names, const std::string& name) {
    int n = 0;
    for (const std::string& s : names) n += s == name;
    return n;
}

// 101 documents are one more than a row holds, so both a full row and a part row appear: 100 marks
// closed by [100], then one mark closed by [101]. The check pass prints dots and the execute pass
// prints I. The newline before each expected row matters, since without it a row with more than
// 100 marks would match too.
TEST(ImportRequests, MarksCloseARowEveryHundredDocuments) {
    TempDir d;
    ImportStub server;
    std::vector<std::string> docs;
    for (int i = 1; i <= 101; ++i) docs.push_back(Keyed("insert", "T", std::to_string(i)));
    WriteFileBytes(d.file("a.xml"), Group(docs));
    const ImportRun r = server.Run(d, {"-f=a.xml", "-execute"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Holds(r.out, "\n" + std::string(100, '.') + " [100]\n. [101]\n\n101 document(s) checked\n")) << r.out;
    EXPECT_TRUE(
        Holds(r.out, "\n" + std::string(100, 'I') + " [100]\nI [101]\n\n" + kDashes + "\n1st filename : ./a.xml\n"))
        << r.out;
    // Two passes read the 101 documents, yet only 101 appends arrive, so the check pass sends
    // none.
    EXPECT_EQ(Count(server.Names(), "APPEND_DOCUMENT"), 101);
}

TEST(ImportRequests, PrintMoreLinesAndLookupOutcomes) {
    const std::string no_key = "ERROR(DELETE)-[1] : Primary key not found - \"primary key[zz]\"(-5409)\n";
    // The number is the document's place in the file: "dup" comes second, after "k1", which is
    // found. The pairs are the two places stored for "dup" below.
    const std::string two_tables =
        "ERROR(DELETE)-[2] : too many documents to delete in "
        "table[_QUARVEL_ALL_TABLES_]\n[]<-->[ (1,5)  (2,7) ]\n";
    // One run of the tool: the file's content, the arguments besides -f, the expected exit status,
    // and the texts that must or must not appear. Pieces are matched in order, while absent texts
    // are looked for in the whole output.
    struct Case {
        std::string name, file;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> pieces;  // in this order in the output
        std::vector<std::string> absent;
    } cases[] = {
        {"insert into a table without key sections, update, delete, skip",
         Group({Doc("insert", "U", {{"A", "x"}}), Keyed("update", "T", "k1"), Keyed("delete", "T", "k2"),
                Doc("skip", "T", {})}),
         {"-EXECUTE", "-p"},
         0,
         {"INSERT(U)-1 : []<-->[3,42]\n", "UPDATE(T[1,5])-2 : [k1]<-->[1,5]\n", "DELETE(T)-3 : [k2]<-->[1,7]\n",
          "SKIP-4\n"},
         {}},
        {"a key in two tables under -t=all",
         Group({Untabled("delete", "k1"), Untabled("delete", "dup")}),
         {"-t=all"},
         1,
         {".", two_tables},
         {"checked"}},
        {"a key in two tables under -o -p",
         Group({Untabled("delete", "dup"), Untabled("delete", "k1")}),
         {"-t=all", "-o", "-p"},
         1,
         {"ERROR(DELETE)-[1] : too many documents to delete in table[_QUARVEL_ALL_TABLES_]\n[]<-->[ (1,5)  (2,7) ]\n",
          "\n2 document(s) checked\n"},
         {}},
        {"a key in no table, check pass",
         Group({Keyed("delete", "T", "zz"), Keyed("insert", "T", "n")}),
         {},
         1,
         {no_key + "Primary Key Lists : [zz]\n"},
         {"checked"}},
        {"a key in no table under -o",
         Group({Keyed("delete", "T", "zz"), Keyed("insert", "T", "n")}),
         {"-o"},
         1,
         {"E. [2]\n\n2 document(s) checked\n", "total 1 file(s) [2 document(s)] checked\n"},
         {"Primary Key"}},
        {"a key in no table under -o -p",
         Group({Keyed("delete", "T", "zz"), Keyed("insert", "T", "n")}),
         {"-o", "-p"},
         1,
         {no_key + "Primary Key Lists : [zz]\n", "\n2 document(s) checked\n"},
         {}},
        {"a key in no table under -t=all has no key list",
         Group({Untabled("delete", "zz")}),
         {"-t=all"},
         1,
         {"ERROR(DELETE)-[1] : Primary key not found - \"primary key[zz]\"(-5409)\n"},
         {"Primary Key", "checked"}},
        {"an update always ends",
         Group({Keyed("update", "T", "zz"), Keyed("insert", "T", "n")}),
         {"-o"},
         1,
         {"ERROR(UPDATE)-[1] : Primary key not found - \"primary key[zz]\"(-5409)\n"},
         {"checked", "Primary Key"}},
        {"failures of the check pass stop the execute pass",
         Group({Keyed("delete", "T", "zz"), Keyed("insert", "T", "n")}),
         {"-o", "-execute"},
         1,
         {"total 1 file(s) [2 document(s)] checked\nERROR : next jobs were stopped because of some errors\n"},
         {"execute ("}},
        {"a document without a key section",
         Group({Doc("delete", "T", {{"TITLE", "x"}})}),
         {"-o", "-p"},
         1,
         {"ERROR(DELETE)-[1] : Primary key not found - \"primary key[]\"(-5409)\nPrimary Key Lists : [#########]\n"},
         {}},
    };
    // Each case gets its own directory and server, so the request names checked at the end come
    // from that case alone.
    for (const Case& c : cases) {
        TempDir d;
        ImportStub server;
        // The cases rely on these places: "k1" and "k2" are each found once, "dup" is found twice
        // and so is ambiguous, and "zz" is left out so that its lookup fails.
        server.Store("k1", {{1, 5}});
        server.Store("k2", {{1, 7}});
        server.Store("dup", {{1, 5}, {2, 7}});
        WriteFileBytes(d.file("a.xml"), c.file);
        std::vector<std::string> args = c.args;
        args.push_back("-f=a.xml");
        const ImportRun r = server.Run(d, args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out;
        // The search for a piece starts where the previous one ended, so a right text in the wrong
        // order fails. A missing piece leaves the position alone, and the later ones are still
        // checked from the last match.
        size_t at = 0;
        for (const std::string& piece : c.pieces) {
            const size_t found = r.out.find(piece, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": " << piece << "\n" << r.out;
            if (found != std::string::npos) at = found + piece.size();
        }
        for (const std::string& piece : c.absent) EXPECT_FALSE(Holds(r.out, piece)) << c.name << ": " << piece;
        // The check pass changes nothing; a check failure sends no change.
        const std::vector<std::string> names = server.Names();
        // The comparison is exact, so a case with lower-case "-execute" is still held to zero
        // changes. That suits the case whose check pass fails; a new case in which "-execute" does
        // change something would fail here.
        if (std::find(args.begin(), args.end(), "-EXECUTE") == args.end()) {
            for (const char* change : {"APPEND_DOCUMENT", "DELETE_DOCUMENT", "UPDATE_DOCUMENT"})
                EXPECT_EQ(Count(names, change), 0) << c.name;
        }
    }
}

TEST(ImportRequests, AccessListRefusalEndsTheRunAtTheFirstChange) {
    struct Case {
        std::string file, action;
    } cases[] = {
        {Group({Keyed("insert", "T", "n"), Keyed("insert", "T", "m")}), "INSERT"},
        {Group({Keyed("delete", "T", "k1"), Keyed("insert", "T", "m")}), "DELETE"},
        {Group({Keyed("update", "T", "k1"), Keyed("insert", "T", "m")}), "UPDATE"},
    };
    // Each file has a second document, "m", which would leave further output if the run went on
    // after the refusal.
    for (const Case& c : cases) {
        TempDir d;
        ImportStub server;
        // "k1" is stored so that the lookups of the delete and the update succeed and the refusal
        // meets the change itself.
        server.Store("k1", {{1, 5}});
        server.DenyChanges();
        WriteFileBytes(d.file("a.xml"), c.file);
        // The check pass alone does not notice.
        ImportRun r = server.Run(d, {"-f=a.xml", "-o"});
        EXPECT_EQ(r.status, 0) << r.out;
        // -o lets a run continue past failed lookups, but it must not carry it past this refusal.
        r = server.Run(d, {"-f=a.xml", "-o", "-execute"});
        EXPECT_EQ(r.status, 1);
        const std::string line =
            "ERROR(" + c.action + ") : check <AccessList> element in the server configuration file\n";
        // Stops the test before the subtraction below can wrap around on output shorter than the
        // expected line.
        ASSERT_GE(r.out.size(), line.size()) << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line) << r.out;
        // The error follows the file's header directly, so no progress mark is printed for the
        // refused document.
        EXPECT_TRUE(Holds(r.out, " execute (1/1) : [./a.xml]\n" + kDashes + "\n" + line)) << r.out;
    }
}

// Replaces what follows each `marker` up to and including `end` by `with`.
std::string MaskAfter(std::string s, const std::string& marker, const std::string& end, const std::string& with) {
    // The end text is replaced along with the value, so a caller that wants to keep it repeats it
    // in the replacement: "[log-X.txt]" becomes "[log-<when>.txt]", while "execution time : 3]"
    // becomes "execution time : <s>". The search resumes after the replacement and never rescans
    // it.
    for (size_t at = 0; (at = s.find(marker, at)) != std::string::npos;) {
        at += marker.size();
        const size_t stop = s.find(end, at);
        // With no end text after this marker there can be none after a later one, so the rest
        // stays as it is.
        if (stop == std::string::npos) break;
        s.replace(at, stop + end.size() - at, with);
        at += with.size();
    }
    return s;
}

// Times and elapsed seconds vary between runs.
std::string Masked(std::string s) {
    // This marker covers the start and end times alike. The search is case-sensitive, which is why
    // the two spellings of the execution time need a call each.
    s = MaskAfter(s, "시간 : ", "초)", "<time>");
    s = MaskAfter(s, "execution time : ", "]", "<s>");
    s = MaskAfter(s, "EXECUTION TIME : ", "]", "<s>");
    return MaskAfter(s, "[log-", ".txt", "<when>.txt");
}

TEST(ImportRequests, SummariesAndTheLog) {
    TempDir d;
    ImportStub server;
    server.Store("k1", {{1, 5}});
    server.Store("k2", {{1, 7}});
    WriteFileBytes(d.file("a.xml"), Group({Keyed("insert", "T", "n"), Keyed("delete", "T", "k1"),
                                           Keyed("update", "T", "k2"), Doc("skip", "T", {})}));
    // A group without documents makes the second file add nothing to the totals, so the first
    // file's counters serve for the whole run as well.
    WriteFileBytes(d.file("b.xml"), Group({}));
    const ImportRun r = server.Run(d, {"-f=a.xml", "-f=b.xml", "-EXECUTE", "-l"});
    EXPECT_EQ(r.status, 0) << r.out;
    // 250 ms a request: the delete and the update add their lookups.
    const std::string counters =
        "\t insert : [try-1, success-1, fail-0]\n"
        "\t delete : [try-1, success-1, fail-0]\n"
        "\t update : [try-1, success-1, fail-0]\n"
        "\t skip   : [1]\n";
    // Shared by the screen output and the log, which print this part alike.
    const std::string second = kDashes + "\n2nd filename : ./b.xml\n시작 시간 : <time>\n종료 시간 : <time>\n" +
                               kDashes + "\ntotal execution time : <s>\n";
    const std::string out = Masked(r.out);
    // One insert, two requests for the delete, two for the update and none for the skip make 5 x
    // 0.25 = 1.25 seconds, and 1.25 / 4 documents = 0.3125. The text starts at the execute header,
    // so -EXECUTE must print no check pass before it.
    const std::string head = kDashes + "\n execute (1/2) : [./a.xml]\n" + kDashes + "\nIDUS [4]\n\n" + kDashes +
                             "\n1st filename : ./a.xml\n시작 시간 : <time>\n종료 시간 : <time>\n" + kDashes +
                             "\ntotal execution time : <s>\nQUARVEL service time : 1.25 seconds [avg. 0.3125]\n"
                             "total 4 document(s) processed\n" +
                             counters + kDashes + "\n" + kDashes + "\n execute (2/2) : [./b.xml]\n" + kDashes + "\n\n" +
                             second;
    ASSERT_EQ(out.substr(0, head.size()), head) << out;
    // A file without documents: its averages are float divisions by zero.
    const std::string empty_file = out.substr(head.size(), out.find('\n', head.size()) - head.size());
    // Both spellings are accepted because the printed sign of a NaN depends on the platform.
    EXPECT_TRUE(empty_file == "QUARVEL service time : 0 seconds [avg. nan]" ||
                empty_file == "QUARVEL service time : 0 seconds [avg. -nan]")
        << empty_file;
    const std::string tail = "total 0 document(s) processed\n" + kDashes + "\n\n" + kEquals +
                             "\nTOTAL EXECUTION TIME : <s>\nQUARVEL SERVICE TIME : 1.25 seconds [avg. 0.3125]\n"
                             "TOTAL 2 FILE(s) PROCESSED\n" +
                             kEquals + "\nTOTAL 4 DOCUMENT(s) PROCESSED\n" + counters + kEquals +
                             "\nFOR APPLICATION\nTOTAL : 4\nINSERT : TRY[1] SUCCESS[1] FAIL[0]\n"
                             "DELETE : TRY[1] SUCCESS[1] FAIL[0]\n\t UPDATE : TRY[1] SUCCESS[1] FAIL[0]\n"
                             "\nlog file --> [log-<when>.txt]\n";
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;

    std::vector<std::string> logs;
    // The log's name varies with the run, so it is found by its beginning; the slash ties the
    // match to the start of a file name.
    for (const std::string& f : ListFiles(d.path()))
        if (f.find("/log-") != std::string::npos) logs.push_back(f);
    // Must stop the test on failure, as logs[0] is read next.
    ASSERT_EQ(logs.size(), 1u);
    const std::string log = ReadFileBytes(logs[0]);
    // Conversion has to come before masking: the Korean markers are UTF-8 and would not be found
    // in EUC-KR bytes.
    const std::string log_utf8 = Masked(EUCONVCODE(log));
    EXPECT_NE(log, log_utf8);  // the Korean texts are EUC-KR
    const std::string expected_log = kDashes + "\n1st filename : ./a.xml\n시작 시간 : <time>\n종료 시간 : <time>\n" +
                                     kDashes +
                                     "\ntotal execution time : <s>\nQUARVEL service time : 1.25 seconds [avg. 0.3125]\n"
                                     "processed document(s) : 4\n" +
                                     counters + second;
    // Only the start and the end of the log are compared. The service time line of the empty file
    // lies between them and is left out, as its average is not a number.
    ASSERT_EQ(log_utf8.substr(0, expected_log.size()), expected_log) << log_utf8;
    const std::string log_tail = "processed document(s) : 0\n" + kEquals +
                                 "\n전체 시작 시간 : <time>\n전체 종료 시간 : <time>\n" + kEquals +
                                 "\nTOTAL PROCESSED FILE(S) : 2\nTOTAL PROCESSED DOCUMENT(S) : 4\n"
                                 "TOTAL EXECUTION TIME : <s>\nQUARVEL SERVICE TIME : 1.25 seconds [avg. 0.3125]\n" +
                                 counters + kEquals + "\n";
    ASSERT_GE(log_utf8.size(), log_tail.size());
    EXPECT_EQ(log_utf8.substr(log_utf8.size() - log_tail.size()), log_tail) << log_utf8;
}

}  // namespace
