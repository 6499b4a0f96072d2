// The tagged-text loader schema: the model a file gives, the parse errors
// and the checks, with their codes and detail texts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "common/test_files.h"
#include "loader/loader_schema.h"
#include "share/iconv_str.h"

namespace {

// A directory with data files, where FILE patterns are resolved, and the
// schema files written into it.
struct SchemaDir {
    // Holds the data files and schema.xml alike. Every test makes its own SchemaDir, so no test
    // sees another's files.
    TempDir dir;
    SchemaDir() {
        // mkdir creates one level only, so "data" has to exist before "data/sub".
        mkdir(dir.file("data").c_str(), 0755);
        mkdir(dir.file("data/sub").c_str(), 0755);
        // The name a.txt stands at both levels and sub/c.txt is written before sub/a.txt, so the
        // sorted list expected later does not simply repeat the order of creation.
        for (const char* f : {"data/a.txt", "data/b.txt", "data/sub/c.txt", "data/sub/a.txt"})
            WriteFileBytes(dir.file(f), "@DOC\n");
    }
    // Each call writes the same schema.xml, so a returned path stands for the latest text only:
    // parse it before writing the next one.
    std::string write(const std::string& text) {
        std::string path = dir.file("schema.xml");
        WriteFileBytes(path, text);
        return path;
    }
    // A LOADERSCHEMA root with the three required attributes around `body`.
    std::string root(const std::string& body, const std::string& attrs = "") {
        // The XML declaration with its line break is exactly 22 characters, and the EUC-KR test
        // cuts it off with substr(22) to put its own in front; change both together. `attrs`
        // follows a closing quote directly, so it has to start with a blank.
        return "<?xml version=\"1.0\"?>\n<LOADERSCHEMA DATABASE-NAME=\"lib\" VOLUME-DIR=\"/v\" QUARVEL-ROOT=\"/q\"" +
               attrs + ">\n" + body + "</LOADERSCHEMA>\n";
    }
    // Only builds the path and creates nothing, which is why it also serves for a file that is
    // meant to be absent.
    std::string data(const std::string& rel) const { return dir.path() + "/" + rel; }
};

}  // namespace

