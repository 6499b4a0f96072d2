// section_remove and section_relength: refusals before any change, the
// documents after a fixed or variable section is cut out or a QCHAR section
// widened, the index stores removed, and the schema record and copies.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "reru/rm_m.h"
#include "support/maint_volume.h"

namespace {

const std::string kLine = std::string(50, '-') + "\n";

// The program prints the backup directory in resolved form, which differs from the given path when
// a part of it is a symbolic link.
std::string Real(const std::string& p) {
    char buf[PATH_MAX];
    return ::realpath(p.c_str(), buf) != nullptr ? buf : p;
}

// Returns a plain bool, so it can be called on the temporary schemas that schema() and
// table_copy() return.
bool HasBasic(const Q_TABLE_SCHEMA& s, const std::string& name) {
    for (const Basic_Section& b : s.BS)
        if (name == b.secName) return true;
    return false;
}

// Each document's text without the section "NAME=value|".
std::map<unsigned, std::string> Without(std::map<unsigned, std::string> docs, const std::string& name) {
    // Cuts from the name through the next bar: "B1=w1|B3=7|NOTE=n1|" without B3 becomes
    // "B1=w1|NOTE=n1|". The first match of "NAME=" is taken wherever it stands, so test values
    // must not contain such text. A document without the section stays as it is.
    for (auto& [did, d] : docs) {
        const auto at = d.find(name + "=");
        if (at == std::string::npos) continue;
        d.erase(at, d.find('|', at) + 1 - at);
    }
    return docs;
}

TEST(SectionRemove, RefusalsBeforeAnyChange) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    const std::string bk = v.dir.file("bk");
    ASSERT_EQ(::mkdir(bk.c_str(), 0755), 0);
    // The backup directory lies outside "data", so the copies written there do not disturb the
    // comparison at the end.
    const auto before = v.files();
    std::string out;
    EXPECT_EQ(v.run("section_remove", {v.vol, "db", "S1", "B1", bk}, out), 1);
    // The backups are made before the section is checked, so their lines come first even though
    // the removal is then refused.
    const std::string copies = "Create A table backup file in the " + Real(bk) + " directory\n\n" +
                               "Create B table backup file in the " + Real(bk) + " directory\n\n";
    // U includes both V and B1, and the program names it twice.
    EXPECT_EQ(out, copies +
                       "B1 is included the virtual section : V , \n first, drop the virtual section(s) \n"
                       "B1 is included the union section : U , U , \n first, drop the union section(s) \n");
    EXPECT_EQ(ReadFileBytes(bk + "/A.DOC"), before.at("A.DOC"));
    struct Case {
        const char* prog;
        std::vector<std::string> rest;
        std::string text;
    } cases[] = {
        {"section_remove", {"ID"}, "ID is primary key section, can not drop this section.\n"},
        {"section_remove", {"ZZ"}, "ZZ is invalid section name, can not drop this section.\n"},
        {"section_relength", {"ID", "9"}, "ID is primary key section, can not drop this section.\n"},
        {"section_relength", {"ZZ", "9"}, "ZZ is invalid section name, can not drop this section.\n"},
        {"section_relength", {"V", "9"}, "V is not basic section name.\n"},
        {"section_relength", {"B2", "9"}, "B2 is not QCHAR data type section..\n"},
        {"section_relength",
         {"B1", "9"},
         "B1 is included the virtual section : V , \n first, drop the virtual section(s) \n"
         "B1 is included the union section : U , U , \n first, drop the union section(s) \n"},
    };
    // None of these cases names a backup directory, so the output holds nothing but the refusal.
    for (const Case& c : cases) {
        std::vector<std::string> args{v.vol, "db", "S1"};
        args.insert(args.end(), c.rest.begin(), c.rest.end());
        out.clear();
        EXPECT_EQ(v.run(c.prog, args, out), 1) << c.prog << " " << c.rest[0];
        EXPECT_EQ(out, c.text) << c.prog << " " << c.rest[0];
    }
    EXPECT_EQ(v.files(), before);
}

