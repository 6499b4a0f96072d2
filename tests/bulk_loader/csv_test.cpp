// The CSV loader schema and the CSV record reader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/captured_stdout.h"
#include "common/test_files.h"
#include "loader/csv_parser.h"
#include "share/iconv_str.h"

namespace {

// Every result and record of a file read with a field limit, fields joined
// by "|" in brackets; the line count after the last call at the end.
std::vector<std::string> records(const std::string& path, int limit, const std::string& encoding = "UTF-8") {
    CSVParser p;
    std::vector<std::string> out;
    int rc = p.InitCSVParser(path, encoding);
    // A failed init is returned as the only element, so tests can compare it like any other
    // result.
    if (rc != 0) return {"init " + std::to_string(rc)};
    // The reader advances this count through the reference. It starts at 1 and grows with each
    // line feed, quoted ones too, so "a,b\r\nc,d\n" ends at 3.
    unsigned line = 1;
    // The bound keeps a reader that does not reach NO_MORE_DOCUMENT from hanging the test.
    for (int guard = 0; guard < 50; ++guard) {
        std::vector<std::string> fields;
        // The capture keeps the reader's error report out of the test output; the text itself is
        // checked in a separate test.
        CapturedStdout([&] { rc = p.GetNextDocument(fields, line, limit, encoding, "UTF-8"); });
        if (rc == CSVParser::NO_MORE_DOCUMENT) break;
        if (rc != 0) {
            out.push_back("rc " + std::to_string(rc));
            // Reading goes on after a failure, which shows whether the next record still starts in
            // the right place.
            continue;
        }
        std::string r = "[";
        for (size_t i = 0; i < fields.size(); ++i) r += (i ? "|" : "") + fields[i];
        out.push_back(r + "]");
    }
    out.push_back("line " + std::to_string(line));
    return out;
}

}  // namespace

TEST(CSVParser, RecordsFollowTheQuotingAndBlankRules) {
    TempDir d;
    const std::string path = d.file("in.csv");
    struct Case {
        std::string bytes;
        std::vector<std::string> records;
    } cases[] = {
        {"a,b\r\nc,d\n", {"[a|b]", "[c|d]", "line 3"}},
        // Commas, doubled quotes and a line feed inside quotes; text after
        // the closing quote; a quote inside an unquoted field.
        {"\"x,y\",\"say \"\"hi\"\"\"\n\"two\nlines\",a\"b\n\"ab\"cd,e\n",
         {"[x,y|say \"hi\"]", "[two\nlines|a\"b]", "[abcd|e]", "line 5"}},
        // Blanks cut, quoted too; an empty line is one empty field.
        {"  a  ,\" b \" ,   \n\nz\n", {"[a|b|]", "[]", "[z]", "line 4"}},
        // A last record without a line feed, also one ending in a comma.
        {"a,b", {"[a|b]", "line 1"}},
        {"a,\n", {"[a|]", "line 2"}},
        {"a,", {"[a|]", "line 1"}},
        // A quote left open at the end of the file ends the field there.
        {"\"open", {"[open]", "line 1"}},
        {"", {"line 1"}},
    };
    // The limit of 10 is above the three fields of the widest record, so it plays no part here.
    for (const Case& c : cases) {
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(records(path, 10), c.records) << c.bytes;
    }
}

TEST(CSVParser, RecordsPastTheFieldLimitAreReportedAndSkippedWhole) {
    TempDir d;
    const std::string path = d.file("in.csv");
    // With a limit of 2, a record of three or more fields fails whole, quoted
    // line feeds included, also when its last field is the one too many (an
    // unquoted comma in the last column) or ends the file; the next record
    // follows.
    struct Case {
        // In the second input the trailing comma opens a third, empty field, which is already too
        // many. In the third, the comma in "b,c" is quoted, so that record has two fields and
        // passes. In the fourth, skipping must respect the quotes: stopping at the first line feed
        // would leave the rest of the quoted field to be read as a record of its own.
        std::string bytes;
        std::vector<std::string> records;
    } cases[] = {
        {"a,b\na,b,c\nnext\n", {"[a|b]", "rc -1", "[next]", "line 4"}},
        {"a,b,\nnext\n", {"rc -1", "[next]", "line 3"}},
        {"a,b\na,\"b,c\"\na,b,c", {"[a|b]", "[a|b,c]", "rc -1", "line 3"}},
        {"a,b,c,d,\"e\nf\"\nnext\n", {"rc -1", "[next]", "line 4"}},
    };
    for (const Case& c : cases) {
        WriteFileBytes(path, c.bytes);
        EXPECT_EQ(records(path, 2), c.records) << c.bytes;
    }

    // The report names the record's line (where the field too many stands,
    // or where the record ends) and dumps its fields up to that one.
    for (const std::string bytes : {"x,y\na,b,c,d,\"e\nf\"\nnext\n", "x,y\na,b,c\n", "x,y\na,b,c"}) {
        WriteFileBytes(path, bytes);
        CSVParser p;
        ASSERT_EQ(p.InitCSVParser(path, "UTF-8"), 0);
        std::vector<std::string> fields;
        unsigned line = 1;
        ASSERT_EQ(p.GetNextDocument(fields, line, 2, "UTF-8", "UTF-8"), 0);
        int rc = 0;
        const std::string out = CapturedStdout([&] { rc = p.GetNextDocument(fields, line, 2, "UTF-8", "UTF-8"); });
        EXPECT_EQ(rc, -1) << bytes;
        // The dump ends at field 3, the first one past the limit, even for the input whose record
        // has five fields.
        EXPECT_EQ(out,
                  "\nERROR : Found Too many fields ...\nline : 2\n"
                  "\n==[Dump fields]========================================\n"
                  "[1] : a\n[2] : b\n[3] : c\n" +
                      std::string(57, '=') + "\n")
            << bytes;
        // FailedLine keeps the line of the report, although skipping the first input's record
        // passes two more line feeds.
        EXPECT_EQ(p.FailedLine(), 2u) << bytes;
    }
}

