// The dumps of an XML-type table (DataManager::DumpXml, DumpTxt) and the
// quarvel_dump_xml program around the first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common/test_files.h"
#include "support/tool_support.h"

namespace {

const char* const kNodeSections =
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"DOCUMENT\" data-type=\"QSTRING\"/>";

// "한글" in UTF-8 and in EUC-KR.
const std::string kHangulUtf8 = "\xED\x95\x9C\xEA\xB8\x80";
const std::string kHangulEuc = "\xC7\xD1\xB1\xDB";

// The text with every "한글" in EUC-KR.
std::string euc_kr(std::string s) {
    // The search starts again at the front after each replacement. It ends because the EUC-KR
    // bytes do not contain the UTF-8 ones, so npos is reached once the last match is gone. Each
    // replacement turns six bytes into four.
    for (std::size_t at; (at = s.find(kHangulUtf8)) != std::string::npos;)
        s.replace(at, kHangulUtf8.size(), kHangulEuc);
    return s;
}

// A node whose text is framed by the opening tags of its ancestors
// (`header`) and their closing tags (`tail`).
CXML_node_t node(const std::string& recid, const std::string& parent, const std::string& next, const std::string& fc,
                 const std::string& level, const std::string& title, const std::string& header, const std::string& tail,
                 const std::string& element) {
    CXML_node_t n;
    // DOCUMENT nests the element between header and tail, so the child built in SetUp holds
    // element c inside element n and is well formed by itself. SYS.PREVIOUS is fixed at 0, as no
    // node here has an earlier sibling.
    const std::pair<const char*, std::string> secs[] = {
        {"SYS.RECID", recid},
        {"SYS.PARENT", parent},
        {"SYS.PREVIOUS", "0"},
        {"SYS.NEXT", next},
        {"SYS.FIRSTCHILD", fc},
        {"SYS.LEVEL", level},
        {"TITLE", title},
        {"SYS.HEADER", header},
        {"SYS.TAIL", tail},
        {"DOCUMENT", header + "<" + element + " kind=\"x\">" + title + "</" + element + ">" + tail}};
    for (const auto& [name, value] : secs) {
        Csection_t s;
        s.section_name = name;
        s.section_value = value;
        n.sections.push_back(s);
    }
    return n;
}

// SetUp fills table T with two XML documents and leaves the plain table P empty. It keeps the id
// of each root in roots and the reproduced text at the same index in xml. Tests that run the
// program call close() first; the text dump test keeps dm open and calls it directly.
class DumpXmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir(vol.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
        ASSERT_EQ(
            MakeVolume(vol, "db",
                       {{"T", SchemaFromText(kNodeSections, true, "xs")},
                        {"P", SchemaFromText("<BasicSection name=\"BODY\" data-type=\"QSTRING\"/>", false, "ps")}},
                       true),
            0);
        dm = std::make_unique<DataManager>(vol, true);
        ASSERT_EQ(dm->OpenDatabase("db"), 0);
        ASSERT_EQ(dm->OpenTable("T", true), 0);
        // The links are numbers local to one document: node 1 names 2 as its first child, and node
        // 2 names 1 as its parent. The second document starts at 1 again, so later reads need the
        // id that the append hands back.
        std::vector<CXML_node_t> one{node("1", "0", "0", "2", "1", "first " + kHangulUtf8, "", "", "n"),
                                     node("2", "1", "0", "0", "2", "child", "<n kind=\"x\">", "</n>", "c")};
        q_rec_t id = 0;
        ASSERT_EQ(dm->OnlineAppendXMLDocument(one, 0, pNONE, id), 0) << dm->m_errmsg;
        roots.push_back(id);
        std::vector<CXML_node_t> two{node("1", "0", "0", "0", "1", "second", "", "", "n")};
        ASSERT_EQ(dm->OnlineAppendXMLDocument(two, 0, pNONE, id), 0) << dm->m_errmsg;
        roots.push_back(id);
        // The expected text comes from the library with the last three arguments empty, that is,
        // with no attribute replaced. The tests therefore check what the dump adds: the
        // declaration line, the encoding and the file names.
        for (q_rec_t r : roots) {
            std::string text;
            ASSERT_EQ(
                dm->rm->ReproduceXmlDocument(nullptr, dm->m_table_handler, dm->m_table_schema, r, text, "", "", ""), 0);
            xml.push_back(text);
        }
        // Without Korean text in the first document euc_kr() would change nothing, and the EUC-KR
        // comparison would pass even if the program converted nothing.
        ASSERT_NE(xml[0].find(kHangulUtf8), std::string::npos);
    }
    // Closes the volume before a program opens it.
    void close() { dm.reset(); }