TEST(SectionRemove, FixedAndVariableSectionsCutOutOfEveryDocument) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    const auto c = v.c_files();
    const auto docs = v.documents("A");
    const auto recs = v.records("A");
    ASSERT_EQ(docs.size(), 3u);
    // Makes sure that the index file is there to begin with; otherwise the check that it is gone
    // would prove nothing.
    ASSERT_TRUE(v.files().count(".A.B3.IDX"));
    // B3, a QINT in the middle of the record (at 24 of 32 bytes).
    std::string out;
    ASSERT_EQ(v.run("section_remove", {v.vol, "db", "S1", "B3"}, out), 0) << out;
    // Only A's part is compared in full, up to the line that starts B's.
    EXPECT_EQ(out.substr(0, out.find("drop B3 basic section from B")),
              "Start B3 basic section drop\n" + kLine + "drop B3 basic section from A table.\n" +
                  "  - delete section : ok\n  - change schema in the table : ok\n  - destroy index : ok\n\n");
    EXPECT_EQ(out.substr(out.rfind("\n\n ok ")), "\n\n ok \n" + kLine + "Success !!\n");
    // The four bytes at 24 to 27 are gone and NOTE's record number moves from 28 to 24, which
    // leaves 28 bytes. The records come from a walk over the store, so a3 is covered without its
    // key.
    for (const auto& [did, r] : v.records("A"))
        EXPECT_EQ(r, recs.at(did).substr(0, 24) + recs.at(did).substr(28)) << did;
    EXPECT_EQ(v.documents("A"), Without(docs, "B3"));
    for (const char* f : {".A.B3.IDX", ".A.B3.POST", ".B.B3.IDX", ".B.B3.POST"}) EXPECT_FALSE(v.files().count(f)) << f;
    EXPECT_FALSE(HasBasic(v.schema("S1"), "B3"));
    EXPECT_FALSE(HasBasic(v.table_copy("A"), "B3"));
    EXPECT_FALSE(HasBasic(v.table_copy("B"), "B3"));

    // B2, a variable section with an index; A's values of B2 and NOTE are
    // four variable records, two of them B2's.
    ASSERT_EQ(v.variable_records("A"), 4u);
    out.clear();
    ASSERT_EQ(v.run("section_remove", {v.vol, "db", "S1", "B2"}, out), 0) << out;
    EXPECT_NE(out.find("  - delete section :  ok \n"), std::string::npos) << out;
    // The two left are the notes of a1 and a3. The empty values of a2 never had a record, which is
    // why three documents began with four records and not six.
    EXPECT_EQ(v.variable_records("A"), 2u);
    // Of the 32 bytes, four went with B3 and four with the record number of B2.
    for (const auto& [did, r] : v.records("A")) EXPECT_EQ(r.size(), 24u) << did;
    EXPECT_EQ(v.documents("A"), Without(Without(docs, "B3"), "B2"));
    for (const char* f : {".A.B2.IDX", ".A.B2.POST"}) EXPECT_FALSE(v.files().count(f)) << f;
    EXPECT_EQ(v.c_files(), c);
}

TEST(SectionChange, UnionVirtualRemovalThenWidening) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    const auto c = v.c_files();
    const auto recs = v.records("A");
    const auto docs = v.documents("A");
    std::string out;
    // The union section U and the virtual section V both include B1, and section_relength refuses
    // B1 while they do, so both have to go before the widening. Neither removal may touch the
    // records.
    ASSERT_EQ(v.run("section_remove", {v.vol, "db", "S1", "U"}, out), 0) << out;
    // A union section has no index and no bytes in the documents, so no lines about tables stand
    // between the heading and the closing "ok".
    EXPECT_EQ(out.substr(out.find("\n\n")), "\n\n\n ok \n" + kLine + "Success !!\n");
    ASSERT_TRUE(v.files().count(".A.V.POST"));
    out.clear();
    ASSERT_EQ(v.run("section_remove", {v.vol, "db", "S1", "V"}, out), 0) << out;
    EXPECT_FALSE(v.files().count(".A.V.IDX"));
    EXPECT_FALSE(v.files().count(".A.V.POST"));
    EXPECT_TRUE(v.schema("S1").US.empty());
    EXPECT_TRUE(v.schema("S1").VS.empty());
    EXPECT_EQ(v.records("A"), recs);

    // B1 (QCHAR[4] at 16) to 3: refused at the first table, nothing changed.
    const auto files = v.files();
    out.clear();
    EXPECT_EQ(v.run("section_relength", {v.vol, "db", "S1", "B1", "3"}, out), 1);
    // Serves only to look up the text of error -4119; no database is opened through it.
    rm_m rm;
    EXPECT_EQ(out, "\nStart B1 section resize \n" + kLine + "  - resize B1 section in A table.\n" +
                       "resize Section value error..:" + rm.err_msg(-4119) + "\n");
    EXPECT_EQ(v.files(), files);

    out.clear();
    ASSERT_EQ(v.run("section_relength", {v.vol, "db", "S1", "B1", "6"}, out), 0) << out;
    EXPECT_EQ(out, "\nStart B1 section resize \n" + kLine + "  - resize B1 section in A table.\n" +
                       "  - resize B1 section in B table.\n\n  -S1 schema change : ok\n" + kLine + "Success !!\n");
    // B1 took bytes 16 to 19. The two zeros go in at 20, right behind the old value, and all that
    // follows moves up by two, from 32 to 34 bytes in total.
    for (const auto& [did, r] : v.records("A"))
        EXPECT_EQ(r, recs.at(did).substr(0, 20) + std::string(2, '\0') + recs.at(did).substr(20)) << did;
    // The added zeros are padding, so the text of each document stays the same.
    EXPECT_EQ(v.documents("A"), docs);
    for (const Q_TABLE_SCHEMA& s : {v.schema("S1"), v.table_copy("A"), v.table_copy("B")}) {
        // The two system dates and ID come before B1, which puts it at index 3. Size and type text
        // are stored separately, and both must show the new length.
        ASSERT_GE(s.BS.size(), 4u);
        EXPECT_STREQ(s.BS[3].secName, "B1");
        EXPECT_EQ(s.BS[3]._size, 6);
        EXPECT_STREQ(s.BS[3].dataType, "QCHAR[6]");
    }
    EXPECT_EQ(v.c_files(), c);
}

}  // namespace
