// The table registry over volumes built through the data manager: tables,
// schemas and section ids, the lookups and their fallbacks, the table-list
// checks, refreshes, and the option setters' rules.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "reru/reru.h"
#include "support/engine_volume.h"
#include "varivuz/VadeZuvido.h"

using engine_test::EngineVolume;

namespace {

// Two schemas sharing the section name TI; t1 and t3 of s1, t2 of s2.
const char* const kTwoSchemas =
    "<CreateTableSchema name=\"s1\" use-aux-db=\"no\">"
    "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"N\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<VirtualSection name=\"VT\" source-section=\"TI\" index-type=\"INDEX_AS_IS\"/>"
    "<VirtualSection name=\"VB\" source-section=\"BODY\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<UnionSection name=\"U\" include-sections=\"TI,BODY\"/>"
    "</CreateTableSchema>"
    "<CreateTableSchema name=\"s2\" use-aux-db=\"no\">"
    "<BasicSection name=\"TI\" data-type=\"QCHAR[32]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"AU\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"t1\" with-schema=\"s1\" alias=\"first\"/>"
    "<CreateTable table-name=\"t2\" with-schema=\"s2\"/>"
    "<CreateTable table-name=\"t3\" with-schema=\"s1\"/>";

// Fixture with two documents in t1 and none in t2 or t3. The ids are looked up once here so that
// the tests need not assume which numbers the volume hands out.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(vol.status(), 0);
        ASSERT_EQ(vol.append("t1", {{"TI", "seoul"}, {"BODY", "a b"}, {"N", "3"}}), 0);
        ASSERT_EQ(vol.append("t1", {{"TI", "busan"}, {"BODY", "c"}, {"N", "4"}}), 0);
        // The registry is built after the appends because it records the document counts when it
        // opens the tables. Appends made later stay invisible to it until a refresh.
        reg = std::make_unique<VadeZuvido>(vol.rm());
        ASSERT_EQ(reg->FindTable("t1", t1), 0);
        ASSERT_EQ(reg->FindTable("t2", t2), 0);
        ASSERT_EQ(reg->FindTable("t3", t3), 0);
    }
    // A failed lookup is reported but does not stop the test. The function then returns the 0 that
    // FindSID writes on failure, not the initial -1.
    short sid(const std::string& name) {
        short s = -1;
        EXPECT_EQ(reg->FindSID(name, s), 0) << name;
        return s;
    }

    EngineVolume vol{kTwoSchemas};
    // Declared after vol, so it is destroyed first and closes its stores while the volume still
    // exists. It is a pointer because it can only be built once SetUp has appended documents, and
    // because one test destroys it early.
    std::unique_ptr<VadeZuvido> reg;
    short t1 = 0, t2 = 0, t3 = 0;
};

TEST_F(RegistryTest, OpensEveryTableWithSchemaCountsAndIds) {
    EXPECT_TRUE(reg->m_table_init);
    EXPECT_EQ(reg->m_tableList, (std::vector<std::string>{"t1", "t2", "t3"}));
    // Only the ascending order of the ids is fixed here, not the numbers. The section ids depend
    // on that order, since they are numbered table by table.
    EXPECT_LT(t1, t2);
    EXPECT_LT(t2, t3);
    // This counts tables, while AllTablesSize and TotalTableSize further down count documents:
    // three tables, but two documents.
    EXPECT_EQ(reg->GetTotalTableSize(), 3u);
    EXPECT_EQ(reg->GetIDSize(), 1u);

    Q_TABLEHandler h;
    Q_TABLE_SCHEMA s;
    std::string schemaName, alias;
    // The starting value matches no real count, so a lookup that forgot to write the count would
    // show up.
    std::uint64_t count = 99;
    ASSERT_EQ(reg->FindTable("t1", h, s, schemaName, count), 0);
    EXPECT_EQ(h.TBLName, "t1");
    EXPECT_EQ(h.ID, t1);
    EXPECT_NE(h.STATIC_SEC_DB, nullptr);
    EXPECT_EQ(schemaName, "s1");
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(s.VS.size(), 2u);
    short id = 0;
    ASSERT_EQ(reg->FindTable("t1", id, count, alias), 0);
    EXPECT_EQ(alias, "first");
    std::string name;
    ASSERT_EQ(reg->FindTable(t2, name), 0);
    EXPECT_EQ(name, "t2");
    ASSERT_EQ(reg->FindSchemaName(t3, schemaName), 0);
    EXPECT_EQ(schemaName, "s1");
    std::vector<std::string> tables;
    ASSERT_EQ(reg->FindSchema("s1", tables), 0);
    EXPECT_EQ(tables, (std::vector<std::string>{"t1", "t3"}));
    short maxId = 0;
    ASSERT_EQ(reg->GetMaxTableID(maxId), 0);
    EXPECT_EQ(maxId, t3);

    std::uint32_t all = 0;
    EXPECT_EQ(reg->AllTablesSize(all), 0);
    EXPECT_EQ(all, 2u);
    // An unknown name adds nothing and causes no failure: 2 for t1, 0 for t2 and 0 for nosuch.
    EXPECT_EQ(reg->TotalTableSize({"t1", "t2", "nosuch"}), 2u);
}

