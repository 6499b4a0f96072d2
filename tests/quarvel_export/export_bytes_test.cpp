// The bundle's files byte for byte on the fixture volume, in the three
// formats, and the data files' numbering and counts.
#include <gtest/gtest.h>

#include <algorithm>

#include "share/iconv_str.h"
#include "support/export_volume.h"

namespace {

// Expected texts are written in UTF-8 and converted here for files exported without -u, which hold
// EUC-KR. Texts of plain ASCII have the same bytes in both and are compared without it.
std::string euc(const std::string& utf8) {
    std::string out;
    UTF8_TO_EUCKR(utf8, out);
    return out;
}

// Opening of the expected create schema. Tabs and blank lines count, since the file is compared as
// a whole.
const std::string kSchemaHead =
    "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n\n<!-- Example QUARVEL Database Schema file -->\n"
    "<!-- data-type: QINT, QFLOAT, QBOOL, QDATE, QSTRING, QBLOB, QCHAR -->\n"
    "<!-- All value is case-insensitive. -->\n\n<DatabaseSchema>\n\t<CreateDatabase database-name=\"lib\"\n"
    "\t\tvolume-dir=\"$INSTALL_ROOT/volume\" />\n\n";

// Expected definition of one table schema. The name is used twice, for the schema and for its
// stopword file. The three section arguments are finished lines put in as they are; an empty one
// leaves just its heading comment, and an empty key still gives a PrimaryKey element with empty
// sections.
std::string schema_block(const std::string& start, const std::string& key, const std::string& name,
                         const std::string& basic, const std::string& virt, const std::string& uni) {
    return "\n\t<!-- Table Schema Definitions -->\n\t<CreateTableSchema name=\"" + name + "\" " + start +
           ">\n\n\t\t<!-- Primary Key Definition -->\n\t\t<PrimaryKey sections=\"" + key +
           "\" />\n\n\t\t<!-- Stopword File Definition -->\n\t\t<Stopword file=\"$INSTALL_ROOT/stopword/stopword_" +
           name + ".txt\"/>\n\n\t\t<!-- Basic Section Definitions -->\n" + basic +
           "\n\t\t<!-- Virtual Section Definitions -->\n" + virt + "\n\t\t<!-- Union Section Definitions -->\n" + uni +
           "\t</CreateTableSchema>\n";
}

// Definitions come first, in the order book, memo, xs, and the tables that use them follow with
// ids 1 to 3. Optional attributes show up just where the fixture sets them, such as the alias of
// TITLE or the default value of BODY. This constant must stay below kSchemaHead: strings in one
// file are initialised in the order they are defined, and an earlier place would read a string not
// yet built.
const std::string kCreateSchema =
    kSchemaHead +
    schema_block("doc-type=\"plain\" alias=\"\" use-aux-db=\"no\"", "ID", "book",
                 "\t\t<BasicSection  name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\" range-start=\"0\" "
                 "range-end=\"4\"  />\n"
                 "\t\t<BasicSection  name=\"TITLE\" alias=\"" +
                     kTitleWord +
                     "\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" delimit-chars=\",;\" "
                     "use-stemming=\"yes\"  />\n"
                     "\t\t<BasicSection  name=\"PRICE\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"  />\n"
                     "\t\t<BasicSection  name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" "
                     "default-value=\"" +
                     kNoneWord +
                     "\" remove-stopword=\"yes\"  />\n"
                     "\t\t<BasicSection  name=\"COVER\" data-type=\"QBLOB\" index-type=\"DO_NOT_INDEX\"  />\n",
                 "\t\t<VirtualSection name=\"ALL\" source-section=\"TITLE BODY\" index-type=\"INDEX_BY_TOKEN\"  />\n",
                 "\t\t<UnionSection name=\"EVERY\" include-sections=\"TITLE BODY\"  />\n") +
    schema_block("doc-type=\"plain\" alias=\"\" use-aux-db=\"no\"", "", "memo",
                 "\t\t<BasicSection  name=\"TEXT\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"  />\n", "", "") +
    schema_block("doc-type=\"xml\" alias=\"\" use-aux-db=\"no\"", "", "xs",
                 "\t\t<BasicSection  name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"  />\n"
                 "\t\t<BasicSection  name=\"DOCUMENT\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"  />\n",
                 "", "") +
    "\n\t<CreateTable table-name=\"BOOKS\" with-schema=\"book\" table-id=\"1\" alias=\"" + kBookWord +
    "\" />\n\t<CreateTable table-name=\"MEMOS\" with-schema=\"memo\" table-id=\"2\" />\n"
    "\t<CreateTable table-name=\"XDOC\" with-schema=\"xs\" table-id=\"3\" />\n"
    "</DatabaseSchema>\n\n<!-- End of QUARVEL Database Schema file -->\n";

// Used for the tagged-text loader files of both the plain and the CSV bundle. The declaration says
// euc-kr even in the run with -u; there the encoding shows in the LoaderMap instead.
const std::string kLoaderHead =
    "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n\n<!-- Example QUARVEL Loader Schema file -->\n\n"
    "<LoaderSchema database-name=\"lib\"\n\t\tvolume-dir=\"$INSTALL_ROOT/volume\"\n"
    "\t\tquarvel-root=\"$QUARVEL_ROOT\">\n\n";
// Each tag is the section name between "#" and "=", exactly as it starts a line in the data files.
// The structure name is "struct_" plus the schema name, which is how loader_map refers to it.
const std::string kBookStructure =
    "\t<DocStructure name=\"struct_book\" border-string=\"@DOCUMENT\">\n"
    "\t\t<Tag name=\"#ID=\" mapping-section=\"ID\"/>\n\t\t<Tag name=\"#TITLE=\" mapping-section=\"TITLE\"/>\n"
    "\t\t<Tag name=\"#PRICE=\" mapping-section=\"PRICE\"/>\n\t\t<Tag name=\"#BODY=\" mapping-section=\"BODY\"/>\n"
    "\t\t<Tag name=\"#COVER=\" mapping-section=\"COVER\"/>\n\t</DocStructure>\n\n";
const std::string kXsStructure =
    "\t<DocStructure name=\"struct_xs\" border-string=\"@DOCUMENT\">\n"
    "\t\t<Tag name=\"#TITLE=\" mapping-section=\"TITLE\"/>\n"
    "\t\t<Tag name=\"#DOCUMENT=\" mapping-section=\"DOCUMENT\"/>\n\t</DocStructure>\n\n";
const std::string kLoaderTail = "</LoaderSchema>\n\n<!-- End of QUARVEL Loader Schema file -->\n";

// Expected map of one table to its tagged data files. The star covers the file number, so one map
// takes in BOOKS.export.000000001.dat and whatever files follow it. The blank before the first
// line break is part of the output.
std::string loader_map(const std::string& table, const std::string& schema, const std::string& encoding) {
    return "\t<LoaderMap table=\"" + table + "\" doc-structure=\"struct_" + schema +
           "\" \n\t\tfile=\"$INSTALL_ROOT/data/" + table + ".export.*.dat\" encoding=\"" + encoding + "\" />\n";
}

// The names starting with "$" stay unfilled in the exported template; the Makefile's initialize
// step replaces them with the values in environ.dat.
const std::string kConfig =
    "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n\n<!-- Example QUARVEL v3.0 Server Config file -->\n"
    "<!-- All values are case-insensitive. -->\n\n<ServerConfig>\n\t<Server ip_address=\"$IP_ADDRESS\"\n"
    "\t\tport=\"$PORT_NUMBER\"\n\t\tno_of_child=\"5\"\n\t\tquarvel_root=\"$QUARVEL_ROOT\" />\n"
    "\t<Database directory=\"$INSTALL_ROOT/volume\"\n\t\tname=\"lib\" />\n\n"
    "\t<AccessList ip=\"127.0.0.1\" />\n</ServerConfig>\n";

// Opens build.sh in every format tested here. The load commands are added after it, so it stands
// alone when no data is exported.
const std::string kCreateLine = "$QUARVEL_ROOT/bin/quarvel_dbadmin -cf -s ./schema/create.schema.xml\n";

// Expected Makefile, where loads holds the sed lines of the loader schemas. The initialize step
// turns each line of environ.dat into a sed command: $PORT_NUMBER=9000 becomes
// s/$PORT_NUMBER/9000/g. Slashes in the values must be escaped before "=" is turned into "/", or
// that separator would be escaped as well. The doubled "$" is make's way of writing one.
std::string makefile(const std::string& loads) {
    return "default: initialize\n\nall: initialize build check\n\ninitialize:\n"
           "\tsed 's/\\//\\\\\\//g' ./environ.dat | sed 's/=/\\//g' | sed 's/^/s\\//g' | sed 's/$$/\\/g/g' >  "
           "./environ2.dat\n"
           "\tsed -f ./environ2.dat ./distdir/build.sh-dist > ./build.sh\n"
           "\tsed -f ./environ2.dat ./distdir/run.sh-dist > ./run.sh\n"
           "\tsed -f ./environ2.dat ./distdir/stop.sh-dist > ./stop.sh\n"
           "\tsed -f ./environ2.dat ./distdir/config.xml-dist > ./config/config.xml\n"
           "\tsed -f ./environ2.dat ./distdir/create.schema.xml-dist > ./schema/create.schema.xml\n" +
           loads + "\n\trm -f ./environ2.dat\nbuild:\n\tsh build.sh\n\ncheck:\n\tsh run.sh\n\tsh stop.sh\n";
}

// Ends with a line break, so that the lines of several loader schemas can simply be joined.
std::string sed_line(const std::string& file) {
    return "\tsed -f ./environ2.dat ./distdir/" + file + "-dist > ./schema/" + file + "\n";
}

// Holds what the formats treat differently: quotes, a line break, angle brackets, an ampersand and
// a "#". CSV doubles the quotes, while plain text and XML write the value as it is. The "#" is not
// at the start of a line, so it can't be taken for a tag.
const std::string kBody = "a \"quoted\" line\nand <more> & #more";

// Gives each test a fresh volume in which BOOKS has two documents and MEMOS is empty. XDOC gets
// nothing here because the volume already comes with records for it. Tests add what else they need
// before they call run, then read the written files through v.bundle.
class ExportBytes : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a volume
        // that was not built.
        ASSERT_EQ(v.status, 0);
        // The larger key goes in first, so an export that lists b1 before b2 shows ordering by key
        // and not by insertion. COVER is left out of both documents and has to come back as an
        // empty value.
        ASSERT_EQ(v.add("BOOKS", {{{"ID", "b2"}, {"TITLE", "Second"}, {"PRICE", "20"}, {"BODY", "two"}},
                                  {{"ID", "b1"}, {"TITLE", "First " + kBookWord}, {"PRICE", "10"}, {"BODY", kBody}}}),
                  0);
    }
    // Exports with the arguments after -v; the console output.
    std::string run(std::vector<std::string> args, int want = 0) {
        // The list is a copy, so the volume argument can be put in front without touching the
        // caller's. The expected status is 0 unless given; runs that write BOOKS as tagged text
        // pass 2 because of the COVER warnings.
        args.insert(args.begin(), {"-v", v.vol});
        std::string out;
        EXPECT_EQ(v.run(args, out), want) << out;
        return out;
    }
    ExportVolume v;
};

