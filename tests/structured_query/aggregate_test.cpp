// Aggregates over result documents: the functions with and without
// DISTINCT and GROUP BY, number formats, several aggregates over the same
// groups, types refused and the type look-up through the schemas.
#include <gtest/gtest.h>

#include "imql/revo_aggregate.h"
#include "support/join_fixture.h"

using namespace revo_test;

namespace {
Cschema_info_t Types(const Row& types) { return Schema("", {}, types); }

// One section for each type under test, so that a case picks its type by naming a section: pay is
// an integer, rate a float, big unsigned.
const Cschema_info_t kStaff = Types({{"dept", "QSTRING"},
                                     {"pay", "QINT"},
                                     {"rate", "QFLOAT"},
                                     {"big", "QUINT"},
                                     {"day", "QDATE"},
                                     {"code", "QCHAR[4]"}});

struct Result {
    int rc;
    std::vector<std::string> values;  // the last section of each row
    std::uint32_t total;
    std::vector<Cdocument_t> rows;
};

// Runs DO_Aggregate on documents built from the rows. The function works in place: the answer goes
// in with the input rows and comes out with one document per group.
Result Aggregate(const std::vector<std::string>& exprs, const std::vector<std::string>& groupBy,
                 const std::vector<Row>& rows, const Cschema_info_t& schema = kStaff) {
    Cparameter_t request, answer;
    request.section_namelist2 = exprs;
    request.groupby_section_namelist = groupBy;
    answer.documents = Docs(rows);
    testing::internal::CaptureStdout();
    // The order of this list matters: braced initialisers are evaluated from left to right, so the
    // call has finished before total_df and the documents are copied.
    Result r{DO_Aggregate(request, answer, schema), {}, answer.total_df, answer.documents};
    testing::internal::GetCapturedStdout();
    // An aggregate is appended as the last section, so this collects its results. If none was
    // added, the value is simply the last input section.
    for (const Cdocument_t& d : answer.documents) r.values.push_back(d.sections.back().section_value);
    return r;
}

const std::vector<Row> kExample = {
    {{"dept", "a"}, {"pay", "10"}}, {{"dept", "a"}, {"pay", "30"}}, {{"dept", "b"}, {"pay", "5"}}};

using Values = std::vector<std::string>;

}  // namespace

TEST(Aggregate, WorkedExample) {
    const Result sum = Aggregate({"dept", "SUM(pay)"}, {"dept"}, kExample);
    ASSERT_EQ(sum.rc, 0);
    EXPECT_EQ(sum.values, (Values{"40", "5"}));
    EXPECT_EQ(sum.total, 2u);
    ASSERT_EQ(sum.rows.size(), 2u);
    EXPECT_EQ(Value(sum.rows[0], "dept"), "a");
    // A group is represented by its first row, which keeps its own sections: pay stays 10 beside
    // the sum of 10 + 30 = 40.
    EXPECT_EQ(Value(sum.rows[0], "pay"), "10");
    EXPECT_EQ(Names(sum.rows[0]).back(), "SUM(pay)");
    // Averages are printed with six decimals even when whole: (10 + 30) / 2 gives "20.000000".
    EXPECT_EQ(Aggregate({"AVG(pay)"}, {"dept"}, kExample).values, (Values{"20.000000", "5.000000"}));
    EXPECT_EQ(Aggregate({"COUNT(*)"}, {"dept"}, kExample).values, (Values{"2", "1"}));
}