// Element and attribute names are written in mixed case here and in capitals elsewhere, and both
// have to give the same model.
TEST(LoaderSchema, FileGivesStructuresLoadMapsAndRebuildEntries) {
    SchemaDir d;
    const std::string text =
        "<loaderSchema host=\"h\" Port=\"77x\" database-name=\"lib\" volume-dir=\"/v\" quarvel-root=\"/q\">\n"
        "  <!-- a comment -->\n"
        "  <DocStructure Name=\"Doc\" Border-String=\"@DOC\">\n"
        "    <Tag name=\"#ID=\" mapping-section=\"ID\" do-skip=\" yes \"/>\n"
        "    <Tag name=\"#A=\" mapping-section=\"A\" do-skip=\"Y\"/>\n"
        "    <Tag name=\"#B=\" mapping-section=\"B\" do-skip=\"TRUE\"/>\n"
        "    <Tag name=\"#C=\" mapping-section=\"C\" do-skip=\"1\"/>\n"
        "    <Tag name=\"#D=\" mapping-section=\"D\" do-skip=\"\"/>\n"
        "    <Tag name=\"#sys.E=\" mapping-section=\"sys.E\"/>\n"
        "  </DocStructure>\n"
        "  <LoaderMap table=\"B\" doc-structure=\"Doc\" file=\"" +
        d.data("data/*.txt") +
        "\" encoding=\"euc-kr\"/>\n"
        "  <LOADERMAP TABLE=\"A\" DOC-STRUCTURE=\"Doc\" FILE=\"" +
        d.data("data/a.txt") +
        "\" ENCODING=\"utf-8\"/>\n"
        "  <RebuildIndex table-name=\"B\"> <!-- none --> </RebuildIndex>\n"
        "  <RebuildIndex table-name=\"A\"><Section name=\"X\"/><Section name=\"Y\"/></RebuildIndex>\n"
        "</loaderSchema>\n";
    LoaderSchema s;
    ASSERT_EQ(s.ParseLoaderSchema(d.write(text)), 0) << s.GetErrMsg();
    EXPECT_EQ(s.m_encoding, "UTF-8");
    EXPECT_EQ(s.m_host_name, "h");
    // The attribute is "77x": the leading digits count and the rest is dropped without an error.
    EXPECT_EQ(s.m_port, 77);
    EXPECT_EQ(s.m_database_name, "lib");

    ASSERT_EQ(s.m_doc_struct.size(), 1u);
    const doc_struct_t& doc = s.m_doc_struct[0];
    EXPECT_EQ(doc.struct_name, "Doc");
    EXPECT_EQ(doc.border_string, "@DOC");
    // Six tags come from the file; the parser appends two more, for SYS.CDATE and SYS.UDATE, so
    // these take indexes 6 and 7.
    ASSERT_EQ(doc.tag_list.size(), 8u);
    // Only "yes" skips a tag, with outer blanks ignored: " yes " gives true, while "Y", "TRUE",
    // "1", an empty value and a missing attribute give false.
    const bool skips[] = {true, false, false, false, false, false, false, false};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(doc.tag_list[i].do_skip, skips[i]) << i;
    // A tag with "sys." in small letters is accepted, whereas "#SYS.X=" is refused with -5066 in
    // the failure cases: the reserved prefix is matched with its case.
    EXPECT_EQ(doc.tag_list[5].tag_name, "#sys.E=");
    EXPECT_EQ(doc.tag_list[6].tag_name, "#SYS.CDATE=");
    EXPECT_EQ(doc.tag_list[6].mapping_section, "SYS.CDATE");
    EXPECT_EQ(doc.tag_list[7].tag_name, "#SYS.UDATE=");

    // Every file below the directory whose relative path matches, in byte
    // order; a pattern without wildcards takes only the file itself.
    std::vector<std::string> files;
    for (const loader_map_t& m : s.m_loader_map) files.push_back(m.table_name + ":" + m.file_name + ":" + m.encoding);
    EXPECT_EQ(files, (std::vector<std::string>{
                         "B:" + d.data("data/a.txt") + ":EUC-KR", "B:" + d.data("data/b.txt") + ":EUC-KR",
                         "B:" + d.data("data/sub/a.txt") + ":EUC-KR", "B:" + d.data("data/sub/c.txt") + ":EUC-KR",
                         "A:" + d.data("data/a.txt") + ":UTF-8"}));

    ASSERT_EQ(s.m_re_idx_structs.size(), 2u);
    // An entry without Section elements stands for "all"; the blanks and the comment inside it do
    // not count as content.
    EXPECT_EQ(s.m_re_idx_structs[0].secnames, std::vector<std::string>{"all"});
    EXPECT_EQ(s.m_re_idx_structs[1].secnames, (std::vector<std::string>{"X", "Y"}));

    // The old element shows that GetTableNames replaces the list instead of adding to it. B has
    // four load maps and comes first in the file, yet the result names each table once, in sorted
    // order.
    std::vector<std::string> tables{"stale"};
    EXPECT_EQ(s.GetTableNames(tables), 0);
    EXPECT_EQ(tables, (std::vector<std::string>{"A", "B"}));
    // The result is an index into m_doc_struct, so 0 is a hit and -1 means not found.
    EXPECT_EQ(s.FindStruct("Doc"), 0);
    EXPECT_EQ(s.FindStruct("doc"), -1);
}

TEST(LoaderSchema, FileWithoutSlashIsTakenInTheWorkingDirectory) {
    SchemaDir d;
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(d.data("data").c_str()), 0);
    LoaderSchema s;
    // The result is kept and checked only after the working directory is restored: a failing
    // ASSERT returns at once and would leave the whole test process in the temporary directory.
    int rc = s.ParseLoaderSchema(
        d.write(d.root("<DOCSTRUCTURE NAME=\"d\" BORDER-STRING=\"@\"/>"
                       "<LOADERMAP TABLE=\"t\" DOC-STRUCTURE=\"d\" FILE=\"b.txt\" ENCODING=\"UTF8\"/>")));
    ASSERT_EQ(chdir(old), 0);
    ASSERT_EQ(rc, 0) << s.GetErrMsg();
    ASSERT_EQ(s.m_loader_map.size(), 1u);
    // The missing directory part is taken as ".", and it stays in the stored name.
    EXPECT_EQ(s.m_loader_map[0].file_name, "./b.txt");
}