// Compares the whole bundle in the default format, which is tagged text in EUC-KR. The run ends
// with status 2 and still has to write every file checked here.
TEST_F(ExportBytes, PlainBundle) {
    ASSERT_EQ(v.add("MEMOS", {{{"TEXT", "memo"}}}), 0);
    // The QBLOB values cannot be carried by tagged text.
    const std::string out = run({}, 2);
    // Document b1 was added without a COVER and is reported all the same.
    EXPECT_NE(out.find("\nWARNING : table[BOOKS] key[b1] section[COVER] is a QBLOB value"), std::string::npos) << out;
    EXPECT_EQ(v.bundle("distdir/create.schema.xml-dist"), euc(kCreateSchema));
    // All structures come first, then a blank line, then one map for each table in the order of
    // the table ids.
    EXPECT_EQ(v.bundle("distdir/load.schema.xml-dist"),
              kLoaderHead + kBookStructure +
                  "\t<DocStructure name=\"struct_memo\" border-string=\"@DOCUMENT\">\n"
                  "\t\t<Tag name=\"#TEXT=\" mapping-section=\"TEXT\"/>\n\t</DocStructure>\n\n" +
                  kXsStructure + "\n" + loader_map("BOOKS", "book", "euc-kr") + loader_map("MEMOS", "memo", "euc-kr") +
                  loader_map("XDOC", "xs", "euc-kr") + kLoaderTail);
    EXPECT_EQ(v.bundle("distdir/config.xml-dist"), kConfig);
    EXPECT_EQ(v.bundle("distdir/build.sh-dist"),
              kCreateLine + "$QUARVEL_ROOT/bin/quarvel_dbadmin -li -s ./schema/load.schema.xml\n");
    EXPECT_EQ(v.bundle("distdir/run.sh-dist"),
              "$QUARVEL_ROOT/bin/quarveld -D ./config/config.xml\n"
              "$QUARVEL_ROOT/bin/quarveld_check $PORT_NUMBER $IP_ADDRESS\n");
    EXPECT_EQ(v.bundle("distdir/stop.sh-dist"), "sleep 2\n$QUARVEL_ROOT/bin/quarveld_stop ./config/config.xml\n");
    // The last line has no line break after it.
    EXPECT_EQ(v.bundle("environ.dat"),
              "$INSTALL_ROOT=/home/demo/lib\n$QUARVEL_ROOT=/home/demo/quarvel\n$IP_ADDRESS=127.0.0.1\n"
              "$PORT_NUMBER=9000");
    EXPECT_EQ(v.bundle("Makefile"), makefile(sed_line("load.schema.xml")));
    // One stop word to a line, in EUC-KR like the schema.
    EXPECT_EQ(v.bundle("stopword/stopword_book.txt"), "the\n" + euc(kAndWord) + "\n");
    EXPECT_EQ(v.bundle("stopword/stopword_memo.txt"), "");
    // A document starts with the border line and ends with a blank one. The line break inside BODY
    // is written as it is, so a value can run over several lines up to the next tag.
    EXPECT_EQ(v.bundle("data/BOOKS.export.000000001.dat"),
              euc("@DOCUMENT\n#ID=b1\n#TITLE=First " + kBookWord + "\n#PRICE=10\n#BODY=" + kBody +
                  "\n#COVER=\n\n@DOCUMENT\n#ID=b2\n#TITLE=Second\n#PRICE=20\n#BODY=two\n#COVER=\n\n"));
    EXPECT_EQ(v.bundle("data/MEMOS.export.000000001.dat"), "@DOCUMENT\n#TEXT=memo\n\n");
    const std::string xdoc = v.bundle("data/XDOC.export.000000001.dat");
    // XDOC is compared in part: its first record must open with the record id, and the title must
    // be there in EUC-KR.
    EXPECT_EQ(xdoc.find("@DOCUMENT\n#SYS.RECID=1\n"), 0u) << xdoc;
    EXPECT_NE(xdoc.find("#TITLE=root " + euc(kBookWord) + "\n"), std::string::npos) << xdoc;
    // The message starts with a carriage return so that it overwrites the progress line on a
    // terminal. The number after the table name is the count of documents written.
    EXPECT_NE(out.find("\rtable[BOOKS:2] was dumped to file[" + v.base + "/lib/data/BOOKS.export.000000001.dat]\n"),
              std::string::npos)
        << out;
}