    std::vector<std::string> files() {
        std::vector<std::string> names;
        for (const std::string& p : ListFiles(out)) names.push_back(p.substr(p.rfind('/') + 1));
        return names;
    }

    TempDir dir;
    // These initializers use dir, so dir has to be declared above them. As dm is declared later
    // still, it is destroyed before dir.
    std::string vol = dir.file("vol"), out = dir.file("out");
    std::unique_ptr<DataManager> dm;
    std::vector<q_rec_t> roots;
    std::vector<std::string> xml;
};

TEST_F(DumpXmlTest, ToolWritesEachDocumentInTheEncodingAsked) {
    close();
    std::string text;
    ASSERT_EQ(RunTool("quarvel_dump_xml", {"-v", vol, "-d", "db", "-t", "T"}, text, out), 0) << text;
    EXPECT_EQ(files(), std::vector<std::string>({"T_000000001.xml", "T_000000002.xml"}));
    EXPECT_EQ(ReadFileBytes(out + "/T_000000001.xml"), "<?xml version='1.0' encoding='UTF-8'?>\n" + xml[0]);
    EXPECT_EQ(ReadFileBytes(out + "/T_000000002.xml"), "<?xml version='1.0' encoding='UTF-8'?>\n" + xml[1]);

    // A second run overwrites; utf8 keeps the stored bytes, EUC-KR converts.
    ASSERT_EQ(RunTool("quarvel_dump_xml", {"-v", vol, "-d", "db", "-t", "T", "-o", "utf8"}, text, out), 0);
    // The declaration repeats the name as given to -o, so utf8 is not turned into UTF-8.
    EXPECT_EQ(ReadFileBytes(out + "/T_000000001.xml"), "<?xml version='1.0' encoding='utf8'?>\n" + xml[0]);
    ASSERT_EQ(RunTool("quarvel_dump_xml", {"-v", vol, "-d", "db", "-t", "T", "-o", "EUC-KR"}, text, out), 0);
    EXPECT_EQ(ReadFileBytes(out + "/T_000000001.xml"), "<?xml version='1.0' encoding='EUC-KR'?>\n" + euc_kr(xml[0]));

    // -e and -a without -s leave the documents as they are.
    ASSERT_EQ(RunTool("quarvel_dump_xml", {"-v", vol, "-d", "db", "-t", "T", "-e", "n", "-a", "kind"}, text, out), 0);
    EXPECT_EQ(ReadFileBytes(out + "/T_000000002.xml"), "<?xml version='1.0' encoding='UTF-8'?>\n" + xml[1]);
    // With all three options the attribute takes the value of the system section: the root node
    // has SYS.LEVEL 1, so its kind changes from x to 1.
    ASSERT_EQ(RunTool("quarvel_dump_xml",
                      {"-v", vol, "-d", "db", "-t", "T", "-e", "n", "-a", "kind", "-s", "SYS.LEVEL"}, text, out),
              0);
    EXPECT_NE(ReadFileBytes(out + "/T_000000002.xml").find("<n kind=\"1\">second</n>"), std::string::npos);
}