TEST_F(RegistryTest, LookupFailures) {
    Q_TABLEHandler h;
    Q_TABLE_SCHEMA s;
    short id = 0;
    std::string text;
    std::vector<std::string> names;
    // An empty table name has a code of its own, -2100, apart from the -2102 of an unknown one.
    // FindSchema below makes no such difference and answers -2102 for both.
    EXPECT_EQ(reg->FindTable("", h, s), -2100);
    EXPECT_EQ(reg->FindTable("T1", h, s), -2102);  // case matters
    EXPECT_EQ(reg->FindTable("nosuch", id), -2102);
    // The cast to short matches the overloads that look up by table id instead of by name.
    EXPECT_EQ(reg->FindTable(short(0), h, s), -2102);
    EXPECT_EQ(reg->FindTable(short(999), text), -2102);
    EXPECT_EQ(reg->FindSchema("", names), -2102);
    EXPECT_EQ(reg->FindSchema("s9", s), -2102);
    EXPECT_EQ(reg->FindIndexType(t1, "VT", text), -2102);  // virtual, not basic
    ASSERT_EQ(reg->FindIndexType(t1, "N", text), 0);
    EXPECT_EQ(text, "INDEX_AS_NUMERIC");
    // The 7 here and the "x" below show that a failed section lookup overwrites its output, with 0
    // and with an empty name. A caller cannot keep an earlier value across a failed call.
    short sid = 7;
    EXPECT_EQ(reg->FindSID("NOSUCH", sid), -2210);
    EXPECT_EQ(sid, 0);
    text = "x";
    EXPECT_EQ(reg->FindSID(short(SHRT_MAX), text), -2210);
    EXPECT_EQ(text, "");
}

// Peers rely on the fallbacks: "QINT", and "QSTRING" in the form with the
// count, both with 0.
TEST_F(RegistryTest, SectionDataTypesAndTheirFallbacks) {
    // The column plain is for the form of FindTable without a count, withCount for the form with
    // one. The two differ only where the section or the table is not found.
    struct Case {
        std::string table, section, plain, withCount;
    } cases[] = {
        {"t1", "TI", "QSTRING", "QSTRING"},  {"t2", "TI", "QCHAR[32]", "QCHAR[32]"}, {"t1", "N", "QINT", "QINT"},
        {"t1", "VT", "QINT", "QSTRING"},  // a virtual section is no basic section
        {"t1", "NOSUCH", "QINT", "QSTRING"}, {"nosuch", "TI", "QINT", "QSTRING"},    {"", "TI", "QINT", "QSTRING"},
    };
    for (const Case& c : cases) {
        std::string type;
        std::uint64_t count = 77;
        EXPECT_EQ(reg->FindTable(c.table, c.section, type), 0);
        EXPECT_EQ(type, c.plain) << c.table << "/" << c.section;
        EXPECT_EQ(reg->FindTable(c.table, c.section, type, count), 0);
        EXPECT_EQ(type, c.withCount) << c.table << "/" << c.section;
        // The count depends on the table alone. For t1/NOSUCH the type is a fallback, yet the
        // count is the real 2; for an unknown or empty table name the 77 stays untouched. As the
        // return value is 0 in every row, it cannot tell a caller which case occurred.
        EXPECT_EQ(count, c.table == "t1" ? 2u : c.table == "t2" ? 0u : 77u) << c.table;
    }
}