// Runs with -u, so the expected texts are compared without euc. CSV carries the QBLOB column, and
// the run ends with 0 where plain text gives 2. Each plain schema gets a loader file of its own.
TEST_F(ExportBytes, CsvBundleWithTwoSchemas) {
    ASSERT_EQ(v.add("MEMOS", {{{"TEXT", "memo \"one\""}}}), 0);
    run({"-f", "csv", "-u"});
    const std::string head =
        "<?xml version=\"1.0\" ?>\n\n<LoaderSchema database-name=\"lib\"\n\t\tvolume-dir=\"$INSTALL_ROOT/volume\"\n"
        "\t\tquarvel-root=\"$QUARVEL_ROOT\">\n\n\t<csvStructure>\n";
    // The data has no header line, so the order of the Column elements is what ties a field to its
    // section. It must match the order in which the fields are written.
    EXPECT_EQ(v.bundle("distdir/load.book.schema.xml-dist"),
              head +
                  "\t\t<Column mapping-section=\"ID\"/>\n\t\t<Column mapping-section=\"TITLE\"/>\n"
                  "\t\t<Column mapping-section=\"PRICE\"/>\n\t\t<Column mapping-section=\"BODY\"/>\n"
                  "\t\t<Column mapping-section=\"COVER\"/>\n\t</csvStructure>\n\n"
                  "\t<LoaderMap table=\"BOOKS\"\n\t\tfile=\"$INSTALL_ROOT/data/BOOKS.export.*.csv\" "
                  "encoding=\"utf-8\" />\n" +
                  kLoaderTail);
    EXPECT_EQ(v.bundle("distdir/load.memo.schema.xml-dist"),
              head +
                  "\t\t<Column mapping-section=\"TEXT\"/>\n\t</csvStructure>\n\n"
                  "\t<LoaderMap table=\"MEMOS\"\n\t\tfile=\"$INSTALL_ROOT/data/MEMOS.export.*.csv\" "
                  "encoding=\"utf-8\" />\n" +
                  kLoaderTail);
    // The XML-type table is loaded apart, from its node records.
    EXPECT_EQ(v.bundle("distdir/load.xmltable.schema.xml-dist"),
              kLoaderHead + kXsStructure + "\n" + loader_map("XDOC", "xs", "utf-8") + kLoaderTail);
    // The xs schema gets no CSV loader file, as its only table is covered by the one just
    // compared.
    EXPECT_EQ(v.bundle("distdir/load.xs.schema.xml-dist"), "");
    // The Makefile has to fill in every loader template that build.sh uses, hence three lines here
    // against one in the plain bundle.
    EXPECT_EQ(v.bundle("Makefile"), makefile(sed_line("load.book.schema.xml") + sed_line("load.memo.schema.xml") +
                                             sed_line("load.xmltable.schema.xml")));
    // One command for each loader file. The tagged records of XDOC are loaded with -li, as in the
    // plain bundle, and the CSV files with -qw.
    EXPECT_EQ(v.bundle("distdir/build.sh-dist"),
              kCreateLine +
                  "$QUARVEL_ROOT/bin/quarvel_dbadmin -qw -s ./schema/load.book.schema.xml\n"
                  "$QUARVEL_ROOT/bin/quarvel_dbadmin -qw -s ./schema/load.memo.schema.xml\n"
                  "$QUARVEL_ROOT/bin/quarvel_dbadmin -li -s ./schema/load.xmltable.schema.xml\n");
    // Every field is quoted, numbers and empty values included. A quote inside a value is doubled,
    // and a line break stays inside its field, so one document may take more than one line.
    EXPECT_EQ(v.bundle("data/BOOKS.export.000000001.csv"),
              "\"b1\",\"First " + kBookWord +
                  "\",\"10\",\"a \"\"quoted\"\" line\nand <more> & #more\",\"\"\n"
                  "\"b2\",\"Second\",\"20\",\"two\",\"\"\n");
    EXPECT_EQ(v.bundle("data/MEMOS.export.000000001.csv"), "\"memo \"\"one\"\"\"\n");
    // Choosing CSV does not change the form of XDOC, which stays tagged text in a .dat file, but
    // -u does change its encoding.
    EXPECT_NE(v.bundle("data/XDOC.export.000000001.dat").find("#TITLE=root " + kBookWord + "\n"), std::string::npos);
}

