// The tagged-text reader: documents cut at border lines (read line by line
// or whole), sections split by tags, and the error records.
#include <gtest/gtest.h>

#include "common/test_files.h"
#include "loader/text_parser.h"
#include "share/iconv_str.h"

namespace {

// Every result and document of a file, until the reader stops.
std::vector<std::string> read_all(const std::string& path, const std::string& encoding, const std::string& border) {
    TextParser p;
    std::vector<std::string> out;
    int rc = p.InitParser(path, encoding);
    if (rc != 0) return {"init " + std::to_string(rc)};
    for (int guard = 0; guard < 100; ++guard) {
        std::string doc;
        rc = p.GetNextDocument(doc, border, encoding, "UTF-8");
        if (rc != 0) {
            out.push_back("rc " + std::to_string(rc));
            if (rc != -5065) break;
            continue;
        }
        out.push_back(doc);
    }
    return out;
}

doc_struct_t structure(std::vector<doc_tag_t> tags) {
    doc_struct_t s;
    s.struct_name = "d";
    s.border_string = "@D";
    s.tag_list = std::move(tags);
    return s;
}

std::string split(const std::string& document, const doc_struct_t& s, int& rc) {
    TextParser p;
    std::vector<section_t> sections;
    std::string err;
    rc = p.SplitIntoSections(document, s, sections, err);
    std::string out = err;
    for (const section_t& sec : sections)
        out += "[" + sec.secName + "|" + std::to_string(sec.secLen) + "|" + sec.secVal + "]";
    return out;
}

}  // namespace

TEST(TextParser, DocumentsAreCutAtBorderLinesInBothReadingModes) {
    TempDir d;
    struct Case {
        std::string bytes;
        std::vector<std::string> by_line;  // EUC-KR and UTF-8 files
        std::vector<std::string> whole;    // other encodings, converted whole
    } cases[] = {
        // Text before the first border line belongs to no document; the rest
        // of a border line is dropped.
        {"junk\n@D first\nA\nB\n@Dxx\nC\n", {"\nA\nB\n", "\nC\n", "rc 1"}, {"\nA\nB\n", "\nC\n", "rc 1"}},
        // Line ends \r\n and a lone \r; no final line break.
        {"@D\r\nA\r\nB\rC\r\n@D\nlast", {"\nA\nB\nC\n", "\nlast", "rc 1"}, {"\nA\nB\nC\n", "\nlast", "rc 1"}},
        // A file that ends right after a border line.
        {"@D\nA\n@D\n", {"\nA\n", "\n", "rc 1"}, {"\nA\n", "rc 1"}},
        {"", {"rc 4"}, {"rc 1"}},
        {"no border here\n", {"rc 4"}, {"rc 4"}},
        // A final lone \r is dropped.
        {"@D\nA\r", {"\nA", "rc 1"}, {"\nA", "rc 1"}},
    };
    // Lines longer than the reader's block, and a \r\n split between two
    // blocks (the file is read 256 KB at a time): the same documents.
    const std::string long_line(300000, 'x');
    const std::string to_edge(262144 - 4, 'y');
    const Case straddling[] = {
        {"@D\n" + long_line + "\n@D\n" + long_line, {"\n" + long_line + "\n", "\n" + long_line, "rc 1"}, {}},
        {"@D\n" + to_edge + "\r\nB\r\n", {"\n" + to_edge + "\nB\n", "rc 1"}, {}},
        {"@D\n" + to_edge + "\rB\r", {"\n" + to_edge + "\nB", "rc 1"}, {}},
    };
    for (const Case& c : straddling) {
        const std::string path = d.file("long.txt");
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(read_all(path, "UTF-8", "@D"), c.by_line) << c.bytes.size();
        EXPECT_EQ(read_all(path, "ISO-8859-1", "@D"), c.by_line) << c.bytes.size();
    }
    for (const Case& c : cases) {
        const std::string path = d.file("in.txt");
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(read_all(path, "UTF-8", "@D"), c.by_line) << c.bytes;
        EXPECT_EQ(read_all(path, "ISO-8859-1", "@D"), c.whole) << c.bytes;
    }
    EXPECT_EQ(read_all(d.file("missing.txt"), "UTF-8", "@D"), std::vector<std::string>{"init -5600"});
    EXPECT_EQ(read_all(d.file("in.txt"), "NO-SUCH-CODE", "@D"), std::vector<std::string>{"init -5065"});
}

TEST(TextParser, UnsoundUtf8DocumentsArriveAsTheConversionGivesThem) {
    // One document string read into again and again, as the load does: a
    // sound document after an unsound one (and the reverse) carries nothing
    // of the one before.
    TempDir d;
    const std::string docs[] = {"\nA\xff B\n", "\nsound \xea\xb0\x80\n", "\nC\xc3\n", "\nD\xed\xa0\x80\n", "\nend"};
    std::string bytes;
    for (const std::string& doc : docs) bytes += "@D" + doc;
    WriteFileBytes(d.file("u.txt"), bytes);
    for (const char* enc : {"UTF-8", "utf8"}) {
        TextParser p;
        ASSERT_EQ(p.InitParser(d.file("u.txt"), enc), 0);
        std::string doc;
        for (const std::string& raw : docs) {
            std::string expected;
            ASSERT_EQ(IconvString("UTF-8", "UTF-8", raw, expected), 0);
            ASSERT_EQ(p.GetNextDocument(doc, "@D", enc, "UTF-8"), 0) << enc;
            EXPECT_EQ(doc, expected) << enc;
            EXPECT_TRUE(IsWellFormedUtf8(doc)) << enc;
        }
        const int no_more = TextParser::NO_MORE_DOCUMENT;
        EXPECT_EQ(p.GetNextDocument(doc, "@D", enc, "UTF-8"), no_more);
        EXPECT_EQ(doc, "");
    }
}

