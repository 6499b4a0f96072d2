// The table dumps (tagged text, CSV, document groups) and the term range
// dump over the book volume: bytes compared with the files in data/ (EUC-KR
// where the programs convert), texts of failures, exit statuses.
#include <gtest/gtest.h>

#include "support/dump_volume.h"

namespace {

// Reads the file as raw bytes, so a comparison fails on a changed encoding or line end as well as
// on changed text.
std::string expected(const std::string& name) { return ReadFileBytes(std::string(QUARVEL_TEST_DATA) + "/" + name); }

// The line break at the end belongs to the text: comparing it with the tail of an output also
// proves that nothing was printed after the error line. The term dump ends with a text of its own.
const std::string kDumpError = "QUARVEL Table Dump error...\n";

}  // namespace

TEST(TableDumps, DocumentsInKeyOrderInEachLayout) {
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    // The two encoding defaults differ: without an encoding the tagged dump must equal the UTF-8
    // file, while the CSV dump gives the same EUC-KR file as with "euc-kr" spelled out.
    const struct {
        std::string prog;
        std::vector<std::string> args;
        std::string file;
    } cases[] = {
        {"quarvel_dump_table", {v.vol, "lib", "BOOK", "@DOC"}, "book_tagged_utf8.txt"},
        {"quarvel_dump_table", {v.vol, "lib", "BOOK", "@DOC", "euckr"}, "book_tagged_euckr.txt"},
        // A sixth word is ignored: the encoding stays the default.
        {"quarvel_dump_table", {v.vol, "lib", "BOOK", "@DOC", "euckr", "more"}, "book_tagged_utf8.txt"},
        {"quarvel_dump_table_csv", {"-v", v.vol, "-d", "lib", "-t", "BOOK"}, "book_euckr.csv"},
        {"quarvel_dump_table_csv", {"-v", v.vol, "-d", "lib", "-t", "BOOK", "-e", "euc-kr"}, "book_euckr.csv"},
        {"quarvel_dump_table_csv",
         {"-r", "-e", "UTF-8", "-v", v.vol, "-d", "lib", "-t", "BOOK"},
         "book_nodates_utf8.csv"},
        {"quarvel_dump_table_xml", {v.vol, "lib", "BOOK", "utf8"}, "book_utf8.xml"},
    };
    // The checks are EXPECT, so one wrong layout does not hide the others; the file name in the
    // message tells apart the cases that run the same program.
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(v.run(c.prog, c.args, out), 0) << c.prog << " " << c.file;
        EXPECT_EQ(out, expected(c.file)) << c.prog << " " << c.file;
    }
    // The XML dump in EUC-KR: the declaration names "euc-kr", the Korean
    // title is converted, "<" and "&" stay as stored.
    std::string out;
    ASSERT_EQ(v.run("quarvel_dump_table_xml", {v.vol, "lib", "BOOK"}, out), 0);
    // 49 is the length of the expected head: 39 bytes of declaration, a line break, 8 of
    // "<DOCGRP>" and a line break. The tagged name is "euc-kr" here, although the argument for the
    // other encoding is "utf8".
    EXPECT_EQ(out.substr(0, 49), "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<DOCGRP>\n");
    // Four bytes stand for the Korean word, two per syllable; the same word takes six bytes in the
    // UTF-8 rows of the term range test below.
    EXPECT_NE(out.find("\t<TITLE>\xC7\xD1\xB1\xDB red</TITLE>\n"), std::string::npos);
    EXPECT_NE(out.find("\t<NOTE>x < y & z\nnext line</NOTE>\n"), std::string::npos);
    EXPECT_NE(out.find("\t<NOTE></NOTE>\n"), std::string::npos);
}

