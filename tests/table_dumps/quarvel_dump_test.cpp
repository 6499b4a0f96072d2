// quarvel_dump over the book volume: its command line, the schema, catalog,
// document, key and term dumps, and their output files.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/dump_volume.h"

namespace {

const char* const kProg = "quarvel_dump";

// A text shorter than the head comes back whole, so short output shows up as a failed comparison
// and not as an exception.
std::string head_of(const std::string& text, const std::string& head) { return text.substr(0, head.size()); }

}  // namespace

// The runs here capture standard output only, because run() is called without its err argument.
// The usage text, the messages and the dumps are therefore all expected on standard output.
TEST(QuarvelDump, CommandLine) {
    DumpVolume v(1);
    ASSERT_EQ(v.status, 0);
    std::string out;
    const std::string usage =
        "\nusage: quarvel_dump -acdip -h home -n db \n"
        "\t [-x schema] [-t table] [-r recid] [-s secname] [-f output]\n\n\t-a: schema dump \n";
    // The cases are no arguments, a stray word after the options, the unknown letter -z, and -h
    // with no value after it. The first element names its type because a nested brace list alone
    // gives the compiler nothing to deduce the list's element type from.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"-a", "-h", v.vol, "-n", "lib", "extra"},
                                                 {"-a", "-z", "-h", v.vol, "-n", "lib"},
                                                 {"-d", "-h"}}) {
        EXPECT_EQ(v.run(kProg, args, out), 1);
        EXPECT_EQ(head_of(out, usage), usage);
        // The last 18 bytes are the 17 characters of the message and its line break, so nothing
        // may follow it.
        EXPECT_EQ(out.substr(out.size() - 18), "Invalid options..\n") << out;
    }
    // A later -h replaces an earlier one.
    EXPECT_EQ(v.run(kProg, {"-h", "/nowhere", "-h", v.vol, "-n", "lib", "-a"}, out), 0) << out;
    // /nowhere stands first, so listing book_s shows that the second -h was the one used.
    EXPECT_EQ(out, "****** Describe Schemas *******\nbook_s\n*******************************\n");
    // A dump that lacks its options is skipped and fails the run; the rest run.
    EXPECT_EQ(v.run(kProg, {"-d", "-a", "-h", v.vol, "-n", "lib"}, out), 1);
    // Here -d comes before -a on the command line and lacks its -t. The schema list is still
    // printed first and the complaint about -d after it, so the output does not follow the order
    // of the letters.
    EXPECT_EQ(out,
              "****** Describe Schemas *******\nbook_s\n*******************************\n"
              "home, db, table reqire....\n");
    // A failing dump ends the run before the next one.
    EXPECT_EQ(v.run(kProg, {"-a", "-c", "-h", v.vol, "-n", "nodb"}, out), 1);
    // One line break means one message: had -c run as well after -a failed on the unknown
    // database, it would have added output of its own.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

