// The REVO front end and statement model: parseREVO's results and the name
// lists a SELECT presents to the validation.
#include <gtest/gtest.h>

#include "imql/REVOException.h"
#include "imql/REVOParser.h"
#include "imql/TableList.h"
#include "support/revo_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The wildcard is carried by its flag alone and the name lists stay empty, so an empty list does
// not mean that nothing was selected. A missing DISTINCT reads as ASTAllDistOp, and a missing
// WHERE as a null search condition.
TEST(StatementModel, WildcardSelect) {
    auto s = ParseSelect("SELECT * FROM t");
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->isSelectionWildcard());
    EXPECT_TRUE(s->getSelectionList().empty());
    EXPECT_TRUE(s->getSelectionStringList().empty());
    EXPECT_TRUE(s->getSelectionStringList2().empty());
    EXPECT_EQ(s->getDistinctionOp(), ASTAllDistOp);
    EXPECT_FALSE(s->hasJoinCondition());
    EXPECT_FALSE(s->hasAggregation());
    EXPECT_EQ(s->getSearchCondition(), nullptr);
}

TEST(StatementModel, SelectionListsKeepEachNameOnce) {
    auto s = ParseSelect("SELECT DISTINCT a, a, b FROM t");
    ASSERT_TRUE(s);
    // The item list keeps repeats, one entry for each item written; only the name lists drop them.
    EXPECT_EQ(s->getSelectionList().size(), 3u);
    EXPECT_EQ(s->getSelectionStringList(), (Names{"a", "b"}));
    EXPECT_EQ(s->getDistinctionOp(), ASTDistinctDistOp);

    s = ParseSelect("SELECT COUNT(*), SUM(b), COUNT(DISTINCT c), MAX(5), e, sum(ALL b), count(*) FROM t");
    ASSERT_TRUE(s);
    // Columns are collected from inside aggregates too: b from SUM(b), c from COUNT(DISTINCT c).
    // COUNT(*) and MAX(5) contribute nothing because they name no column.
    EXPECT_EQ(s->getSelectionStringList(), (Names{"b", "c", "e"}));
    // Here aggregates keep their form, but normalized before repeats are dropped: sum(ALL b)
    // becomes SUM(b) and count(*) becomes COUNT(*), so both vanish as duplicates. MAX(5) is absent
    // here as well.
    EXPECT_EQ(s->getSelectionStringList2(), (Names{"COUNT(*)", "SUM(b)", "COUNT(DISTINCT c)", "e"}));
    // Only columns selected outside an aggregate count, which leaves e.
    EXPECT_EQ(s->getSelectionSectionNamesOnly(), (Names{"e"}));
    EXPECT_TRUE(s->hasAggregation());
}

TEST(StatementModel, ColumnsAreQualifiedOnlyInAJoin) {
    auto s = ParseSelect("SELECT t1.a, t2.b FROM t1, t2 WHERE t1.x = t2.y GROUP BY t1.a ORDER BY t2.b DESC");
    ASSERT_TRUE(s);
    // A comparison of two columns, t1.x = t2.y, is what makes a join condition, and with it the
    // names in the selection, grouping and ordering lists keep their table prefix.
    EXPECT_TRUE(s->hasJoinCondition());
    EXPECT_EQ(s->getSelectionStringList(), (Names{"t1.a", "t2.b"}));
    EXPECT_EQ(s->getGroupByStringList(), (Names{"t1.a"}));
    EXPECT_EQ(s->getOrderingStringList(), (Names{"t2.b"}));
    // This list drops the prefix even in a join.
    EXPECT_EQ(s->getSelectionSectionNamesOnly(), (Names{"a", "b"}));

    s = ParseSelect("SELECT t1.a, t2.b, MIN(t1.c) FROM t1, t2 WHERE t1.x = 1 GROUP BY t1.a");
    ASSERT_TRUE(s);
    // Two tables in FROM are not enough: t1.x = 1 compares with a literal, so there is no join
    // condition and the prefixes go, inside aggregates too, where MIN(t1.c) becomes MIN(c).
    EXPECT_FALSE(s->hasJoinCondition());
    EXPECT_EQ(s->getSelectionStringList(), (Names{"a", "b", "c"}));
    EXPECT_EQ(s->getSelectionStringList2(), (Names{"a", "b", "MIN(c)"}));
    EXPECT_EQ(s->getGroupByStringList(), (Names{"a"}));
}