// One SID per name in all tables, numbered from 1 in ascending table id,
// basic before virtual before union sections.
TEST_F(RegistryTest, SectionIdsAreSharedAndNumberedInTableOrder) {
    Q_TABLE_SCHEMA s1;
    ASSERT_EQ(reg->FindSchema("s1", s1), 0);
    short expected = 1;
    // The loop walks the schema's own list, so the expected numbers hold for however many basic
    // sections the schema has. With n of them, VT is n+1, VB n+2, U n+3 and AU n+4.
    for (const Basic_Section& b : s1.BS) EXPECT_EQ(sid(b.secName), expected++) << b.secName;
    EXPECT_EQ(sid("VT"), expected++);
    EXPECT_EQ(sid("VB"), expected++);
    EXPECT_EQ(sid("U"), expected++);
    // No increment here: expected stays at the last id given out. Ids start at 1 without gaps, so
    // it must also equal the size of the map. The TI of s2 takes no new number, because the name
    // already has one from s1.
    EXPECT_EQ(sid("AU"), expected);  // the only name of s2 that s1 lacks
    EXPECT_EQ(reg->m_sectionIDMap.size(), static_cast<std::size_t>(expected));
    // Going back from id to name also proves the ids distinct. If two names shared one id, the
    // reverse lookup would return the wrong name for one of them.
    for (const auto& [name, id] : reg->m_sectionIDMap) {
        std::string back;
        ASSERT_EQ(reg->FindSID(id, back), 0);
        EXPECT_EQ(back, name);
    }
}

TEST_F(RegistryTest, TableListChecks) {
    // The old entry must be gone even though the first call is refused, so the output is cleared
    // before the list is judged.
    std::vector<std::string> out{"stale"};
    EXPECT_EQ(reg->CheckingOption({}, out), -2100);
    EXPECT_TRUE(out.empty());
    // The marker is replaced by the registered tables and answers 0, while an explicit list is
    // copied as given and answers 1. The return value thus tells the two forms apart and is no
    // error code in the second case.
    EXPECT_EQ(reg->CheckingOption({"_QUARVEL_ALL_TABLES_"}, out), 0);
    EXPECT_EQ(out, (std::vector<std::string>{"t1", "t2", "t3"}));
    EXPECT_EQ(reg->CheckingOption({"x", "t1"}, out), 1);  // names are not checked
    EXPECT_EQ(out, (std::vector<std::string>{"x", "t1"}));

    // The schemas are not compared: the last table's schema comes back.
    Q_TABLE_SCHEMA schema;
    ASSERT_EQ(reg->CheckingTableList({"t1", "t2"}, schema), 0);
    EXPECT_EQ(schema.BS.back().secName, std::string("AU"));
    EXPECT_EQ(reg->CheckingTableList({"t1", "nosuch"}, schema), -2102);
    EXPECT_EQ(reg->CheckingTableList({"_QUARVEL_ALL_TABLES_"}, schema), 0);
    // Unlike CheckingTableList, this check compares the schemas and refuses t1 with t2, which use
    // s1 and s2.
    EXPECT_EQ(reg->CheckingSchemaName({"t1", "t2"}, schema), -2101);
    EXPECT_EQ(reg->CheckingSchemaName({}, schema), -2100);
    ASSERT_EQ(reg->CheckingSchemaName({"t1", "t3"}, schema), 0);
    EXPECT_EQ(schema.VS.size(), 2u);

    // A difference is reported through the flag with a return of 0; a nonzero code is kept for
    // lists that cannot be judged, such as one with an empty name. The flag starts as true, then
    // goes into the next call as false, so both answers are seen to be written.
    bool same = true;
    EXPECT_EQ(reg->IsSameSchema({"t1", "t3", "t2"}, same), 0);
    EXPECT_FALSE(same);
    EXPECT_EQ(reg->IsSameSchema({"t2"}, same), 0);
    EXPECT_TRUE(same);
    EXPECT_EQ(reg->IsSameSchema({"t1", ""}, same), -2100);
}