TEST(CSVParser, EucKrFieldsArriveInUtf8AndBadBytesAsQuestionMarks) {
    TempDir d;
    std::string euc;
    // The EUC-KR bytes are made by conversion, so this source can stay in UTF-8.
    ASSERT_EQ(UTF8_TO_EUCKR("한국,문서", euc), 0);
    WriteFileBytes(d.file("k.csv"), euc + "\n\xff\xfe,x\n");
    // Each of the two invalid bytes becomes its own question mark, and the field after them is
    // read normally.
    EXPECT_EQ(records(d.file("k.csv"), 5, "EUC-KR"), (std::vector<std::string>{"[한국|문서]", "[??|x]", "line 3"}));
    // The encoding name is matched with its case, so the lower-case form fails. With the same name
    // a missing file gives -5600 instead, so the file is tried before the encoding is judged.
    EXPECT_EQ(records(d.file("k.csv"), 5, "euc-kr"), std::vector<std::string>{"init -9999"});
    EXPECT_EQ(records(d.file("none.csv"), 5, "euc-kr"), std::vector<std::string>{"init -5600"});
}

TEST(CSVParser, SectionsComeFromTheColumnsThatAreNotSkipped) {
    csv_struct_t columns;
    columns.column_list = {{"A", false}, {"B", true}, {"C", false}};
    CSVParser p;
    // The old entry must be gone afterwards: MakeSections replaces the list and does not append to
    // it.
    std::vector<section_t> sections{{"old", "x"}};
    // Fields pair with columns by position. "y" falls on the skipped column B, and "surplus" has
    // no column, so both are dropped and two sections remain.
    p.MakeSections({"x", "y", "zz", "surplus"}, columns, sections);
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].secName + "=" + sections[0].secVal + "/" + std::to_string(sections[0].secLen), "A=x/1");
    EXPECT_EQ(sections[1].secName + "=" + sections[1].secVal + "/" + std::to_string(sections[1].secLen), "C=zz/2");
    // With fewer fields than columns, the missing ones yield no section, not even an empty one for
    // C.
    p.MakeSections({"x"}, columns, sections);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].secName, "A");
}

