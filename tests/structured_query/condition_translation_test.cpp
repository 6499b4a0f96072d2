// Translation of WHERE clauses into natural-query condition units.
#include <gtest/gtest.h>

#include "imql/REVOParser.h"
#include "imql/SearchCondition.h"
#include "support/revo_fixture.h"

namespace {

// "table|text" per normal unit, "table+table|text" per join unit.
std::vector<std::string> Units(const SearchCondition* where) {
    std::vector<std::string> out;
    for (const ConditionUnit& u : where->getVectorSearchCondition()) {
        // A section written without a table has an empty table name, so its text starts with "|".
        // Only a join unit has a second name to read.
        const std::vector<std::string> t = u.getTableNames();
        out.push_back((u.isJoinCondition() ? t[0] + "+" + t[1] : t[0]) + "|" + u.getCondition());
    }
    return out;
}

// A WHERE clause and what it becomes. The first test expects a list of units; the second uses only
// units[0], as the single text of the whole condition.
struct TranslationCase {
    const char* where;
    std::vector<std::string> units;
};

TEST(ConditionTranslation, UnitsOfTheWhereClause) {
    // Neighbouring conditions on one table share a unit and keep their operator, while conditions
    // on different tables split. The list does not say how units were linked: a.x = 1 OR b.y = 2
    // gives two plain units. BETWEEN becomes two comparisons with the bounds sorted, so 2005 AND
    // 2001 gives >= 2001 and <= 2005. NOT BETWEEN gives the strict opposite, < 2001 or > 2005.
    const TranslationCase cases[] = {
        {"book.price >= 100", {R"(book|(price>="100"))"}},
        {"x = 1 AND y < 5", {R"(|((x:"1") & (y<"5")))"}},
        {"x = 'a' OR y > 2.5 OR z <= 'q'", {R"(|(((x:"a") | (y>"2.5")) | (z<="q")))"}},
        {"(a.x = 1 OR a.y = 2) AND a.z = 3", {R"(a|(((x:"1") | (y:"2")) & (z:"3")))"}},
        {"((((a.x = 1))))", {R"(a|(x:"1"))"}},
        {"a.x = 1 OR b.y = 2", {R"(a|(x:"1"))", R"(b|(y:"2"))"}},
        {"a.x = 1 AND (a.y = 2 AND b.z = 3)", {R"(a|(x:"1"))", R"(a|(y:"2"))", R"(b|(z:"3"))"}},
        {R"(s = 'say "hi"')", {R"(|(s:"say \"hi\""))"}},
        {R"(s = 'a\"b')", {R"(|(s:"a\\"b"))"}},
        {"year BETWEEN 2005 AND 2001", {R"(|((year>="2001") & (year<="2005")))"}},
        {"year NOT BETWEEN 2005 AND 2001", {R"(|((year<"2001") | (year>"2005")))"}},
        {"year BETWEEN 1999 AND 2001", {R"(|((year>="1999") & (year<="2001")))"}},
        // Strings by byte value (upper case first), integers by value at any
        // length, decimals by value, mixed types as written.
        {"s BETWEEN 'b' AND 'B'", {R"(|((s>="B") & (s<="b")))"}},
        {"n BETWEEN 100000000000 AND 99999999999", {R"(|((n>="99999999999") & (n<="100000000000")))"}},
        {"n BETWEEN 010 AND 9", {R"(|((n>="9") & (n<="010")))"}},
        {"f BETWEEN 2.5 AND .75", {R"(|((f>=".75") & (f<="2.5")))"}},
        {"m BETWEEN 5 AND 1.5", {R"(|((m>="5") & (m<="1.5")))"}},
        {"a.id = b.aid", {"a+b|a.id=b.aid"}},
        {"a.id = b.aid AND a.k = c.k", {"a+b|a.id=b.aid", "a+c|a.k=c.k"}},
        {"x = b.y", {"+b|x=b.y"}},
        {"a.x = 5 AND a.id = b.aid", {R"(a|(x:"5"))", "a+b|a.id=b.aid"}},
        // Conditions on one table on both sides of the join end up in one unit.
        {"a.x = 1 AND a.id = b.aid AND a.y = 2 AND b.z = 3",
         {R"(a|((x:"1") & (y:"2")))", "a+b|a.id=b.aid", R"(b|(z:"3"))"}},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.where);
        auto s = ParseSelect(std::string("SELECT * FROM t WHERE ") + c.where);
        ASSERT_TRUE(s);
        // Must hold before the next line, which follows the pointer without a check.
        ASSERT_NE(s->getSearchCondition(), nullptr);
        EXPECT_EQ(Units(s->getSearchCondition()), c.units);
        // The lists are computed afresh and come out the same each time.
        EXPECT_EQ(Units(s->getSearchCondition()), c.units);
    }
}

