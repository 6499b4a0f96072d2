// basic_section_add, virtual_section_add and union_section_add: usage
// texts, the initial values that existing documents get, the sections as
// stored in the schema record and the tables' copies, duplicates, and a
// rerun after an interrupted run.
#include <cstdint>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

#include "common/test_programs.h"
#include "reru/rm_m.h"
#include "support/maint_volume.h"

namespace {

const std::string kLine = std::string(50, '-') + "\n";
// Made up of two 4-byte system dates, ID (8), B1 (4), a record number for B2 (4), B3 (4) and a
// record number for NOTE (4): 8 + 8 + 4 + 4 + 4 + 4 = 32. A change to S1 in the support file
// changes this number.
constexpr std::size_t kFixed = 32;  // the fixed record of S1's tables

// The usage texts start with the program's path as it was run, so the same string serves to start
// a program and to build the text expected from it.
std::string Prog(const std::string& name) { return std::string(QUARVEL_BUILD_DIR) + "/src/tools/" + name + "/" + name; }

// The result points into s.BS, so it may be read only while the schema passed in is alive and its
// list unchanged. Null means that no basic section has the name.
const Basic_Section* FindBasic(const Q_TABLE_SCHEMA& s, const std::string& name) {
    for (const Basic_Section& b : s.BS)
        if (name == b.secName) return &b;
    return nullptr;
}

// The 17-argument form with a default value, or the 6-argument form.
std::vector<std::string> BasicArgs(const MaintVolume& v, const std::string& name, const std::string& type,
                                   const char* def) {
    std::vector<std::string> a{v.vol, "db", "S1", name, type, "DO_NOT_INDEX"};
    // Eleven options after the six required arguments make 17. The last two, 3 and 9, are the
    // index range that the test later looks for in the schema record.
    if (def != nullptr) a.insert(a.end(), {def, "al", "", "", "0", "0", "0", "0", "0", "3", "9"});
    return a;
}

TEST(SectionAdd, UsageTexts) {
    std::string out;
    EXPECT_EQ(RunProgramAt(Prog("basic_section_add"), {"a"}, out), 1);
    EXPECT_EQ(out, "Usage:" + Prog("basic_section_add") +
                       " DBDir DBName schemaName secName dataType idxType \n"
                       "\t [defValue alias delimstring delstring stemming hanja stopword removeElementTag "
                       "indexBigram idxStartPosition idxEndPosition]\n\n"
                       "  -DBDir  : Directory of quarvel db (=env)\n  -DBName : Database Name \n"
                       "  -schemaName : Schema Name \n  -secName : Section Name \n  -dataType : Data type \n"
                       "  -idxType : Index  type \n\n  -defValue : Default value \n  -alias : section name alias \n"
                       "  -delimstring : delimiter string (INDEX_BY_TOKEN) \n"
                       "  -delstring : delete string (INDEX_BY_TOKEN) \n  -stemming : stemming option (0|1) \n"
                       "  -hanja : hanja option (0|1) \n  -stopword : stopword (0|1) \n"
                       "  -removeElementTag option : remove element tag option (0|1) \n"
                       "  -indexBigram : Bigram option (0|1) \n  -idxStartPosition : start position to indexing \n"
                       "  -idxEndPosition : end position to indexing \n");
    out.clear();
    // Seven arguments are one more than the six required and fewer than the sixteen of the full
    // form. The options are taken all together or not at all, so a partial list gives the usage
    // text.
    EXPECT_EQ(RunProgramAt(Prog("virtual_section_add"), {"a", "b", "c", "d", "e", "f", "g"}, out), 1);
    EXPECT_EQ(out, "Usage:" + Prog("virtual_section_add") +
                       " DBDir DBName schemaName secName idxType \"secList\" \n"
                       "\t [alias delimstring delstring stemming hanja stopword removeElementTag "
                       "indexBigram idxStartPosition idxEndPosition]\n\n"
                       "  -DBDir  : Directory of quarvel db (=env)\n  -DBName : Database Name \n"
                       "  -schemaName : Schema Name \n  -secName : Section Name \n  -idxType : Index  type \n"
                       "  -secList : basic section name list \n\n  -alias : section name alias \n"
                       "  -delimstring : delimiter string (INDEX_BY_TOKEN) \n"
                       "  -delstring : delete string (INDEX_BY_TOKEN) \n  -stemming : stemming option (0|1) \n"
                       "  -hanja : hanja option (0|1) \n  -stopword : stopword (0|1) \n"
                       "  -removeElementTag option : remove element tag option (0|1) \n"
                       "  -indexBigram : Bigram option (0|1) \n  -idxStartPosition : start position to indexing \n"
                       "  -idxEndPosition : end position to indexing \n");
}

TEST(SectionAdd, BasicSectionInitialValuesInEveryDocument) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    const auto c = v.c_files();
    const auto docs_a = v.documents("A");
    ASSERT_EQ(v.records("A").size(), 3u);  // a3 has no key record
    // Lower bound for the D0 case, whose value is the time of the run. It is taken before the
    // first program starts, and the upper bound is read after the program has ended.
    const std::uint32_t start = static_cast<std::uint32_t>(std::time(nullptr));
    struct Case {
        const char* name;
        const char* type;
        const char* def;    // null: the 6-argument form
        std::string bytes;  // appended to every record; empty: the time of the run
    } cases[] = {
        {"C4", "QCHAR[4]", "abcdef", "abcd"},
        {"C2", "QCHAR[4]", "ab", std::string("ab\0\0", 4)},
        {"I5", "QINT", "5", std::string("\5\0\0\0", 4)},
        {"I0", "QINT", nullptr, std::string(4, '\0')},
        {"F0", "QBOOL", nullptr, std::string(1, '\0')},
        {"S0", "QSTRING", "text", std::string(4, '\0')},  // an empty value: record number 0
        {"D0", "QDATE", nullptr, ""},
    };
    // The record length before the case at hand. Each new section goes to the end of the record,
    // so the cases build on each other and their order matters: 32, 36, 40, 44, 48, 49 after the
    // one-byte QBOOL, 53, and 57 at the end.
    std::size_t len = kFixed;
    for (const Case& k : cases) {
        std::string out;
        ASSERT_EQ(v.run("basic_section_add", BasicArgs(v, k.name, k.type, k.def), out), 0) << k.name << out;
        // One full text is enough. Table C does not appear in it because it belongs to S2, and
        // only the tables of the changed schema are rewritten.
        if (std::string(k.name) == "C4") {
            EXPECT_EQ(out, "\nStart C4 section add\n" + kLine + "add C4 section into A table - ok \n" +
                               "add C4 section into B table - ok \n\nSchema information is changed.\n" + kLine +
                               "Success !!\n");
        }
        // Empty bytes mark the QDATE case, which still takes four bytes in the record.
        const std::size_t n = k.bytes.empty() ? 4 : k.bytes.size();
        for (const char* t : {"A", "B"}) {
            const auto recs = v.records(t);
            // All three records of A must have grown, a3's too. A program that went by the key
            // records would leave a3 at its old length, and the check on rec.size() would fail for
            // document 3.
            ASSERT_EQ(recs.size(), std::string(t) == "A" ? 3u : 2u);
            for (const auto& [did, rec] : recs) {
                ASSERT_EQ(rec.size(), len + n) << k.name << " " << t << did;
                // Only the bytes behind the old length, that is, the value of the section just
                // added.
                const std::string tail = rec.substr(len);
                if (!k.bytes.empty()) {
                    EXPECT_EQ(tail, k.bytes) << k.name << " " << t << did;
                } else {
                    std::uint32_t at = 0;
                    std::memcpy(&at, tail.data(), 4);
                    EXPECT_GE(at, start);
                    EXPECT_LE(at, static_cast<std::uint32_t>(std::time(nullptr)));
                }
            }
            const Basic_Section* b = FindBasic(v.table_copy(t), k.name);
            ASSERT_NE(b, nullptr) << k.name << " " << t;
        }
        len += n;
    }
    // Kept in a variable because c4 and i0 below point into it.
    const Q_TABLE_SCHEMA s1 = v.schema("S1");
    const Basic_Section* c4 = FindBasic(s1, "C4");
    ASSERT_NE(c4, nullptr);
    // The schema keeps the default in full, although the documents got only the four characters
    // that fit QCHAR[4]: "abcdef" here, "abcd" in the records.
    EXPECT_STREQ(c4->defValue, "abcdef");
    EXPECT_STREQ(c4->alias, "al");
    EXPECT_EQ(c4->idxStartPosition, 3);
    EXPECT_EQ(c4->idxEndPosition, 9);
    // Without the options: no index range (0, 0 would index one character).
    const Basic_Section* i0 = FindBasic(s1, "I0");
    ASSERT_NE(i0, nullptr);
    EXPECT_EQ(i0->idxStartPosition, -1);
    EXPECT_EQ(i0->idxEndPosition, -1);
    EXPECT_EQ(s1.BS.size(), 2u + 5u + 7u);  // the system dates, five sections, seven new ones
    // The old sections read as before; the new ones as their values.
    const auto docs = v.documents("A");
    // New sections follow the old ones in a document's text, so the earlier text must be a prefix
    // of the present one.
    for (const auto& [did, d] : docs_a) EXPECT_EQ(docs.at(did).substr(0, d.size()), d) << did;
    // The padding zeros of C2 are not part of its value, and S0 reads as empty in spite of its
    // default "text". The expected piece stops before D0, whose value depends on the clock.
    EXPECT_NE(docs.at(1).find("|C4=abcd|C2=ab|I5=5|I0=0|F0=FALSE|S0=|"), std::string::npos) << docs.at(1);
    EXPECT_EQ(v.c_files(), c);
}