TEST(CSVLoaderSchema, FileGivesColumnsAndLoadMaps) {
    TempDir d;
    mkdir(d.file("data").c_str(), 0755);
    mkdir(d.file("data/old").c_str(), 0755);
    // c.csv lies one directory below the pattern's and is still expected in the result, while
    // x.txt fails the pattern.
    for (const char* f : {"data/a.csv", "data/b.csv", "data/old/c.csv", "data/x.txt"}) WriteFileBytes(d.file(f), "");
    // Element and attribute names come in mixed case and must be accepted alike. The second
    // CSVSTRUCTURE replaces the columns of the first, so GONE must not appear. DO-SKIP with " yes"
    // skips the column, but "Y" does not.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!-- c -->\n"
        "<loaderschema database-name=\"lib\" volume-dir=\"/v\" quarvel-root=\"/q\">\n"
        "  <CsvStructure><Column mapping-section=\"GONE\"/></CsvStructure>\n"
        "  <CSVSTRUCTURE>\n"
        "    <COLUMN MAPPING-SECTION=\"ID\"/>\n"
        "    <COLUMN DO-SKIP=\" yes\"/>\n"
        "    <COLUMN MAPPING-SECTION=\"SYS.CDATE\" DO-SKIP=\"Y\"/>\n"
        "  </CSVSTRUCTURE>\n"
        "  <LoaderMap table=\"b\" file=\"" +
        d.file("data/*.csv") +
        "\" encoding=\"utf8\"/>\n"
        "  <LoaderMap table=\"a\" file=\"" +
        d.file("data/a.csv") +
        "\" encoding=\"euc-kr\"/>\n"
        "</loaderschema>\n";
    WriteFileBytes(d.file("s.xml"), text);
    CSVLoaderSchema s;
    ASSERT_EQ(s.CSVParseLoaderSchema(d.file("s.xml")), 0) << s.GetErrMsg();
    EXPECT_EQ(s.m_encoding, "UTF-8");
    ASSERT_EQ(s.m_csv_struct.column_list.size(), 3u);
    EXPECT_EQ(s.m_csv_struct.column_list[0].mapping_section, "ID");
    EXPECT_TRUE(s.m_csv_struct.column_list[1].do_skip);
    EXPECT_FALSE(s.m_csv_struct.column_list[2].do_skip);
    std::vector<std::string> maps;
    for (const csv_loader_map_t& m : s.m_csv_loader_map)
        maps.push_back(m.table_name + ":" + m.file_name + ":" + m.encoding);
    // Maps follow the order of the LoaderMap elements, and a pattern is spread into one map per
    // file. a.csv appears twice because both tables load it. Encodings are put in upper case but
    // not otherwise changed, so "utf8" becomes UTF8 without a hyphen.
    EXPECT_EQ(maps, (std::vector<std::string>{
                        "b:" + d.file("data/a.csv") + ":UTF8", "b:" + d.file("data/b.csv") + ":UTF8",
                        "b:" + d.file("data/old/c.csv") + ":UTF8", "a:" + d.file("data/a.csv") + ":EUC-KR"}));
    std::vector<std::string> tables;
    s.GetTableNames(tables);
    // Names are sorted and listed once, although b comes first in the schema and has three maps.
    EXPECT_EQ(tables, (std::vector<std::string>{"a", "b"}));

    // The argument lists the tables that exist; b is used by a map but is not among them.
    EXPECT_EQ(s.CheckTable({"a"}), -5043);
    EXPECT_EQ(s.GetErrMsg(), "table name - b");
    // The skipped second column has no mapping-section and is not asked for; SYS.CDATE is not
    // skipped and is missing from the list.
    EXPECT_EQ(s.CheckTableSections("a", {"ID"}), -5041);
    EXPECT_EQ(s.GetErrMsg(), "<csvStructure mapping-section='SYS.CDATE'");
    EXPECT_EQ(s.CheckTableSections("a", {"ID", "SYS.CDATE"}), 0);
    // No map loads table c, and there even an empty section list gives 0.
    EXPECT_EQ(s.CheckTableSections("c", {}), 0);
}

TEST(CSVLoaderSchema, FailuresGiveTheirCodesAndDetails) {
    TempDir d;
    WriteFileBytes(d.file("a.csv"), "");
    const std::string file = d.file("a.csv");
    // The default attributes satisfy the root checks, so a case that passes only a body fails
    // because of that body.
    auto root = [](const std::string& body, const std::string& attrs =
                                                "database-name=\"x\" volume-dir=\"/v\" "
                                                "quarvel-root=\"/q\"") {
        return "<LOADERSCHEMA " + attrs + ">" + body + "</LOADERSCHEMA>";
    };
    // The order of checks shows in the codes. An empty LOADERMAP lacks everything, yet -5042 for
    // the file comes first; with a file given, the table is reported next, then a missing
    // encoding, then an unknown one. The bad element after the empty LOADERMAP is not reached. A
    // processing instruction is rejected by its target, like an unknown element.
    struct Case {
        std::string text;
        int code;
        std::string detail;
    } cases[] = {
        {"", -2, ""},
        {"<LOADERSCHEMA>", -10001, ""},
        {"<?target data?>" + root(""), -5031, " 'TARGET'"},
        {root("<LOADERMAP/><other/>"), -5042, "LOADERMAP ''"},
        {root("<OTHER/>"), -5031, " 'OTHER'"},
        {root("<CSVSTRUCTURE><COL/></CSVSTRUCTURE>"), -5031, " 'COL'"},
        {root("", "volume-dir=\"/v\""), -5033, "LoaderSchema database-name"},
        {root("", "database-name=\"x\" quarvel-root=\"/q\""), -5034, "LoaderSchema volume-dir"},
        {root("", "database-name=\"x\" volume-dir=\"/v\""), -5035, "LoaderSchema quarvel-root"},
        {root("<CSVSTRUCTURE><COLUMN/></CSVSTRUCTURE>"), -5054, "mapping-section in <Column>"},
        {root("<LOADERMAP file=\"" + file + "\" encoding=\"UTF-8\"/>"), -5055, "<LoaderMap table=...>"},
        {root("<LOADERMAP table=\"t\" file=\"" + file + "\"/>"), -5062, "<LoaderMap table='t' encoding=..>"},
        {root("<LOADERMAP table=\"t\" file=\"" + file + "\" encoding=\"euc_kr\"/>"), -5063, "\"EUC_KR\""},
    };
    for (const Case& c : cases) {
        WriteFileBytes(d.file("s.xml"), c.text);
        // A new object for each case keeps an earlier message from showing up in the detail.
        CSVLoaderSchema s;
        EXPECT_EQ(s.CSVParseLoaderSchema(d.file("s.xml")), c.code) << c.text;
        EXPECT_EQ(s.GetErrMsg(), c.detail) << c.text;
    }
    CSVLoaderSchema missing;
    // A schema file that does not exist gives the same code as an empty one.
    EXPECT_EQ(missing.CSVParseLoaderSchema(d.file("none.xml")), -2);
}
