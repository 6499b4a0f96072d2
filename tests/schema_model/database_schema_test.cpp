// The schema command parser: a whole command file read into its commands
// and dumped, the refusals with their codes and detail texts, EUC-KR files,
// stop-word files and the readings of attribute values.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "schema/database_schema.h"
#include "schema/schema_command_text.h"
#include "schema_test_util.h"
#include "share/iconv_str.h"
#include "share/quarvel_error.h"

using namespace schema_test;

namespace {

// Writes the library fixture with its stop-word path filled in.
std::string library_file(const TempDir& dir) {
    // The fixture carries the mark @DATA@ where the stop-word path belongs, because the absolute
    // path differs between machines. The first mark found is replaced. If the fixture has no mark,
    // find gives npos and replace throws std::out_of_range, so the test stops before any parsing.
    // The returned path lies inside dir, so the caller keeps dir for as long as it reads the file.
    std::string text = ReadFileBytes(fixture("library.xml"));
    const std::string mark = "@DATA@";
    text.replace(text.find(mark), mark.size(), QUARVEL_TEST_DATA);
    const std::string path = dir.file("library.xml");
    WriteFileBytes(path, text);
    return path;
}

// Follows one complete file through the parser: first the warning printed while reading, then the
// fields of the stored commands, then the dump. The field checks pin down how values are
// normalised, which the dump alone would not show clearly.
TEST(CommandFile, LibraryIsReadInOrderAndDumpedExactly) {
    TempDir dir;
    DatabaseSchema p;
    testing::internal::CaptureStdout();
    // Warnings go to stdout during the parse, so the capture surrounds this call. It is ended
    // before the first assertion, since an ASSERT that returns early would otherwise leave stdout
    // captured for the tests that follow.
    const int rc = p.ParseDatabaseSchemaFile(library_file(dir));
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0) << p.GetErrMsg();
    EXPECT_EQ(out,
              "WARNING !! the value of sequence[book_seq] will be set '1' because it should be greather than zero\n");

    // Commands are kept in the order of the file. The size is asserted, not merely expected,
    // because the lines below index up to c[4].
    const std::vector<database_schema_t>& c = p.m_database_schema;
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].type, DS_CREATE_DATABSE);
    EXPECT_EQ(c[1].type, DS_MAKE_TABLE_SCHEMA);
    EXPECT_EQ(c[2].type, DS_MAKE_TABLE);
    EXPECT_EQ(c[3].type, DS_CREATE_SEQUENCE);
    EXPECT_EQ(c[4].type, DS_CREATE_USER_AREA);

    const Q_TABLE_SCHEMA& ts = c[1].table_schema.tschema;
    EXPECT_EQ(c[1].table_schema.schema_name, "book");
    // The name from the file is kept on the command that wraps the table schema, and the inner
    // schema's own name stays empty on this path. ParseTableSchemaText, tested further down, does
    // hand back a filled inner name.
    EXPECT_EQ(ts.schema_name, "");
    EXPECT_EQ(ts.alias, "BK");
    EXPECT_FALSE(ts.aux_flag);
    EXPECT_FALSE(ts.type);
    EXPECT_EQ(ts.df_in_segment, 500u);
    EXPECT_EQ(ts.SW, (std::set<std::string>{"and", "of", "the"}));
    // The parser puts its own SYS.CDATE and SYS.UDATE in front, so the file's sections start at
    // index 2 and five entries mean three declared ones. The -1 at index 0 marks a section without
    // an index range.
    ASSERT_EQ(ts.BS.size(), 5u);
    EXPECT_EQ(ts.BS[0].idxStartPosition, -1);
    EXPECT_EQ(ts.BS[2]._type, 5);
    EXPECT_EQ(ts.BS[2]._size, 16);
    // A range is held as two inclusive-looking positions, here 0 and 7 on a section of size 16.
    // Zero is therefore a real start and must not be taken for a missing range, which is -1.
    EXPECT_EQ(ts.BS[2].idxStartPosition, 0);
    EXPECT_EQ(ts.BS[2].idxEndPosition, 7);
    EXPECT_STREQ(ts.BS[3].delimstring, " ,.");
    EXPECT_TRUE(ts.BS[3].stemming);  // " yes " is true
    EXPECT_FALSE(ts.BS[3].hanja);    // "TRUE" is not
    EXPECT_STREQ(ts.BS[4].alias, "YR");
    ASSERT_EQ(ts.US.size(), 2u);
    EXPECT_EQ(ts.US[0].secList, (std::vector<std::string>{"ID", "ALL"}));

    // 70000 - 65536 = 4464, so an oversized table id wraps and the command is still accepted.
    EXPECT_EQ(c[2].table.table_id, 4464);  // 70000 keeps its low 16 bits
    EXPECT_EQ(c[2].table.alias, "Bk");     // the table alias keeps its case
    EXPECT_EQ(c[3].sequence.seq_val, 1u);
    EXPECT_EQ(c[3].sequence.table_name, "books");
    EXPECT_EQ(c[4].user_area, "first line\nsecond");

    // The dump is compared byte for byte with a stored file, so a change to its spacing, order or
    // labels needs library.dump changed along with it.
    testing::internal::CaptureStdout();
    p.dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ReadFileBytes(fixture("library.dump")));
}