// The expected texts follow from the schema text and the stop word list in the DumpVolume
// constructor, so a change there must be carried over here.
TEST(QuarvelDump, SchemaAndCatalog) {
    DumpVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    ASSERT_EQ(v.run(kProg, {"-a", "-x", "book_s", "-h", v.vol, "-n", "lib"}, out), 0) << out;
    // The dump opens with SYS.CDATE although the schema text handed to the volume names only ID,
    // TITLE, NUM and NOTE.
    EXPECT_EQ(head_of(out,
                      "************************************\nbook_s:TYPE[0]:AUX_FLAG:[0]:\n"
                      "****** BASIC SECTION ***************\nsecName:SYS.CDATE\n"),
              "************************************\nbook_s:TYPE[0]:AUX_FLAG:[0]:\n"
              "****** BASIC SECTION ***************\nsecName:SYS.CDATE\n");
    // Stop words are printed ten to a line, each followed by a space. The volume sets eleven, so
    // "to" falls alone on a second line. The dump of one schema and the dump of one table must
    // both end in this text.
    const std::string tail =
        "****** PRIMARY KEY SECTION *******\nsecName:ID\n\n****** STOP WORDS *****************\n"
        "a an and in is it of on or the \nto \n";
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // The match stops at the opening bracket, which leaves the delimiter characters themselves
    // unchecked.
    EXPECT_NE(out.find("secName:TITLE\nalias:\ndataType:QSTRING\nidxType:INDEX_BY_TOKEN\ndefValue:\ndelimstring:["),
              std::string::npos);
    // TITLE is the one section whose schema entry asks for stop word removal, hence the value 1.
    EXPECT_NE(out.find("stopword:1\nremoveElementTag:0\nindexBigram:0\nidxStartPosition:-1\nidxEndPosition:-1\n\n"),
              std::string::npos);
    ASSERT_EQ(v.run(kProg, {"-c", "-h", v.vol, "-n", "lib"}, out), 0) << out;
    const std::string tables =
        "****** Describe Tables *******\ntable name:id:type:aux_flag:schema:size:alias\nBOOK:1:0:0:(";
    EXPECT_EQ(head_of(out, tables), tables);
    EXPECT_EQ(out.substr(out.size() - 43), ")book_s:7:\n*******************************\n") << out;
    ASSERT_EQ(v.run(kProg, {"-c", "-t", "BOOK", "-h", v.vol, "-n", "lib"}, out), 0);
    const std::string table = "************************************\nBOOKID[1]:TYPE[0]AUX_FLAG:[0]:(";
    EXPECT_EQ(head_of(out, table), table);
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    EXPECT_EQ(v.run(kProg, {"-c", "-t", "NONE", "-h", v.vol, "-n", "lib"}, out), 1);
}

// Two documents keep the expected dumps short enough to be written out in full, one with plain
// ASCII values and one with a Korean title and an empty note.
TEST(QuarvelDump, DocumentsKeysAndFiles) {
    DumpVolume v(2);
    ASSERT_EQ(v.status, 0);
    const std::string doc1 =
        "**** [1] ***\nSYS.CDATE(14):[20240101093000]\nSYS.UDATE(14):[20240102180000]\nID(2):[b1]\n"
        "TITLE(13):[the red apple]\nNUM(2):[10]\nNOTE(5):[plain]\n";
    // The stored value "한글 red": UTF-8 on the suite's console, EUC-KR in a file.
    auto second = [](const std::string& title) {
        // The number in parentheses is the length of the UTF-8 value: two Korean letters of 3
        // bytes each and " red" make 10. It stays 10 in the EUC-KR file, where the printed title
        // takes only 8 bytes. An empty value still gets its line, as NOTE(0).
        return "**** [2] ***\nSYS.CDATE(14):[20240101093000]\nSYS.UDATE(14):[20240102180000]\nID(2):[b2]\n"
               "TITLE(10):[" +
               title + " red]\nNUM(1):[9]\nNOTE(0):[]\n";
    };
    const std::string doc2 = second("\xED\x95\x9C\xEA\xB8\x80"), doc2_file = second("\xC7\xD1\xB1\xDB");
    std::string out;
    ASSERT_EQ(v.run(kProg, {"-d", "-h", v.vol, "-n", "lib", "-t", "BOOK"}, out), 0) << out;
    EXPECT_EQ(out, doc1 + doc2);
    ASSERT_EQ(v.run(kProg, {"-d", "-r", "2", "-h", v.vol, "-n", "lib", "-t", "BOOK"}, out), 0) << out;
    // substr(12) cuts off the 12 characters of "**** [2] ***" and keeps the line break after them,
    // since a dump of one record has a wider heading and a closing row of stars.
    EXPECT_EQ(out, "********* [2] *******" + doc2.substr(12) + "******************************\n");
    // Records are numbered from 1 in the order they were added, so 9 does not exist in this volume
    // and the run fails.
    EXPECT_EQ(v.run(kProg, {"-d", "-r", "9", "-h", v.vol, "-n", "lib", "-t", "BOOK"}, out), 1);
    ASSERT_EQ(v.run(kProg, {"-p", "-h", v.vol, "-n", "lib", "-t", "BOOK"}, out), 0);
    // The number after the key is 1 for b2 too, so it is not the record number, which would be 2.
    EXPECT_EQ(out, "[b1]:(1)\n[b2]:(1)\n");
    // With -f the second dump's suffix follows the first one's.
    ASSERT_EQ(v.run(kProg, {"-d", "-p", "-f", "out", "-h", v.vol, "-n", "lib", "-t", "BOOK"}, out), 0);
    // Once -f is given, nothing may reach standard output. The name is relative, so the files land
    // in the volume's work directory, where run() starts the program.
    EXPECT_EQ(out, "");
    EXPECT_EQ(ReadFileBytes(v.work + "/out.doc"), doc1 + doc2_file);
    EXPECT_EQ(ReadFileBytes(v.work + "/out.doc.pk"), "[b1]:(1)\n[b2]:(1)\n");
}

