// Validation of SELECT statements against schema descriptions, and the
// lists derived for the execution.
#include <gtest/gtest.h>

#include "imql/REVOException.h"
#include "imql/REVOPreprocessor.h"
#include "support/revo_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The message of the REVOException that preprocess throws ("" when none).
std::string Refusal(const std::string& statement) {
    auto s = ParseSelect(statement);
    if (!s) {
        // Differs from the empty string, so a statement that fails to parse is not mistaken for
        // one that was accepted.
        return "(no parse)";
    }
    // s remains the owner of the statement; preprocess only works on the plain pointer.
    ManipulativeStatement* raw = s.get();
    REVOPreprocessor p;
    try {
        p.preprocess(TestSchemas(), raw);
    } catch (const REVOException& e) {
        // Every refusal collected here has to be non-fatal as well as carry the right message.
        EXPECT_FALSE(e.isFatal());
        return e.what();
    }
    return "";
}

// Keeps the statement alive as long as the preprocessor that ran on it. Members are destroyed in
// reverse order, so p goes first; keep statement declared before it.
struct Derived {
    std::unique_ptr<ManipulativeStatement> statement;
    REVOPreprocessor p;
};

// Reports a failed parse or a refusal as a test failure and returns null, which is why callers
// check the pointer before they read from it.
std::unique_ptr<Derived> Derive(const std::string& statement) {
    auto d = std::make_unique<Derived>();
    d->statement = ParseSelect(statement);
    if (!d->statement) {
        ADD_FAILURE() << "no parse: " << statement;
        return nullptr;
    }
    ManipulativeStatement* raw = d->statement.get();
    try {
        EXPECT_TRUE(d->p.preprocess(TestSchemas(), raw));
    } catch (const REVOException& e) {
        ADD_FAILURE() << statement << ": " << e.what();
        return nullptr;
    }
    return d;
}

TEST(Preprocessor, SelectionOverOneTable) {
    auto d = Derive("SELECT title, price FROM book WHERE price > 10 AND title = 'x'");
    ASSERT_TRUE(d);
    // An equality becomes a colon and a comparison keeps its sign. Values are quoted whether they
    // were numbers or strings, and each condition gets its own parentheses, as does the AND around
    // them.
    EXPECT_EQ(d->p.getQuery(), R"(((price>"10") & (title:"x")))");
    EXPECT_EQ(d->p.getTableNameList(), (Names{"book"}));
    EXPECT_EQ(d->p.getSectionNameList(), (Names{"title", "price"}));
    EXPECT_EQ(d->p.getSectionNameList2(), (Names{"title", "price"}));
    EXPECT_TRUE(d->p.hasWhereClause());
    EXPECT_FALSE(d->p.hasJoinCondition());
    EXPECT_TRUE(d->p.getJoinConditionList().empty());
    EXPECT_TRUE(d->p.getSelectionList().empty());
}

// For a single table the star is replaced by the sections of the schema in their order there, in
// both lists. Without a WHERE clause the query stays empty.
TEST(Preprocessor, WildcardTakesTheSchemaSections) {
    auto d = Derive("SELECT * FROM book ORDER BY price");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->p.getQuery(), "");
    EXPECT_FALSE(d->p.hasWhereClause());
    EXPECT_EQ(d->p.getTableNameList(), (Names{"book"}));
    const Names all{"title", "price", "year", "id", "x", "y", "z"};
    EXPECT_EQ(d->p.getSectionNameList(), all);
    EXPECT_EQ(d->p.getSectionNameList2(), all);
    EXPECT_EQ(d->p.getOrderingSectionNameList(), (Names{"price"}));
}