// In this format the maps name just the files, because each DOCUMENT element carries its own table
// name. XDOC is missing from the list and is loaded through the separate xmltable schema, as with
// CSV.
TEST_F(ExportBytes, XmlBundle) {
    run({"-f", "xml"});
    EXPECT_EQ(v.bundle("distdir/load.schema.xml-dist"),
              "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n\n<!-- Example QUARVEL Loader Schema file -->\n\n"
              "<XMLBulkLoaderSchema database-name=\"lib\"\n\t\tvolume-dir=\"$INSTALL_ROOT/volume\"\n"
              "\t\tquarvel-root=\"$QUARVEL_ROOT\">\n\n\n"
              "<XMLBulkLoaderMap \n\tfile=\"$INSTALL_ROOT/data/BOOKS.export.*.xml\" />\n"
              "<XMLBulkLoaderMap \n\tfile=\"$INSTALL_ROOT/data/MEMOS.export.*.xml\" />\n"
              "</XMLBulkLoaderSchema>\n\n<!-- End of QUARVEL Loader Schema file -->\n");
    EXPECT_EQ(v.bundle("distdir/build.sh-dist"),
              kCreateLine +
                  "$QUARVEL_ROOT/bin/quarvel_dbadmin -bx -s ./schema/load.schema.xml\n"
                  "$QUARVEL_ROOT/bin/quarvel_dbadmin -li -s ./schema/load.xmltable.schema.xml\n");
    EXPECT_EQ(v.bundle("Makefile"), makefile(sed_line("load.schema.xml") + sed_line("load.xmltable.schema.xml")));
    // Values are written between the section tags without escaping, so the "<more>" and "&" of the
    // body appear as stored.
    EXPECT_EQ(v.bundle("data/BOOKS.export.000000001.xml"),
              euc("<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n\n<DOCGRP>\n\n\n"
                  "<DOCUMENT action=\"insert\" table=\"BOOKS\">\n<ID>b1</ID>\n<TITLE>First " +
                  kBookWord + "</TITLE>\n<PRICE>10</PRICE>\n<BODY>" + kBody +
                  "</BODY>\n<COVER></COVER>\n</DOCUMENT>\n"
                  "<DOCUMENT action=\"insert\" table=\"BOOKS\">\n<ID>b2</ID>\n<TITLE>Second</TITLE>\n"
                  "<PRICE>20</PRICE>\n<BODY>two</BODY>\n<COVER></COVER>\n</DOCUMENT>\n</DOCGRP>\n\n"));
    // An empty table: the declaration and the group only.
    EXPECT_EQ(v.bundle("data/MEMOS.export.000000001.xml"),
              "<?xml version=\"1.0\" encoding=\"euc-kr\"?>\n\n<DOCGRP>\n\n\n</DOCGRP>\n\n");
    // XDOC is written as a .dat file here too.
    EXPECT_NE(v.bundle("data/XDOC.export.000000001.dat"), "");
}

