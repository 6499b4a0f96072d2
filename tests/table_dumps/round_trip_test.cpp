// The tagged-text and CSV dumps loaded back by quarvel_dbadmin into a fresh
// volume give the same documents.
#include <gtest/gtest.h>

#include "support/dump_volume.h"

namespace {

std::string loader_schema(const std::string& vol, const std::string& body, const std::string& map) {
    return "<?xml version=\"1.0\"?>\n<LoaderSchema database-name=\"lib\" volume-dir=\"" + vol +
           "\" quarvel-root=\"/q\">\n" + body + map + "</LoaderSchema>\n";
}

std::string columns(const std::vector<std::string>& names, const std::string& tag) {
    std::string s;
    for (const std::string& n : names)
        s += tag == "Column" ? "<Column mapping-section=\"" + n + "\"/>\n"
                             : "<Tag name=\"#" + n + "=\" mapping-section=\"" + n + "\"/>\n";
    return s;
}

}  // namespace

TEST(DumpRoundTrip, TaggedTextAndCsvLoadBackTheSameDocuments) {
    DumpVolume from;
    ASSERT_EQ(from.status, 0);
    const std::vector<std::string> user = {"ID", "TITLE", "NUM", "NOTE"};
    const struct {
        std::string prog;
        std::vector<std::string> args;
        std::string schema;
        std::string command;
        bool dates;
    } cases[] = {
        {"quarvel_dump_table", {from.vol, "lib", "BOOK", "@DOC", "euckr"},
         "<DocStructure name=\"d\" border-string=\"@DOC\">\n" + columns(user, "Tag") + "</DocStructure>\n<LoaderMap table=\"BOOK\" doc-structure=\"d\" file=\"dump.txt\" "
                                    "encoding=\"EUC-KR\"/>\n",
         "-l", false},
        {"quarvel_dump_table_csv", {"-r", "-e", "utf8", "-v", from.vol, "-d", "lib", "-t", "BOOK"},
         "<CsvStructure>\n" + columns(user, "Column") +
             "</CsvStructure>\n<LoaderMap table=\"BOOK\" file=\"dump.txt\" encoding=\"UTF-8\"/>\n",
         "-q", false},
    };
    for (const auto& c : cases) {
        DumpVolume to(0);
        ASSERT_EQ(to.status, 0);
        std::string out;
        ASSERT_EQ(from.run(c.prog, c.args, out), 0) << c.prog;
        WriteFileBytes(to.work + "/dump.txt", out);
        WriteFileBytes(to.work + "/load.xml", loader_schema(to.vol, c.schema, ""));
        std::string log;
        EXPECT_EQ(RunProgramIn(std::string(QUARVEL_BUILD_DIR) + "/src/TOOLS/DBAdmin/quarvel_dbadmin",
                               {c.command, "-s", "load.xml"}, to.work, "", log),
                  0)
            << log;
        const std::vector<std::string> want = DumpVolume::documents(from.vol, "lib", c.dates);
        ASSERT_EQ(want.size(), 7u);
        EXPECT_EQ(DumpVolume::documents(to.vol, "lib", c.dates), want) << c.prog << "\n" << log;
    }
}
