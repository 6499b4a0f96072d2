// The XML bulk index (-x) run through the tool after the XML bulk load: the
// tables the files name, indexed once each in name order, their run-log
// blocks, the job lock file that several index runs share, and the
// command's refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include "common/test_files.h"
#include "common/dictionary_keys.h"
#include "support/load_volume.h"
#include "common/lock_holder.h"
#include "support/run_dbadmin.h"

namespace {

const std::string kUtf8Decl = "<?xml version=\"1.0\" encoding=\"utf8\"?>\n";
const char kMarkerText[] = "LOCKFILE : for indexing documents(XML)";

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class XmlBulkIndex : public ::testing::Test {
protected:
    // The tool loads the dictionaries under this process's key base.
    static void SetUpTestSuite() { UseOwnDictionaryKeys(2); }
    static void TearDownTestSuite() { RemoveOwnDictionarySegments(2); }

    // Tables "a" and "b" of the book schema beside "books".
    void SetUp() override {
        const std::string create = v.schema("more.xml",
                                            "<DatabaseSchema><UseDatabase database-name=\"lib\" "
                                            "volume-dir=\"" +
                                                v.vol +
                                                "\"/>"
                                                "<CreateTable table-name=\"a\" with-schema=\"book\"/>"
                                                "<CreateTable table-name=\"b\" with-schema=\"book\"/>"
                                                "</DatabaseSchema>");
        std::string out;
        ASSERT_EQ(RunDBAdmin({"-c", "-s", create}, out), 0) << out;
    }
    std::string schema(const std::vector<std::string>& maps) {
        std::string text = "<?xml version=\"1.0\"?>\n<XMLBulkLoaderSchema database-name=\"lib\" volume-dir=\"" + v.vol +
                           "\" quarvel-root=\"" + QUARVEL_BUILD_DIR + "\">\n";
        for (const std::string& m : maps) text += "  <XMLBulkLoaderMap " + m + "/>\n";
        return v.schema("xml.xml", text + "</XMLBulkLoaderSchema>\n");
    }
    // One file of insert documents of table "a", loaded.
    std::string loaded_a() {
        v.data("data/1.xml", kUtf8Decl +
                                 "<DOCUMENT table=\"a\" action=\"insert\">\n<ID>1</ID>\n"
                                 "<TITLE>plum</TITLE>\n</DOCUMENT>\n");
        const std::string s = schema({"file=\"data/1.xml\""});
        std::string out;
        EXPECT_EQ(v.run({"-b", "-s", s}, out), 0) << out;
        return s;
    }
    std::string marker(const std::string& table) { return v.vol + "/_db.load." + table; }
    LoadVolume v;
};

}  // namespace

