// The XML bulk loader schema: header fields, load maps and their pattern
// expansion, the parse errors with their codes, detail texts and printed
// lines, and the header dump.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "common/captured_stdout.h"
#include "common/test_files.h"
#include "loader/xml_bulk_loader_schema.h"
#include "share/iconv_str.h"

namespace {

// Writes small schema texts and data files into a temporary directory, runs the bulk loader's
// schema parser on them and checks what comes back. SchemaDir holds the files and hands out the
// path of the schema it wrote, and parse runs the parser with standard output captured. The tests
// then compare the return code and captured text with the expected ones, or look at the maps,
// encoding and error detail left in the XMLBulkLoaderSchema object. That object keeps its results
// after the parse, so the table-driven tests make a new one for each case.
const char kDecl[] = "<?xml version=\"1.0\"?>\n";
// There is no blank at either end, so a caller puts one before it and closes the tag itself. The
// dump test expects these three values back.
const char kHeader[] = "database-name=\"lib\" volume-dir=\"/v\" quarvel-root=\"/q\"";

struct SchemaDir {
    TempDir dir;
    SchemaDir() {
        // data has to exist before data/sub, since mkdir makes a single level.
        mkdir(dir.file("data").c_str(), 0755);
        mkdir(dir.file("data/sub").c_str(), 0755);
        // b.xml is written before a.xml, so files listed in the order they were made would not
        // pass for sorted ones. d.txt is there to be passed over by *.xml, and sub/c.xml to be
        // found one level further down.
        for (const char* f : {"data/b.xml", "data/a.xml", "data/sub/c.xml", "data/d.txt"})
            WriteFileBytes(dir.file(f), "<?xml encoding=\"utf8\"?>\n");
    }
    // The name is fixed, so a SchemaDir has one schema path. It is returned so that the call can
    // stand directly as the argument of parse.
    std::string write(const std::string& bytes) {
        WriteFileBytes(dir.file("schema.xml"), bytes);
        return dir.file("schema.xml");
    }
};

struct Parsed {
    int rc;
    std::string out;
};

Parsed parse(XMLBulkLoaderSchema& s, const std::string& file) {
    Parsed p{};
    // The lambda sets p.rc while the capture is running, and the printed text comes back as the
    // result, so both belong to the same run.
    p.out = CapturedStdout([&] { p.rc = s.ParseXMLBulkLoaderSchema(file); });
    return p;
}

}  // namespace

TEST(XMLBulkLoaderSchema, ParseResultsDetailsAndPrintedLines) {
    // The rows also fix how names are treated: the root and map elements are accepted in mixed
    // case, while the offending name is expected in capitals after a blank, as in target giving "
    // 'TARGET'". A database name of two blanks counts as given, so that row fails on the volume
    // with -5034 and not on the name with -5033.
    struct Case {
        const char* what;
        std::string text;  // "" writes no file at all when `missing`
        bool missing;
        int rc;
        const char* errmsg;
        const char* printed;
        // Maps read before an error stay in the list. The LOADERMAP row expects 1: the map before
        // the unknown element is kept and the one after it is not reached. The row without a
        // header also expects 1, so a failed parse does not mean an empty list.
        size_t maps;
    } cases[] = {
        {"missing file", "", true, -2, "", "", 0},
        {"empty file", "", false, -2, "", "", 0},
        {"not XML", "<a", false, -2, "", "we can't call xerces parser\n", 0},
        {"comments beside the root",
         std::string(kDecl) + "<!-- a -->\n<XMLBulkLoaderSchema " + kHeader +
             ">text<!-- b --></XMLBulkLoaderSchema>\n"
             "<!-- c -->\n",
         false, 0, "", "", 0},
        {"processing instruction", std::string(kDecl) + "<?target x?>\n<XMLBulkLoaderSchema " + kHeader + "/>\n", false,
         -5031, " 'TARGET'", "", 0},
        {"LOADERMAP inside",
         std::string(kDecl) + "<xmlbulkloaderschema " + kHeader +
             "><XmlBulkLoaderMap table=\"t\" file=\"x\"/><LOADERMAP/><XMLBULKLOADERMAP/></xmlbulkloaderschema>\n",
         false, -5031, " 'LOADERMAP'", "", 1},
        {"no header", std::string(kDecl) + "<XMLBulkLoaderSchema><XMLBulkLoaderMap/></XMLBulkLoaderSchema>\n", false,
         -5033, "XMLBulkLoaderSchema database-name", "Found errors on xml bulk loader schema\n", 1},
        {"no volume", std::string(kDecl) + "<XMLBulkLoaderSchema database-name=\"  \" quarvel-root=\"/q\"/>\n", false,
         -5034, "XMLBulkLoaderSchema volume-dir", "Found errors on xml bulk loader schema\n", 0},
        {"no root", std::string(kDecl) + "<XMLBulkLoaderSchema database-name=\"d\" volume-dir=\"/v\"/>\n", false, -5035,
         "XMLBulkLoaderSchema quarvel-root", "Found errors on xml bulk loader schema\n", 0},
    };
    for (const Case& c : cases) {
        SchemaDir d;
        // A missing file gets a path that was not written, while the "empty file" row writes zero
        // bytes. Both expect -2 with nothing printed.
        const std::string file = c.missing ? d.dir.file("none.xml") : d.write(c.text);
        XMLBulkLoaderSchema s;
        const Parsed p = parse(s, file);
        EXPECT_EQ(p.rc, c.rc) << c.what;
        EXPECT_EQ(s.GetErrMsg(), c.errmsg) << c.what;
        EXPECT_EQ(p.out, c.printed) << c.what;
        EXPECT_EQ(s.m_xml_bulk_loader_map.size(), c.maps) << c.what;
    }
}

