// A database exported as document groups (UTF-8 and EUC-KR), a fresh
// volume made from the bundle's database schema file by quarvel_dbadmin,
// the data files imported into it through quarveld: the volume then holds
// the source's documents, keys and postings (dates left out: the server
// stamps its own).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "common/test_programs.h"
#include "dm/data_manager.h"
#include "support/requests.h"
#include "support/run_tool.h"
#include "support/volume_compare.h"

using namespace server_test;

namespace {

const std::string kDBAdmin = QUARVEL_BUILD_DIR "/src/TOOLS/DBAdmin/quarvel_dbadmin";

// "분류" (a section named in Korean) and "도서" (the table's alias).
const std::string kKind = "\xEB\xB6\x84\xEB\xA5\x98";
const std::string kBooks = "\xEB\x8F\x84\xEC\x84\x9C";

std::string TableCommands() {
    return "<CreateTableSchema name=\"BOOK\" use-aux-db=\"no\"><PrimaryKey sections=\"ID\"/>"
           "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
           "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
           "<BasicSection name=\"" +
           kKind +
           "\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
           "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/></CreateTableSchema>"
           "<CreateTableSchema name=\"MEMO\" use-aux-db=\"no\">"
           "<BasicSection name=\"TEXT\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/></CreateTableSchema>"
           "<CreateTable table-name=\"BOOKS\" with-schema=\"BOOK\" alias=\"" +
           kBooks + "\"/><CreateTable table-name=\"MEMOS\" with-schema=\"MEMO\"/>";
}

using Docs = std::vector<std::vector<std::pair<std::string, std::string>>>;

// Korean and English text and keys, & < > as stored, an entity's text
// kept as text, values over several lines, with outer blanks and empty.
const Docs kBookDocs = {
    {{"ID", "k1"},
     {"TITLE", "한국어 제목 Korean title"},
     {kKind, "소설"},
     {"BODY", "first line\nsecond <line> & more > end\n마지막 줄"}},
    {{"ID", "e2"}, {"TITLE", "English title"}, {kKind, "역사 history"}, {"BODY", "a &amp; b, written so"}},
    {{"ID", "a3"}, {"TITLE", "x < y"}, {kKind, ""}, {"BODY", "<b>bold</b> and plain\n"}},
    {{"ID", "가나"}, {"TITLE", "  blanks at both ends  "}, {kKind, "한글 키"}, {"BODY", "one\n\ntwo"}},
};
const Docs kMemoDocs = {{{"TEXT", "memo one"}}, {{"TEXT", "메모 둘\nsecond line & <more>"}}};

int Append(const Volume& v, const std::string& table, const Docs& docs) {
    DataManager dm(v.db, true);
    int rc = dm.OpenDatabase("db");
    if (rc == 0) rc = dm.OpenTable(table, true);
    for (const auto& d : docs) {
        std::vector<section_t> sections;
        for (const auto& [name, value] : d) sections.emplace_back(name, value);
        q_rec_t id = 0;
        if (rc == 0) rc = dm.OnlineAppendDocument(sections, id);
    }
    if (rc == 0) rc = dm.CloseTable();
    const int closed = dm.CloseDatabase();
    return rc != 0 ? rc : closed;
}

// The bundle's database schema file as the Makefile's substitution makes
// it, the volume directory being `volume`.
std::string SchemaFile(const std::string& bundle, const std::string& volume) {
    std::string text = ReadFileBytes(bundle + "/distdir/create.schema.xml-dist");
    const std::pair<std::string, std::string> words[] = {{"$INSTALL_ROOT/volume", volume}, {"$INSTALL_ROOT", bundle}};
    for (const auto& [word, value] : words)
        for (size_t at; (at = text.find(word)) != std::string::npos;) text.replace(at, word.size(), value);
    const std::string path = bundle + "/schema/create.schema.xml";
    WriteFileBytes(path, text);
    return path;
}

TEST(ImportRoundTrip, ExportedDocumentGroupsImportIntoAFreshVolume) {
    for (const std::string encoding : {"-u", ""}) {
        SCOPED_TRACE(encoding.empty() ? "euc-kr" : "utf-8");
        Volume source(2);
        ASSERT_EQ(CreateTables(source, TableCommands()), 0);
        ASSERT_EQ(Append(source, "BOOKS", kBookDocs), 0);
        ASSERT_EQ(Append(source, "MEMOS", kMemoDocs), 0);

        std::vector<std::string> args = {ToolPath("quarvel_export"), "-v", source.db, "-b",
                                         source.dir.path(),          "-f", "xml"};
        if (!encoding.empty()) args.push_back(encoding);
        const Output exported = server_test::RunTool(args);
        ASSERT_EQ(exported.status, 0) << exported.out;
        const std::string bundle = source.dir.file("db");

        Volume fresh(5);  // as in the server test: room for requests in quick succession
        std::string out, err;
        ASSERT_EQ(RunProgramAt(kDBAdmin, {"-cf", "-s", SchemaFile(bundle, fresh.db)}, out, "", bundle, &err), 0)
            << out << err;
        {
            Server server(fresh);
            ASSERT_TRUE(server.WaitReady()) << server.Drain();
            ASSERT_EQ(RunProgramAt(
                          ToolPath("quarvel_import"),
                          {"-ip=127.0.0.1", "-port=" + std::to_string(fresh.port), "-f=data/*.xml", "-execute", "-nc"},
                          out, "", bundle),
                      0)
                << out;
            EXPECT_NE(out.find("\t insert : [try-4, success-4, fail-0]\n"), std::string::npos) << out;
            EXPECT_NE(out.find("\t insert : [try-2, success-2, fail-0]\n"), std::string::npos) << out;
            EXPECT_EQ(server.Stop(SIGUSR1).status, 0);
        }
        VolumeCompareOptions options;
        options.dates = false;
        EXPECT_EQ(CompareVolumes(source.db, "db", fresh.db, "db", options), "");
    }
    RemoveSegments();
}

// Values that hold the document-group markup are exported as they are, with
// a warning naming each of them and every reason; the import counts each
// document that cannot be read whole as failed and names it, stores no cut
// document and ends non-zero.
TEST(ImportRoundTrip, ValuesHoldingMarkupAreNamedAndNeverStoredCut) {
    Volume source(2);
    ASSERT_EQ(CreateTables(source, TableCommands()), 0);
    const auto book = [](const std::string& id, const std::string& title, const std::string& body) {
        return std::vector<std::pair<std::string, std::string>>{
            {"ID", id}, {"TITLE", title}, {kKind, "k"}, {"BODY", body}};
    };
    ASSERT_EQ(Append(source, "BOOKS",
                     {book("a1", "plain", "whole"), book("b2", "t", "a</BODY>b"), book("c3", "x</DOCUMENT>y", "c"),
                      book("d4", "t", "c<!--d"), book("e5", "t", "g</BODY><!--"),
                      book("f6", "t", "x</DOCUMENT></DOCGRP>y"), book("g7", "after", "the group's end")}),
              0);
    const Output exported = server_test::RunTool(
        {ToolPath("quarvel_export"), "-v", source.db, "-b", source.dir.path(), "-f", "xml", "-u", "-t", "BOOKS"});
    EXPECT_EQ(exported.status, 2) << exported.out;
    const struct {
        const char* key;
        const char* section;
        const char* reasons;
    } warned[] = {
        {"b2", "BODY", "holds the section's end tag"},
        {"c3", "TITLE", "holds a line with a document or group marker"},
        {"d4", "BODY", "holds \"<!--\""},
        {"e5", "BODY", "holds the section's end tag; holds \"<!--\""},
        {"f6", "BODY", "holds a line with a document or group marker"},
    };
    for (const auto& w : warned)
        EXPECT_NE(exported.out.find(std::string("\nWARNING : table[BOOKS] key[") + w.key + "] section[" + w.section +
                                    "] " + w.reasons + "\n"),
                  std::string::npos)
            << w.key << "\n"
            << exported.out;
    const std::string bundle = source.dir.file("db");

    // A section the table's schema lacks, in a file of its own.
    WriteFileBytes(bundle + "/data/unknown.xml",
                   "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DOCGRP>\n<DOCUMENT action=\"insert\" "
                   "table=\"BOOKS\">\n<ID>u1</ID>\n<COLOR>red</COLOR>\n</DOCUMENT>\n</DOCGRP>\n");

    Volume fresh(5);
    std::string out, err;
    ASSERT_EQ(RunProgramAt(kDBAdmin, {"-cf", "-s", SchemaFile(bundle, fresh.db)}, out, "", bundle, &err), 0)
        << out << err;
    {
        Server server(fresh);
        ASSERT_TRUE(server.WaitReady()) << server.Drain();
        const std::vector<std::string> common = {"-ip=127.0.0.1", "-port=" + std::to_string(fresh.port),
                                                 "-f=data/*.xml", "-nc"};
        // The check pass stops at the first such document: nothing is stored.
        std::vector<std::string> args = common;
        EXPECT_EQ(RunProgramAt(ToolPath("quarvel_import"), args, out, "", bundle), 1) << out;
        EXPECT_NE(out.find("ERROR [2 : text outside the sections [b]"), std::string::npos) << out;
        EXPECT_EQ(out.find("document(s) checked"), std::string::npos) << out;
        // Executed under -o: every document that cannot be read whole is
        // counted as failed and named; the whole ones are stored.
        args.insert(args.end(), {"-EXECUTE", "-o", "-p"});
        EXPECT_EQ(RunProgramAt(ToolPath("quarvel_import"), args, out, "", bundle), 1) << out;
        EXPECT_NE(out.find("\t insert : [try-6, success-1, fail-5]\n"), std::string::npos) << out;
        for (int n = 2; n <= 6; ++n)
            EXPECT_NE(out.find("ERROR(READ)-[" + std::to_string(n) +
                               "] : file[data/BOOKS.export.000000001.xml] : "
                               "the document cannot be read whole\n"),
                      std::string::npos)
                << n << "\n"
                << out;
        EXPECT_NE(out.find(" holds text beside </DOCUMENT>\n"), std::string::npos) << out;
        EXPECT_NE(out.find("holds text after </DOCGRP>"), std::string::npos) << out;
        EXPECT_NE(out.find("INSERT(BOOKS)-1 : [a1]"), std::string::npos) << out;
        EXPECT_EQ(out.find("INSERT(BOOKS)-7"), std::string::npos) << out;
        EXPECT_NE(out.find("ERROR [1] : section[COLOR] is not in the schema of table[BOOKS]\n"), std::string::npos)
            << out;
        EXPECT_NE(out.find("ERROR(READ)-[1] : file[data/unknown.xml] : the document cannot be read whole\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(server.Stop(SIGUSR1).status, 0);
    }
    // The administration tool's XML bulk load of the same file, forced:
    // the cut documents are named and counted out, and the comment that
    // does not end stops the load.
    Volume bulk(2);
    ASSERT_EQ(RunProgramAt(kDBAdmin, {"-cf", "-s", SchemaFile(bundle, bulk.db)}, out, "", bundle, &err), 0)
        << out << err;
    WriteFileBytes(bundle + "/bulk.xml",
                   "<?xml version=\"1.0\"?>\n<XMLBulkLoaderSchema database-name=\"db\" volume-dir=\"" + bulk.db +
                       "\" quarvel-root=\"/q\">\n<XMLBulkLoaderMap table=\"BOOKS\" "
                       "file=\"data/BOOKS.export.000000001.xml\"/>\n</XMLBulkLoaderSchema>\n");
    EXPECT_EQ(RunProgramAt(kDBAdmin, {"-bf", "-s", bundle + "/bulk.xml"}, out, "", bundle, &err), 255) << out << err;
    EXPECT_NE(out.find("ERROR [2 : text outside the sections [b]: the document cannot be read whole"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("ERROR : document (3) of file[data/BOOKS.export.000000001.xml] cannot be read whole: line "),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Can't insert xml doc"), std::string::npos) << out;
    RemoveSegments();
}

}  // namespace