TEST(SectionAdd, DuplicatesAndRerunAfterTheSchemaWasPutBack) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    std::string out;
    EXPECT_EQ(v.run("basic_section_add", BasicArgs(v, "B1", "QINT", nullptr), out), 1);
    EXPECT_EQ(out, "B1 is duplicated..\n");
    // Kept so that the old schema record can be written back further down, and so that the section
    // counts can be compared with it.
    const Q_TABLE_SCHEMA before = v.schema("S1");
    // A name only a virtual section has is free for a basic one.
    out.clear();
    ASSERT_EQ(v.run("basic_section_add", BasicArgs(v, "V", "QCHAR[2]", "zz"), out), 0) << out;
    const auto once = v.records("A");
    // An interrupted run: tables changed, the schema record still old.
    {
        // Only the schema record goes back to its old state; the records and schema copies of A
        // and B keep the new section V. The block closes the database before the program runs
        // again, since a volume held by another process is refused.
        rm_m rm;
        ASSERT_EQ(rm.OpenDatabase("db", v.vol, false), 0);
        ASSERT_EQ(rm.DestroySchema(nullptr, "S1"), 0);
        ASSERT_EQ(rm.CreateSchema(nullptr, "S1", before), 0);
        ASSERT_EQ(rm.CloseDatabase(v.vol), 0);
    }
    out.clear();
    ASSERT_EQ(v.run("basic_section_add", BasicArgs(v, "V", "QCHAR[2]", "zz"), out), 0) << out;
    // The rerun must see from a table's own copy that V is already there. Adding it again would
    // lengthen each record by another two bytes and give the copy a second V.
    EXPECT_EQ(v.records("A"), once);
    EXPECT_EQ(v.schema("S1").BS.size(), before.BS.size() + 1);
    EXPECT_EQ(v.table_copy("A").BS.size(), before.BS.size() + 1);

    // Both names are taken within their own kind: V is a virtual section and U a union section of
    // S1. The exit code is 1 and args[3], the section name, opens the message.
    for (const auto& [prog, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"virtual_section_add", {v.vol, "db", "S1", "V", "INDEX_BY_TOKEN", "B2"}},
             {"union_section_add", {v.vol, "db", "S1", "U", "", "B2"}}}) {
        out.clear();
        EXPECT_EQ(v.run(prog, args, out), 1) << prog;
        EXPECT_EQ(out, args[3] + " is duplicated..\n") << prog;
    }
}

