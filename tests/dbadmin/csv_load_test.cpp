// The CSV load (-q) run through the tool: console texts, the force option,
// the run-log summary per table and what is stored.
#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "dm/data_manager.h"
#include "share/iconv_str.h"
#include "support/load_volume.h"

namespace {

const std::string kHash80(80, '#');

std::string csv_schema(LoadVolume& v) {
    return v.schema("csv.xml",
                    "<?xml version=\"1.0\"?>\n"
                    "<LoaderSchema database-name=\"lib\" volume-dir=\"" +
                        v.vol +
                        "\" quarvel-root=\"/q\">\n"
                        "  <CsvStructure>\n"
                        "    <Column mapping-section=\"ID\"/>\n"
                        "    <Column mapping-section=\"TITLE\"/>\n"
                        "  </CsvStructure>\n"
                        "  <LoaderMap table=\"books\" file=\"data/?.csv\" encoding=\"UTF-8\"/>\n"
                        "  <LoaderMap table=\"books\" file=\"euc/k.csv\" encoding=\"EUC-KR\"/>\n"
                        "</LoaderSchema>\n");
}

// Two UTF-8 files and one EUC-KR file for "books"; b.csv repeats the key 1
// and has a record with four fields.
void write_files(LoadVolume& v) {
    v.data("data/a.csv", "1,first\n2,\"quoted, \"\"title\"\"\"\n");
    v.data("data/b.csv", "3,third\n1,dup\n4,x,y,z\n5,last");
    mkdir((v.work + "/euc").c_str(), 0755);
    std::string euc;
    UTF8_TO_EUCKR("6,한국어 제목\n", euc);
    v.data("euc/k.csv", euc);
}

}  // namespace

TEST(DBAdminCsvLoad, ForcedLoadSkipsBadRecordsAndSummarisesTheTable) {
    LoadVolume v;
    write_files(v);
    const std::string schema = csv_schema(v);
    std::string out;
    ASSERT_EQ(v.run({"-qf", "-s", schema}, out), 0) << out;
    EXPECT_EQ(out,
              "loading data/a.csv into books ... 2\n"
              "loading data/b.csv into books ... " +
                  kHash80 + "\nERROR(-5403): Duplicated primary key error\n   - primary key[1]\n" + kHash80 +
                  "\n\n"
                  "\n==[Dump sections]========================================\n"
                  "[ID](1):[1]\n[TITLE](3):[dup]\n" +
                  std::string(57, '=') +
                  "\n"
                  "\nERROR : Found Too many fields ...\nline : 3\n"
                  "\n==[Dump fields]========================================\n"
                  "[1] : 4\n[2] : x\n[3] : y\n" +
                  std::string(57, '=') +
                  "\n4\n"
                  "loading euc/k.csv into books ... 1\n"
                  "Successful!!!\n\n");
    const std::string log = undated(ReadFileBytes(v.vol + "/qdbadmin.log"));
    const std::string record = std::string(57, '#') + "\n[ <date> ]\nPROCESS CSV LOADER SCHEMA FILE(" + schema + ")\n" +
                               std::string(57, '#') + "\n" +
                               "\n Total documents in 'books' table : 7\n"
                               " Time for loading documents in 'books' table : <time>\n" +
                               std::string(57, '-') + "\n  TOTAL LOADING TIME(" + schema + ") = <time>\n" +
                               "[ <date> ] Finish Time\n" + std::string(57, '-') + "\n";
    ASSERT_GE(log.size(), record.size());
    EXPECT_EQ(log.substr(log.size() - record.size()), record);
    EXPECT_EQ(v.documents(),
              (std::vector<std::string>{"ID=1|TITLE=first|IMAGE=|not indexed",
                                        "ID=2|TITLE=quoted, \"title\"|IMAGE=|not indexed",
                                        "ID=3|TITLE=third|IMAGE=|not indexed", "ID=5|TITLE=last|IMAGE=|not indexed",
                                        "ID=6|TITLE=한국어 제목|IMAGE=|not indexed"}));
    EXPECT_NE(access((v.vol + "/_db.load.books").c_str(), F_OK), 0);
}