// Covers the commands that the library fixture does not contain, and a root holding nothing but a
// comment, which is accepted and gives an empty command list.
TEST(CommandFile, DumpOfOtherCommandsAndOfAnEmptyList) {
    DatabaseSchema p;
    // The root's own attributes are not read and not refused.
    ASSERT_EQ(p.ParseDatabaseSchemaBuffer("<DatabaseSchema version=\"2\">\n  <!-- none -->\n</DatabaseSchema>"), 0);
    testing::internal::CaptureStdout();
    p.dump();
    // The dump opens and closes with a line of 56 hash signs. An empty list prints the two lines
    // with nothing between them, and the same string frames the longer dump below.
    const std::string rule(56, '#');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), rule + "\n" + rule + "\n");

    ASSERT_EQ(p.ParseDatabaseSchemaBuffer(doc("<UseDatabase database-name=\"d\" volume-dir=\"/v\"/>"
                                              "<DeleteTableSchema name=\"s\"/>"
                                              "<CreateTableSchema name=\"t\"/>"
                                              "<DeleteTable table-name=\"x\"/>"
                                              "<DeleteDatabase database-name=\"d\" volume-dir=\"/v\"/>")),
              0)
        << p.GetErrMsg();
    testing::internal::CaptureStdout();
    p.dump();
    // CreateTableSchema was given no children, yet the dump lists two sections, B0 and B1: these
    // are the system date sections that the parser adds by itself. The commands appear in the
    // order of the text, deletes and creates mixed.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              rule +
                  "\n---[ UseDatabase ]  database-name = d, database-volume = /v\n"
                  "---[ DeleteTableSchema ] schema name = s\n\n"
                  "---[ CreateTableSchema ] schema name=tPrimaryKey = \n"
                  "Stopword(size) = 0\n"
                  "B0 : secname=SYS.CDATE|datatype=QDATE|idxtype=DO_NOT_INDEX|defvalue=[_QUARVEL_DATE_]|stemming=0|"
                  "stopword=0|hanja=0\n"
                  "B1 : secname=SYS.UDATE|datatype=QDATE|idxtype=DO_NOT_INDEX|defvalue=[_QUARVEL_DATE_]|stemming=0|"
                  "stopword=0|hanja=0\n\n\n\n"
                  "---[ DeleteTable ] table-name = x\n"
                  "---[ DeleteDatabase ]  database-name = d, database-volume = /v\n" +
                  rule + "\n");
    // Index 3 is the DeleteTable command. It uses the same table member as CreateTable, so the
    // members a delete has no attributes for must read as 0 and empty and not hold leftovers from
    // another command.
    const database_schema_t& del = p.m_database_schema[3];
    EXPECT_EQ(del.table.table_id, 0);
    EXPECT_EQ(del.table.with_schema, "");
}

// One row of the refusal table: a text to parse and the outcome it must have. Each row is parsed
// on its own by the parameterised test below.
struct Refusal {
    // Appears in failure messages and, through PrintTo, in the test list. It is not the test's
    // name, which is built from the row's index.
    const char* what;
    std::string text;
    int code;
    // Compared as a whole with GetErrMsg, so leading and trailing blanks count. An empty string
    // states that the refusal leaves no detail.
    std::string detail;
};

// The case's own words name it in the test list, not its bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

// Holds no state of its own. It exists so that TEST_P can receive a Refusal through GetParam.
class Refusals : public testing::TestWithParam<Refusal> {};

// Every row gets a fresh DatabaseSchema. This matters because section names survive from one parse
// to the next on the same object and can change which check refuses a text.
TEST_P(Refusals, CodeAndDetailAndNothingLeft) {
    const Refusal& r = GetParam();
    DatabaseSchema p;
    int rc = 0;
    // Some refusals print a line to stdout. The helper captures it and returns it, and the result
    // is dropped here because EarlyReferenceChecksPrintTheirLine compares those lines. The return
    // code comes back through rc.
    parse_buffer_capturing(p, r.text, rc);
    EXPECT_EQ(rc, r.code) << r.what;
    EXPECT_EQ(p.GetErrMsg(), r.detail) << r.what;
    // A failed parse must leave no commands, including ones that were read successfully before the
    // failure. The row with two table schemas shows it: the first is valid, the second fails with
    // -5002, and the list is still empty.
    EXPECT_TRUE(p.m_database_schema.empty()) << r.what;
}

// A basic section with just the two attributes the parser insists on. Rows join it with other
// elements when they need an existing section to refer to, or use it twice to provoke a
// redefinition.
const std::string kBasicA = "<BasicSection name=\"A\" data-type=\"QSTRING\"/>";