TEST(StatementModel, OrderingDirections) {
    auto s = ParseSelect("SELECT a, b, c FROM t ORDER BY a DESC, b, c ASC");
    ASSERT_TRUE(s);
    // True stands for ascending. The bare b counts as ascending here, while its spec below still
    // shows that no direction was written (ASTNullOrderOp).
    EXPECT_EQ(s->getOrderingTypeList(), (std::vector<bool>{false, true, true}));
    const std::vector<OrderingSpec*> specs = s->getOrderingSpecList();
    ASSERT_EQ(specs.size(), 3u);
    EXPECT_EQ(specs[0]->getOrderingMethod(), ASTDescOrderOp);
    EXPECT_EQ(specs[1]->getOrderingMethod(), ASTNullOrderOp);
    EXPECT_EQ(specs[2]->getOrderingMethod(), ASTAscOrderOp);
    EXPECT_EQ(s->getOrderingStringList(), (Names{"a", "b", "c"}));
}

TEST(StatementModel, FromItemsAndLiteralItems) {
    auto s = ParseSelect("SELECT 'x''y', 12, .5 FROM t1 a, t1 b");
    ASSERT_TRUE(s);
    // Unlike the selection names, table names are not reduced to distinct ones: a table listed
    // twice appears twice, so its entries match the aliases a and b by position.
    EXPECT_EQ(s->getFromTableStringList(), (Names{"t1", "t1"}));
    const std::vector<TableRef*> from = s->getFromTableList();
    ASSERT_EQ(from.size(), 2u);
    EXPECT_EQ(from[0]->getAlias(), "a");
    EXPECT_EQ(from[1]->getAlias(), "b");
    const std::vector<ScalarExp*> items = s->getSelectionList();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->getLiteralType(), ASTString);
    // Literals are kept as the text that was written: the doubled quote is not folded into one,
    // and 12 and .5 stay strings even in the integer and double getters.
    EXPECT_EQ(items[0]->getLiteralString(), "x''y");
    EXPECT_EQ(items[1]->getLiteralType(), ASTInteger);
    EXPECT_EQ(items[1]->getLiteralInt(), "12");
    EXPECT_EQ(items[2]->getLiteralType(), ASTFloat);
    EXPECT_EQ(items[2]->getLiteralDouble(), ".5");
    EXPECT_TRUE(s->getSelectionStringList().empty());
    EXPECT_TRUE(s->getSelectionStringList2().empty());
}

TEST(StatementModel, ParseREVOResultsByStatementKind) {
    // Both pointers start as null, so each block can tell which of them parseREVO filled in.
    ManipulativeStatement* select = nullptr;
    SchemaViewStatement* view = nullptr;
    {
        REVOParser parser;
        // EXIT succeeds without giving a statement, so a result of 0 alone does not mean that
        // either pointer may be used.
        EXPECT_EQ(parser.parseREVO(select, view, "EXIT"), 0);
        EXPECT_EQ(select, nullptr);
        EXPECT_EQ(view, nullptr);
        EXPECT_FALSE(parser.isManipulativeStatement());
    }
    {
        REVOParser parser;
        ASSERT_EQ(parser.parseREVO(select, view, "DESC emp"), 0);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isDescOp());
        EXPECT_EQ(view->getTableName(), "emp");
        EXPECT_FALSE(parser.isManipulativeStatement());
        // The statement belongs to the caller and outlives the parse. Setting the pointer back to
        // null keeps the next block from passing on a stale value.
        delete view;
        view = nullptr;
    }
    {
        REVOParser parser;
        ASSERT_EQ(parser.parseREVO(select, view, "SHOW TABLES"), 0);
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->isDescOp());
        EXPECT_EQ(view->getSchViewOp(), ASTShowTablesSchViewOp);
        delete view;
        view = nullptr;
    }
    {
        REVOParser parser;
        // The closing semicolon is optional: the other SELECTs in these tests do without it.
        ASSERT_EQ(parser.parseREVO(select, view, "SELECT a FROM t;"), 0);
        ASSERT_NE(select, nullptr);
        EXPECT_TRUE(parser.isManipulativeStatement());
        EXPECT_FALSE(parser.isError());
        delete select;
        select = nullptr;
    }
}

struct FailureCase {
    std::string statement;
    std::string message;
};

