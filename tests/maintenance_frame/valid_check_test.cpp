// The maintenance programs' checks: the volume layout, the database and
// table files, section kinds and dependencies, the table backup and the
// tokenizer.
#include "tools/valid_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/captured_stdout.h"
#include "common/test_files.h"

namespace vc = valid_check;

namespace {

// A volume directory with the four entries, database "db" and tables "A"
// and "B" as plain files (the checks look at names only).
struct Volume {
    // Must stay declared before dir: members are initialized in declaration order, and dir's
    // initializer calls tmp.file().
    TempDir tmp;
    std::string dir = tmp.file("vol");
    Volume() {
        ::mkdir(dir.c_str(), 0755);
        // The directories have to exist before the files below are written into them. DB_CONFIG,
        // data, log and backup make up the layout, db.CAT stands for the database and each .DOC
        // file for a table.
        for (const char* d : {"data", "log", "backup"}) ::mkdir((dir + "/" + d).c_str(), 0755);
        WriteFileBytes(dir + "/DB_CONFIG", "");
        WriteFileBytes(dir + "/data/db.CAT", "catalog");
        WriteFileBytes(dir + "/data/A.DOC", "table A");
        WriteFileBytes(dir + "/data/B.DOC", "table B");
    }
};

TEST(ValidCheck, VolumeDatabaseAndTableChecks) {
    Volume v;
    EXPECT_EQ(vc::db_dir_check(v.dir), 0);
    EXPECT_EQ(vc::db_name_check(v.dir, "db"), 0);
    EXPECT_EQ(vc::table_name_check(v.dir, "A"), 0);
    // The codes tell which level failed: 1 for the volume, 2 for the database, 3 for the table and
    // 6 for a plain path. The volume is judged first, so a table name on a missing volume gives 1
    // and not 3. Both names with ".." lead back to files that exist, so it is the form of the name
    // that is refused.
    struct Case {
        const char* what;
        int got, want;
    } cases[] = {
        {"no such volume", vc::db_dir_check(v.tmp.file("none")), 1},
        {"no such database", vc::db_name_check(v.dir, "other"), 2},
        {"database name with ..", vc::db_name_check(v.dir, "../data/db"), 2},
        {"no such table", vc::table_name_check(v.dir, "C"), 3},
        {"table name that is a path", vc::table_name_check(v.dir, "../data/A"), 3},
        {"table check on a missing volume", vc::table_name_check(v.tmp.file("none"), "A"), 1},
        {"existing path", vc::dir_check(v.dir + "/DB_CONFIG"), 0},
        {"missing path", vc::dir_check(v.dir + "/nothing"), 6},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ValidCheck, EachMissingLayoutEntryRefusesTheVolume) {
    for (const char* entry : {"DB_CONFIG", "data", "log", "backup"}) {
        // Each entry gets a new volume, so exactly one part of the layout is missing at a time.
        Volume v;
        const std::string p = v.dir + "/" + entry;
        // "data" keeps its catalog: the layout alone refuses the volume.
        ASSERT_EQ(::rename(p.c_str(), (p + ".x").c_str()), 0);
        EXPECT_EQ(vc::db_dir_check(v.dir), 1) << entry;
        // The database and table checks answer 1 here, not their own 2 or 3, even when just
        // DB_CONFIG is gone and the catalog and table files are still in place.
        EXPECT_EQ(vc::db_name_check(v.dir, "db"), 1) << entry;
        EXPECT_EQ(vc::table_name_check(v.dir, "A"), 1) << entry;
    }
}

TEST(ValidCheck, PathsResolveToTheirAbsoluteForm) {
    Volume v;
    std::string real;
    // The resolved form serves as the reference instead of v.dir, because the temporary
    // directory's own path may pass through a symbolic link.
    ASSERT_EQ(vc::absolute_path(v.dir, real), 0);
    ASSERT_EQ(::symlink(v.dir.c_str(), v.tmp.file("link").c_str()), 0);
    std::string out;
    EXPECT_EQ(vc::absolute_path(v.tmp.file("link") + "/", out), 0);
    EXPECT_EQ(out, real);
    // Going into data, back, into log and back again ends at the volume itself, so the result must
    // equal the plain path.
    EXPECT_EQ(vc::absolute_path(v.dir + "/data/../log/..", out), 0);
    EXPECT_EQ(out, real);
    // The working directory belongs to the whole process. It is saved here and restored below so
    // that later tests do not run inside a temporary directory.
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(v.tmp.path().c_str()), 0);
    EXPECT_EQ(vc::absolute_path("vol", out), 0);
    EXPECT_EQ(out, real);
    ASSERT_EQ(::chdir(cwd), 0);

    // A failure leaves the out value alone, with the caller's code.
    out = "kept";
    // Without a third argument the failure code is 6, the same as dir_check gives for a missing
    // path; a caller's own code replaces it.
    EXPECT_EQ(vc::absolute_path(v.tmp.file("none"), out), 6);
    EXPECT_EQ(vc::absolute_path(v.tmp.file("none"), out, -4312), -4312);
    EXPECT_EQ(out, "kept");
    std::vector<std::string> names;
    EXPECT_EQ(vc::read_dir(v.tmp.file("none"), names, 3), 3);
    EXPECT_EQ(vc::read_dir(v.dir, names), 0);
    // DB_CONFIG, data, log and backup make four, so "." and ".." are not part of the listing.
    EXPECT_EQ(names.size(), 4u);
}

// The smallest schema that covers the dependency rules: virtual section V draws on C and B, union
// U names V and B, and union W names V twice with C in between. N is the primary key and no other
// section uses it, so its dependency lists must come out empty.
Q_TABLE_SCHEMA DependencySchema() {
    Q_TABLE_SCHEMA s;
    s.BS.emplace_back("B", "QSTRING", "INDEX_BY_TOKEN", "");
    s.BS.emplace_back("N", "QINT", "DO_NOT_INDEX", "0");
    s.BS.emplace_back("C", "QSTRING", "DO_NOT_INDEX", "");
    s.VS.emplace_back("V", "", "INDEX_BY_TOKEN", "", "", false, false, false, false, false, -1, -1,
                      std::vector<std::string>{"C", "B"});
    s.US.emplace_back("U", "", std::vector<std::string>{"V", "B"});
    s.US.emplace_back("W", "", std::vector<std::string>{"V", "C", "V"});
    s.PK = {"N"};
    return s;
}

TEST(ValidCheck, SectionKindsAndKeys) {
    const Q_TABLE_SCHEMA s = DependencySchema();
    struct Case {
        const char* name;
        int rc, kind;
    } cases[] = {{"B", 0, 1}, {"N", 0, 1}, {"V", 0, 2}, {"U", 0, 3}, {"X", 1, 0}};
    for (const Case& c : cases) {
        // Starting from -1 shows that the function writes the kind even when it fails: the unknown
        // name X must come back with 0.
        int kind = -1;
        bool variable = false;
        EXPECT_EQ(vc::sectype_check(s, c.name, kind, variable), c.rc) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    int kind = 0;
    bool variable = false;
    vc::sectype_check(s, "B", kind, variable);
    EXPECT_TRUE(variable);  // a string lives in the variable store
    vc::sectype_check(s, "N", kind, variable);
    EXPECT_FALSE(variable);  // a number lives in the fixed record
    EXPECT_TRUE(vc::is_primarykey_section(s, "N"));
    EXPECT_FALSE(vc::is_primarykey_section(s, "B"));
}

// The unions list holds one entry per match and is not reduced to distinct names. For B, U matches
// through V and then directly, and W through each of its two V members, which gives U, U, W, W. A
// known section without dependents returns 0 with empty lists, while an unknown one returns 4.
TEST(ValidCheck, Dependencies) {
    const Q_TABLE_SCHEMA s = DependencySchema();
    struct Case {
        const char* name;
        int rc;
        std::vector<std::string> virtuals, unions;
    } cases[] = {
        // U is named once for V and once for B; W once per member V.
        {"B", 0, {"V"}, {"U", "U", "W", "W"}},
        // C itself ends W's walk: the V after it is not seen.
        {"C", 0, {"V"}, {"U", "W", "W"}},
        {"N", 0, {}, {}},
        // A virtual section: one union entry per member naming it.
        {"V", 0, {}, {"U", "W", "W"}},
        {"U", 0, {}, {}},
        {"X", 4, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> virtuals, unions;
        EXPECT_EQ(vc::dependency_check(s, c.name, virtuals, unions), c.rc) << c.name;
        EXPECT_EQ(virtuals, c.virtuals) << c.name;
        EXPECT_EQ(unions, c.unions) << c.name;
    }
}

TEST(ValidCheck, TableBackupCopiesOrNothing) {
    Volume v;
    const std::string bk = v.tmp.file("bk");
    ::mkdir(bk.c_str(), 0755);
    // The old content acts as a marker: if it is still there after a refused call, nothing was
    // copied over it.
    WriteFileBytes(bk + "/A.DOC", "old backup");

    // A missing second table: nothing is copied.
    EXPECT_EQ(vc::table_backup(v.dir, {"A", "C"}, bk), 3);
    EXPECT_EQ(ReadFileBytes(bk + "/A.DOC"), "old backup");
    // A missing backup directory has its own code, 5, while a missing volume gives 1 as in the
    // other checks.
    EXPECT_EQ(vc::table_backup(v.dir, {"A"}, v.tmp.file("none")), 5);
    EXPECT_EQ(vc::table_backup(v.tmp.file("none"), {"A"}, bk), 1);

    std::string real;
    ASSERT_EQ(vc::absolute_path(bk, real), 0);
    // The call passes the directory with a trailing slash, but the messages must show the resolved
    // path. The return code is checked inside the lambda because only the printed text comes out
    // of the capture.
    const std::string out = CapturedStdout([&] { EXPECT_EQ(vc::table_backup(v.dir, {"A", "B"}, bk + "/"), 0); });
    EXPECT_EQ(ReadFileBytes(bk + "/A.DOC"), "table A");
    EXPECT_EQ(ReadFileBytes(bk + "/B.DOC"), "table B");
    EXPECT_EQ(out, "Create A table backup file in the " + real +
                       " directory\n\n"
                       "Create B table backup file in the " +
                       real + " directory\n\n");
    EXPECT_EQ(ListFiles(bk).size(), 2u);  // no partial copies left
}

TEST(ValidCheck, TokenizeAndLine) {
    struct Case {
        const char* text;
        std::vector<std::string> want;
    } cases[] = {
        {"ab  cd", {"ab", "cd"}},
        {"  ab ", {"ab"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        // The vector starts with one element to show that tokens are appended to what the caller
        // already has. Runs of blanks and blanks at either end yield no empty tokens, so "   "
        // adds nothing.
        std::vector<std::string> got{"kept"};
        EXPECT_EQ(vc::str_tokenize(c.text, got, " "), 0);
        std::vector<std::string> want{"kept"};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(got, want) << '"' << c.text << '"';
    }
    std::vector<std::string> got;
    // The last argument is a set of separator characters, not one separator string: "a,b;;c"
    // splits at the comma and at the semicolons, and the doubled semicolon leaves no empty token.
    vc::str_tokenize("a,b;;c", got, ",;");
    EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(CapturedStdout([] { vc::print_line(); }), std::string(50, '-') + "\n");
}

}  // namespace