TEST(XMLBulkLoaderSchema, DeclaredEncodingAndEucKrSchema) {
    // "테이블" in EUC-KR, as a table name of an EUC-KR schema.
    std::string euckr_table;
    // The literal is UTF-8, so the EUC-KR bytes for the schema file are made at run time.
    UTF8_TO_EUCKR("테이블", euckr_table);
    struct Case {
        std::string decl;
        std::string table;
        // Compared with case: the EUC-KR row expects "utf-8" in small letters, the other two
        // "UTF-8". The row without a declaration shows the value used when none is given.
        const char* encoding;
        const char* expected_table;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n", euckr_table, "utf-8", "테이블"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "표", "UTF-8", "표"},
        {"", "t", "UTF-8", "t"},
    };
    for (const Case& c : cases) {
        SchemaDir d;
        XMLBulkLoaderSchema s;
        const Parsed p = parse(s, d.write(c.decl + "<XMLBulkLoaderSchema " + kHeader + "><XMLBulkLoaderMap table=\"" +
                                          c.table + "\" action=\"append\"/></XMLBulkLoaderSchema>\n"));
        // A failure here ends the whole test, not just this case. The same goes for the size
        // check, which guards the index 0 below it.
        ASSERT_EQ(p.rc, 0) << c.decl << p.out;
        EXPECT_EQ(s.m_encoding, c.encoding);
        ASSERT_EQ(s.m_xml_bulk_loader_map.size(), 1u);
        const xml_bulk_loader_map_t& m = s.m_xml_bulk_loader_map[0];
        EXPECT_EQ(m.table_name, c.expected_table);
        EXPECT_EQ(m.action, "append");  // not compared with the actions here
        EXPECT_EQ(m.file_name, "");
        EXPECT_EQ(m.encoding, "");
    }
}

TEST(XMLBulkLoaderSchema, FilePatternsExpandBelowTheirDirectoryInByteOrder) {
    SchemaDir d;
    const std::string data = d.dir.file("data");
    XMLBulkLoaderSchema s;
    const Parsed p =
        parse(s, d.write(std::string(kDecl) + "<XMLBulkLoaderSchema " + kHeader + ">\n" +
                         "<XMLBulkLoaderMap table=\"T\" action=\"insert\" file=\"" + data + "/*.xml\"/>\n" +
                         "<XMLBulkLoaderMap table=\"U\" file=\"" + data + "/none*.xml\"/>\n" +
                         "<XMLBulkLoaderMap table=\"V\" file=\"" + data + "/a.xml\"/>\n" + "</XMLBulkLoaderSchema>\n"));
    ASSERT_EQ(p.rc, 0) << p.out;
    std::vector<std::string> got;
    for (const xml_bulk_loader_map_t& m : s.m_xml_bulk_loader_map)
        got.push_back(m.table_name + " " + m.action + " " + m.file_name);
    // Three maps become five. T matches a.xml, b.xml and sub/c.xml, and its table and action are
    // copied to each of them. U matches nothing and keeps its pattern as the file name. V names a
    // plain file and stays one map. U and V have no action, which leaves two blanks in a row in
    // the joined text.
    EXPECT_EQ(got, (std::vector<std::string>{"T insert " + data + "/a.xml", "T insert " + data + "/b.xml",
                                             "T insert " + data + "/sub/c.xml", "U  " + data + "/none*.xml",
                                             "V  " + data + "/a.xml"}));
}

TEST(XMLBulkLoaderSchema, DumpPrintsTheHeaderInFiveLines) {
    SchemaDir d;
    XMLBulkLoaderSchema s;
    ASSERT_EQ(parse(s, d.write(std::string(kDecl) + "<XMLBulkLoaderSchema " + kHeader + "/>\n")).rc, 0);
    // The same line of 56 marks opens and closes the dump, with the three header values between
    // them.
    const std::string hashes(56, '#');
    EXPECT_EQ(CapturedStdout([&] { s.Dump(); }), hashes +
                                                     "\ndatabase name = lib\ndatabase volume = /v\n"
                                                     "quarvel-root = /q\n" +
                                                     hashes + "\n");
}

TEST(XMLBulkLoaderSchema, ExternalEntitiesAreNotRead) {
    SchemaDir d;
    WriteFileBytes(d.dir.file("secret.txt"), "SECRET");
    XMLBulkLoaderSchema s;
    const Parsed p = parse(s, d.write(std::string(kDecl) + "<!DOCTYPE x [<!ENTITY e SYSTEM \"" +
                                      d.dir.file("secret.txt") + "\">]>\n<XMLBulkLoaderSchema " + kHeader +
                                      "><XMLBulkLoaderMap table=\"&e;\"/></XMLBulkLoaderSchema>\n"));
    // The return code is left open, since the parser may refuse the text or read it without the
    // entity. What counts is that the file's content reaches no table name; with no maps at all
    // the loop has nothing to check and the test passes.
    for (const xml_bulk_loader_map_t& m : s.m_xml_bulk_loader_map)
        EXPECT_EQ(m.table_name.find("SECRET"), std::string::npos) << p.rc << p.out;
}
