// Equi-joins through the temporary database: refused requests, the pairs a
// step makes and their order, key types, chains, several key pairs and the
// row limit of a step.
#include <gtest/gtest.h>

#include "imql/revo_join.h"
#include "support/join_fixture.h"

using namespace revo_test;

namespace {

// The NAME pairs of joined rows of two tables.
std::vector<std::string> NamePairs(const std::vector<Cdocument_t>& rows, const std::string& a = "L",
                                   const std::string& b = "R") {
    // Holds one string per joined row in row order, so a comparison with a literal list checks
    // both which pairs exist and their sequence.
    std::vector<std::string> out;
    for (const Cdocument_t& d : rows) out.push_back(Value(d, a + ".NAME") + Value(d, b + ".NAME"));
    return out;
}

}  // namespace

// Both tables hold a row with K = 1, so a valid request would find a pair; each code therefore
// comes from the request itself. The codes separate three kinds of refusal: -9012 for a request of
// the wrong shape, -9010 for a section the schema does not have, names being case-sensitive, and
// -9011 for a key type that cannot be compared.
TEST_F(JoinTest, RefusedRequests) {
    row("L", "a", "1");
    row("R", "b", "1");
    const struct {
        std::vector<std::string> tables, conditions;
        int code;
    } cases[] = {
        {{"L"}, {"L.K=R.K"}, -9012},          // one table
        {{"L", "R"}, {}, -9012},              // no condition
        {{"L", "R"}, {"L.K=L.K"}, -9012},     // one table on both sides
        {{"L", "R"}, {"LK=R.K"}, -9012},      // malformed
        {{"L", "R"}, {"L.k=R.K"}, -9010},     // the schema writes K
        {{"L", "R"}, {"L.K=R.NOPE"}, -9010},  // no such section
        {{"L", "R"}, {"L.D=R.D"}, -9011},     // a date key is not compared
    };
    for (const auto& c : cases) {
        Cparameter_t answer;
        EXPECT_EQ(join(request(c.tables, c.conditions), answer), c.code) << c.conditions.size();
    }
}

// Key 1 of a has no partner on the right. Key 2 occurs twice on each side and gives 2 x 2 = 4
// pairs, key 3 gives one, hence total_df 5. Within a key, the first left row takes all its right
// partners before the next left row starts: be, bf, then ce, cf.
TEST_F(JoinTest, PairsEveryMatchLeftMajor) {
    // Only the first element spells out std::pair. It fixes the element type of the list, and the
    // braced elements after it convert to that type.
    for (const auto& [n, k] : {std::pair{"a", "1"}, {"b", "2"}, {"c", "2"}, {"d", "3"}}) row("L", n, k);
    for (const auto& [n, k] : {std::pair{"e", "2"}, {"f", "2"}, {"g", "3"}}) row("R", n, k);
    Cparameter_t answer;
    ASSERT_EQ(join(request({"L", "R"}, {"L.K=R.K"}), answer), 0);
    EXPECT_EQ(answer.query_type, 2);
    EXPECT_EQ(answer.total_df, 5u);
    ASSERT_FALSE(answer.result_table_name.empty());
    Cschema_info_t schema;
    const std::vector<Cdocument_t> got = rows(answer, &schema);
    EXPECT_EQ(NamePairs(got), (std::vector<std::string>{"be", "bf", "ce", "cf", "dg"}));
    // Left sections, then right ones, each named with its table and typed
    // as its schema says.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(Names(got[0]), (std::vector<std::string>{"L.K", "L.S", "L.F", "L.X", "L.Y", "L.NAME", "L.D", "R.K", "R.S",
                                                       "R.F", "R.X", "R.Y", "R.NAME", "R.D"}));
    // Each table contributes seven sections, so two give 14. Index 12 is 7 for the whole of L plus
    // 5 for NAME within R.
    ASSERT_EQ(schema.basic_sections.size(), 14u);
    EXPECT_EQ(schema.basic_sections[0].data_type, "QINT");
    EXPECT_EQ(schema.basic_sections[12].section_name, "R.NAME");
    EXPECT_EQ(schema.basic_sections[12].data_type, "QSTRING");
}