TEST(Preprocessor, JoinGivesOneQueryPerTable) {
    auto d = Derive("SELECT a.title, b.name FROM a, b WHERE a.id = b.aid AND b.x = 1");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->p.hasJoinCondition());
    EXPECT_EQ(d->p.getJoinConditionList(), (Names{"a.id=b.aid"}));
    // b is listed first although FROM names a first: it has a condition of its own and a has none.
    // The query list follows the same order, so the two must be read by the same index. The single
    // query of the statement stays empty in a join.
    EXPECT_EQ(d->p.getTableNameList(), (Names{"b", "a"}));
    EXPECT_EQ(d->p.getSelectionList(), (Names{R"((x:"1"))", ""}));
    EXPECT_EQ(d->p.getSectionNameList(), (Names{"a.title", "b.name"}));
    EXPECT_EQ(d->p.getSectionNameList2(), (Names{"a.title", "b.name"}));
    EXPECT_EQ(d->p.getQuery(), "");

    d = Derive("SELECT * FROM a, b, c WHERE a.id = b.aid AND c.cid = a.id");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->p.getTableNameList(), (Names{"a", "b", "c"}));
    EXPECT_EQ(d->p.getSelectionList(), (Names{"", "", ""}));
    // In a join the star is passed on as it is, not expanded as it is for one table.
    EXPECT_EQ(d->p.getSectionNameList(), (Names{"*"}));
    EXPECT_EQ(d->p.getSectionNameList2(), (Names{"*"}));
}

TEST(Preprocessor, ConditionsOfOneJoinedTableBecomeOneQuery) {
    // The inner AND leaves a's two conditions in separate units.
    auto d = Derive("SELECT a.title FROM a, b WHERE a.id = b.aid AND (a.x = 1 AND (b.x = 3 AND a.y = 2))");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->p.getTableNameList(), (Names{"a", "b"}));
    // The condition on b is taken out from between the two on a, which are then joined by AND in a
    // single query. Table prefixes are gone, since each query runs on its own table.
    EXPECT_EQ(d->p.getSelectionList(), (Names{R"(((x:"1") & (y:"2")))", R"((x:"3"))"}));
}

TEST(Preprocessor, AggregatesAndGrouping) {
    auto d = Derive("SELECT dept, COUNT(*) FROM emp GROUP BY dept");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->p.getTableNameList(), (Names{"emp"}));
    // The first list names the sections to be read, and COUNT(*) needs none. The second keeps the
    // selection as written, aggregates included.
    EXPECT_EQ(d->p.getSectionNameList(), (Names{"dept"}));
    EXPECT_EQ(d->p.getSectionNameList2(), (Names{"dept", "COUNT(*)"}));
    EXPECT_EQ(d->p.getGroupBySectionNameList(), (Names{"dept"}));
    EXPECT_TRUE(d->p.hasAggregation());

    d = Derive("SELECT DISTINCT name, MAX(salary) FROM emp GROUP BY dept");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->p.isDistinct());
    // The argument of MAX is read as a plain section, and dept is added because grouping needs it
    // although it is not selected. The third list, checked below, holds only the selected names
    // outside aggregates.
    EXPECT_EQ(d->p.getSectionNameList(), (Names{"name", "salary", "dept"}));  // GROUP BY names appended
    EXPECT_EQ(d->p.getSectionNameList3(), (Names{"name"}));
    // An aggregate on its own needs no GROUP BY; the refusals below cover the case where a plain
    // section stands beside it.
    EXPECT_TRUE(Derive("SELECT COUNT(*) FROM book"));
}

// book and journal belong to the same schema, so no join condition is needed and one query serves
// both. The prefix of book.x is dropped and y is accepted without one, while a join would demand a
// table name.
TEST(Preprocessor, TablesOfOneSchemaShareOneQuery) {
    auto d = Derive("SELECT book.title FROM book, journal WHERE book.x = 1 OR y = 2 ORDER BY book.title");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->p.getTableNameList(), (Names{"book", "journal"}));
    EXPECT_EQ(d->p.getQuery(), R"(((x:"1") | (y:"2")))");
    EXPECT_EQ(d->p.getSectionNameList(), (Names{"title"}));
    EXPECT_EQ(d->p.getOrderingSectionNameList(), (Names{"title"}));
}

struct RefusalCase {
    const char* statement;
    const char* message;
};