TEST(ConditionTranslation, ConditionWithoutJoinKeepsEveryOperator) {
    // getCondition returns one text, so an OR across tables survives here, unlike in the unit
    // list. The price is that table names are dropped from normal conditions: a.x and b.y appear
    // as x and y.
    const TranslationCase cases[] = {
        {"a.x = 1 OR b.y = 2", {R"(((x:"1") | (y:"2")))"}},
        {"t.x = 1 OR y = 2", {R"(((x:"1") | (y:"2")))"}},
        {"a.x = 1 AND (a.y = 2 OR b.z = 3)", {R"(((x:"1") & ((y:"2") | (z:"3"))))"}},
        {"x = 1", {R"((x:"1"))"}},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.where);
        auto s = ParseSelect(std::string("SELECT * FROM t WHERE ") + c.where);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->getSearchCondition()->hasJoinCondition());
        EXPECT_TRUE(s->getSearchCondition()->hasNormalCondition());
        EXPECT_EQ(s->getSearchCondition()->getCondition(), c.units[0]);
    }
    auto join = ParseSelect("SELECT * FROM a, b WHERE a.id = b.aid AND a.x = 1");
    ASSERT_TRUE(join);
    // A join text keeps its table names and is linked to the normal part by a bare "&", without
    // the spaces used inside normal conditions.
    EXPECT_EQ(join->getSearchCondition()->getCondition(), R"(a.id=b.aid&(x:"1"))");
    EXPECT_TRUE(join->getSearchCondition()->hasJoinCondition());
}

TEST(ConditionTranslation, OperatorTexts) {
    // Each operator is paired with its normal text and then its join text. They differ for
    // equality, ":" against "=", and for inequality, ":!" against "<>". The null operator is empty
    // in both forms, while the null logic operator below gives one space.
    const std::pair<ASTCompOp, std::pair<const char*, const char*>> comparisons[] = {
        {ASTEqCompOp, {":", "="}}, {ASTNeqCompOp, {":!", "<>"}}, {ASTLtCompOp, {"<", "<"}}, {ASTLeCompOp, {"<=", "<="}},
        {ASTGtCompOp, {">", ">"}}, {ASTGeCompOp, {">=", ">="}},  {ASTNullCompOp, {"", ""}},
    };
    for (const auto& [op, texts] : comparisons) {
        EXPECT_EQ(revoNormalOperatorText(op), texts.first);
        EXPECT_EQ(revoJoinOperatorText(op), texts.second);
    }
    EXPECT_EQ(revoLogicOperatorText(ASTAndLogicOp), " & ");
    EXPECT_EQ(revoLogicOperatorText(ASTOrLogicOp), " | ");
    EXPECT_EQ(revoLogicOperatorText(ASTNotLogicOp), " ! ");
    EXPECT_EQ(revoLogicOperatorText(ASTNullLogicOp), " ");
}

TEST(ConditionTranslation, UnitsMergeOnlyOnOneTable) {
    ConditionUnit a("a", "(x:\"1\")");
    EXPECT_FALSE(a.add(ConditionUnit("b", "(y:\"2\")"), ASTAndLogicOp));
    // A refused merge must leave the unit as it was, so the caller can keep both units side by
    // side.
    EXPECT_EQ(a.getCondition(), "(x:\"1\")");
    EXPECT_TRUE(a.add(ConditionUnit("a", "(y:\"2\")"), ASTOrLogicOp));
    // A merge puts the pair in its own parentheses, so further merges keep the grouping: a third
    // condition would be joined to the whole, not to y alone.
    EXPECT_EQ(a.getCondition(), "((x:\"1\") | (y:\"2\"))");
    ConditionUnit none;
    EXPECT_TRUE(none.add(ConditionUnit(), ASTAndLogicOp));  // two empty names are equal
    EXPECT_FALSE(none.isJoinCondition());
    EXPECT_TRUE(ConditionUnit("a", "b", "a.x=b.y").isJoinCondition());
}

TEST(ConditionTranslation, ClassesPrintBannersAboveLevelOne) {
    // The level is shared by the whole process, so it is set back to 0 below; otherwise later
    // tests would print banners too.
    REVOParser::setDebugLevel(2);
    testing::internal::CaptureStdout();
    {
        // The statement mixes a join and a normal condition, so objects of all three classes are
        // built. The inner block destroys them before the capture ends, or the destructor banners
        // would be missed.
        auto s = ParseSelect("SELECT * FROM a, b WHERE a.id = b.aid AND a.x = 1");
        ASSERT_TRUE(s);
        // Called only for its output; the returned list is not used.
        s->getSearchCondition()->getVectorSearchCondition();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    REVOParser::setDebugLevel(0);
    // Looks for 3 * 3 * 2 = 18 banners one by one, so neither their order nor their number is
    // fixed.
    for (const char* name : {"SearchCondition", "NormalCondition", "JoinCondition"}) {
        for (const char* op : {"constructor", "process", "destructor"}) {
            for (const char* phase : {"start", "end"}) {
                const std::string line = std::string("===== ") + name + "::" + op + " " + phase + " =====\n";
                EXPECT_NE(out.find(line), std::string::npos) << line;
            }
        }
    }
    EXPECT_NE(out.find("===== ConditionUnit::constructor start =====\n"), std::string::npos);
    EXPECT_NE(out.find("===== ConditionUnit::destructor end =====\n"), std::string::npos);
}

}  // namespace