TEST_F(DumpXmlTest, ToolRefusals) {
    close();
    std::string text;
    // A plain table has no root list: no file, success.
    EXPECT_EQ(RunTool("quarvel_dump_xml", {"-v", vol, "-d", "db", "-t", "P"}, text, out), 0);
    EXPECT_TRUE(files().empty());

    // Another system section fails at the first document (-5223: 153).
    EXPECT_EQ(RunTool("quarvel_dump_xml", {"-v", vol, "-d", "db", "-t", "T", "-e", "n", "-a", "kind", "-s", "SYS.FOO"},
                      text, out),
              153);
    EXPECT_EQ(text,
              "Cannot replace system section. (SYS.LEVEL or SYS.TYPE can be allowable.)\n"
              "ERROR(-5223): Reproduce document error\n");
    EXPECT_TRUE(files().empty());

    // An exit status keeps only the low eight bits of the error number. 5124 leaves 4 when divided
    // by 256, so the status is 252; in the same way 5223 leaves 103, which gives the 153 above.
    EXPECT_EQ(RunTool("quarvel_dump_xml", {"-v", vol, "-d", "db", "-t", "NOPE"}, text, out), 256 - 5124 % 256);
    EXPECT_EQ(text, "ERROR(-5124): Open table error\n");

    const std::string usage =
        "\nusage: quarvel_dump_xml -v volume_dir -d db_name -t table_name -o output_ecnoding(default=\"UTF-8\")\n"
        "\t or quarvel_dump_xml -v volume_dir -d db_name -t table_name -o output_ecnoding(default=\"UTF-8\") "
        "-e element_name -a attribute_name -s system_section_name\n\n";
    // A missing table name, an empty one and an unknown option all end in the usage text with
    // status 1. The first entry spells out its type because the type of the whole list is deduced
    // from it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-v", vol, "-d", "db"},
                                                 {"-v", vol, "-d", "db", "-t", ""},
                                                 {"-v", vol, "-d", "db", "-t", "T", "-x", "1"}}) {
        EXPECT_EQ(RunTool("quarvel_dump_xml", args, text, out), 1);
        EXPECT_EQ(text, usage);
    }
}

TEST_F(DumpXmlTest, TaggedTextDumpNamesAndEncodesItsFiles) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The first DumpTxt call below writes to the current directory whatever prefix it gets, so the
    // test moves into out, where files() looks.
    ASSERT_EQ(::chdir(out.c_str()), 0);
    std::vector<std::string> expected;
    for (q_rec_t r : roots) {
        // The records are sorted before they are joined, since the expected file content depends
        // on their order. The counter and the record list start afresh for each root.
        std::vector<_QuarvelRecord> recs;
        unsigned counter = 1, first = 0;
        ASSERT_EQ(dm->rm->GenerateQuarvelDocument(nullptr, dm->m_table_handler, dm->m_table_schema, recs, r, counter, 1,
                                                  0, first),
                  0);
        std::sort(recs.begin(), recs.end(), compareQuarvelRecord);
        std::string t;
        for (const auto& x : recs) t += x.text;
        expected.push_back(t);
    }
    // Shows that the child node is part of the expected text, so the comparison covers more than
    // the root.
    ASSERT_NE(expected[0].find("#SYS.RECID=2\n"), std::string::npos);

    EXPECT_EQ(dm->DumpTxt("ignored/", "T", 1, 0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(dm->DumpTxt(out + "/x.", "T", 0, 1), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    // The working directory belongs to the whole process, so it is put back for the tests that run
    // afterwards.
    ASSERT_EQ(::chdir(cwd), 0);

    EXPECT_EQ(files(), std::vector<std::string>({"T_000000001.txt", "T_000000002.txt", "x.T.export.000000001.dat",
                                                 "x.T.export.000000002.dat"}));
    EXPECT_EQ(said, "dumping table[T] to file[" + out + "/x.T.export.000000001.dat]\n" + "dumping table[T] to file[" +
                        out + "/x.T.export.000000002.dat]\n");
    EXPECT_EQ(ReadFileBytes(out + "/T_000000001.txt"), expected[0]);
    EXPECT_EQ(ReadFileBytes(out + "/T_000000002.txt"), expected[1]);
    // The first document is the one with Korean text, so this is where the conversion shows.
    EXPECT_EQ(ReadFileBytes(out + "/x.T.export.000000001.dat"), euc_kr(expected[0]));

    // A file that cannot be made: -1, earlier files stay.
    EXPECT_EQ(dm->DumpTxt(out + "/missing/", "T", 1, 1), -1);
    // A table name that is no plain file name is never used as one.
    EXPECT_EQ(dm->DumpXml("../T", "UTF-8", "", "", ""), -1);
}

}  // namespace
