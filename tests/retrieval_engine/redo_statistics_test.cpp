// Section statistics over whole tables.
#include <gtest/gtest.h>

#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

// Runs StatisticalSectionManager over two small tables whose values are known in advance and
// checks both the figures and the refusal codes. The fixture appends the documents before each
// test, and the calls add one text value per table and section to the caller's vector.
class RedoStatistics : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        add("BOOK", {{"ID", "a"}, {"N", "5"}});
        add("BOOK", {{"ID", "b"}, {"N", "5"}});
        add("BOOK", {{"ID", "c"}, {"N", "7"}});
        add("PAPER", {{"ID", "d"}, {"N", "3"}});
    }
};

// Sections vary fastest: MIN over BOOK, PAPER and N, ID gives 5 and a for BOOK, then 3 and d for
// PAPER.
TEST_F(RedoStatistics, ValuesTableByTableSectionBySection) {
    struct Case {
        std::string function;
        std::vector<std::string> values;
    } cases[] = {{"COUNT", {"3", "3", "1", "1"}}, {"MIN", {"5", "a", "3", "d"}}, {"MAX", {"7", "c", "3", "d"}}};
    for (const Case& c : cases) {
        // The first entry proves that results are appended. If the call cleared the vector, the
        // erase below would drop a real result and the comparison would fail.
        std::vector<std::string> values{"kept"};
        ASSERT_EQ(redo.StatisticalSectionManager({"BOOK", "PAPER"}, {"N", "ID"}, c.function, values), 0) << c.function;
        values.erase(values.begin());
        EXPECT_EQ(values, c.values) << c.function;
    }
    // Both calls share this vector. SUM is 5+5+7 = 17, and AVG is 17/3, which comes back cut to 5.
    std::vector<std::string> values;
    ASSERT_EQ(redo.StatisticalSectionManager({"BOOK"}, {"N"}, "SUM", values), 0);
    ASSERT_EQ(redo.StatisticalSectionManager({"BOOK"}, {"N"}, "AVG", values), 0);
    EXPECT_EQ(values, (std::vector<std::string>{"17", "5"}));
}

TEST_F(RedoStatistics, Refusals) {
    struct Case {
        std::vector<std::string> tables, sections;
        std::string function;
        int rc;
    } cases[] = {{{}, {"N"}, "MIN", -2100},       {{"BOOK"}, {}, "MIN", -2207},
                 {{"BOOK"}, {"N"}, "avg", -2909}, {{"BOOK"}, {"N"}, "MEDIAN", -2909},
                 {{"NONE"}, {"N"}, "MIN", -2102}, {{"BOOK"}, {"NOPE"}, "MIN", -4119},
                 {{"BOOK"}, {"V"}, "MIN", -4117}, {{"BOOK"}, {"ID"}, "SUM", -4603}};
    for (const Case& c : cases) {
        std::vector<std::string> values;
        EXPECT_EQ(redo.StatisticalSectionManager(c.tables, c.sections, c.function, values), c.rc) << c.function;
        EXPECT_TRUE(values.empty());
    }
    // Values before a failure stay.
    std::vector<std::string> values;
    EXPECT_EQ(redo.StatisticalSectionManager({"BOOK", "NONE"}, {"N"}, "COUNT", values), -2102);
    EXPECT_EQ(values, (std::vector<std::string>{"3"}));
}

}  // namespace