TEST(Preprocessor, RefusesBrokenRulesWithTheirMessages) {
    // Several statements break more than one rule, and the message expected fixes which check
    // comes first: a missing table in FROM wins over the unknown b in WHERE, and alsonot in GROUP
    // BY is reported before nosuch in the selection. In the statement on a, b and c with two
    // conditions, the number of conditions would do for three tables, but both tie a to b and c
    // stays unconnected.
    const RefusalCase cases[] = {
        {"SELECT nosuch FROM nosuch, a WHERE a.x = b.y", "Table does not exist: nosuch"},
        {"SELECT * FROM a, b", "This version does not support Cartesian product."},
        {"SELECT a.x FROM a, b, c WHERE a.x = b.x", "This version does not support Cartesian product."},
        {"SELECT a.x FROM a, b, c WHERE a.x = b.x AND b.y = a.y", "This version does not support Cartesian product."},
        {"SELECT a.x FROM a, b WHERE a.x = a.y", "This version does not support self join."},
        {"SELECT a.x FROM a, b WHERE x = b.y", "Table name is needed for join operation: x=b.y"},
        {"SELECT a.x FROM a, b WHERE a.x = c.x", "Table does not exist in from clause."},
        {"SELECT a.x FROM a, b WHERE a.id = b.aid AND x = 1", R"(Table name is needed for join operation: (x:"1"))"},
        {"SELECT title FROM a, b WHERE a.id = b.aid", "Table name is needed for join operation: title"},
        {"SELECT a.title, COUNT(DISTINCT x) FROM a, b WHERE a.id = b.aid GROUP BY a.title",
         "Table name is needed for join operation: x"},
        {"SELECT a.title FROM a, b WHERE a.id = b.aid ORDER BY title",
         "Table name is needed for join operation: title"},
        {"SELECT book.title, journal.title FROM book, journal", "This version does not support Cartesian product."},
        {"SELECT nosuch FROM book GROUP BY alsonot", "Section does not exist: alsonot"},
        {"SELECT nosuch FROM book", "Section does not exist: nosuch"},
        {"SELECT a.title, b.nosuch FROM a, b WHERE a.id = b.aid", "Section does not exist: b.nosuch"},
        {"SELECT title FROM book ORDER BY price", "Section names in ORDER BY clause does not exist in selection list."},
        {"SELECT dept, COUNT(*) FROM emp", "GROUP BY clause is needed."},
        // An OR whose sides are searched in different tables.
        {"SELECT a.x FROM a, b WHERE a.id = b.aid AND (a.x = 1 OR b.y = 2)",
         R"(This version does not support OR between conditions on different tables: ((x:"1") | (y:"2")))"},
        {"SELECT a.x FROM a, b WHERE a.id = b.aid AND ((a.x = 1 AND b.y = 2) OR a.z = 3)",
         R"(This version does not support OR between conditions on different tables: (((x:"1") & (y:"2")) | (z:"3")))"},
        // The phrase's closing quote would read as escaped.
        {R"(SELECT title FROM book WHERE title = 'C:\')", R"(A string literal may not end with a backslash: 'C:\')"},
    };
    for (const RefusalCase& c : cases) {
        // Adds the statement to a failure report, as many cases share one message.
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(Refusal(c.statement), c.message);
    }
    // The nearest accepted forms: an OR is allowed when both sides concern one table, and a
    // backslash is allowed within a literal as long as it is not the last character.
    EXPECT_EQ(Refusal("SELECT a.x FROM a, b WHERE a.id = b.aid AND (a.x = 1 OR a.y = 2)"), "");
    EXPECT_EQ(Refusal(R"(SELECT title FROM book WHERE title = 'C:\dir' OR title = 'a\"b')"), "");
}

TEST(Preprocessor, NullStatementIsRefusedQuietly) {
    REVOPreprocessor p;
    ManipulativeStatement* none = nullptr;
    // A null statement gives false and no exception.
    EXPECT_FALSE(p.preprocess(TestSchemas(), none));
}

TEST(Preprocessor, SchemaLookup) {
    REVOPreprocessor p;
    auto s = ParseSelect("SELECT * FROM book");
    ManipulativeStatement* raw = s.get();
    // The lookups below take no schemas themselves, so preprocess has to run first to supply them.
    // All of them are kept, not just those of the statement: journal is found although only book
    // was selected from.
    ASSERT_TRUE(p.preprocess(TestSchemas(), raw));
    Cschema_info_t schema;
    EXPECT_EQ(p.getSchema("journal", schema), 0);
    EXPECT_EQ(schema.schema_name, "library");
    Cschema_info_t untouched;
    untouched.schema_name = "keep";
    // A miss leaves the caller's schema as it was.
    EXPECT_EQ(p.getSchema("Journal", untouched), -1);
    EXPECT_EQ(untouched.schema_name, "keep");
    Names tables{"book"};
    EXPECT_TRUE(p.doesSectionExist("year", tables));
    // A qualified name is checked against its own table, even when that table is not in the list
    // given. A plain name is searched in the listed tables only, so an empty list finds nothing.
    EXPECT_TRUE(p.doesSectionExist("b.aid", tables));
    EXPECT_FALSE(p.doesSectionExist("b.year", tables));
    EXPECT_FALSE(p.doesSectionExist("Year", tables));
    Names none;
    EXPECT_FALSE(p.doesSectionExist("year", none));
}