TEST(SectionAdd, VirtualAndUnionSectionsChangeOnlySchemas) {
    MaintVolume v;
    ASSERT_EQ(v.status, 0);
    const auto a = v.records("A");
    const auto c = v.c_files();
    std::string out;
    // B1 is already a basic section, which does not stop a virtual one of the same name. The list
    // is split at blanks, and extra ones at the ends or between names give no empty entries.
    ASSERT_EQ(v.run("virtual_section_add", {v.vol, "db", "S1", "B1", "INDEX_BY_TOKEN", "  B2  NOTE "}, out), 0) << out;
    EXPECT_EQ(out, "\nStart B1 section add\n" + kLine + "add B1 section into A table -  ok \n" +
                       "add B1 section into B table -  ok \n\nSchema information is changed.\n" + kLine +
                       "Success !!\n");
    out.clear();
    // The full sixteen-argument form, with the flags alternating 1, 0, 1, 0, 1 so that two
    // neighbouring options stored in each other's place would show up below.
    ASSERT_EQ(
        v.run("virtual_section_add",
              {v.vol, "db", "S1", "W", "INDEX_AS_IS", "B3", "wa", ";", "-", "1", "0", "1", "0", "1", "x", "12"}, out),
        0)
        << out;
    out.clear();
    // S1 has no section X, yet the name is accepted and stored: the program does not hold the list
    // of a union section against the schema.
    ASSERT_EQ(v.run("union_section_add", {v.vol, "db", "S1", "U2", "ua", "  X  _NULL_SECTION_ "}, out), 0) << out;
    out.clear();
    ASSERT_EQ(v.run("union_section_add", {v.vol, "db", "S1", "U3", "", ""}, out), 0) << out;
    // The schema record and the copies in both tables must agree, so the same checks run on all
    // three.
    for (const Q_TABLE_SCHEMA& s : {v.schema("S1"), v.table_copy("A"), v.table_copy("B")}) {
        // V from the volume comes first and the new sections follow in the order they were added:
        // B1 at 1, W at 2. The union sections are laid out likewise, with U at 0, U2 at 1 and U3
        // at 2.
        ASSERT_EQ(s.VS.size(), 3u);
        const Virtual_Section& b1 = s.VS[1];
        EXPECT_STREQ(b1.virsecName, "B1");
        EXPECT_EQ(b1.secList, (std::vector<std::string>{"B2", "NOTE"}));
        EXPECT_STREQ(b1.alias, "");
        EXPECT_FALSE(b1.stemming || b1.hanja || b1.stopword || b1.removeElementTag || b1.indexBigram);
        // Without the options the range is -1 to -1, as for a basic section, and every flag is
        // off.
        EXPECT_EQ(b1.idxStartPosition, -1);
        EXPECT_EQ(b1.idxEndPosition, -1);
        const Virtual_Section& w = s.VS[2];
        EXPECT_STREQ(w.alias, "wa");
        EXPECT_STREQ(w.delimstring, ";");
        EXPECT_STREQ(w.delstring, "-");
        EXPECT_TRUE(w.stemming && w.stopword && w.indexBigram);
        EXPECT_FALSE(w.hanja || w.removeElementTag);
        EXPECT_EQ(w.idxStartPosition, 0);  // not a number
        EXPECT_EQ(w.idxEndPosition, 12);
        ASSERT_EQ(s.US.size(), 3u);
        EXPECT_STREQ(s.US[1].alias, "ua");
        EXPECT_EQ(s.US[1].secList, (std::vector<std::string>{"X", "_NULL_SECTION_"}));
        EXPECT_TRUE(s.US[2].secList.empty());
    }
    // Virtual and union sections have no bytes of their own in a document, so the records must
    // stay exactly as they were.
    EXPECT_EQ(v.records("A"), a);
    EXPECT_EQ(v.c_files(), c);
}

}  // namespace