TEST_F(JoinTest, KeysCompareByTheirType) {
    // K (QINT) 10 and 9 order as numbers, the same texts in S (QSTRING) as
    // text; F (QFLOAT) 1.5 meets 1.50.
    row("L", "p", "10", "10", "1.5");
    row("L", "q", "9", "9", "2");
    row("R", "r", "9", "9", "1.50");
    row("R", "s", "10", "10", "7");
    Cparameter_t byInt, byText, byFloat;
    // As numbers 9 comes before 10, so the merge meets q and r first and the result starts with
    // qr.
    ASSERT_EQ(join(request({"L", "R"}, {"L.K=R.K"}), byInt), 0);
    EXPECT_EQ(NamePairs(rows(byInt)), (std::vector<std::string>{"qr", "ps"}));
    // As text "10" sorts before "9" because '1' is less than '9', so the same rows come out in the
    // opposite order.
    ASSERT_EQ(join(request({"L", "R"}, {"L.S=R.S"}), byText), 0);
    EXPECT_EQ(NamePairs(rows(byText)), (std::vector<std::string>{"ps", "qr"}));
    // Only p and r share a value; 2 and 7 have no partner. A comparison of the texts "1.5" and
    // "1.50" would find no pair at all.
    ASSERT_EQ(join(request({"L", "R"}, {"L.F=R.F"}), byFloat), 0);
    EXPECT_EQ(NamePairs(rows(byFloat)), (std::vector<std::string>{"pr"}));
}

TEST_F(JoinTest, ConditionWrittenRightToLeftJoinsTheSame) {
    row("L", "a", "1");
    row("R", "b", "1");
    Cparameter_t answer;
    ASSERT_EQ(join(request({"L", "R"}, {"R.K=L.K"}), answer), 0);
    const std::vector<Cdocument_t> got = rows(answer);
    ASSERT_EQ(got.size(), 1u);
    // The leading section still belongs to L: the order of the tables in the request decides the
    // layout of a row, not the side on which the condition names them.
    EXPECT_EQ(Names(got[0]).front(), "L.K");
}

TEST_F(JoinTest, TableWhoseQueryFindsNothing) {
    row("L", "a", "1");
    row("R", "b", "1");
    Cparameter_t answer;
    // The third argument carries one query per table, matched by position, and an empty string
    // leaves that table unrestricted. Here R is searched for a name it does not hold. An empty
    // join is a success with code 0, but it names no result table, so a caller must look at that
    // name before reading rows.
    ASSERT_EQ(join(request({"L", "R"}, {"L.K=R.K"}, {"", "(NAME:\"zzz\")"}), answer), 0);
    EXPECT_EQ(answer.total_df, 0u);
    EXPECT_EQ(answer.query_type, 2);
    EXPECT_TRUE(answer.result_table_name.empty());
}

// Both rows of L match gamma by key, so without the query on L there would also be a pair
// alphagamma.
TEST_F(JoinTest, PerTableQueriesChooseTheRows) {
    row("L", "alpha", "1");
    row("L", "beta", "1");
    row("R", "gamma", "1");
    Cparameter_t answer;
    ASSERT_EQ(join(request({"L", "R"}, {"L.K=R.K"}, {"(NAME:\"beta\")", ""}), answer), 0);
    EXPECT_EQ(NamePairs(rows(answer)), (std::vector<std::string>{"betagamma"}));
}

TEST_F(JoinTest, ThreeTableChain) {
    row("L", "a", "1", "", "", "7");
    row("R", "b", "1", "", "", "8");
    row("T", "c", "5", "", "", "8");
    row("T", "d", "6", "", "", "9");
    Cparameter_t answer;
    // The second condition ties T to R rather than to L, so the second step has to find its key
    // among the R sections of the rows made by the first. It also names the new table on the left.
    // R's X of 8 meets c and not d; the K values of T play no part.
    ASSERT_EQ(join(request({"L", "R", "T"}, {"L.K=R.K", "T.X=R.X"}), answer), 0);
    const std::vector<Cdocument_t> got = rows(answer);
    ASSERT_EQ(got.size(), 1u);
    const std::vector<std::string> names = Names(got[0]);
    ASSERT_EQ(names.size(), 21u);
    EXPECT_EQ(names[0], "L.K");
    EXPECT_EQ(names[7], "R.K");
    EXPECT_EQ(names[14], "T.K");
    EXPECT_EQ(Value(got[0], "L.NAME") + Value(got[0], "R.NAME") + Value(got[0], "T.NAME"), "abc");
}