TEST_F(XmlBulkIndex, TablesOfAllFilesAreIndexedOnceInNameOrder) {
    // The XML table dump's layout: indented lines, "<" and "&" in values.
    v.data("data/1.xml", kUtf8Decl +
                             "<DOCGRP>\n"
                             "\t<DOCUMENT table=\"b\" action=\"insert\">\n\t<ID>1</ID>\n"
                             "\t<TITLE>red apple</TITLE>\n\t</DOCUMENT>\n"
                             "\t<DOCUMENT table=\"a\" action=\"insert\">\n\t<ID>1</ID>\n"
                             "\t<TITLE>green apple</TITLE>\n\t</DOCUMENT>\n"
                             "\t<DOCUMENT table=\"a\" action=\"insert\">\n\t<ID>2</ID>\n"
                             "\t<TITLE>apple & pie < tart</TITLE>\n\t</DOCUMENT>\n"
                             "</DOCGRP>\n");
    // Only a skip document names "books", and "b" again: both are indexed,
    // "b" once.
    v.data("data/2.xml", kUtf8Decl +
                             "<DOCUMENT table=\"books\" action=\"skip\">\n</DOCUMENT>\n"
                             "<DOCUMENT table=\"b\" action=\"delete\">\n</DOCUMENT>\n");
    const std::string s = schema({"file=\"data/1.xml\"", "file=\"data/2.xml\""});
    std::string out;
    ASSERT_EQ(v.run({"-bx", "-m", "300", "-s", s}, out), 0) << out;
    const size_t a = out.find("indexing table: a\n"), b = out.find("indexing table: b\n"),
                 books = out.find("indexing table: books\n");
    ASSERT_NE(books, std::string::npos) << out;
    EXPECT_LT(a, b);
    EXPECT_LT(b, books);
    EXPECT_EQ(out.find("indexing table: b\n", b + 1), std::string::npos) << out;
    EXPECT_EQ(v.df("a", "apple"), 2u);
    EXPECT_EQ(v.df("a", "pie"), 1u);
    EXPECT_EQ(v.df("b", "apple"), 1u);

    // One block per table in that order, between the record's header and
    // its tail; the timing lines go to the log only.
    const std::string log = undated(ReadFileBytes(v.vol + "/qdbadmin.log"));
    const std::string dashes = " " + std::string(74, '-') + "\n";
    const size_t head = log.find("PROCESS XML BULK INDEX SCHEMA FILE(" + s + ")\n");
    size_t at = head;
    for (const char* table : {"a", "b", "books"}) {
        const std::string timing = dashes + " Time for indexing documents in '" + table + "' table : <time>\n";
        const size_t next = log.find(timing);
        ASSERT_NE(next, std::string::npos) << table << "\n" << log;
        EXPECT_GT(next, at) << table;
        EXPECT_EQ(log.find(timing, next + 1), std::string::npos) << table;
        at = next;
    }
    EXPECT_GT(log.find(" TOTAL XML BULK INDEXING TIME(" + s + ") = <time>\n"), at) << log;
    EXPECT_EQ(out.find("Time for indexing"), std::string::npos);
    for (const char* table : {"a", "b", "books"}) EXPECT_FALSE(exists(marker(table))) << table;
}

TEST_F(XmlBulkIndex, NamesThatAreNoTablesOfTheDatabaseMakeNoFile) {
    for (const char* table : {"nosuch", "../x", "."}) {
        v.data("data/1.xml", kUtf8Decl + "<DOCUMENT table=\"" + table + "\" action=\"skip\">\n</DOCUMENT>\n");
        std::string out;
        EXPECT_EQ(v.run({"-x", "-m", "300", "-s", schema({"file=\"data/1.xml\""})}, out), 255) << table;
        EXPECT_NE(out.find("encoding: UTF-8 \nERROR(-5124): Open table error\n   - table name : '" +
                           std::string(table) + "'\n"),
                  std::string::npos)
            << table << out;
        EXPECT_FALSE(exists(marker(table))) << table;
        EXPECT_FALSE(exists(v.dir.file("x")));
        EXPECT_EQ(out.find("Successful!!!"), std::string::npos);
    }
}

