// The REVO grammar: statements to syntax trees (in the canonical dump of
// support/revo_dump.h), and the token at which each error is reported.
#include <cstdio>

#include <gtest/gtest.h>

#include "support/revo_dump.h"

namespace {

// A statement and its expected outcome as one string, so accepted and refused statements can run
// through the same ParseDump comparison.
struct GrammarCase {
    const char* statement;
    const char* result;  // the dump, or "ERROR: " and the message
};

TEST(Grammar, BuildsTheTreeOfEachStatementKind) {
    // EXIT and QUIT give no tree, shown as NULL, in any letter case. Parsing stops at the first
    // semicolon, so even a "#" after it does no harm. The dump puts keywords and function names in
    // upper case but keeps what was written: ASC and ALL appear only if the statement had them.
    const GrammarCase cases[] = {
        {"SHOW TABLES", "SHOW TABLES"},
        {"DESC emp", "DESC emp"},
        {"DESC emp; SELECT x", "DESC emp"},
        {"EXIT", "NULL"},
        {"exit;", "NULL"},
        {"QUIT", "NULL"},
        {"Quit;", "NULL"},
        {"SELECT * FROM t1 a, t2 b", "SELECT * FROM t1 a, t2 b"},
        {"SELECT a FROM t GROUP BY a ORDER BY a DESC, b", "SELECT a FROM t GROUP BY a ORDER BY a DESC, b"},
        {"select all x from t order by x asc;", "SELECT ALL x FROM t ORDER BY x ASC"},
        {"SELECT DISTINCT t.a, b FROM t GROUP BY t.a, b", "SELECT DISTINCT t.a, b FROM t GROUP BY t.a, b"},
        {"SELECT COUNT(*), count(DISTINCT t.a), Sum(ALL b), MAX(c) FROM t",
         "SELECT COUNT(*), COUNT(DISTINCT t.a), SUM(ALL b), MAX(c) FROM t"},
        {"SELECT MAX(*), AVG(MIN(x)), min(3) FROM t", "SELECT MAX(*), AVG(MIN(x)), MIN(3) FROM t"},
        {"SELECT 'x', 12, .5 FROM t", "SELECT 'x', 12, .5 FROM t"},
        {"SELECT * FROM t; followed by more text", "SELECT * FROM t"},
        {"SELECT * FROM t; #", "SELECT * FROM t"},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(ParseDump(c.statement), c.result);
    }
}

TEST(Grammar, GroupsConditionsByPrecedenceAndForm) {
    // N wraps conditions against values, J comparisons between two sections, and SC an AND that
    // mixes them. AND binds tighter than OR, and equal operators group from the left: a AND b AND
    // c gives AND(AND(a, b), c). Once a join has come in, each later normal condition gets its own
    // N, so x < 3 and y BETWEEN 1 AND 9 stay apart. Written parentheses are kept in the tree.
    const GrammarCase cases[] = {
        {"SELECT * FROM t WHERE x = 'a' AND y = 'b'", "SELECT * FROM t WHERE N(AND(x = 'a', y = 'b'))"},
        {"SELECT * FROM t WHERE a = 1 OR b = 2 AND c = 3", "SELECT * FROM t WHERE N(OR(a = 1, AND(b = 2, c = 3)))"},
        {"SELECT * FROM t WHERE a = 1 AND b = 2 OR c = 3", "SELECT * FROM t WHERE N(OR(AND(a = 1, b = 2), c = 3))"},
        {"SELECT * FROM t WHERE a = 1 AND b = 2 AND c = 3", "SELECT * FROM t WHERE N(AND(AND(a = 1, b = 2), c = 3))"},
        {"SELECT * FROM t WHERE (a < 1 OR b >= 2) AND c <= 3",
         "SELECT * FROM t WHERE N(AND((OR(a < 1, b >= 2)), c <= 3))"},
        {"SELECT * FROM t1, t2 WHERE t1.a = t2.b AND t1.c = t2.d",
         "SELECT * FROM t1, t2 WHERE J(AND(t1.a = t2.b, t1.c = t2.d))"},
        {"SELECT * FROM t1, t2 WHERE x < 3 AND t1.a = t2.b", "SELECT * FROM t1, t2 WHERE SC(N(x < 3), J(t1.a = t2.b))"},
        {"SELECT * FROM t1, t2 WHERE t1.a = t2.b AND x < 3 AND y BETWEEN 1 AND 9",
         "SELECT * FROM t1, t2 WHERE SC(SC(J(t1.a = t2.b), N(x < 3)), N(y BETWEEN 1 AND 9))"},
        {"SELECT * FROM t1, t2 WHERE x < 3 AND t1.a = t2.b AND y > 1",
         "SELECT * FROM t1, t2 WHERE SC(SC(N(x < 3), J(t1.a = t2.b)), N(y > 1))"},
        {"SELECT * FROM t WHERE x NOT BETWEEN 'm' AND 'a'", "SELECT * FROM t WHERE N(x NOT BETWEEN 'm' AND 'a')"},
        {"SELECT * FROM t WHERE ((x > 1.5))", "SELECT * FROM t WHERE N(((x > 1.5)))"},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(ParseDump(c.statement), c.result);
    }
}

TEST(Grammar, ReportsTheOffendingToken) {
    // The token named is the first that cannot continue the statement. A join is refused after OR
    // and inside parentheses, and this shows only at its right side, t2. In x <> 1 the "<" is
    // taken as an operator of its own, so ">" is at fault. A doubled quote stays inside one
    // string, whereas 'abc' 'd' are two. An empty token means that the input ended too early.
    const GrammarCase cases[] = {
        {"EXIT NOW", "ERROR: syntax error at NOW"},
        {"QUIT QUIT", "ERROR: syntax error at QUIT"},
        {"SELECT * FROM t AS a", "ERROR: syntax error at AS"},
        {"SELECT a FROM t ORDER BY a GROUP BY a", "ERROR: syntax error at GROUP"},
        {"SELECT * FROM t WHERE a = 1 OR t1.x = t2.y", "ERROR: syntax error at t2"},
        {"SELECT * FROM t WHERE (t1.x = t2.y)", "ERROR: syntax error at t2"},
        {"SELECT * FROM t WHERE 5 < x", "ERROR: syntax error at 5"},
        {"SELECT * FROM t WHERE a = NULL", "ERROR: syntax error at NULL"},
        {"SELECT COUNT(DISTINCT 5) FROM t", "ERROR: syntax error at 5"},
        {"SELECT t.* FROM t", "ERROR: syntax error at *"},
        {"SELECT * FROM t x y", "ERROR: syntax error at y"},
        {"SELECT * FROM t WHERE x <> 1", "ERROR: syntax error at >"},
        {"SELECT * FROM t WHERE x = -1", "ERROR: syntax error at -"},
        {"SELECT * FROM t WHERE x = 'it''s' y", "ERROR: syntax error at y"},
        {"SELECT * FROM t WHERE s = 'abc' 'd'", "ERROR: syntax error at 'd'"},
        {"SELECT FROM t", "ERROR: syntax error at FROM"},
        {"FROM t", "ERROR: syntax error at FROM"},
        {"x != 1", "ERROR: syntax error at x"},
        // The lexical message is replaced when the statement is incomplete.
        {"SELECT * FROM t WHERE x != 1", "ERROR: syntax error at "},
        {"SELECT * FROM", "ERROR: syntax error at "},
        {"SELECT * FROM t #", "ERROR: invalid character at #"},
    };
    for (const GrammarCase& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(ParseDump(c.statement), c.result);
    }
}

TEST(Grammar, EmptyStatementSetsTheFlagWithoutMessage) {
    for (const char* blank : {"", "   ", "-- a comment"}) {
        SCOPED_TRACE(blank);
        // The flag is global, so it is cleared first; the 1 expected below then comes from this
        // parse.
        bError = 0;
        ASSERT_TRUE(revoLoadInput(blank));
        const ASTSql tree = parse();
        ASSERT_NE(tree, nullptr);
        // Blank input still yields a tree, but one with a null statement. Callers must look at
        // bError, since neither the pointer nor the message shows that nothing was entered.
        EXPECT_EQ(tree->maniSchStmt, ASTNullManiSchStmt);
        EXPECT_EQ(bError, 1);
        EXPECT_STREQ(error_msg, "");
        // Each tree is released before the next statement is loaded, so no pass leaves its nodes
        // behind.
        releaseParseTree();
    }
    // The last pass left the flag at 1; later tests must not start with it set.
    bError = 0;
}

TEST(Grammar, ParseEmptiesTheMessageOfTheLastStatement) {
    // Leaves a message behind on purpose; the next parse must clear it even though it succeeds.
    EXPECT_EQ(ParseDump("SELECT * FROM t #"), "ERROR: invalid character at #");
    EXPECT_EQ(ParseDump("SHOW TABLES"), "SHOW TABLES");
    EXPECT_STREQ(error_msg, "");
}

TEST(Grammar, NestingAsDeepAsTheInputAreaHolds) {
    // Each parenthesis is one stack entry: 8,194 bytes stay below the
    // stacks' 10,000 entries, so the unbalanced form ends at the end of input.
    std::string deep = "SELECT * FROM t WHERE " + std::string(4000, '(') + "x = 1" + std::string(4000, ')');
    // The statement head takes 22 characters, so the 30 compared show just the start of the
    // nesting. That is enough to prove that a tree was built for all 4,000 pairs, since an error
    // would begin with "ERROR".
    EXPECT_EQ(ParseDump(deep).substr(0, 30), "SELECT * FROM t WHERE N(((((((");
    std::string unbalanced = "SELECT * FROM t WHERE " + std::string(8100, '(');
    EXPECT_EQ(ParseDump(unbalanced), "ERROR: syntax error at ");
}

TEST(Grammar, BuildersPrintBannersAboveLevelOne) {
    // Banners need a level above 1. The variable is global and goes back to 0 right after the
    // capture, before the comparison.
    __DEBUG_LEVEL = 2;
    testing::internal::CaptureStdout();
    ParseDump("DESC emp");
    const std::string out = testing::internal::GetCapturedStdout();
    __DEBUG_LEVEL = 0;
    // The whole output is compared, so the order counts: the inner statement is finished before
    // makeASTSql wraps it, and no other builder prints.
    EXPECT_EQ(out,
              "===== makeASTSchemaViewStatement start =====\n===== makeASTSchemaViewStatement end =====\n"
              "===== makeASTSql start =====\n===== makeASTSql end =====\n");
}

}  // namespace