// With -r the creation and update dates come before the document's own sections. The offsets
// follow from the lengths: the border line takes 10 characters and "#SYS.CDATE=" 11, so the first
// date starts at 21. It is 14 long and ends at 35, where the update line begins; that date runs
// from 47 to 61. Just the first character of each date is compared.
TEST_F(ExportBytes, DatesFirstWithReuse) {
    run({"-r", "-t", "BOOKS"}, 2);
    const std::string data = v.bundle("data/BOOKS.export.000000001.dat");
    // Fatal because compare throws when its start lies beyond the end of the string, as offset 35
    // would in empty data.
    ASSERT_EQ(data.compare(0, 22, "@DOCUMENT\n#SYS.CDATE=2"), 0) << data;
    EXPECT_EQ(data.compare(35, 13, "\n#SYS.UDATE=2"), 0) << data;
    EXPECT_EQ(data.compare(61, 8, "\n#ID=b1\n"), 0) << data;
}

// Status 0 is expected although the format is plain text: with BOOKS not selected, no COVER value
// is met and nothing is reported.
TEST_F(ExportBytes, EmptyTableAndCounts) {
    // Empty: one file, the count 0.
    std::string out = run({"-t", "MEMOS"});
    EXPECT_EQ(v.bundle("data/MEMOS.export.000000001.dat"), "");
    EXPECT_NE(out.find("table[MEMOS:0] was dumped to file["), std::string::npos) << out;
    EXPECT_EQ(v.bundle("data/BOOKS.export.000000001.dat"), "");  // not selected
}