TEST_F(JoinTest, SeveralKeyPairsMissNoMatch) {
    // (X, Y) = (1, 2), (1, 1) against (1, 1), (1, 2): a side ordered by its
    // first key only would leave one match unmet.
    row("L", "a", "0", "", "", "1", "2");
    row("L", "b", "0", "", "", "1", "1");
    row("R", "c", "0", "", "", "1", "1");
    row("R", "d", "0", "", "", "1", "2");
    Cparameter_t answer;
    ASSERT_EQ(join(request({"L", "R"}, {"L.X=R.X", "L.Y=R.Y"}), answer), 0);
    // Ordered by both keys, the left side is b (1, 1), a (1, 2) and the right side c (1, 1), d (1,
    // 2), so the merge meets bc first and ad second.
    EXPECT_EQ(NamePairs(rows(answer)), (std::vector<std::string>{"bc", "ad"}));
}

TEST_F(JoinTest, StepRowLimit) {
    for (int i = 0; i < 100; ++i) row("L", "l" + std::to_string(i), "1");
    for (int i = 0; i < 100; ++i) row("R", "r" + std::to_string(i), "1");
    Cparameter_t full;
    testing::internal::CaptureStdout();
    ASSERT_EQ(DO_Join(request({"L", "R"}, {"L.K=R.K"}), full), 0);
    // 100 x 100 gives exactly 10,000 pairs, which is still within the limit, so no message may
    // appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("are kept"), std::string::npos);
    EXPECT_EQ(full.total_df, 10000u);
    row("R", "r100", "1");  // 10,100 pairs: the first 10,000 in merge order are kept
    Cparameter_t over;
    testing::internal::CaptureStdout();
    ASSERT_EQ(DO_Join(request({"L", "R"}, {"L.K=R.K"}), over), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("SortMergeJoin: the join step finds more than 10000 rows; the first 10000 are kept"),
              std::string::npos)
        << said;
    // The total counts the rows kept, not the 10,100 found.
    EXPECT_EQ(over.total_df, 10000u);
    const std::vector<std::string> pairs = NamePairs(rows(over));
    ASSERT_EQ(pairs.size(), 10000u);
    EXPECT_EQ(pairs[0], "l0r0");
    // Every left row now has 101 partners, so pair i joins left row i / 101 with right row i %
    // 101. Pair 9998 is 98 x 101 + 100, or l98r100, and pair 9999 is 99 x 101, or l99r0. This also
    // needs rows with equal keys to keep the order in which they were added.
    EXPECT_EQ(pairs[100], "l0r100");
    EXPECT_EQ(pairs[101], "l1r0");
    EXPECT_EQ(pairs[9998], "l98r100");
    EXPECT_EQ(pairs[9999], "l99r0");
}

TEST_F(JoinTest, WindowsOfAStoredTable) {
    Cschema_info_t schema;
    Cbasic_section_t n;
    n.section_name = "n";
    n.data_type = "QINT";
    schema.basic_sections.push_back(n);
    std::vector<Cdocument_t> docs(3);
    for (int i = 0; i < 3; ++i) {
        Csection_t s;
        s.section_name = "n";
        s.section_value = std::to_string(i);
        docs[i].sections.push_back(s);
    }
    std::string table;
    ASSERT_EQ(StoreAggResult(schema, docs, table), 0);
    const struct {
        std::uint32_t start, count;
        // A count beyond the end is cut to the rows that remain, and both a start equal to the
        // number of rows and a count of zero give an empty result rather than an error.
        std::vector<std::string> values;
    } cases[] = {{0, 2, {"0", "1"}}, {1, 4000000000u, {"1", "2"}}, {3, 1, {}}, {2, 0, {}}};
    for (const auto& c : cases) {
        Cparameter_t out;
        testing::internal::CaptureStdout();
        ASSERT_EQ(SelectTemporaryTable(table, c.start, c.count, out), 0);
        testing::internal::GetCapturedStdout();
        std::vector<std::string> got;
        for (const Cdocument_t& d : out.documents) got.push_back(Value(d, "n"));
        EXPECT_EQ(got, c.values) << c.start;
    }
    Cparameter_t unknown;
    testing::internal::CaptureStdout();
    EXPECT_EQ(SelectTemporaryTable("temp.99", 0, 1, unknown), -6412);
    // Once its table is taken again, the stored result is refused.
    for (int k = 0; k < 3; ++k) tdm->GetNextTable();
    EXPECT_EQ(SelectTemporaryTable(table, 0, 1, unknown), -6412);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(unknown.documents.empty());
    // A name too long for a stored section is refused, not cut.
    docs[0].sections[0].section_name = std::string(256, 'n');
    EXPECT_EQ(StoreAggResult(schema, docs, table), -9012);
}