// Names in details are upper case and values are trimmed: colour=" red " is reported as
// COLOUR="red". Unread attributes are refused after a command's own checks, so an undefined
// primary key gives -5009 although x="1" is also present. Within a schema the section's attributes
// are listed before those of the schema element, even though zeta stands first in the text. A
// virtual section can refer only to basic sections declared above it. Tests are named by row
// index, so a row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    testing::Values(
        Refusal{"unknown attribute on CreateTable",
                doc("<CreateDatabase database-name=\"d\" volume-dir=\"/v\"/>"
                    "<CreateTable table-name=\"t\" with-schema=\"s\" colour=\" red \"/>"),
                -5032, "<CreateTable:COLOUR=\"red\"> "},
        Refusal{"unread attributes: section first, names ascending",
                doc("<CreateTableSchema name=\"s\" zeta=\"1\">"
                    "<BasicSection name=\"A\" data-type=\"QSTRING\" beta=\"2\" alpha=\"x\"/>"
                    "</CreateTableSchema>"),
                -5032, "<BasicSection:ALPHA=\"x\"> <BasicSection:BETA=\"2\"> <CreateTableSchema:ZETA=\"1\"> "},
        Refusal{"data type on a virtual section",
                schema_doc(kBasicA + "<VirtualSection name=\"V\" source-section=\"A\" data-type=\"QINT\"/>"), -5032,
                "<VirtualSection:DATA-TYPE=\"QINT\"> "},
        Refusal{"command checks come before unread attributes",
                schema_doc("<PrimaryKey sections=\"NOPE\"/><BasicSection name=\"A\" data-type=\"QSTRING\" x=\"1\"/>"),
                -5009, "PrimaryKey has an undefined basic section 'NOPE'"},
        Refusal{"QSTRING indexed as numeric",
                schema_doc("<BasicSection name=\"A\" data-type=\"qstring\" index-type=\"index_as_numeric\"/>"), -5014,
                "Data-type:'QSTRING', Index-type:'INDEX_AS_NUMERIC'"},
        Refusal{"delete characters on INDEX_BY_CHAR",
                schema_doc("<BasicSection name=\"A\" data-type=\"QSTRING\" index-type=\"INDEX_BY_CHAR\" "
                           "delete-chars=\"-\"/>"),
                -5016, "SECNAME:A, 'delete-chars' only allowed in INDEX_BY_TOKEN or INDEX_AS_IS type"},
        Refusal{"QINT with a size", schema_doc("<BasicSection name=\"A\" data-type=\"QINT[4]\"/>"), -5002,
                "Bad Data Type 'QINT[4]'"},
        Refusal{"missing data type", schema_doc("<BasicSection name=\"A\"/>"), -5002, "Bad Data Type ''"},
        Refusal{"redefined basic section", schema_doc(kBasicA + kBasicA), -5004, "Redefined basic Section 'A'"},
        Refusal{"basic and virtual of one name",
                schema_doc(kBasicA + "<VirtualSection name=\"A\" source-section=\"A\"/>"), -5005,
                "Redefined virtual section 'A'"},
        Refusal{"two unions of one name",
                schema_doc(kBasicA + "<UnionSection name=\"U\" include-sections=\"A\"/>"
                                     "<UnionSection name=\"U\" include-sections=\"A\"/>"),
                -5006, "Redefined union section 'U'"},
        Refusal{"primary key naming a virtual section",
                schema_doc(kBasicA + "<VirtualSection name=\"V\" source-section=\"A\"/><PrimaryKey sections=\"V\"/>"),
                -5009, "PrimaryKey has an undefined basic section 'V'"},
        Refusal{"virtual over a later section",
                schema_doc("<VirtualSection name=\"V\" source-section=\"A\"/>" + kBasicA), -5010, ""},
        Refusal{"virtual over a virtual section",
                schema_doc(kBasicA + "<VirtualSection name=\"V\" source-section=\"A\"/>"
                                     "<VirtualSection name=\"W\" source-section=\"V\"/>"),
                -5010, ""},
        Refusal{"virtual over a QBLOB section",
                schema_doc("<BasicSection name=\"B\" data-type=\"QBLOB\"/><VirtualSection name=\"V\" "
                           "source-section=\"B\"/>"),
                -5064, "virtual section name:'V', section name:'B'"},
        Refusal{"indexed QBLOB",
                schema_doc("<BasicSection name=\"B\" data-type=\"QBLOB\" index-type=\"INDEX_AS_IS\"/>"), -5064,
                " secname : 'B', datatype : 'QBLOB'"},
        Refusal{"union over an undeclared section", schema_doc("<UnionSection name=\"U\" include-sections=\"Z\"/>"),
                -5011, ""},
        Refusal{"null section among others",
                schema_doc(kBasicA + "<UnionSection name=\"U\" include-sections=\"_NULL_SECTION_ A\"/>"), -5011, ""},
        Refusal{"union over a union",
                schema_doc(kBasicA + "<UnionSection name=\"U\" include-sections=\"A\"/>"
                                     "<UnionSection name=\"W\" include-sections=\"U\"/>"),
                -5011, ""},
        Refusal{"union without a name", schema_doc(kBasicA + "<UnionSection include-sections=\"A\"/>"), -5040,
                " in union section - 'NAME'"},
        Refusal{"union without members", schema_doc("<UnionSection name=\"U\"/>"), -5040,
                " in union section - 'INCLUDE-SECTIONS'"},
        Refusal{"reserved section name", schema_doc("<BasicSection name=\"SYS.X\" data-type=\"QINT\"/>"), -5008,
                " 'SYS.X'"},
        Refusal{"section name with a slash", schema_doc("<BasicSection name=\"a/b\" data-type=\"QINT\"/>"), -5008,
                " 'a/b'"},
        Refusal{"union name of two dots", schema_doc(kBasicA + "<UnionSection name=\"..\" include-sections=\"A\"/>"),
                -5008, " '..'"},
        Refusal{"range that is not a number",
                schema_doc("<BasicSection name=\"A\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\" "
                           "range-start=\"a1\"/>"),
                -5015, "'A1' is not a numeric form"},
        Refusal{"reversed range",
                schema_doc("<BasicSection name=\"A\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\" "
                           "range-start=\"5\" range-end=\"2\"/>"),
                -5015, "SECNAME:A, range-start '5' and range-end '2' do not form a range"},
        Refusal{"section name longer than its field",
                schema_doc("<BasicSection name=\"" + std::string(256, 'n') + "\" data-type=\"QINT\"/>"), -5008,
                " '" + std::string(256, 'n') + "'"},
        Refusal{"root of another name", "<Root/>", -5031, " 'ROOT'"},
        Refusal{"document type in a client's text", "<!DOCTYPE DATABASESCHEMA><DATABASESCHEMA/>", -5001,
                "Document type declarations are not accepted in this text"},
        Refusal{"processing instruction at document level", "<?tool run?><DATABASESCHEMA/>", -5031, " 'TOOL'"},
        Refusal{"CDATA under the root", doc("<![CDATA[x]]>"), -5031, " '#CDATA-SECTION'"},
        Refusal{"unknown command", doc("<DropEverything/>"), -5031, " 'DROPEVERYTHING'"},
        Refusal{"unknown table-schema child", schema_doc("<Index name=\"x\"/>"), -5031, " 'INDEX'"},
        Refusal{"element in the user area",
                doc("<CreateUserArea>text<b/></CreateUserArea><CreateTable table-name=\"t\"/>"), -5031,
                "Bad usage under CreateUserArea"},
        Refusal{"database without a name", doc("<CreateDatabase volume-dir=\"/v\"/>"), -5020,
                "<CreateDatabase ... 'database-name' is empty"},
        Refusal{"use without a volume", doc("<UseDatabase database-name=\"d\"/>"), -5021,
                "<UseDatabase ... 'volume-dir' is empty"},
        Refusal{"delete of the parent directory", doc("<DeleteDatabase database-name=\"..\" volume-dir=\"/v\"/>"),
                -5022, "<DeleteDatabase ... 'database-name' is not allowed: '..'"},
        Refusal{"table schema without a name", doc("<CreateTableSchema/>"), -5023,
                "<CreateTableSchema ... 'name' is empty"},
        Refusal{"delete of a schema without a name", doc("<DeleteTableSchema/>"), -5024,
                "<DeleteTableSchema ... 'name' is empty"},
        Refusal{"table without a schema", doc("<CreateTable table-name=\"t\"/>"), -5025,
                "<CreateTable ... 'with-schema' is empty"},
        Refusal{"table name with a slash", doc("<CreateTable table-name=\"../t\" with-schema=\"s\"/>"), -5025,
                "<CreateTable ... 'table-name' is not allowed: '../t'"},
        Refusal{"delete of a table without a name", doc("<DeleteTable/>"), -5026,
                "<DeleteTable ... 'table-name' is empty"},
        Refusal{"missing stop-word file", schema_doc("<Stopword file=\"/nonexistent/stop.txt\"/>"), -5030,
                " '/nonexistent/stop.txt'"},
        Refusal{"second table schema fails, first is not left",
                doc("<CreateTableSchema name=\"s\">" + kBasicA +
                    "</CreateTableSchema>"
                    "<CreateTableSchema name=\"t\"><BasicSection name=\"A\" data-type=\"QWORD\"/>"
                    "</CreateTableSchema>"),
                -5002, "Bad Data Type 'QWORD'"},
        Refusal{"empty text", "", -2, ""}),
    [](const testing::TestParamInfo<Refusal>& info) { return "case" + std::to_string(info.index); });

