// The carry check: each value that the format's loader would not give back
// as stored is reported with its table, key and section, and the run ends
// with status 2; the same value in a format that carries it is not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/export_volume.h"

namespace {

struct Case {
    const char* key;
    const char* section;
    std::string value;
    const char* reported_in;  // run that reports it
    const char* carried_in;   // run that carries it
    const char* reason;
};

const std::string kEmoji = "\xF0\x9F\x98\x80";

const Case kCases[] = {
    {"c01", "BODY", "  padded", "plain", "xml", "has blanks, tabs or line breaks at its ends"},
    {"c02", "BODY", "line\r\nnext", "plain", "xml", "holds a carriage return"},
    {"c03", "BODY", "x\n@DOCUMENT y", "plain", "csv", "holds a line starting with \"@DOCUMENT\" or a tag"},
    {"c04", "BODY", "x\n#TITLE=y", "plain", "csv", "holds a line starting with \"@DOCUMENT\" or a tag"},
    {"c05", "COVER", "cover.png", "plain", "csv", "is a QBLOB value (loaded as the name of a file)"},
    {"c06", "BODY", "smile " + kEmoji, "plain", "plain-u", "holds a character EUC-KR lacks"},
    {"c07", "BODY", "a</BODY>b", "xml", "csv", "holds the section's end tag"},
    {"c08", "BODY", "a <!-- b", "xml", "csv", "holds \"<!--\""},
    {"c09", "BODY", "a\n<DOCUMENT b", "xml", "csv", "holds a line with a document or group marker"},
    {"c10", "BODY", "tab end\t", "csv", "xml", "has blanks, tabs or line breaks at its ends"},
    {"c11", "BODY", "a\rb", "csv", "xml", "holds a carriage return"},
};

TEST(CarryCheck, EachCaseReportedInOneFormatAndCarriedInAnother) {
    ExportVolume v;
    ASSERT_EQ(v.status, 0);
    std::vector<std::vector<std::pair<std::string, std::string>>> docs;
    for (const Case& c : kCases) docs.push_back({{"ID", c.key}, {c.section, c.value}});
    docs.push_back({{"ID", "c99"}, {"BODY", "x\n#OTHER=not a tag"}});  // carried everywhere
    ASSERT_EQ(v.add("BOOKS", docs), 0);

    const std::pair<const char*, std::vector<std::string>> runs[] = {
        {"plain", {}}, {"plain-u", {"-u"}}, {"xml", {"-f", "xml"}}, {"csv", {"-f", "csv"}}};
    for (const auto& [run, extra] : runs) {
        std::vector<std::string> args = {"-v", v.vol, "-t", "BOOKS", "-b", v.dir.file(run)};
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_EQ(::mkdir(v.dir.file(run).c_str(), 0755), 0);
        std::string out;
        const int rc = v.run(args, out);
        for (const Case& c : kCases) {
            const std::string line = std::string("\nWARNING : table[BOOKS] key[") + c.key + "] section[" + c.section +
                                     "] " + c.reason + "\n";
            const std::string where = std::string("key[") + c.key + "] section[" + c.section + "]";
            if (std::string(c.reported_in) == run) {
                EXPECT_NE(out.find(line), std::string::npos) << run << " " << c.key << "\n" << out;
            }
            if (std::string(c.carried_in) == run) {
                EXPECT_EQ(out.find(where), std::string::npos) << run << "\n" << out;
            }
        }
        EXPECT_EQ(out.find("key[c99] section[BODY]"), std::string::npos) << run << "\n" << out;
        // Every run meets some value it cannot carry (with -u the plain cases).
        EXPECT_EQ(rc, 2) << run << "\n" << out;
        // The files are written all the same.
        EXPECT_NE(ReadFileBytes(v.dir.file(run) + "/lib/distdir/create.schema.xml-dist"), "") << run;
    }
}

}  // namespace