TEST(DBAdminCsvLoad, WithoutForceTheFirstBadRecordStopsTheLoad) {
    struct Case {
        std::string b_csv;
        std::string report;  // a piece of the output
        size_t stored;
    } cases[] = {
        {"3,third\n1,dup\n", "ERROR(-5403): Duplicated primary key error\n", 3},
        {"3,third\n4,x,y,z\n", "ERROR : Found Too many fields ...\nline : 2\n", 3},
        // One field too many, an unquoted comma in the last column, is not
        // dropped: the record fails.
        {"3,third\n4,one, two\n", "ERROR : Found Too many fields ...\nline : 2\n", 3},
        // A record without its key fails the document check (no frame).
        {"\n", "\nERROR(-5220): ", 2},
    };
    for (const Case& c : cases) {
        LoadVolume v;
        write_files(v);
        v.data("data/b.csv", c.b_csv);
        std::string out;
        EXPECT_EQ(v.run({"-q", "-s", csv_schema(v)}, out), 255) << out;
        EXPECT_NE(out.find(c.report), std::string::npos) << out;
        EXPECT_EQ(out.find("Successful!!!"), std::string::npos);
        EXPECT_EQ(v.documents().size(), c.stored) << out;
        // The table being loaded keeps its job lock file.
        EXPECT_EQ(ReadFileBytes(v.vol + "/_db.load.books"), "LOCKFILE : for loading bulk csv documents");
    }
}

TEST(DBAdminCsvLoad, ColumnForASectionTheTableLacksStopsBeforeAnyFile) {
    LoadVolume v;
    write_files(v);
    std::string text = ReadFileBytes(csv_schema(v));
    text.replace(text.find("\"TITLE\""), 7, "\"NOPE\"");
    const std::string schema = v.schema("csv.xml", text);
    std::string out;
    EXPECT_EQ(v.run({"-q", "-s", schema}, out), 255);
    EXPECT_EQ(out, kHash80 + "\nERROR in loader schema file '" + schema + "'\n" +
                       "ERROR(-5041): Not exist section name\n   - <csvStructure mapping-section='NOPE'\n" + kHash80 +
                       "\n\n");
    EXPECT_TRUE(v.documents().empty());
}

TEST(DBAdminCsvLoad, VolumeHeldByAServerIsRefused) {
    LoadVolume v;
    write_files(v);
    std::string out;
    EXPECT_EQ(v.runHolding("_db.lock", {"-qf", "-s", csv_schema(v)}, out), 255);
    EXPECT_EQ(out, "WARNING!!! Please check If Your Server Is \"On\" State ... \n");
    EXPECT_TRUE(v.documents().empty());
}

// The CSV load checks its table as the tagged-text load does: a count that
// no keys back (a load that died before its keys reached the file) is
// refused before any record is stored.
TEST(DBAdminCsvLoad, TableWhoseCountAndKeysDisagreeIsRefused) {
    LoadVolume v;
    write_files(v);
    {
        DataManager dm(v.vol, false);
        ASSERT_EQ(dm.OpenDatabase("lib"), 0);
        ASSERT_EQ(dm.OpenTable("books", false), 0);
        ASSERT_EQ(dm.rm->SetDocumentCount(nullptr, dm.m_table_handler, 4), 0);
        dm.CloseTable();
        ASSERT_EQ(dm.CloseDatabase(), 0);
    }
    std::string out;
    EXPECT_EQ(v.run({"-qf", "-s", csv_schema(v)}, out), 255);
    EXPECT_EQ(out,
              kHash80 +
                  "\nERROR(-5124): Open table error\n   - table 'books' was left unfinished by a load that did not "
                  "end (4 documents counted, 0 keys, last document id 0): rebuild it with table_reset " +
                  v.vol + " lib books, then load it again\n" + kHash80 + "\n\n");
    EXPECT_EQ(v.tally().count, 4u);
    EXPECT_TRUE(v.documents().empty());
}