// The error table gives every code of the table above its text.
TEST(Refusals, ErrorTableTexts) {
    // The lookup is static and gives the general text for a code, without names from the input.
    // The detail belongs to the parser object: -5002 reads "Bad Data Type" here, while GetErrMsg
    // adds the offending value, as in "Bad Data Type 'QWORD'". This plain test belongs to the
    // suite Refusals, whereas the rows above run under Table/Refusals, so a filter on one does not
    // select the other.
    const std::pair<int, const char*> texts[] = {
        {-5001, "XML parser error"},
        {-5002, "Bad Data Type"},
        {-5004, "Redefined basic Section"},
        {-5008, "Unallowed section name"},
        {-5009, "PrimaryKey has an undefined basic section"},
        {-5010, "Virtual section has an undefined basic section"},
        {-5011, "Union section has an undefined basic section"},
        {-5014, "UnAllowed index-type match for the data-type"},
        {-5015, "Bad Index Range Value"},
        {-5016, "UnAllowed Index option match for the index-type"},
        {-5023, "Bad CreateTableSchema element"},
        {-5030, "Stopword file does not exist"},
        {-5031, "Undefined element name"},
        {-5032, "Undefined attributes"},
        {-5064, "Index is not allowed in this data type"},
    };
    // The code is streamed after the comparison so that a mismatch says which entry failed.
    for (const auto& t : texts) EXPECT_EQ(QuarvelError::GetErrorMsg(t.first), t.second) << t.first;
}

// The refusal rows for these two codes expect an empty detail, because the early check reports on
// stdout instead. This test holds the printed lines themselves.
TEST(Refusals, EarlyReferenceChecksPrintTheirLine) {
    DatabaseSchema p;
    int rc = 0;
    EXPECT_EQ(parse_buffer_capturing(p, schema_doc("<VirtualSection name=\"V\" source-section=\"A\"/>"), rc),
              "Found an erroneous basic secion name(s) included in a virtual section !!\n");
    EXPECT_EQ(rc, -5010);
    // The parser is reused here, which is harmless because Z was not declared in the text before
    // it. A name declared earlier would pass the early check and be refused by a later one.
    EXPECT_EQ(parse_buffer_capturing(p, schema_doc("<UnionSection name=\"U\" include-sections=\"Z\"/>"), rc),
              "Found an erroneous basic or virtual secion name(s) included in a union section !!\n");
    EXPECT_EQ(rc, -5011);
}