// A count of 0 still writes the schemas, the loader templates and the Makefile. The data directory
// stays empty, and build.sh creates the tables without any load command.
TEST_F(ExportBytes, CountZeroWritesNoData) {
    run({"-c", "0", "-f", "csv"});
    EXPECT_EQ(v.bundle("distdir/build.sh-dist"), kCreateLine);
    EXPECT_NE(v.bundle("distdir/load.book.schema.xml-dist"), "");
    EXPECT_NE(v.bundle("distdir/load.xmltable.schema.xml-dist"), "");
    EXPECT_EQ(v.bundle("Makefile"), makefile(sed_line("load.book.schema.xml") + sed_line("load.memo.schema.xml") +
                                             sed_line("load.xmltable.schema.xml")));
    EXPECT_EQ(ListFiles(v.base + "/lib/data"), std::vector<std::string>{});
}

// The new keys sort before and after the existing ones, giving a0, b1, b2, c9. A count of 2 must
// take a0 and b1; going by insertion it would have been b2 and b1.
TEST_F(ExportBytes, CountTakesTheFirstByKey) {
    ASSERT_EQ(v.add("BOOKS", {{{"ID", "a0"}}, {{"ID", "c9"}}}), 0);
    run({"-c", "2", "-t", "BOOKS", "-t", "XDOC"}, 2);
    const std::string data = v.bundle("data/BOOKS.export.000000001.dat");
    EXPECT_EQ(data.find("@DOCUMENT\n#ID=a0\n"), 0u) << data;
    EXPECT_NE(data.find("@DOCUMENT\n#ID=b1\n"), std::string::npos) << data;
    EXPECT_EQ(data.find("#ID=b2"), std::string::npos) << data;
    // XML-type tables are exported whole.
    EXPECT_NE(v.bundle("data/XDOC.export.000000001.dat").find("#SYS.RECID=2\n"), std::string::npos);
}