// The records are read ahead of the load: a load that stops keeps none of
// the records read past its stop, and prints none of the reader's refusals
// of them; a forced load prints every refusal at its record, whatever the
// batch the record travelled in.
TEST(DBAdminCsvLoad, RecordsReadAheadOfAStopAreNeitherStoredNorReported) {
    // 1500 records, one refusal in the 600th and one in the 700th, within
    // the reading ahead of a stop at the 600th, and one in the 1200th.
    auto file = [](const char* at600, const char* at700) {
        std::string bytes;
        for (int i = 1; i <= 1500; ++i) {
            if (i == 600)
                bytes += at600;
            else if (i == 700)
                bytes += at700;
            else if (i == 1200)
                bytes += "1200,x,y\r\n";
            else
                bytes += std::to_string(i) + ",\"t " + std::to_string(i) + "\"\r\n";
        }
        return bytes;
    };
    const std::string dup = "1,dup\n", too_many = "700,a,b\n";
    const std::string dup_report = kHash80 + "\nERROR(-5403): Duplicated primary key error\n   - primary key[1]\n" +
                                   kHash80 + "\n\n\n==[Dump sections]========================================\n" +
                                   "[ID](1):[1]\n[TITLE](3):[dup]\n" + std::string(57, '=') + "\n";
    // The reader dumps the fields read when it met one too many.
    auto too_many_report = [](int line, const std::string& first, const std::string& second, const std::string& third) {
        return "\nERROR : Found Too many fields ...\nline : " + std::to_string(line) +
               "\n\n==[Dump fields]========================================\n[1] : " + first + "\n[2] : " + second +
               "\n[3] : " + third + "\n" + std::string(57, '=') + "\n";
    };
    struct Case {
        const char* option;
        std::string bytes;
        int exit;
        std::string out;
        size_t stored;
    } cases[] = {
        {"-q", file(dup.c_str(), too_many.c_str()), 255, "loading data/a.csv into books ... " + dup_report, 599},
        {"-q", file(too_many.c_str(), dup.c_str()), 255,
         "loading data/a.csv into books ... " + too_many_report(600, "700", "a", "b"), 599},
        {"-qf", file(dup.c_str(), too_many.c_str()), 0,
         "loading data/a.csv into books ... " + dup_report + too_many_report(700, "700", "a", "b") +
             too_many_report(1200, "1200", "x", "y") + "1500\nSuccessful!!!\n\n",
         1497},
    };
    for (const Case& c : cases) {
        LoadVolume v;
        v.data("data/a.csv", c.bytes);
        const std::string schema =
            v.schema("csv.xml",
                     "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"lib\" "
                     "volume-dir=\"" +
                         v.vol +
                         "\" quarvel-root=\"/q\">\n  <CsvStructure>\n"
                         "    <Column mapping-section=\"ID\"/>\n"
                         "    <Column mapping-section=\"TITLE\"/>\n  </CsvStructure>\n"
                         "  <LoaderMap table=\"books\" file=\"data/a.csv\" encoding=\"UTF-8\"/>\n"
                         "</LoaderSchema>\n");
        std::string out;
        EXPECT_EQ(v.run({c.option, "-s", schema}, out), c.exit) << c.option;
        EXPECT_EQ(out, c.out) << c.option;
        const std::vector<std::string> docs = v.documents();
        EXPECT_EQ(docs.size(), c.stored) << c.option;
        EXPECT_EQ(std::count(docs.begin(), docs.end(), "ID=601|TITLE=t 601|IMAGE=|not indexed"), c.exit == 0 ? 1 : 0)
            << c.option;
    }
}