// The three titles are "the red apple", "한글 red" and "green apple"; the terms, counts and
// positions expected below can be worked out from them.
TEST(QuarvelDump, TermsPostingsAndPositions) {
    DumpVolume v(3);
    ASSERT_EQ(v.status, 0);
    const std::vector<std::string> base = {"-h", v.vol, "-n", "lib", "-t", "BOOK", "-s"};
    // The base list ends in a bare -s, so the section name has to be the very last argument; extra
    // options go in front.
    auto run = [&](std::vector<std::string> extra, const std::string& sec, std::string& out) {
        std::vector<std::string> args = extra;
        args.insert(args.end(), base.begin(), base.end());
        args.push_back(sec);
        return v.run(kProg, args, out);
    };
    std::string out;
    ASSERT_EQ(run({"-i"}, "TITLE", out), 0);
    // "the" is missing because it is a stop word, and the Korean term sorts after the ASCII ones.
    EXPECT_EQ(out, "[apple]\n[green]\n[red]\n[\xED\x95\x9C\xEA\xB8\x80]\n");
    ASSERT_EQ(run({"-I"}, "ID", out), 0);
    EXPECT_EQ(out,
              "[b1]\n\tDF(1) TTF(1) \n\t{DID:1, TF :1, STF:1}\n[b2]\n\tDF(1) TTF(1) \n\t{DID:2, TF :1, STF:1}\n"
              "[b3]\n\tDF(1) TTF(1) \n\t{DID:3, TF :1, STF:1}\n");
    ASSERT_EQ(run({"-I"}, "TITLE", out), 0);
    // "apple" is in records 1 and 3, once in each, which gives DF 2 and TTF 2.
    EXPECT_EQ(head_of(out, "[apple]\n\tDF(2) TTF(2) \n\t{DID:1, TF :1, STF:2}    LOC:("),
              "[apple]\n\tDF(2) TTF(2) \n\t{DID:1, TF :1, STF:2}    LOC:(")
        << out;
    // No title repeats a word, so each posting has one position and one opening parenthesis. The
    // check above has already found a "    LOC:", so the loop runs at least once.
    for (std::size_t p = out.find("    LOC:"); p != std::string::npos; p = out.find("    LOC:", p + 1)) {
        const std::string rest = out.substr(p, out.find('\n', p) - p);
        EXPECT_EQ(std::count(rest.begin(), rest.end(), '('), 1) << rest;
    }
    // Record 3 is "green apple". The lines come in term order and not in text order, so apple with
    // word number 2 stands before green with number 1.
    ASSERT_EQ(run({"-I", "-r", "3"}, "TITLE", out), 0);
    // Word number, then passage number (the token indexer's), five digits.
    EXPECT_EQ(out, "(00002,00055) [apple]\n(00001,00055) [green]\n***************** end ..........\n");
    // Unlike -d -r 9, asking for the terms of a record that does not exist succeeds and prints
    // only the closing line.
    ASSERT_EQ(run({"-I", "-r", "9"}, "TITLE", out), 0);
    EXPECT_EQ(out, "***************** end ..........\n");
    // NUM is indexed as a number and keeps no positions; that is reported as a message, not as a
    // failure.
    ASSERT_EQ(run({"-I", "-r", "3"}, "NUM", out), 0);
    EXPECT_EQ(out, "There is no location information\n");
    EXPECT_EQ(run({"-I"}, "NOPE", out), 1);
    EXPECT_EQ(out, "Invalid Section name :NOPE\n");
    // NOTE is a real section, but the schema does not index it, so there are no terms to list and
    // the run fails.
    EXPECT_EQ(run({"-i"}, "NOTE", out), 1);
}