TEST(Aggregate, Functions) {
    // DISTINCT drops one 5, so the sum is 5 + 7 = 12, the count 2 and the average 12 / 2 = 6;
    // without it the count is 3.
    const std::vector<Row> fives = {{{"pay", "5"}}, {{"pay", "5"}}, {{"pay", "7"}}};
    // MAX(pay) over 9 and 10 must compare numbers, since as text "9" would win. The MAX(rate) pair
    // puts the larger value last and then first, so a result that only follows row order fails.
    // Two times 2000000000 checks that a sum may exceed 32 bits.
    const struct {
        std::string expr;
        std::vector<Row> rows;
        std::string value;
    } cases[] = {
        {"SUM(DISTINCT pay)", fives, "12"},
        {"COUNT(DISTINCT pay)", fives, "2"},
        {"COUNT(pay)", fives, "3"},
        {"COUNT(DISTINCT pay)", {{{"pay", "1"}}, {{"pay", "01"}}}, "2"},  // texts
        {"SUM(rate)", {{{"rate", "1.5"}}, {{"rate", "2.25"}}}, "3.750000"},
        {"MAX(rate)", {{{"rate", "1.2"}}, {{"rate", "1.7"}}}, "1.700000"},
        {"MAX(rate)", {{{"rate", "1.7"}}, {{"rate", "1.2"}}}, "1.700000"},
        {"MIN(rate)", {{{"rate", "1.7"}}, {{"rate", "1.2"}}}, "1.200000"},
        {"MAX(dept)", {{{"dept", "b"}}, {{"dept", "ab"}}}, "b"},
        {"MIN(code)", {{{"code", "zz"}}, {{"code", "ab"}}}, "ab"},
        {"MAX(pay)", {{{"pay", "9"}}, {{"pay", "10"}}}, "10"},
        {"AVG(pay)", {{{"pay", "1"}}, {{"pay", "2"}}}, "1.500000"},
        {"AVG(DISTINCT pay)", fives, "6.000000"},
        {"SUM(pay)", {{{"pay", "2000000000"}}, {{"pay", "2000000000"}}}, "4000000000"},
        {"SUM(big)", {{{"big", "3000000000"}}, {{"big", "1"}}}, "3000000001"},
        {"MAX(big)", {{{"big", "3000000000"}}, {{"big", "5"}}}, "3000000000"},
        {"SUM(pay)", {{{"pay", "x"}}, {{"pay", "4"}}}, "4"},  // no number reads as 0
        {"SUM(pay)", {{{"pay", "9223372036854775807"}}, {{"pay", "1"}}}, "9223372036854775807"},  // no wrap
    };
    for (const auto& c : cases) {
        const Result r = Aggregate({c.expr}, {}, c.rows);
        ASSERT_EQ(r.rc, 0) << c.expr;
        EXPECT_EQ(r.values, (Values{c.value})) << c.expr;
        // Without GROUP BY all rows form one group, so one document remains.
        EXPECT_EQ(r.total, 1u) << c.expr;
        EXPECT_EQ(Names(r.rows[0]).back(), c.expr) << c.expr;
    }
}

TEST(Aggregate, RefusedTypesAndFunctions) {
    const std::vector<Row> rows = {{{"dept", "a"}, {"pay", "1"}, {"day", "20240101000000"}}};
    // Code -9001 is for sections that SUM or AVG cannot add, -9002 for MAX or MIN on a type
    // without an order here or on an unknown section, and -9003 for text that is no known call.
    // Function names must be in upper case at this level.
    const struct {
        std::string expr;
        int code;
    } cases[] = {
        {"MAX(day)", -9002},    {"MIN(nosuch)", -9002}, {"SUM(dept)", -9001}, {"AVG(day)", -9001},
        {"MEDIAN(pay)", -9003}, {"SUM(pay", -9003},     {"sum(pay)", -9003},
    };
    for (const auto& c : cases) {
        // The valid SUM(pay) comes first, so the call fails only at the second item. The row must
        // still have its three original sections, without a leftover SUM(pay).
        const Result r = Aggregate({"SUM(pay)", c.expr}, {}, rows);
        EXPECT_EQ(r.rc, c.code) << c.expr;
        EXPECT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(r.rows[0].sections.size(), 3u) << "documents stay on failure";
    }
    // Items that are no aggregate are passed over.
    const Result plain = Aggregate({"dept", "pay"}, {"dept"}, kExample);
    ASSERT_EQ(plain.rc, 0);
    // GROUP BY alone does not collapse rows; without an aggregate all three stay.
    EXPECT_EQ(plain.rows.size(), 3u);
}