TEST(Preprocessor, CopiesTheListsIntoTheRequestRecord) {
    auto d = Derive(
        "SELECT DISTINCT a.title, b.name FROM a, b WHERE a.id = b.aid AND b.x = 1 "
        "GROUP BY a.title, b.name ORDER BY b.name DESC");
    ASSERT_TRUE(d);
    Cparameter_t record;
    d->p.copyTo(record);
    EXPECT_EQ(record.table_namelist, (Names{"b", "a"}));
    EXPECT_EQ(record.query, "");
    EXPECT_EQ(record.join_condition_list, (Names{"a.id=b.aid"}));
    EXPECT_EQ(record.selection_list, (Names{R"((x:"1"))", ""}));
    EXPECT_EQ(record.section_namelist, (Names{"a.title", "b.name"}));
    EXPECT_EQ(record.section_namelist2, (Names{"a.title", "b.name"}));
    // The third list drops the table prefixes that the other two keep.
    EXPECT_EQ(record.section_namelist3, (Names{"title", "name"}));
    EXPECT_EQ(record.groupby_section_namelist, (Names{"a.title", "b.name"}));
    EXPECT_EQ(record.orderby_section_namelist, (Names{"b.name"}));
    // false stands for DESC, one entry per ORDER BY name.
    EXPECT_EQ(record.ordering_typelist, (std::vector<bool>{false}));
    EXPECT_TRUE(record.distinct);
}

TEST(Preprocessor, DebugDumpAboveLevelZero) {
    REVOParser::setDebugLevel(1);
    testing::internal::CaptureStdout();
    auto d = Derive("SELECT a.title, b.name FROM a, b WHERE a.id = b.aid AND b.x = 1");
    const std::string out = testing::internal::GetCapturedStdout();
    // The level is shared by all parsers and outlives this test. It is reset before the assertion,
    // because a failing ASSERT_TRUE returns at once and would leave the output on for later tests.
    REVOParser::setDebugLevel(0);
    ASSERT_TRUE(d);
    // The first line ends in a comma and a space because the second query, the one for a, is
    // empty.
    EXPECT_EQ(out,
              "*** SELECTION_LIST: (x:\"1\"), \n"
              "*** TABLE_LIST: b, a\n"
              "*** JOIN_LIST: a.id=b.aid\n"
              "*** SECTION_NAMELIST: a.title, b.name\n"
              "*** SECTION_NAMELIST2: a.title, b.name\n"
              "*** SECTION_NAMELIST3: title, name\n"
              "*** GROUPBY_SECTION_NAMELIST: \n"
              "*** ORDERBY_SECTION_NAMELIST: \n"
              "*** QUERY:  ***\n");
}

TEST(Preprocessor, DeepestNestingIsTranslated) {
    // About the most parentheses 8,194 bytes hold around one condition.
    const std::string statement =
        "SELECT title FROM book WHERE " + std::string(4000, '(') + "x = 1" + std::string(4000, ')');
    auto d = Derive(statement);
    ASSERT_TRUE(d);
    // However many parentheses enclose a condition, a single pair is left in the query.
    EXPECT_EQ(d->p.getQuery(), R"((x:"1"))");

    // A chain of ORs as long as the area holds, in a join.
    std::string chain = "SELECT a.x FROM a, b WHERE a.id = b.aid AND (a.x = 1";
    // Each round adds 11 characters, so the loop ends at 8,160 at most, and the last 12 keep the
    // statement below 8,194.
    while (chain.size() < 8150) {
        chain += " OR a.x = 1";
    }
    chain += " OR b.x = 2)";
    // Only the start of the message is compared, as the rest repeats the long condition. The one
    // condition on b at the far end is enough to make the whole chain span two tables.
    EXPECT_EQ(Refusal(chain).rfind("This version does not support OR between conditions on different tables: ", 0), 0u);
}

}  // namespace