TEST(LoaderSchema, ParseAndBasicCheckFailuresGiveTheirCodesAndDetails) {
    SchemaDir d;
    const std::string map =
        "<LOADERMAP TABLE=\"t\" DOC-STRUCTURE=\"d\" FILE=\"" + d.data("data/a.txt") + "\" ENCODING=\"UTF-8\"/>";
    // The smallest structure that passes the basic checks: a name and a border, no tags. Written
    // twice in one schema, it gives the -1 for a repeated name.
    const std::string doc = "<DOCSTRUCTURE NAME=\"d\" BORDER-STRING=\"@\"/>";
    // `detail` is compared exactly, including the leading blank of some texts and the capitals
    // given to names, as <Foo/> is reported as 'FOO'. Parse errors come before the basic checks: a
    // LOADERMAP whose pattern matches no file gives -5042 although its DOC-STRUCTURE is missing
    // too.
    struct Case {
        std::string text;
        int code;
        std::string detail;
    } cases[] = {
        {"", -2, ""},
        {"<LOADERSCHEMA><unclosed></LOADERSCHEMA>", -5001, ""},
        {"<!DOCTYPE other><LOADERSCHEMA/>", -5031, " 'OTHER'"},
        {d.root("<Foo/>"), -5031, " 'FOO'"},
        {d.root("<DOCSTRUCTURE NAME=\"d\"><BAR/></DOCSTRUCTURE>"), -5031, " 'BAR'"},
        {d.root("<REBUILDINDEX TABLE-NAME=\"t\"><TAG/></REBUILDINDEX>"), -5031, " 'TAG'"},
        {d.root("<DOCSTRUCTURE NAME=\"d\"><TAG NAME=\"#SYS.X=\" MAPPING-SECTION=\"X\"/></DOCSTRUCTURE>"), -5066,
         " '#SYS.X='"},
        {d.root("<DOCSTRUCTURE NAME=\"d\"><TAG NAME=\"#X=\" MAPPING-SECTION=\"SYS.X\"/></DOCSTRUCTURE>"), -5067,
         " 'SYS.X'"},
        {d.root(doc + doc), -1, ""},
        {d.root("<LOADERMAP TABLE=\"t\" FILE=\"" + d.data("data/*.csv") + "\"/>"), -5042,
         "LOADERMAP '" + d.data("data/*.csv") + "'"},
        {d.root("<LOADERMAP TABLE=\"t\" FILE=\"\"/>"), -5042, "LOADERMAP ''"},
        // The basic checks, the first failing one deciding.
        {"<LOADERSCHEMA VOLUME-DIR=\"/v\" QUARVEL-ROOT=\"/q\"><DOCSTRUCTURE/></LOADERSCHEMA>", -5033,
         "LoaderSchema database-name"},
        {"<LOADERSCHEMA DATABASE-NAME=\"x\" QUARVEL-ROOT=\"/q\"/>", -5034, "LoaderSchema volume-dir"},
        {"<LOADERSCHEMA DATABASE-NAME=\"x\" VOLUME-DIR=\"/v\"/>", -5035, "LoaderSchema quarvel-root"},
        {d.root("<DOCSTRUCTURE BORDER-STRING=\"@\"/>"), -5050, "DocStructure name"},
        {d.root("<DOCSTRUCTURE NAME=\"d\"/>"), -5052, "DocStructure border-string"},
        {d.root("<DOCSTRUCTURE NAME=\"d\" BORDER-STRING=\"@\"><TAG DO-SKIP=\"yes\"/></DOCSTRUCTURE>"), -5053,
         "Tag name"},
        {d.root("<DOCSTRUCTURE NAME=\"d\" BORDER-STRING=\"@\"><TAG NAME=\"#X=\"/></DOCSTRUCTURE>"), -5054,
         "mapping-section in <Tag name : '#X='>"},
        {d.root("<LOADERMAP DOC-STRUCTURE=\"d\" FILE=\"" + d.data("data/a.txt") + "\" ENCODING=\"UTF-8\"/>"), -5055,
         "<LoaderMap table=...>"},
        {d.root("<XMLBULKLOAD TABLE=\"t\" FILE=\"x.xml\"/>"), -5060, "<LoaderMap table='t' doc-structure=..>"},
        // An empty encoding is found before an undefined structure, whatever the order.
        {d.root("<LOADERMAP TABLE=\"t\" DOC-STRUCTURE=\"nope\" FILE=\"" + d.data("data/a.txt") +
                "\" ENCODING=\"UTF-8\"/><LOADERMAP TABLE=\"u\" DOC-STRUCTURE=\"d\" FILE=\"" + d.data("data/a.txt") +
                "\"/>" + doc),
         -5062, "<LoaderMap table='u' encoding=..>"},
        {d.root(doc + "<LOADERMAP TABLE=\"t\" DOC-STRUCTURE=\"d\" FILE=\"" + d.data("data/a.txt") +
                "\" ENCODING=\"euc kr\"/>"),
         -5063, "\"EUC KR\""},
        {d.root("<LOADERMAP TABLE=\"t\" DOC-STRUCTURE=\"nope\" FILE=\"" + d.data("data/a.txt") +
                "\" ENCODING=\"UTF-8\"/>"),
         -5051, "<LoaderMap doc-structure='nope'>"},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no model or error text of the case before can affect
        // the result.
        LoaderSchema s;
        EXPECT_EQ(s.ParseLoaderSchema(d.write(c.text)), c.code) << c.text;
        EXPECT_EQ(s.GetErrMsg(), c.detail) << c.text;
    }
    // The XML root gets no basic check: no database name, a bulk entry.
    LoaderSchema x;
    // The same kind of entry fails with -5060 under the LOADERSCHEMA root, where it is checked
    // like a load map.
    EXPECT_EQ(x.ParseLoaderSchema(d.write("<XMLLOADERSCHEMA><XMLBULKLOAD TABLE=\"t\" FILE=\"in/*.xml\"/>"
                                          "</XMLLOADERSCHEMA>")),
              0);
    ASSERT_EQ(x.m_loader_map.size(), 1u);
    // The pattern of a bulk entry is stored as written, neither expanded nor refused for matching
    // no file.
    EXPECT_EQ(x.m_loader_map[0].file_name, "in/*.xml");
    EXPECT_EQ(x.m_xml_bulk_load_files, std::vector<std::string>{"in/*.xml"});
    LoaderSchema missing;
    // A file that cannot be found gives the same code as the empty file in the cases above.
    EXPECT_EQ(missing.ParseLoaderSchema(d.data("none.xml")), -2);
}