// No documents is a success, not a failure: the tagged and CSV dumps write nothing at all, while
// the XML dump still opens and closes its group so that the result stays well formed.
TEST(TableDumps, EmptyTable) {
    DumpVolume v(0);
    ASSERT_EQ(v.status, 0);
    std::string out;
    EXPECT_EQ(v.run("quarvel_dump_table", {v.vol, "lib", "BOOK", "@DOC"}, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(v.run("quarvel_dump_table_csv", {"-v", v.vol, "-d", "lib", "-t", "BOOK"}, out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(v.run("quarvel_dump_table_xml", {v.vol, "lib", "BOOK"}, out), 0);
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n<DOCGRP>\n</DOCGRP>\n");
}

// A table that does not exist fails with the storage manager's text and
// the dump's error line, exit 1; the volume is left closed.
TEST(TableDumps, FailuresExitNonZero) {
    DumpVolume v(1);
    ASSERT_EQ(v.status, 0);
    std::string out;
    EXPECT_EQ(v.run("quarvel_dump_table", {v.vol, "lib", "NONE", "@DOC"}, out), 1);
    // The line break in front of the searched text requires some earlier output, ended by its own
    // line break. The wording of that earlier text is left open.
    EXPECT_NE(out.find("\n" + kDumpError), std::string::npos) << out;
    // The subtraction is unsigned: with fewer than the 28 bytes of kDumpError the position lies
    // past the end, and substr throws std::out_of_range, which gtest reports as a failure.
    EXPECT_EQ(out.substr(out.size() - kDumpError.size()), kDumpError);
    EXPECT_EQ(v.run("quarvel_dump_table_csv", {"-v", v.vol, "-d", "lib", "-t", "NONE"}, out), 1);
    EXPECT_EQ(out.substr(out.size() - kDumpError.size()), kDumpError);
    // Here the database is the wrong name, not the table. The next check then requires that the
    // declaration is written only after opening succeeded, so a failed run leaves no half
    // document.
    EXPECT_EQ(v.run("quarvel_dump_table_xml", {v.vol, "nodb", "BOOK"}, out), 1);
    EXPECT_EQ(out.find("<?xml"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - kDumpError.size()), kDumpError);
    // The volume opens again: every failure closed what it had opened.
    EXPECT_EQ(DumpVolume::documents(v.vol, "lib", false).size(), 1u);
}

TEST(TableDumps, CommandLines) {
    DumpVolume v(1);
    ASSERT_EQ(v.status, 0);
    // The usage line carries the full path given by ProgramPath, whereas the head of the CSV
    // program below has the bare name.
    const std::string tableUsage =
        "Usage:" + ProgramPath("quarvel_dump_table") + " DBDir DBName TableName Delimiter [encoding default=utf8]\n";
    // Printed for a request for help and for bad options alike, so only the exit status tells them
    // apart. The version is part of the text: a new one must be entered here and in the settings
    // check of table_to_file_test.cpp.
    const std::string csvHead =
        "quarvel_dump_table_csv Ver 3.1.30 on x86_64-unknown-linux-gnu\n\n"
        "Program to dump table to CSV format file.\n";
    // Encoding names are not shared between the programs: "utf-8" is refused by the XML dump,
    // which takes "utf8", while the CSV dump takes "UTF-8" in the test above.
    const struct {
        std::string prog;
        std::vector<std::string> args;
        int status;
        std::string head;
    } cases[] = {
        {"quarvel_dump_table", {v.vol, "lib", "BOOK"}, 1, tableUsage},
        {"quarvel_dump_table", {v.vol, "lib", "BOOK", "@DOC", "latin1"}, 1, "check encoding type...\n"},
        {"quarvel_dump_table_csv", {"-v", v.vol}, 1, csvHead},
        {"quarvel_dump_table_csv", {"-?", "-v", v.vol}, 0, csvHead},
        {"quarvel_dump_table_csv", {"-z", "-v", v.vol}, 1, csvHead},
        {"quarvel_dump_table_csv",
         {"-v", v.vol, "-d", "lib", "-t", "BOOK", "-e", "latin1"},
         1,
         "check encoding type...\n"},
        {"quarvel_dump_table_xml", {v.vol, "lib"}, 1, "Usage:" + ProgramPath("quarvel_dump_table_xml") + " DBDir"},
        {"quarvel_dump_table_xml", {v.vol, "lib", "BOOK", "utf-8"}, 1, "check encoding type...\n"},
    };
    // Only the start is compared, as long as the expected head. Each case needs at least one
    // argument, because the messages use args.back().
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(v.run(c.prog, c.args, out), c.status) << c.prog << " " << c.args.back();
        EXPECT_EQ(out.substr(0, c.head.size()), c.head) << c.prog << " " << c.args.back();
    }
    std::string out;
    ASSERT_EQ(v.run("quarvel_dump_table_csv", {"-?", "-v", v.vol}, out), 0);
    // The whole help text, including the blanks before some line ends, which count in the
    // comparison.
    EXPECT_EQ(out, csvHead +
                       "Usage: quarvel_dump_table_csv [COMMANDS]...\n\n"
                       "  -?,   Show this help-message\n"
                       "  -v,   Directory of quarvel db (=volume dir)\n"
                       "  -d,   Database Name \n"
                       "  -t,   Table Name \n"
                       "  -e*,  encoding type (euckr+ | utf8) \n"
                       "  -r*,  remove system sections (default=no)\n\n"
                       "        * = it is optional.\n"
                       "        + = Default if not provided explicity.\n");
}

// The lower bound is included and the upper one is not: 3 to 3 gives nothing, 3 to 4 gives the
// terms found in three documents. An upper bound of -1 means no limit, but a lower bound of -1
// gives nothing. "1x" counts as 1, so the ID row lists all seven keys. NUM terms come in numeric
// order, 9 before 10.
TEST(TermRangeDump, DocumentFrequencyBounds) {
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    const struct {
        std::string sec, lo, hi, out;
    } cases[] = {
        {"TITLE", "3", "3", ""},
        {"TITLE", "3", "4", "3,apple\n3,red\n"},
        {"TITLE", "2", "3", "2,blue\n"},
        {"TITLE", "0", "-1",
         "3,apple\n2,blue\n1,car\n1,green\n1,pie\n3,red\n1,sea\n1,sky\n1,\xED\x95\x9C\xEA\xB8\x80\n"},
        {"TITLE", "-1", "-1", ""},
        {"NUM", "0", "-1", "1,5\n1,6\n1,7\n2,9\n1,10\n1,100\n"},
        {"ID", "1x", "2", "1,b1\n1,b2\n1,b3\n1,b4\n1,b5\n1,b6\n1,b7\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(v.run("quarvel_dump_term", {v.vol, "lib", "BOOK", c.sec, c.lo, c.hi}, out), 0) << c.sec << c.lo;
        EXPECT_EQ(out, c.out) << c.sec << " " << c.lo << " " << c.hi;
    }
    std::string out;
    // An unknown section is named in the message; NOTE exists but has no index, and fails too. Of
    // that second output only the last 27 bytes, the error line, are fixed.
    EXPECT_EQ(v.run("quarvel_dump_term", {v.vol, "lib", "BOOK", "NOPE", "0", "1"}, out), 1);
    EXPECT_EQ(out, "Invalid Section name :NOPE\nQUARVEL Term Dump error...\n");
    EXPECT_EQ(v.run("quarvel_dump_term", {v.vol, "lib", "BOOK", "NOTE", "0", "1"}, out), 1);
    EXPECT_EQ(out.substr(out.size() - 27), "QUARVEL Term Dump error...\n") << out;
    EXPECT_EQ(v.run("quarvel_dump_term", {v.vol, "lib", "BOOK", "TITLE", "0"}, out), 1);
    EXPECT_EQ(out.substr(0, 6), "Usage:");
}

namespace {

// The values of one section in the order the dump wrote the documents.
std::string values_of(const std::string& out, const std::string& sec) {
    std::string s;
    // The line break and "=" tie the match to a whole section name at the start of a line. The
    // first line of a dump is the delimiter, so no section is missed for want of a line break
    // before it.
    const std::string tag = "\n#" + sec + "=";
    for (std::size_t p = out.find(tag); p != std::string::npos; p = out.find(tag, p + 1)) {
        const std::size_t b = p + tag.size();
        // A value ends at its first line break, so only the first line of a longer one is taken.
        // Each value is followed by a blank, also the last: "\n#NUM=5\n" adds "5 ", which is why
        // the expected strings end in a blank.
        s += out.substr(b, out.find('\n', b) - b) + " ";
    }
    return s;
}

}  // namespace

TEST(SectionOrderDump, DocumentsInTheOrderOfTheSectionIndex) {
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    // Numbers in numeric order; the two documents of 9 in id order.
    ASSERT_EQ(v.run("quarvel_dump_table_by_section_order", {v.vol, "lib", "BOOK", "@DOC", "NUM"}, out), 0);
    // As texts, "10" and "100" would come before "5"; this order shows that the numeric index is
    // followed.
    EXPECT_EQ(values_of(out, "NUM"), "5 6 7 9 9 10 100 ");
    EXPECT_EQ(values_of(out, "ID"), "b5 b6 b7 b2 b4 b1 b3 ");
    // 32 bytes: 5 for the delimiter line, 26 for the creation date line and the "#" of the next
    // section. The dates are written without being asked for.
    EXPECT_EQ(out.substr(0, 32), "@DOC\n#SYS.CDATE=20240101093000\n#");
    // Texts in byte order, in EUC-KR with the sixth argument.
    ASSERT_EQ(v.run("quarvel_dump_table_by_section_order", {v.vol, "lib", "BOOK", "@DOC", "ID", "euckr"}, out), 0);
    // ID is the primary key, so its index order is that of the plain dump and the same expected
    // file serves. The comparison relies on run replacing what `out` held before.
    EXPECT_EQ(out, expected("book_tagged_euckr.txt"));
    // A token section gives no order: refused before any document.
    EXPECT_EQ(v.run("quarvel_dump_table_by_section_order", {v.vol, "lib", "BOOK", "@DOC", "TITLE"}, out), 1);
    EXPECT_EQ(out.find("@DOC"), std::string::npos);
    // The refused section is named on the first line, and the usual error line closes the output.
    EXPECT_EQ(out.substr(0, 6), "TITLE\n");
    EXPECT_EQ(out.substr(out.size() - kDumpError.size()), kDumpError);
    EXPECT_EQ(v.run("quarvel_dump_table_by_section_order", {v.vol, "lib", "BOOK", "@DOC"}, out), 1);
    EXPECT_EQ(out.substr(0, 6), "Usage:");
}