TEST(Parser, MalformedTextGivesTheParsersMessage) {
    DatabaseSchema p;
    // The root element is left open. The parser's message is checked by its beginning alone, rfind
    // with position 0 being a prefix test, because the rest depends on the line and on the XML
    // library's wording.
    EXPECT_EQ(p.ParseDatabaseSchemaBuffer("<DATABASESCHEMA>"), -5001);
    EXPECT_EQ(p.GetErrMsg().rfind("Fatal Error at line ", 0), 0u) << p.GetErrMsg();
}

// An operator's file may carry a document type: the node is refused at
// document level as before, not by the parser.
TEST(Parser, DocumentTypeInAFileIsReadAsANode) {
    TempDir dir;
    DatabaseSchema p;
    WriteFileBytes(dir.file("doctype.xml"), "<!DOCTYPE DATABASESCHEMA><DATABASESCHEMA/>");
    testing::internal::CaptureStdout();
    // The same text given as a buffer is refused with -5001 in the table above. The two entries
    // differ in who objects: for a buffer the declaration itself is refused, for a file it becomes
    // a node that is not the expected root.
    EXPECT_EQ(p.ParseDatabaseSchemaFile(dir.file("doctype.xml")), -5031);
    testing::internal::GetCapturedStdout();
}

// Malformed text from a buffer leaves the parser's message in GetErrMsg, but the file entry leaves
// it empty. A caller that opens files has to work from the code alone.
TEST(Parser, FileEntryRefusalsCarryNoDetail) {
    TempDir dir;
    DatabaseSchema p;
    WriteFileBytes(dir.file("bad.xml"), "<DATABASESCHEMA><CreateTable>");
    const int rc = p.ParseDatabaseSchemaFile(dir.file("bad.xml"));
    // Either code is accepted for a malformed file, so callers should treat both as a failed read
    // and not tell them apart.
    EXPECT_TRUE(rc == -1 || rc == -2) << rc;
    EXPECT_EQ(p.GetErrMsg(), "");
    EXPECT_TRUE(p.m_database_schema.empty());

    WriteFileBytes(dir.file("empty.xml"), "");
    EXPECT_EQ(p.ParseDatabaseSchemaFile(dir.file("empty.xml")), -2);
    EXPECT_EQ(p.GetErrMsg(), "");
    // A missing file and an empty one give the same code and the same empty detail, so the result
    // does not reveal which of them happened.
    EXPECT_EQ(p.ParseDatabaseSchemaFile(dir.file("missing.xml")), -2);
    EXPECT_EQ(p.GetErrMsg(), "");
}

// Shows that the list of known section names outlives a parse. References pass two checks: an
// early one against that list, and a later one against the sections of the schema being read.
TEST(Parser, SecondParseSeesEarlierNamesOnlyInTheEarlyCheck) {
    DatabaseSchema p;
    ASSERT_EQ(p.ParseDatabaseSchemaBuffer(doc("<CreateTableSchema name=\"one\">" + kBasicA + "</CreateTableSchema>")),
              0);
    // A is still listed from the first parse, so the early check lets it through. The current
    // schema does not declare A, so the later check refuses it, and that one does leave a detail.
    // On a fresh object the same text also gives -5010, but with an empty detail.
    EXPECT_EQ(p.ParseDatabaseSchemaBuffer(schema_doc("<VirtualSection name=\"V\" source-section=\"A\"/>")), -5010);
    EXPECT_EQ(p.GetErrMsg(), "virtual section name:'V', section name:'A'");
    // The second parse appends its two system names after those of the first instead of starting
    // afresh, which is why SYS.CDATE and SYS.UDATE appear twice. V is absent, as the parse failed
    // on it.
    EXPECT_EQ(p.m_bs_names_of_sections,
              (std::vector<std::string>{"SYS.CDATE", "SYS.UDATE", "A", "SYS.CDATE", "SYS.UDATE"}));
}

