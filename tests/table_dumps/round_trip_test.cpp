// The tagged-text, CSV and XML dumps loaded back by quarvel_dbadmin into a
// fresh volume give the same documents.
#include <gtest/gtest.h>

#include "support/dump_volume.h"

namespace {

// This tool lies under TOOLS in capitals, so ProgramPath, which builds its paths under src/tools,
// cannot be used for it.
const std::string kDBAdmin = std::string(QUARVEL_BUILD_DIR) + "/src/TOOLS/DBAdmin/quarvel_dbadmin";

// vol is the volume to be loaded, not the one that was dumped. The test below already has its map
// at the end of body and passes an empty map.
std::string loader_schema(const std::string& vol, const std::string& body, const std::string& map) {
    return "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"lib\" volume-dir=\"" + vol +
           "\" quarvel-root=\"/q\">\n" + body + map + "</LoaderSchema>\n";
}

// With "Tag", the name ID becomes the tag "#ID=" mapped to section ID. A Column entry carries no
// name from the file, only its section, so names must be in the order of the dump's columns.
std::string columns(const std::vector<std::string>& names, const std::string& tag) {
    std::string s;
    for (const std::string& n : names)
        s += tag == "Column" ? "<Column mapping-section=\"" + n + "\"/>\n"
                             : "<Tag name=\"#" + n + "=\" mapping-section=\"" + n + "\"/>\n";
    return s;
}

}  // namespace

// Each case dumps the full volume, loads the text into an empty one and compares the documents of
// both.
TEST(DumpRoundTrip, TaggedTextAndCsvLoadBackTheSameDocuments) {
    DumpVolume from;
    ASSERT_EQ(from.status, 0);
    const std::vector<std::string> user = {"ID", "TITLE", "NUM", "NOTE"};
    // schema holds the loader's description of the dump followed by its map, command is the
    // loader's option for that format, and dates says whether the two SYS dates are compared as
    // well.
    const struct {
        std::string prog;
        std::vector<std::string> args;
        std::string schema;
        std::string command;
        bool dates;
    } cases[] = {
        {"quarvel_dump_table",
         {from.vol, "lib", "BOOK", "@DOC", "euckr"},
         "<DocStructure name=\"d\" border-string=\"@DOC\">\n" + columns(user, "Tag") +
             "</DocStructure>\n<LoaderMap table=\"BOOK\" doc-structure=\"d\" file=\"dump.txt\" "
             "encoding=\"EUC-KR\"/>\n",
         "-l",
         false},
        {"quarvel_dump_table_csv",
         {"-r", "-e", "utf8", "-v", from.vol, "-d", "lib", "-t", "BOOK"},
         "<CsvStructure>\n" + columns(user, "Column") +
             "</CsvStructure>\n<LoaderMap table=\"BOOK\" file=\"dump.txt\" encoding=\"UTF-8\"/>\n",
         "-q",
         false},
    };
    for (const auto& c : cases) {
        // Zero documents still leaves the database, the schema and the empty BOOK table in place
        // for the loader to fill.
        DumpVolume to(0);
        ASSERT_EQ(to.status, 0);
        std::string out;
        ASSERT_EQ(from.run(c.prog, c.args, out), 0) << c.prog;
        // The loader runs in to.work and its schema names dump.txt without a directory, so the
        // dump has to be written there.
        WriteFileBytes(to.work + "/dump.txt", out);
        WriteFileBytes(to.work + "/load.xml", loader_schema(to.vol, c.schema, ""));
        std::string log;
        EXPECT_EQ(RunProgramIn(kDBAdmin, {c.command, "-s", "load.xml"}, to.work, "", log), 0) << log;
        const std::vector<std::string> want = DumpVolume::documents(from.vol, "lib", c.dates);
        // documents() returns an empty list when a volume cannot be opened. Without this count,
        // two failed reads would compare as equal.
        ASSERT_EQ(want.size(), 7u);
        EXPECT_EQ(DumpVolume::documents(to.vol, "lib", c.dates), want) << c.prog << "\n" << log;
    }
}

// The XML dumps, EUC-KR and UTF-8, loaded back by the XML bulk load: the
// same values, "<", "&" and the line break included (the load stamps its
// own dates, as the other loads do).
TEST(DumpRoundTrip, XmlDumpsLoadBackThroughTheXmlBulkLoad) {
    DumpVolume from;
    ASSERT_EQ(from.status, 0);
    // The first two cases differ only in the encoding argument. The third leaves its dump in a
    // file, so its standard output is not what gets loaded.
    const struct {
        std::string prog;
        std::vector<std::string> args;
        std::string file;  // the dump's file in "work"; empty: its standard output
    } cases[] = {
        {"quarvel_dump_table_xml", {from.vol, "lib", "BOOK"}, ""},
        {"quarvel_dump_table_xml", {from.vol, "lib", "BOOK", "utf8"}, ""},
        {"quarvel_dump_table_to_file", {"-f", "xml", "-v", from.vol, "-d", "lib", "-t", "BOOK"}, "BOOK.xml"},
    };
    for (const auto& c : cases) {
        // The fourth argument, if there is one, goes into the label; it tells the utf8 run from
        // the one with the default encoding.
        const std::string what = c.prog + (c.args.size() > 3 ? " " + c.args[3] : "");
        DumpVolume to(0);
        ASSERT_EQ(to.status, 0);
        std::string out;
        ASSERT_EQ(from.run(c.prog, c.args, out), 0) << what << out;
        WriteFileBytes(to.work + "/dump.xml", c.file.empty() ? out : ReadFileBytes(from.work + "/" + c.file));
        // The map names only the file, with no table or sections, so those have to come from the
        // dump itself.
        WriteFileBytes(to.work + "/load.xml",
                       "<?xml version=\"1.0\"?>\n<XMLBulkLoaderSchema database-name=\"lib\" "
                       "volume-dir=\"" +
                           to.vol +
                           "\" quarvel-root=\"/q\">\n"
                           "<XMLBulkLoaderMap file=\"dump.xml\"/>\n</XMLBulkLoaderSchema>\n");
        std::string log;
        EXPECT_EQ(RunProgramIn(kDBAdmin, {"-b", "-s", "load.xml"}, to.work, "", log), 0) << what << "\n" << log;
        const std::vector<std::string> want = DumpVolume::documents(from.vol, "lib", false);
        // Guards against two empty lists passing as equal, as in the test above.
        ASSERT_EQ(want.size(), 7u);
        EXPECT_EQ(DumpVolume::documents(to.vol, "lib", false), want) << what << "\n" << log;
    }
}