TEST(StatementModel, FailuresReportTheirOwnMessage) {
    // Which message survives depends on where the bad character stands. For a lone # it is the
    // scanner's, but after x the != ends in the parser's own message with no token text, although
    // Scan reports the character for the same operator.
    const FailureCase cases[] = {
        {"SELECT FROM t", "syntax error at FROM"},
        {"SELECT * FROM t WHERE x != 1", "syntax error at "},
        // The empty statement; its message is never an earlier one's.
        {"  -- nothing", "syntax error at "},
        {"#", "invalid character at #"},
        {std::string(8195, ' '), "statement too long: 8195 bytes (at most 8194)"},
    };
    for (const FailureCase& c : cases) {
        // Cut to 40 characters so that a failure in the last case does not print 8195 blanks.
        SCOPED_TRACE(c.statement.substr(0, 40));
        {
            // An earlier failure leaves its message behind.
            REVOParser earlier;
            ManipulativeStatement* select = nullptr;
            SchemaViewStatement* view = nullptr;
            // AS is a keyword but is not accepted before a table alias, so this statement fails
            // and leaves a message different from those expected below.
            ASSERT_EQ(earlier.parseREVO(select, view, "SELECT * FROM t AS x"), -1);
        }
        REVOParser parser;
        ManipulativeStatement* select = nullptr;
        SchemaViewStatement* view = nullptr;
        EXPECT_EQ(parser.parseREVO(select, view, c.statement), -1);
        EXPECT_TRUE(parser.isError());
        EXPECT_EQ(parser.getErrorMsg(), c.message);
        // A failed parse hands out no statement, so there is nothing to delete.
        EXPECT_EQ(select, nullptr);
        EXPECT_EQ(view, nullptr);
    }
}

TEST(StatementModel, LongestStatementIsParsed) {
    std::string statement = "SELECT * FROM t";
    // The text is 15 bytes, so 8179 blanks bring it to exactly 8194, the largest size allowed; one
    // byte more is the failing case above.
    statement += std::string(8194 - statement.size(), ' ');
    ASSERT_EQ(statement.size(), 8194u);
    EXPECT_TRUE(ParseSelect(statement));
}

TEST(StatementModel, BannersAboveLevelOne) {
    // The level is static and must be set before the parser is built, because the constructor
    // prints banners too. It is put back to 0 below so that later tests stay quiet.
    REVOParser::setDebugLevel(2);
    testing::internal::CaptureStdout();
    {
        REVOParser parser;
        ManipulativeStatement* select = nullptr;
        SchemaViewStatement* view = nullptr;
        parser.parseREVO(select, view, "EXIT");
    }
    // Read only after the block has closed, since the destructor's banners are part of the
    // expected text.
    const std::string out = testing::internal::GetCapturedStdout();
    REVOParser::setDebugLevel(0);
    EXPECT_EQ(out,
              "===== REVOParser::constructor start =====\n===== REVOParser::constructor end =====\n"
              "===== REVOParser::parseREVO start =====\n===== makeASTSql start =====\n"
              "===== makeASTSql end =====\n===== REVOParser::parseREVO end =====\n"
              "===== REVOParser::destructor start =====\n===== REVOParser::destructor end =====\n");
}

TEST(TableListTest, KeepsDistinctNamesInFirstOrder) {
    TableList list;
    list.add(Names{"t1", "t2", "t1"});
    EXPECT_EQ(list.getTableList(), (Names{"t1", "t2"}));
    EXPECT_EQ(list.size(), 2);
    // Positions count from 0, so item 1 is the second distinct name.
    EXPECT_EQ(list.item(1), "t2");
    // One match is enough: t3 is missing but t2 is present. The next check shows that case
    // matters, as T1 does not match t1.
    EXPECT_TRUE(list.isInList(Names{"t3", "t2"}));
    EXPECT_FALSE(list.isInList(Names{"T1", "t3"}));
    TableList copy = list;
    copy.add("t3");
    // The copy has its own storage: adding t3 to it leaves the original at two names.
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(copy.size(), 3);
}

TEST(REVOExceptionTest, MessageAndFatalFlag) {
    // The fatal flag is false unless given, and a copy carries both the text and the flag.
    const REVOException plain("Table does not exist: x");
    EXPECT_STREQ(plain.what(), "Table does not exist: x");
    EXPECT_FALSE(plain.isFatal());
    const REVOException fatal("stop", true);
    const REVOException copy(fatal);
    EXPECT_STREQ(copy.what(), "stop");
    EXPECT_TRUE(copy.isFatal());
}

}  // namespace