TEST(Aggregate, SeveralAggregatesOverTheSameGroups) {
    const Result r = Aggregate({"dept", "SUM(pay)", "COUNT(*)", "MAX(pay)"}, {"dept"}, kExample);
    ASSERT_EQ(r.rc, 0);
    ASSERT_EQ(r.rows.size(), 2u);
    // The results follow the original sections in the order of the request.
    EXPECT_EQ(Names(r.rows[0]), (Values{"dept", "pay", "SUM(pay)", "COUNT(*)", "MAX(pay)"}));
    // Each aggregate must see the full groups. If SUM(pay) had already reduced them to one row
    // each, COUNT(*) would give 1 for "a" instead of 2.
    EXPECT_EQ(Value(r.rows[0], "SUM(pay)") + "/" + Value(r.rows[0], "COUNT(*)"), "40/2");
    EXPECT_EQ(Value(r.rows[1], "SUM(pay)") + "/" + Value(r.rows[1], "COUNT(*)"), "5/1");
    EXPECT_EQ(Value(r.rows[0], "MAX(pay)"), "30");
}

TEST(Aggregate, GroupsAreFormedWhateverTheRowOrder) {
    // Joined rows arrive in merge order: a, b, a still gives two groups.
    const std::vector<Row> rows = {
        {{"t.dept", "a"}, {"t.pay", "1"}}, {{"t.dept", "b"}, {"t.pay", "2"}}, {{"t.dept", "a"}, {"t.pay", "4"}}};
    const Result r =
        Aggregate({"t.dept", "SUM(t.pay)"}, {"t.dept"}, rows, Types({{"t.dept", "QSTRING"}, {"t.pay", "QINT"}}));
    ASSERT_EQ(r.rc, 0);
    // Group "a" collects rows one and three, 1 + 4 = 5, although "b" stands between them.
    EXPECT_EQ(r.values, (Values{"5", "2"}));
    EXPECT_EQ(r.total, 2u);
    // Two GROUP BY sections.
    const std::vector<Row> two = {
        {{"a", "1"}, {"b", "x"}}, {{"a", "1"}, {"b", "y"}}, {{"a", "1"}, {"b", "x"}}, {{"a", "2"}, {"b", "x"}}};
    // The pair (1, x) occurs twice, (1, y) and (2, x) once each. Neither a nor b is in the schema
    // passed, which COUNT(*) does not need.
    EXPECT_EQ(Aggregate({"COUNT(*)"}, {"a", "b"}, two).values, (Values{"2", "1", "1"}));
}

// Without schema information the type comes from the database's schemas.
TEST_F(JoinTest, AggregateTypeFromTheSchemas) {
    EXPECT_EQ(GetDataType("K", Cschema_info_t()), 1);
    EXPECT_EQ(GetDataType("F", Cschema_info_t(), {"L"}), 4);
    EXPECT_EQ(GetDataType("NAME", Cschema_info_t()), 16);
    EXPECT_EQ(GetDataType("D", Cschema_info_t()), 128);
    // An unknown section gets the same code as D, so 128 alone does not tell whether the section
    // exists.
    EXPECT_EQ(GetDataType("NOPE", Cschema_info_t()), 128);
    Cparameter_t request, answer;
    request.section_namelist2 = {"SUM(K)"};
    request.table_namelist = {"L"};
    answer.documents = Docs({{{"K", "3"}}, {{"K", "4"}}});
    testing::internal::CaptureStdout();
    ASSERT_EQ(DO_Aggregate(request, answer, Cschema_info_t()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Value(answer.documents.at(0), "SUM(K)"), "7");
    request.section_namelist2 = {"SUM(NAME)"};
    testing::internal::CaptureStdout();
    // The answer still holds the single row left by the first call; the refusal comes from the
    // type found for NAME.
    EXPECT_EQ(DO_Aggregate(request, answer, Cschema_info_t()), -9001);
    testing::internal::GetCapturedStdout();
}
