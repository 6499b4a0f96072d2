// The document check: emptiness, key sections, section names and the date rule.
#include <gtest/gtest.h>

#include "dm/check_doc.h"
#include "schema/database_schema.h"
#include "support/dm_test_support.h"

using dm_test::make_doc;

namespace {

Q_TABLE_SCHEMA schema_of(const std::string& children) {
    Q_TABLE_SCHEMA s;
    std::string detail;
    EXPECT_EQ(ParseTableSchemaText(dm_test::schema_text(children), s, &detail), 0) << detail;
    return s;
}

// The check refuses exactly the dates the store refuses: real calendar
// dates and times (local, here UTC) that 32-bit seconds since 1970 hold.
TEST(CheckDoc, DateRuleIsTheStoresRule) {
    CheckDoc c(schema_of(dm_test::kPlainBody));
    struct Case {
        const char* value;
        int expected;
    } cases[] = {
        // clang-format off
        {"_QUARVEL_DATE_", 0},                            // the time of the write
        {"20240229235959", 0},  {"20230229000000", -1},   // leap years
        {"20000229000000", 0},  {"19000229000000", -1},   // Feb 29 of 2000 and 1900
        {"20230231000000", -1}, {"20240431000000", -1},   // no 31st of February or April
        {"20241301000000", -1}, {"20240100000000", -1},   // month 13, day 0
        {"20240101240000", -1}, {"20240101006000", -1}, {"20240101000060", -1},
        {"19691231235959", -1}, {"19700101000000", 0},    // seconds since 1970
        {"19600101000000", -1},
        {"21060207062815", 0},  {"21060207062816", -1},   // the last second 32 bits hold
        {"29991231235959", -1}, {"00000101000000", -1},
        {"2024010100000", -1},  {"202401010000000", -1},  // 13 and 15 bytes
        {"2024011:000000", -1},                           // not digits
        // clang-format on
    };
    for (const Case& k : cases) {
        EXPECT_EQ(c.checkDate("SYS.CDATE", k.value, QTYPE_QDATE), k.expected) << k.value;
        EXPECT_EQ(c.Check(make_doc({{"SYS.CDATE", k.value}})), k.expected == 0 ? 0 : -5216) << k.value;
    }
    EXPECT_EQ(c.checkDate("BODY", "not a date", QTYPE_QSTRING), 0);
}

TEST(CheckDoc, KeysNamesAndEmptiness) {
    CheckDoc keyed(schema_of(dm_test::kKeyedBody));
    EXPECT_EQ(keyed.Check({}), -5207);
    EXPECT_EQ(keyed.Check(make_doc({{"BODY", "x"}})), -5220);
    EXPECT_EQ(keyed.m_errmsg, "section name = ...");
    EXPECT_EQ(keyed.Check({section_t("ID", 0, "not counted"), section_t("BODY", "x")}), -5220);
    EXPECT_EQ(keyed.m_errmsg, "section name = ID");
    EXPECT_EQ(keyed.Check(make_doc({{"ID", "a"}, {"body", "x"}})), -5208);
    EXPECT_EQ(keyed.m_errmsg, "section name = body, section value = x");
    EXPECT_EQ(keyed.Check(make_doc({{"ID", "a"}, {"BODY", "anything"}})), 0);
    EXPECT_EQ(keyed.m_errmsg, "section name = BODY, section value = anything");

    CheckDoc plain(
        schema_of(dm_test::kPlainBody + std::string("<VirtualSection name=\"V\" "
                                                    "source-section=\"BODY\" index-type=\"INDEX_BY_TOKEN\"/>")));
    EXPECT_EQ(plain.Check({}), -5207);
    EXPECT_EQ(plain.Check(make_doc({{"V", "x"}})), -5208);
    EXPECT_EQ(plain.Check(make_doc({{"BODY", ""}})), 0);
}

// The checker keys its sections by the one data-type table; a type the
// table does not know is refused with -5217.
TEST(CheckDoc, SectionTypesComeFromTheDataTypeTable) {
    Q_TABLE_SCHEMA schema = schema_of(dm_test::kPlainBody);
    schema.BS.emplace_back("ODD", "QDATETIME", "DO_NOT_INDEX", "");
    CheckDoc c(schema);
    int id = -1;
    ASSERT_EQ(c.GetDataType("BODY", id), 0);
    EXPECT_EQ(id, QTYPE_QSTRING);
    ASSERT_EQ(c.GetDataType("SYS.CDATE", id), 0);
    EXPECT_EQ(id, QTYPE_QDATE);
    EXPECT_EQ(c.GetDataType("NONE", id), -1);
    EXPECT_EQ(c.Check(make_doc({{"ODD", "x"}})), -5217);
}

}  // namespace