// One document more than a file holds, so the second file gets exactly one. CSV suits the count
// because these one-line values make one line for each document.
TEST(ExportFiles, AHundredThousandDocumentsAFile) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    ASSERT_EQ(v.bulk_memos(100001), 0);
    std::string out;
    // The console output is cut to 2,000 characters in the failure message, as it can be long with
    // this many documents.
    ASSERT_EQ(v.run({"-v", v.vol, "-t", "MEMOS", "-f", "csv"}, out), 0) << out.substr(0, 2000);
    const std::string first = v.bundle("data/MEMOS.export.000000001.csv");
    EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 100000);
    // The order is that of insertion: sorted as text, "10" would come before "2".
    EXPECT_EQ(first.compare(0, 8, "\"1\"\n\"2\"\n"), 0);
    EXPECT_EQ(v.bundle("data/MEMOS.export.000000002.csv"), "\"100001\"\n");
    // Once the first file is full, its closing message is followed directly by the progress line
    // of the next file.
    EXPECT_NE(out.find("\rtable[MEMOS:100000] was dumped to file[" + v.base +
                       "/lib/data/MEMOS.export.000000001.csv]\n"
                       "dumping table[MEMOS] to file[" +
                       v.base + "/lib/data/MEMOS.export.000000002.csv]"),
              std::string::npos);
    // The count in the message runs on over the files of a table: it reads 100001 after the second
    // file, not 1.
    EXPECT_NE(
        out.find("\rtable[MEMOS:100001] was dumped to file[" + v.base + "/lib/data/MEMOS.export.000000002.csv]\n"),
        std::string::npos);
}

}  // namespace