// With doc-type xml the parser adds fourteen sections in place of the usual two. The text declares
// no basic section, yet a virtual section and a primary key can name SYS.LEVEL and SYS.RECID, so
// the system sections must be in place before references are resolved.
TEST(Parser, XmlTableGetsFourteenSystemSections) {
    DatabaseSchema p;
    ASSERT_EQ(p.ParseDatabaseSchemaBuffer(doc("<CreateTableSchema name=\"x\" doc-type=\"xml\">"
                                              "<VirtualSection name=\"LV\" source-section=\"SYS.LEVEL\"/>"
                                              "<PrimaryKey sections=\"SYS.RECID\"/>"
                                              "</CreateTableSchema>")),
              0)
        << p.GetErrMsg();
    const Q_TABLE_SCHEMA& ts = p.m_database_schema[0].table_schema.tschema;
    EXPECT_TRUE(ts.type);
    EXPECT_TRUE(ts.aux_flag);  // absent USE-AUX-DB
    // The order is part of the expectation, since the loop compares by position. Inserting a
    // system section would shift the index of every section behind it.
    const char* names[] = {"SYS.CDATE", "SYS.UDATE",      "SYS.RECID", "SYS.HEADER", "SYS.TAIL",
                           "SYS.MERGE", "SYS.TYPE",       "SYS.LEVEL", "SYS.PARENT", "SYS.PREVIOUS",
                           "SYS.NEXT",  "SYS.FIRSTCHILD", "SYS.ORDER", "SYS.DATE"};
    ASSERT_EQ(ts.BS.size(), 14u);
    for (int i = 0; i < 14; ++i) {
        EXPECT_STREQ(ts.BS[i].secName, names[i]);
        EXPECT_STREQ(ts.BS[i].idxType, "DO_NOT_INDEX");
        EXPECT_EQ(ts.BS[i].idxStartPosition, -1);
    }
    // The size is taken from the brackets of the type, so QCHAR[512] is stored as written and its
    // 512 is also kept as a number.
    EXPECT_STREQ(ts.BS[3].dataType, "QCHAR[512]");
    EXPECT_EQ(ts.BS[3]._size, 512);
    EXPECT_STREQ(ts.BS[8].defValue, "0");
    EXPECT_STREQ(ts.BS[13].defValue, "_QUARVEL_DATE_");
}

// Each keyword is tried on a new parser, so a section named A from the round before cannot
// influence the next one.
TEST(Parser, EveryTypeKeywordIsKnown) {
    for (const char* type :
         {"QINT", "QUINT", "QFLOAT", "QBOOL", "QSTRING", "QBLOB", "QCHAR[8]", "QDATE", "QXML", "QEVAL"}) {
        DatabaseSchema p;
        int rc = 0;
        parse_buffer_capturing(p, schema_doc(std::string("<BasicSection name=\"A\" data-type=\"") + type + "\"/>"), rc);
        EXPECT_EQ(rc, 0) << type << ": " << p.GetErrMsg();
    }
    // Every index type is paired with QINT, and not all pairs need be legal. A pairing refusal
    // such as -5014 is therefore tolerated here, and just the code -5003 makes the test fail.
    for (const char* index : {"DO_NOT_INDEX", "INDEX_AS_IS", "INDEX_AS_NUMERIC", "INDEX_BY_TOKEN", "INDEX_BY_CHAR",
                              "INDEX_BY_MIX_CHAR", "INDEX_BY_MA", "INDEX_BY_MIX_MA", "INDEX_AS_IS_MA", "INDEX_PROTEIN",
                              "INDEX_DNA", "INDEX_TRDNA", "INDEX_AS_COUNT"}) {
        DatabaseSchema p;
        int rc = 0;
        parse_buffer_capturing(
            p, schema_doc(std::string("<BasicSection name=\"A\" data-type=\"QINT\" index-type=\"") + index + "\"/>"),
            rc);
        EXPECT_NE(rc, -5003) << index << ": " << p.GetErrMsg();  // a known keyword, whatever the pairing rules say
    }
}

TEST(Parser, AttributeReadings) {
    // The auxiliary flag is on by default and of these values the exact upper-case "NO" alone
    // turns it off: "No", "false" and an empty value leave it on. The document type is compared
    // without regard to case, so "XmL" counts as xml, and an unknown type such as "html" is
    // accepted as not xml.
    struct Case {
        const char* attrs;
        bool aux;
        bool xml;
    } schemas[] = {{"use-aux-db=\"NO\"", false, false},
                   {"use-aux-db=\"No\"", true, false},
                   {"use-aux-db=\"false\"", true, false},
                   {"use-aux-db=\"\" doc-type=\"XmL\"", true, true},
                   {"doc-type=\"html\"", true, false}};
    for (const Case& c : schemas) {
        DatabaseSchema p;
        ASSERT_EQ(p.ParseDatabaseSchemaBuffer(doc(std::string("<CreateTableSchema name=\"s\" ") + c.attrs + "/>")), 0)
            << c.attrs;
        EXPECT_EQ(p.m_database_schema[0].table_schema.tschema.aux_flag, c.aux) << c.attrs;
        EXPECT_EQ(p.m_database_schema[0].table_schema.tschema.type, c.xml) << c.attrs;
    }

    DatabaseSchema p;
    int rc = 0;
    // One text gathers several lenient readings so that they are shown to work side by side.
    // Element and attribute names match in any of the cases used here, and a virtual section may
    // refer to SYS.CDATE without declaring it.
    const std::string out = parse_buffer_capturing(
        p,
        doc("<createtable TABLE-NAME=\"t\" With-Schema=\"s\" table-id=\"12ab\"/>"
            "<CreateSequence table-name=\"t\" seq-name=\"a\" start=\"-1\"/>"
            "<CreateSequence seq-name=\"b\" start=\"x\"/>"
            "<CreateSequence seq-name=\"c\"/>"
            "<CreateTableSchema name=\" s\">"
            "<BasicSection name=\" lead\" data-type=\"QCHAR[]\" alias=\"low\" use-stemming=\"\tyes\"/>"
            "<VirtualSection name=\"V\" source-section=\"SYS.CDATE\" index-type=\"INDEX_AS_IS\"/>"
            "</CreateTableSchema>"),
        rc);
    ASSERT_EQ(rc, 0) << p.GetErrMsg();
    const std::vector<database_schema_t>& c = p.m_database_schema;
    // Leading digits are used and the rest is ignored, so "12ab" gives 12 and no refusal.
    EXPECT_EQ(c[0].table.table_id, 12);
    // -1 is stored in an unsigned 32-bit value and becomes 2^32 - 1 = 4294967295. That is not
    // zero, so sequence a keeps it and causes no warning.
    EXPECT_EQ(c[1].sequence.seq_val, 4294967295u);
    // "x" has no leading digits and reads as zero, and an absent start is treated likewise. Both
    // are replaced by 1 with a warning, so two lines are expected, for b and then c.
    EXPECT_EQ(c[2].sequence.seq_val, 1u);
    EXPECT_EQ(c[3].sequence.seq_val, 1u);
    EXPECT_EQ(out,
              "WARNING !! the value of sequence[b] will be set '1' because it should be greather than zero\n"
              "WARNING !! the value of sequence[c] will be set '1' because it should be greather than zero\n");
    // Names keep their leading blank, here and in the section below, while flag values are trimmed
    // before they are read: "\tyes" counts as true. The section alias is turned to upper case.
    EXPECT_EQ(c[4].table_schema.schema_name, " s");
    const Basic_Section& b = c[4].table_schema.tschema.BS[2];
    EXPECT_STREQ(b.secName, " lead");
    EXPECT_STREQ(b.alias, "LOW");
    EXPECT_TRUE(b.stemming);
    EXPECT_STREQ(b.idxType, "DO_NOT_INDEX");
    EXPECT_EQ(b._type, 5);
    EXPECT_TRUE(b._static_section);
}

