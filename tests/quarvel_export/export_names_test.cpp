// Names and schema settings the bundle must carry: schema names that are
// no plain shell words in the generated scripts and Makefile, catalog names
// that cannot name a file, and the auxiliary store's segment size.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/test_files.h"
#include "common/test_programs.h"
#include "support/tool_support.h"

namespace {

// The schemas in this file share this single section and differ only in name, auxiliary flag and
// segment size.
const char* const kText = "<BasicSection name=\"TEXT\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>";

// A volume with database "db" and one table per (table, schema).
void make(const std::string& vol, const std::vector<std::pair<std::string, Q_TABLE_SCHEMA>>& tables) {
    // A failed ASSERT ends this helper only, not the test that called it.
    ASSERT_EQ(::mkdir(vol.c_str(), 0755), 0);
    ASSERT_EQ(MakeVolume(vol, "db", tables, false), 0);
}

// The defaults give a schema without an auxiliary store. The segment size is set on the structure
// after parsing, not through the section text.
Q_TABLE_SCHEMA schema(const std::string& name, bool aux = false, unsigned segment = 0) {
    Q_TABLE_SCHEMA s = SchemaFromText(kText, false, name);
    s.aux_flag = aux;
    s.df_in_segment = segment;
    return s;
}

TEST(ExportNames, SchemaNamesAreQuotedInScriptsAndMakefile) {
    TempDir dir;
    // The apostrophe, the space and the dollar sign each mean something to the shell, so an
    // unquoted name would break the script or change the file name.
    const std::string name = "it's $1";
    make(dir.file("vol"), {{"T", schema(name)}, {"U", schema("plain.name-1")}});
    std::string out;
    ASSERT_EQ(RunTool("quarvel_export", {"-v", dir.file("vol"), "-f", "csv"}, out, dir.path()), 0) << out;
    const std::string root = dir.file("db");
    const std::string build = ReadFileBytes(root + "/distdir/build.sh-dist");
    // Inside single quotes an apostrophe cannot be escaped, so the quote is closed, an escaped
    // apostrophe added and the quote reopened: it's $1 becomes 'it'\''s $1'.
    EXPECT_NE(build.find("-qw -s ./schema/load.'it'\\''s $1'.schema.xml\n"), std::string::npos) << build;
    // Letters, a dot, a hyphen and a digit need no quoting, so this name appears bare.
    EXPECT_NE(build.find("-qw -s ./schema/load.plain.name-1.schema.xml\n"), std::string::npos) << build;
    const std::string makefile = ReadFileBytes(root + "/Makefile");
    // In the Makefile the dollar sign is doubled as well. Make turns $$1 into $1, and the single
    // quotes then keep the shell from expanding it.
    EXPECT_NE(makefile.find("\tsed -f ./environ2.dat ./distdir/load.'it'\\''s $$1'.schema.xml-dist > "
                            "./schema/load.'it'\\''s $$1'.schema.xml\n"),
              std::string::npos)
        << makefile;
    // The generation runs and makes the file of that name.
    ASSERT_EQ(RunProgramAt("/usr/bin/make", {}, out, "", root), 0) << out;
    EXPECT_NE(ReadFileBytes(root + "/schema/load." + name + ".schema.xml").find("<Column mapping-section=\"TEXT\"/>"),
              std::string::npos);
    // The file on disk carries the plain name, with no quoting left in it.
    EXPECT_EQ(::access((root + "/stopword/stopword_" + name + ".txt").c_str(), F_OK), 0);
    EXPECT_NE(ReadFileBytes(root + "/schema/create.schema.xml").find("<CreateTableSchema name=\"it&apos;s $1\" "),
              std::string::npos);
}

TEST(ExportNames, NamesThatCannotNameAFileAreSkipped) {
    TempDir dir;
    // The table name holds a line break. U uses the same schema, so only the table name can be the
    // cause of the skip.
    make(dir.file("vol"), {{"T\nX", schema("s")}, {"U", schema("s")}});
    std::string out;
    // Skipping a table makes the status 1, yet the run goes on and U is exported, as the file
    // listing below shows.
    EXPECT_EQ(RunTool("quarvel_export", {"-v", dir.file("vol")}, out, dir.path()), 1);
    EXPECT_NE(out.find("WARNING : table[T\nX] of schema[s] skipped: its names cannot name the bundle's files\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(ListFiles(dir.file("db/data")), std::vector<std::string>{dir.file("db/data/U.export.000000001.dat")});
}

TEST(ExportNames, SegmentSizeOfTheAuxiliaryStore) {
    TempDir dir;
    // Three cases: an auxiliary store with its own segment size, one with size 0, and none. Only
    // the first may produce a segment-size attribute.
    make(dir.file("vol"), {{"A", schema("a", true, 500)}, {"B", schema("b", true, 0)}, {"C", schema("c")}});
    std::string out;
    ASSERT_EQ(RunTool("quarvel_export", {"-v", dir.file("vol"), "-c", "0"}, out, dir.path()), 0) << out;
    const std::string text = ReadFileBytes(dir.file("db/distdir/create.schema.xml-dist"));
    EXPECT_NE(text.find("<CreateTableSchema name=\"a\" doc-type=\"plain\" alias=\"\" use-aux-db=\"yes\" "
                        "segment-size=\"500\">\n"),
              std::string::npos)
        << text;
    // 1000, the reader's default, is left out.
    EXPECT_NE(text.find("<CreateTableSchema name=\"b\" doc-type=\"plain\" alias=\"\" use-aux-db=\"yes\">\n"),
              std::string::npos);
    EXPECT_NE(text.find("<CreateTableSchema name=\"c\" doc-type=\"plain\" alias=\"\" use-aux-db=\"no\">\n"),
              std::string::npos);
    ASSERT_EQ(RunTool("quarvel_export", {"-v", dir.file("vol"), "-i"}, out, dir.path()), 0) << out;
    // Table A has an auxiliary store, so its listing shows (O) where tables without one show (X).
    EXPECT_NE(out.find("A[1] (,plain,\xEB\xB3\xB4\xEC\xA1\xB0 DB (O),0 \xEA\xB1\xB4) - a\n"), std::string::npos) << out;
}

}  // namespace