TEST_F(XmlBulkIndex, JobLockFileLastsUntilTheLastIndexRunOnTheTableEnds) {
    const std::string s = loaded_a();
    std::string out;
    {
        // Another index run holds the file: this one indexes and leaves it.
        LockHolder other(marker("a"), true);
        ASSERT_TRUE(other.holding());
        ASSERT_EQ(v.run({"-x", "-m", "300", "-s", s}, out), 0) << out;
        EXPECT_EQ(ReadFileBytes(marker("a")), kMarkerText);
        EXPECT_EQ(v.df("a", "plum"), 1u);
        // A load of the table meanwhile is refused.
        EXPECT_EQ(v.run({"-b", "-s", s}, out), 255);
        EXPECT_NE(out.find("ERROR!! Please check other process ....\n"), std::string::npos) << out;
    }
    // The last run removes it.
    ASSERT_EQ(v.run({"-x", "-m", "300", "-s", s}, out), 0) << out;
    EXPECT_FALSE(exists(marker("a")));
    {
        // A load holds the file: the index run is refused.
        LockHolder load(marker("a"));
        ASSERT_TRUE(load.holding());
        EXPECT_EQ(v.run({"-x", "-m", "300", "-s", s}, out), 255);
        EXPECT_NE(out.find("ERROR!! Please check other process ....\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("indexing table: a"), std::string::npos) << out;
    }
}

// A job whose process ended while attached fails the build: the table's
// lines are in the record and the file stays, keeping the server off.
TEST_F(XmlBulkIndex, FailedBuildKeepsTheJobLockFile) {
    const std::string s = loaded_a();
    WriteFileBytes(v.vol + "/a.IDX.info",
                   "<?xml version=\"1.0\" encoding=\"euc-kr\" ?>\n<Attach count=\"1\"/>\n<IndexStatus>\n"
                   "\t<secname=\"ID\" status=\"finish\"/>\n\t<secname=\"TITLE\" status=\"active\"/>\n</IndexStatus>");
    std::string out;
    EXPECT_EQ(v.run({"-x", "-m", "300", "-s", s}, out), 255);
    EXPECT_NE(out.find("bulk_index_resume"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(marker("a")), kMarkerText);
    const std::string log = undated(ReadFileBytes(v.vol + "/qdbadmin.log"));
    EXPECT_NE(log.find(" Time for indexing documents in 'a' table : <time>\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" TOTAL XML BULK INDEXING TIME(" + s + ") = <time>\n"), std::string::npos) << log;
    EXPECT_EQ(v.df("a", "plum"), 0u);
}

TEST_F(XmlBulkIndex, EveryFileIsReadBeforeAnyIndexing) {
    loaded_a();
    const std::string s = schema({"file=\"data/1.xml\"", "file=\"data/none.xml\""});
    std::string out;
    EXPECT_EQ(v.run({"-x", "-m", "300", "-s", s}, out), 255);
    EXPECT_NE(out.find("file[data/none.xml] open failed....\ncan't get table names \n"), std::string::npos) << out;
    EXPECT_EQ(out.find("indexing table:"), std::string::npos) << out;
    EXPECT_EQ(v.df("a", "plum"), 0u);
}

TEST_F(XmlBulkIndex, CommandRefusalsAndEmptyRuns) {
    std::string out;
    {
        // A bad schema is reported before the volume lock is looked at.
        LockHolder server(v.vol + "/_db.lock");
        ASSERT_TRUE(server.holding());
        const std::string bad = schema({"file=\"x\"/><LoaderMap"});
        EXPECT_EQ(v.run({"-x", "-m", "300", "-s", bad}, out), 255);
        const std::string hash(80, '#');
        EXPECT_NE(out.find(hash + "\nERROR in loader schema file '" + bad +
                           "'\nERROR(-5031): Undefined element name\n   -  'LOADERMAP'\n" + hash + "\n\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(v.run({"-x", "-m", "300", "-s", schema({})}, out), 255);
        EXPECT_NE(out.find("WARNING!!! Please Check If Your Server Is \"On\" State ... \n"), std::string::npos) << out;
    }
    // No load maps, or files without documents: nothing indexed, success.
    v.data("data/1.xml", kUtf8Decl + "<DOCGRP>\n</DOCGRP>\n");
    for (const std::string& s : {schema({}), schema({"file=\"data/1.xml\""})}) {
        EXPECT_EQ(v.run({"-x", "-m", "300", "-s", s}, out), 0) << out;
        EXPECT_EQ(out.find("indexing table:"), std::string::npos) << out;
        EXPECT_NE(out.find("Successful!!!\n\n"), std::string::npos) << out;
    }
    // A volume an interrupted run left behind.
    WriteFileBytes(v.vol + "/_db.ctrl_c", "Ctrl-C's been pushed");
    EXPECT_EQ(v.run({"-x", "-m", "300", "-s", schema({})}, out), 255);
    EXPECT_NE(out.find("=====  ERROR Message  =====\nDelete your volume directory and re-create your database\n"
                       "Maybe, 'Ctrl-C' may have been pushed\n"),
              std::string::npos)
        << out;
}