TEST(Parser, TwoPrimaryKeysAndTwoStopwordFiles) {
    TempDir dir;
    // CR-LF ends stay in the words, an empty line is the empty word, and a
    // line longer than 8190 bytes ends the reading of its file.
    WriteFileBytes(dir.file("a.txt"), "the\r\nand\n\nthe\r\nan");
    // 8191 bytes is one past the limit, so neither this line nor "lost" after it is kept. "of" was
    // read before it and stays, and the parse as a whole still succeeds.
    WriteFileBytes(dir.file("b.txt"), "of\n" + std::string(8191, 'x') + "\nlost\n");
    DatabaseSchema p;
    ASSERT_EQ(p.ParseDatabaseSchemaBuffer(schema_doc(kBasicA +
                                                     "<BasicSection name=\"B\" data-type=\"QINT\"/>"
                                                     "<PrimaryKey sections=\"A\"/>"
                                                     "<Stopword file=\"" +
                                                     dir.file("a.txt") +
                                                     "\"/>"
                                                     "<PrimaryKey sections=\"B, A\"/>"
                                                     "<Stopword file=\"" +
                                                     dir.file("b.txt") + "\"/>")),
              0)
        << p.GetErrMsg();
    const Q_TABLE_SCHEMA& ts = p.m_database_schema[0].table_schema.tschema;
    // The second PrimaryKey element replaces the first; joining them would have given A, B, A. The
    // order written in the attribute is kept, and a comma followed by a blank separates the names.
    EXPECT_EQ(ts.PK, (std::vector<std::string>{"B", "A"}));
    // Stop words from both files are merged into one set, unlike the primary key. The repeated
    // "the" collapses into one entry, and "an" is read although no line end follows it.
    EXPECT_EQ(ts.SW, (std::set<std::string>{"", "an", "and", "of", "the\r"}));
}

// The file exists and is readable, so the refusal can come only from the mode passed in. The code
// is the same -5030 as for a missing file, and the detail text tells the two apart.
TEST(Parser, ServerRequestsRefuseStopwordFiles) {
    TempDir dir;
    WriteFileBytes(dir.file("a.txt"), "the\n");
    const std::string text = schema_doc("<Stopword file=\"" + dir.file("a.txt") + "\"/>");
    DatabaseSchema p;
    EXPECT_EQ(p.ParseDatabaseSchemaBuffer(text, DatabaseSchema::STOPWORD_FILES_REFUSED), -5030);
    EXPECT_EQ(p.GetErrMsg(), " '" + dir.file("a.txt") + "' (stop-word files are not read for this request)");
    EXPECT_TRUE(p.m_database_schema.empty());
    // Without the second argument the same text is accepted, which shows that reading stop-word
    // files is the default and that a caller has to ask for the refusal.
    EXPECT_EQ(p.ParseDatabaseSchemaBuffer(text), 0);
}

TEST(Parser, UserAreaPieces) {
    struct Case {
        // Text and CDATA pieces are trimmed one by one and joined with a line feed. In the first
        // case they are "one", the blank between comment and CDATA, which trims to nothing, and
        // "two", giving "one\n\ntwo". Comments add no piece, so "a" with a comment behind it stays
        // "a".
        const char* body;
        const char* area;
    } cases[] = {{"  one <!-- c --> <![CDATA[ two ]]>", "one\n\ntwo"}, {"   ", ""}, {"", ""}, {"a<!--c-->", "a"}};
    for (const Case& c : cases) {
        DatabaseSchema p;
        // The attribute x is there on purpose: on CreateUserArea an unknown attribute is ignored,
        // while on CreateTable it is refused with -5032.
        ASSERT_EQ(
            p.ParseDatabaseSchemaBuffer(doc(std::string("<CreateUserArea x=\"1\">") + c.body + "</CreateUserArea>")), 0)
            << c.body;
        EXPECT_EQ(p.m_database_schema[0].user_area, c.area) << c.body;
    }
}