TEST(TextParser, EucKrDocumentsArriveInUtf8) {
    TempDir d;
    std::string euc;
    ASSERT_EQ(UTF8_TO_EUCKR("@D\n#T=한국어 문서\n", euc), 0);
    WriteFileBytes(d.file("k.txt"), euc);
    for (const char* enc : {"EUC-KR", "EUCKR", "CP949"})
        EXPECT_EQ(read_all(d.file("k.txt"), enc, "@D"), (std::vector<std::string>{"\n#T=한국어 문서\n", "rc 1"}))
            << enc;
}

TEST(TextParser, SplitTakesValuesBetweenRecognisedTagsInDocumentOrder) {
    const doc_struct_t s = structure({{"#ID=", "ID"}, {"#BODY=", "BODY"}, {"#U=", "SYS.UDATE"}, {"#SKIP=", "X"}});
    doc_struct_t with_skip = s;
    with_skip.tag_list[3].do_skip = true;
    struct Case {
        std::string document;
        int rc;
        std::string sections;
    } cases[] = {
        // Outer blanks and line breaks go, inner ones stay; the body comes
        // first as it does in the document.
        {"\nlead\n#BODY=  line one\n  line two \n\n#ID= 7 \n", 0, "[BODY|19|line one\n  line two][ID|1|7]"},
        // An empty value, the date placeholder, a tag with a blank before it
        // staying in the value before it.
        {"\n#ID=\n#U=\n#BODY=x\n #ID=y", 0, "[ID|0|][SYS.UDATE|14|_QUARVEL_DATE_][BODY|8|x\n #ID=y]"},
        {"\n#ID=1\n#BODY=a\n#ID=2\n", 3, "TAG[#ID=] was duplicated..."},
        {"\nno tags at all\n", 2, ""},
        // The tag named is the first of the structure that occurs twice,
        // wherever its occurrences stand among the others.
        {"\n#BODY=a\n#ID=1\n#BODY=b\n", 3, "TAG[#BODY=] was duplicated..."},
        {"\n#BODY=a\n#BODY=b\n#ID=1\n#ID=2", 3, "TAG[#ID=] was duplicated..."},
        // A tag on the last line, with nothing after it.
        {"\n#BODY=a\n#ID=", 0, "[BODY|1|a][ID|0|]"},
    };
    for (const Case& c : cases) {
        int rc = -1;
        EXPECT_EQ(split(c.document, s, rc), c.sections) << c.document;
        EXPECT_EQ(rc, c.rc) << c.document;
    }
    // A skipped tag ends the value before it and gives nothing itself.
    int rc = -1;
    EXPECT_EQ(split("\n#ID=1\n#SKIP=gone\n", with_skip, rc), "[ID|1|1]");
    EXPECT_EQ(split("\n#SKIP=gone\n", with_skip, rc), "");
    EXPECT_EQ(rc, 2);
    // A tag that is a prefix of another also matches the other's lines.
    EXPECT_EQ(split("\n#B=x\n#BODY=y\n", structure({{"#B", "B"}, {"#BODY=", "BODY"}}), rc),
              "TAG[#B] was duplicated...");
    EXPECT_EQ(rc, 3);
    // Two tags found at one place: the one first in the structure counts.
    EXPECT_EQ(split("\n#BODY=y\n", structure({{"#BODY=", "BODY"}, {"#B", "B"}}), rc), "[BODY|1|y]");
    EXPECT_EQ(split("\n#BODY=y\n", structure({{"#B", "B"}, {"#BODY=", "BODY"}}), rc), "[B|5|ODY=y]");
    // One parser splits one document after another: nothing of a refused or
    // split document carries over to the next.
    TextParser p;
    std::string err;
    std::vector<section_t> first, second;
    EXPECT_EQ(p.SplitIntoSections("\n#ID=1\n#ID=2\n", s, first, err), +TextParser::TOO_MANY_TAGS);
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(p.SplitIntoSections("\n#BODY=b\n#ID=3\n", s, first, err), 0);
    EXPECT_EQ(p.SplitIntoSections("\n#ID=4\n", s, second, err), 0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1].secVal, "3");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].secVal, "4");
}

TEST(TextParser, ErrorRecordsAreAppendedInTheDataFilesEncoding) {
    TempDir d;
    TextParser p;
    const std::string err = d.file("error_t.txt");
    const std::vector<section_t> sections = {{"ID", "1"}, {"TITLE", "제목"}};
    p.WriteSections(err, "@D", "UTF-8", sections, "primary key[1]");
    p.WriteDocument(err, "@D", "UTF8", "\n#ID=2\n#ID=3\n", "TAG[#ID=] was duplicated...");
    EXPECT_EQ(ReadFileBytes(err),
              "@D\n#QUARVEL_ERROR=primary key[1]\n#ID=1\n#TITLE=제목\n"
              "@D\n#QUARVEL_ERROR=TAG[#ID=] was duplicated...\n#ID=2\n#ID=3\n");
    std::string euc;
    ASSERT_EQ(UTF8_TO_EUCKR("제목", euc), 0);
    for (const char* enc : {"EUC-KR", "EUCKR", "euc-kr"}) {
        const std::string path = d.file(std::string("error_") + enc);
        p.WriteSections(path, "@D", enc, sections, "why");
        EXPECT_EQ(ReadFileBytes(path), "@D\n#QUARVEL_ERROR=why\n#ID=1\n#TITLE=" + euc + "\n") << enc;
    }
}