TEST_F(RegistryTest, FixedSections) {
    Q_TABLE_SCHEMA s1;
    ASSERT_EQ(reg->FindSchema("s1", s1), 0);
    // A section counts as fixed when its index type is INDEX_AS_NUMERIC or INDEX_AS_IS, whether it
    // is basic or virtual. Token-indexed, union and unknown sections all answer false, so false
    // does not prove that the section exists.
    EXPECT_TRUE(VadeZuvido::CheckingFixedSection(s1, "N"));    // INDEX_AS_NUMERIC
    EXPECT_TRUE(VadeZuvido::CheckingFixedSection(s1, "VT"));   // virtual INDEX_AS_IS
    EXPECT_FALSE(VadeZuvido::CheckingFixedSection(s1, "TI"));  // INDEX_BY_TOKEN
    EXPECT_FALSE(VadeZuvido::CheckingFixedSection(s1, "U"));   // union
    EXPECT_FALSE(VadeZuvido::CheckingFixedSection(s1, "NOSUCH"));
    bool fixed = false;
    // The answer belongs to the table, not to the name: TI is INDEX_AS_IS in s2 but INDEX_BY_TOKEN
    // in s1.
    ASSERT_EQ(reg->IsFixedSection(t2, "TI", fixed), 0);
    EXPECT_TRUE(fixed);
    ASSERT_EQ(reg->IsFixedSection(std::vector<std::string>{"t1", "t3"}, "TI", fixed), 0);
    EXPECT_FALSE(fixed);
    // A list over both schemas is refused, since TI is fixed in one and not in the other and no
    // single answer would fit.
    EXPECT_EQ(reg->IsFixedSection(std::vector<std::string>{"t1", "t2"}, "TI", fixed), -2101);
    EXPECT_EQ(reg->IsFixedSection(short(0), "TI", fixed), -2102);
}

TEST_F(RegistryTest, UserWeightingSectionsTakeTheirPosition) {
    // Earlier names weigh more: BODY gets 5000, TI after it 1000, and AU in the last place
    // nothing. NOSUCH has no section id, yet it is still among the four names read back.
    reg->SetUserWeightingSection({"NOSUCH", "BODY", "TI", "AU"});
    EXPECT_DOUBLE_EQ(reg->FindUserWeightingSection(sid("BODY")), 5000.0);
    EXPECT_DOUBLE_EQ(reg->FindUserWeightingSection(sid("TI")), 1000.0);
    EXPECT_DOUBLE_EQ(reg->FindUserWeightingSection(sid("AU")), 0.0);
    // Id 0 is what a failed FindSID leaves behind, so passing it on gives no weight.
    EXPECT_DOUBLE_EQ(reg->FindUserWeightingSection(0), 0.0);
    std::vector<std::string> names;
    reg->GetUserWeightingSection(names);
    EXPECT_EQ(names.size(), 4u);
}

// A table and a schema created after the registry was built (by the data
// manager, as the administration tool or a schema request would) appear on
// a full refresh; old sections keep their SIDs, a new name gets the next.
TEST_F(RegistryTest, FullRefreshSeesTablesAndSchemasCreatedElsewhere) {
    const short bodySid = sid("BODY");
    // Taken before the new schema exists. Ids run from 1 to this size, so the next new name must
    // get this number plus one.
    const std::size_t sids = reg->m_sectionIDMap.size();
    ASSERT_EQ(vol.apply("<CreateTableSchema name=\"s3\" use-aux-db=\"no\">"
                        "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
                        "<BasicSection name=\"NEW\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
                        "</CreateTableSchema>"
                        "<CreateTable table-name=\"t4\" with-schema=\"s3\"/>"),
              0);
    // Appended before the refresh, so that the refresh has a count of 1 to pick up.
    ASSERT_EQ(vol.append("t4", {{"BODY", "x"}, {"NEW", "1"}}), 0);
    short t4 = 0;
    // Creating the table and adding a document does not reach a registry that is already built; it
    // still answers that t4 is unknown.
    EXPECT_EQ(reg->FindTable("t4", t4), -2102);

    ASSERT_EQ(reg->Refresh(), 0);
    std::uint64_t count = 0;
    ASSERT_EQ(reg->FindTable("t4", t4, count), 0);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(reg->m_tableList.back(), "t4");
    std::vector<std::string> tables;
    ASSERT_EQ(reg->FindSchema("s3", tables), 0);
    EXPECT_EQ(tables, std::vector<std::string>{"t4"});
    // BODY occurs in s1 and in s3 and keeps its number. A renumbering here would break everything
    // that still holds the old id.
    EXPECT_EQ(sid("BODY"), bodySid);
    EXPECT_EQ(sid("NEW"), static_cast<short>(sids + 1));
    std::string type;
    reg->FindTable("t4", "NEW", type);
    EXPECT_EQ(type, "QINT");
}