TEST(EucKr, FileIsConvertedAndAccepted) {
    TempDir dir;
    // The text is written in UTF-8 here and converted below, so this source file must itself stay
    // UTF-8. The encoding name stands on the first line, which is where the parser looks for it.
    const std::string utf8 =
        "<?xml version=\"1.0\" encoding=\"EUC-KR\"?>\n"
        "<DATABASESCHEMA><CreateTableSchema name=\"도서\">"
        "<BasicSection name=\"제목\" data-type=\"QSTRING\" default-value=\"없음\"/>"
        "<Stopword file=\"" +
        dir.file("stop.txt") +
        "\"/>"
        "</CreateTableSchema></DATABASESCHEMA>\n";
    std::string euckr;
    ASSERT_EQ(UTF8_TO_EUCKR(utf8, euckr), 0);
    // Guards the test itself: if the conversion had changed nothing, the file would be plain UTF-8
    // and the checks below would pass without proving a conversion.
    ASSERT_NE(euckr, utf8);
    WriteFileBytes(dir.file("euckr.xml"), euckr);
    std::string stop;
    // The stop-word file is EUC-KR too, although it has no declaration to say so. Its word is
    // expected back in UTF-8, like the names and the default value.
    UTF8_TO_EUCKR("그리고\n", stop);
    WriteFileBytes(dir.file("stop.txt"), stop);

    DatabaseSchema p;
    ASSERT_EQ(p.ParseDatabaseSchemaFile(dir.file("euckr.xml")), 0) << p.GetErrMsg();
    const ds_table_schema_t& ds = p.m_database_schema[0].table_schema;
    EXPECT_EQ(ds.schema_name, "도서");
    EXPECT_STREQ(ds.tschema.BS[2].secName, "제목");
    EXPECT_STREQ(ds.tschema.BS[2].defValue, "없음");
    EXPECT_EQ(ds.tschema.SW, (std::set<std::string>{"그리고"}));

    // Named only below the first line, the encoding is not converted, and
    // the EUC-KR bytes are not UTF-8.
    std::string later;
    UTF8_TO_EUCKR(
        "<?xml version=\"1.0\"?>\n<!-- euc-kr -->\n<DATABASESCHEMA><CreateTableSchema name=\"도서\"/>"
        "</DATABASESCHEMA>",
        later);
    EXPECT_EQ(p.ParseDatabaseSchemaBuffer(later), -5001);
    // The same object held a command from the successful file parse above. The failed parse clears
    // that as well, so old results cannot be mistaken for new ones.
    EXPECT_TRUE(p.m_database_schema.empty());
}

TEST(OneCallEntries, TableSchemaFromText) {
    Q_TABLE_SCHEMA ts;
    std::string detail;
    // The primary key stands before the section it names and is accepted, because keys are
    // resolved after the schema's sections have been read. A virtual section in the same position
    // would be refused with -5010.
    ASSERT_EQ(ParseTableSchemaText(doc("<CreateTableSchema name=\"docs\"><PrimaryKey sections=\"ID\"/>"
                                       "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
                                       "</CreateTableSchema>"),
                                   ts, &detail),
              0)
        << detail;
    EXPECT_EQ(ts.schema_name, "docs");
    ASSERT_EQ(ts.BS.size(), 3u);
    EXPECT_STREQ(ts.BS[2].secName, "ID");
    EXPECT_EQ(ts.PK, (std::vector<std::string>{"ID"}));

    // This text is a valid command but holds no table schema, and this entry reports that with a
    // code of its own.
    EXPECT_EQ(ParseTableSchemaText(doc("<CreateTable table-name=\"t\" with-schema=\"s\"/>"), ts, &detail), -5013);
    // The vector starts with three default commands so that finding it empty proves the failed
    // call cleared it. An initially empty one would pass even if the call left its argument alone.
    std::vector<database_schema_t> commands(3);
    EXPECT_EQ(ParseSchemaCommandText(schema_doc("<BasicSection name=\"A\"/>"), commands, &detail), -5002);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(detail, "Bad Data Type ''");
}

}  // namespace

namespace {

TEST(CommandText, NamesFromACommandLineStayNames) {
    DatabaseSchema p;
    // Put into the text unescaped, this name would close its attribute, supply another volume and
    // open a second command. Reading back exactly one command with the identical name shows that
    // quotes, angle brackets and ampersands are escaped when the text is built.
    const std::string name = "a\" volume-dir=\"etc\"><UseDatabase database-name=\"x&y";
    ASSERT_EQ(p.ParseDatabaseSchemaBuffer(schema_database_command_text(DS_DELETE_DATABSE, name, "/v'ol<")), 0)
        << p.GetErrMsg();
    ASSERT_EQ(p.m_database_schema.size(), 1u);
    EXPECT_EQ(p.m_database_schema[0].type, DS_DELETE_DATABSE);
    EXPECT_EQ(p.m_database_schema[0].database.database_name, name);
    EXPECT_EQ(p.m_database_schema[0].database.database_volume, "/v'ol<");
    // DS_MAKE_TABLE is not a database command, so the builder returns an empty string. Passing
    // that on to the parser would give -2, the code for an empty text.
    EXPECT_EQ(schema_database_command_text(DS_MAKE_TABLE, "d", "/v"), "");
}

}  // namespace