// The structure name is put into the file as EUC-KR bytes, so it can equal the UTF-8 literal at
// the end only if the text was converted before its names were stored.
TEST(LoaderSchema, EucKrFirstLineConvertsTheFileToUtf8) {
    SchemaDir d;
    std::string euc;
    ASSERT_EQ(UTF8_TO_EUCKR("문서", euc), 0);
    std::string text = "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n" +
                       d.root("<DOCSTRUCTURE NAME=\"" + euc + "\" BORDER-STRING=\"@\"/>").substr(22);
    LoaderSchema s;
    ASSERT_EQ(s.ParseLoaderSchema(d.write(text)), 0) << s.GetErrMsg();
    // This names the encoding after conversion, not the declared euc-kr, and in small letters,
    // unlike the "UTF-8" of a file that declares none.
    EXPECT_EQ(s.m_encoding, "utf-8");
    ASSERT_EQ(s.m_doc_struct.size(), 1u);
    EXPECT_EQ(s.m_doc_struct[0].struct_name, "문서");
}

TEST(LoaderSchema, TableChecksCompareNamesWithTheirCase) {
    SchemaDir d;
    LoaderSchema s;
    ASSERT_EQ(
        s.ParseLoaderSchema(d.write(d.root(
            "<DOCSTRUCTURE NAME=\"d\" BORDER-STRING=\"@\">"
            "<TAG NAME=\"#ID=\" MAPPING-SECTION=\"ID\"/><TAG NAME=\"#X=\" MAPPING-SECTION=\"NOPE\" DO-SKIP=\"YES\"/>"
            "</DOCSTRUCTURE><LOADERMAP TABLE=\"Books\" DOC-STRUCTURE=\"d\" FILE=\"" +
            d.data("data/a.txt") + "\" ENCODING=\"UTF-8\"/>"))),
        0);
    // The load map names "Books", so "books" is no match.
    EXPECT_EQ(s.CheckTable({"books", "other"}), -5043);
    EXPECT_EQ(s.GetErrMsg(), "table name - Books");
    EXPECT_EQ(s.CheckTable({"Books"}), 0);
    const std::vector<std::string> sys = {"SYS.CDATE", "SYS.UDATE"};
    // The list has the two date sections but not ID, so the tag mapped to ID is the one reported.
    EXPECT_EQ(s.CheckTableSections("Books", sys), -5041);
    EXPECT_EQ(s.GetErrMsg(), "<DocStructure mapping-section='ID'");
    // NOPE is still not in the list, but its tag has DO-SKIP="YES", and the section of a skipped
    // tag need not exist.
    EXPECT_EQ(s.CheckTableSections("Books", {"SYS.CDATE", "SYS.UDATE", "ID"}), 0);
    // No load map names this table, so there is nothing to compare and the check passes, even with
    // the list that failed for Books.
    EXPECT_EQ(s.CheckTableSections("unnamed", sys), 0);
}