TEST_F(RegistryTest, RefreshOfOneTableRenewsItsCount) {
    // The document goes in through the volume, behind the registry's back. That is why the lookup
    // below still says 2 until t1 is refreshed.
    ASSERT_EQ(vol.append("t1", {{"TI", "daegu"}}), 0);
    std::uint64_t count = 0;
    short id = 0;
    ASSERT_EQ(reg->FindTable("t1", id, count), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_EQ(reg->Refresh(t1), 0);
    ASSERT_EQ(reg->FindTable("t1", id, count), 0);
    EXPECT_EQ(count, 3u);
    Q_TABLEHandler h;
    Q_TABLE_SCHEMA s;
    ASSERT_EQ(reg->FindTable(t1, h, s), 0);  // the id entry holds the new handle too
    Q_TABLEHandler byName;
    ASSERT_EQ(reg->FindTable("t1", byName, s), 0);
    // The lookups by id and by name must give the same store pointer. If the refresh renewed just
    // one of them, the other would still lead to the store held before the refresh.
    EXPECT_EQ(h.STATS_DB, byName.STATS_DB);
    EXPECT_EQ(reg->Refresh(short(0)), -2102);

    ASSERT_EQ(vol.append("t3", {{"TI", "ulsan"}}), 0);
    // Renews the counts without naming a table; t3 goes from 0 to 1.
    ASSERT_EQ(reg->RefreshTablesCnt(), 0);
    ASSERT_EQ(reg->FindTable("t3", id, count), 0);
    EXPECT_EQ(count, 1u);
}

// A closed table is never closed twice: closing all tables, reopening one
// and destroying the registry closes every store exactly once (the
// sanitizer build catches a second close).
TEST_F(RegistryTest, ClosedTablesAreNotClosedAgain) {
    // t2 is closed on its own first, so the CloseTables below meets a table that is already
    // closed, and the second CloseTables meets nothing else.
    ASSERT_EQ(reg->CloseTable(t2), 0);
    ASSERT_EQ(reg->CloseTables(), 0);
    EXPECT_FALSE(reg->m_table_init);
    ASSERT_EQ(reg->CloseTables(), 0);
    ASSERT_EQ(reg->Refresh(t1), 0);
    // Reopening a single table marks the whole registry as open again, although t2 is still
    // closed. The flag therefore says nothing about one particular table.
    EXPECT_TRUE(reg->m_table_init);
    Q_TABLEHandler h;
    Q_TABLE_SCHEMA s;
    ASSERT_EQ(reg->FindTable("t1", h, s), 0);
    EXPECT_NE(h.STATS_DB, nullptr);
    ASSERT_EQ(reg->FindTable("t2", h, s), 0);
    // A closed table stays registered and its lookup succeeds; the null store pointer is the sign
    // that it is closed. A return of 0 alone does not mean that the handle can be used.
    EXPECT_EQ(h.STATS_DB, nullptr);
    // Destroys the registry while t1 is open and t2 is closed, which covers both states in the
    // destructor.
    reg.reset();
}

// A table that cannot be opened ends the registration there: the tables
// before it stay registered and open, the registry is not marked open, and
// a refresh fails the same way with the earlier tables still usable.
TEST(RegistryFailure, TableThatCannotBeOpened) {
    // Built by hand instead of through the fixture, because the file of t2 has to be damaged
    // before a registry opens it.
    EngineVolume vol(kTwoSchemas);
    ASSERT_EQ(vol.status(), 0);
    // Replaces the key file of t2 with 512 zero bytes, which makes the table impossible to open.
    // t1 and t3 are left intact.
    WriteFileBytes(vol.dm().get_volume_dir() + "/data/.t2.PK", std::string(512, '\0'));
    VadeZuvido reg(vol.rm());
    EXPECT_FALSE(reg.m_table_init);
    short id = 0;
    EXPECT_EQ(reg.FindTable("t1", id), 0);
    EXPECT_EQ(reg.FindTable("t2", id), -2102);
    // t3 is undamaged but comes after t2, so the registration never gets to it.
    EXPECT_EQ(reg.FindTable("t3", id), -2102);
    EXPECT_NE(reg.Refresh(), 0);
    Q_TABLEHandler h;
    Q_TABLE_SCHEMA schema;
    ASSERT_EQ(reg.FindTable("t1", h, schema), 0);
    EXPECT_NE(h.STATS_DB, nullptr);
    unsigned long count = 9;
    // Uses the handle for real instead of only checking that it is not null. The 9 must be
    // overwritten with 0, as this test appends no documents.
    EXPECT_EQ(vol.rm().DocumentCount(h, count), 0);
    EXPECT_EQ(count, 0u);
}

// ---- a database without tables, and the options

class EmptyRegistryTest : public ::testing::Test {
protected:
    // The members are built before SetUp runs, so the registry already exists when the status of
    // the volume is checked.
    void SetUp() override { ASSERT_EQ(vol.status(), 0); }
    // Must stay above reg, whose initializer takes the resource manager from this volume.
    EngineVolume vol{""};
    VadeZuvido reg{vol.rm()};
};

TEST_F(EmptyRegistryTest, DatabaseWithoutTables) {
    // Having no tables is not a failure: the registry counts as open, unlike one whose table could
    // not be opened.
    EXPECT_TRUE(reg.m_table_init);
    short id = 5;
    EXPECT_EQ(reg.GetMaxTableID(id), -2100);
    EXPECT_EQ(reg.GetIDSize(), 0u);
    EXPECT_EQ(reg.GetTotalTableSize(), 0u);
    Q_TABLE_SCHEMA schema;
    schema.alias = "kept";
    // With no table to take a schema from, the call succeeds and leaves the argument alone, as the
    // kept alias shows. A caller cannot take 0 to mean that the schema was filled in.
    EXPECT_EQ(reg.CheckingTableList({"_QUARVEL_ALL_TABLES_"}, schema), 0);
    EXPECT_EQ(schema.alias, "kept");
    EXPECT_EQ(reg.Refresh(), 0);
    EXPECT_FALSE(reg.getXMLDB());
}

TEST_F(EmptyRegistryTest, OptionsAfterConstruction) {
    EXPECT_EQ(reg.GetTablePruningSize(), 0u);
    EXPECT_EQ(reg.GetMaxSortingSize(), 100000);
    EXPECT_EQ(reg.GetMaxQuerySize(), -1);
    EXPECT_EQ(reg.GetMaxAsteriskQuerySize(), -1);
    EXPECT_EQ(reg.m_maxAsteriskQueryLength, 2);
    EXPECT_EQ(reg.GetMaxDocListSize(), 0u);
    EXPECT_EQ(reg.GetMaxGroupBySize(), 4000);
    EXPECT_EQ(reg.GetDocumentLengthNormalization(), 1);
    EXPECT_FALSE(reg.GetUsingSummaryDB());
    EXPECT_FALSE(reg.GetMemoryFiltering());
    EXPECT_FALSE(reg.GetDoNotUseRightTruncPruning());
    EXPECT_FALSE(reg.GetUserQueryBrowser());
    EXPECT_EQ(reg.GetAuthorSection(), "");
    reg.SetDoNotKeepingOldDID(true);
    EXPECT_FALSE(reg.GetDoNotKeepingOldDID());
}

TEST_F(EmptyRegistryTest, SetterRules) {
    // Each row calls one setter and reads back what its getter keeps. The rows run in order on the
    // same registry, so a row also shows that an earlier value is replaced: "sorting 0" turns into
    // 100000 whatever went before.
    struct IntCase {
        const char* what;
        // The parameter is a const reference because a member function pointer must match the
        // setter's signature exactly.
        void (VadeZuvido::*set)(const int&);
        int (VadeZuvido::*get)() const;
        int given, kept;
    } ints[] = {
        {"sorting -1", &VadeZuvido::SetMaxSortingSize, &VadeZuvido::GetMaxSortingSize, -1, -1},
        {"sorting -5", &VadeZuvido::SetMaxSortingSize, &VadeZuvido::GetMaxSortingSize, -5, 100000},
        {"sorting 0", &VadeZuvido::SetMaxSortingSize, &VadeZuvido::GetMaxSortingSize, 0, 100000},
        {"sorting 7", &VadeZuvido::SetMaxSortingSize, &VadeZuvido::GetMaxSortingSize, 7, 7},
        {"query 0", &VadeZuvido::SetMaxQuerySize, &VadeZuvido::GetMaxQuerySize, 0, -1},
        {"query -3", &VadeZuvido::SetMaxQuerySize, &VadeZuvido::GetMaxQuerySize, -3, -1},
        {"query 9", &VadeZuvido::SetMaxQuerySize, &VadeZuvido::GetMaxQuerySize, 9, 9},
        {"asterisk 0", &VadeZuvido::SetMaxAsteriskQuerySize, &VadeZuvido::GetMaxAsteriskQuerySize, 0, 20},
        {"asterisk -1", &VadeZuvido::SetMaxAsteriskQuerySize, &VadeZuvido::GetMaxAsteriskQuerySize, -1, 20},
        {"asterisk 5", &VadeZuvido::SetMaxAsteriskQuerySize, &VadeZuvido::GetMaxAsteriskQuerySize, 5, 5},
        {"group-by 0", &VadeZuvido::SetMaxGroupBySize, &VadeZuvido::GetMaxGroupBySize, 0, 4000},
        {"group-by 12", &VadeZuvido::SetMaxGroupBySize, &VadeZuvido::GetMaxGroupBySize, 12, 12},
    };
    // Refused values end differently per option. Sorting keeps -1 but turns other values below 1
    // into 100000, the query size falls back to -1, the asterisk size to 20 and group-by to 4000.
    // For the asterisk size, 20 is not the -1 it has after construction.
    for (const IntCase& c : ints) {
        (reg.*c.set)(c.given);
        EXPECT_EQ((reg.*c.get)(), c.kept) << c.what;
    }

    // Setting 0 is not the same as leaving the option unset: the getter gives 0 after
    // construction, but 200000 after a setter call with 0. The document list size below behaves
    // alike, with 1000.
    reg.SetTablePruningSize(0);
    EXPECT_EQ(reg.GetTablePruningSize(), 200000u);
    reg.SetTablePruningSize(5);
    EXPECT_EQ(reg.GetTablePruningSize(), 5u);
    reg.SetMaxDocListSize(0);
    EXPECT_EQ(reg.GetMaxDocListSize(), 1000u);
    reg.SetMaxDocListSize(3);
    EXPECT_EQ(reg.GetMaxDocListSize(), 3u);

    // Spellings are matched one by one, not case-folded: "low" and "LOW" both mean 2, but "Long"
    // is not taken for "long" and ends at 1, like the empty text.
    struct ModeCase {
        const char* text;
        int mode;
    } modes[] = {{"long", 0},  {"HIGH", 0}, {"middle", 1}, {"", 1},     {"Long", 1},
                 {"short", 2}, {"LOW", 2},  {"low", 2},    {"SHORT", 2}};
    for (const ModeCase& m : modes) {
        reg.SetDocumentLengthNormalization(m.text);
        EXPECT_EQ(reg.GetDocumentLengthNormalization(), m.mode) << "'" << m.text << "'";
    }
}

TEST_F(EmptyRegistryTest, ShortRightTruncations) {
    // Only a term that ends in an asterisk can be too short, and the bytes before the asterisk are
    // what counts. Under the default of 2, "a*" has one byte and is too short, while "ab*" has two
    // and passes.
    struct Case {
        const char* term;
        bool tooShort;
    } underDefault[] = {{"a*", true},  {"*", true},  {"ab*", false},
                        {"", false},   {"a", false}, {"\xEA\xB0\x80*", false},  // one Hangul syllable is three bytes
                        {"a*b", false}};
    for (const Case& c : underDefault) EXPECT_EQ(reg.GetMaxAsteriskQueryLength(c.term), c.tooShort) << c.term;

    reg.SetMaxAsteriskQueryLength(-1);  // ignored
    EXPECT_TRUE(reg.GetMaxAsteriskQueryLength("a*"));
    // With 4 as the limit, the three bytes of the syllable are too few and the four of "abcd*" are
    // enough.
    reg.SetMaxAsteriskQueryLength(4);
    EXPECT_TRUE(reg.GetMaxAsteriskQueryLength("\xEA\xB0\x80*"));
    EXPECT_FALSE(reg.GetMaxAsteriskQueryLength("abcd*"));
    // A limit of 0 switches the check off, since no term has fewer than 0 bytes; even a lone
    // asterisk passes.
    reg.SetMaxAsteriskQueryLength(0);
    EXPECT_FALSE(reg.GetMaxAsteriskQueryLength("*"));
}

}  // namespace
