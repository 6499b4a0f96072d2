// Query text -> postfix nodes and extended text, in both modes, with and
// without the optimiser, and the codes and messages of refused queries.
#include <gtest/gtest.h>

#include "support/query_fixture.h"

using qp_test::Parse;
using qp_test::Parsed;

namespace {

// Feeds query strings to the parser and compares the return code, the postfix node list and the
// extended text with expected values. Table rows go through one checker, which passes a row's mode
// flags to Parse and picks the comparison by the expected code: both output forms for 0, the error
// text otherwise. The tests vary the joining operator for spaces, the optimiser flag and the
// section searched. The limit test builds its queries from the parser's own constants and looks at
// the return code alone.
struct Case {
    const char* query;
    bool vector;
    bool optimise;
    // 0 for an accepted query, a negative code for a refused one. It also decides how Check reads
    // the two strings below.
    int rc;
    // Refused rows leave this empty, and Check does not compare it for them.
    const char* postfix;   // on success
    const char* extended;  // on success; the error text on failure
};

// The space argument is the operator put between words that have none written. With the default
// TY_AND, "title:a b" in boolean mode gives "title:a title:b &".
void Check(const Case& c, TY_TOKENTYPE space = TY_AND) {
    // Every row of a table fails at the same source line, so the trace has to carry the query and
    // its flags to tell which row it was.
    SCOPED_TRACE(std::string(c.query) + (c.vector ? " [vector]" : " [boolean]") + (c.optimise ? " [optimised]" : ""));
    const Parsed r = Parse(c.query, c.vector, c.optimise, space);
    // EXPECT does not stop the test, so after a wrong code the texts are still compared and the
    // later rows still run.
    EXPECT_EQ(r.rc, c.rc);
    // The branch follows the expected code, not the returned one. A query that should parse but is
    // refused is therefore also checked against its postfix and extended text.
    if (c.rc == 0) {
        EXPECT_EQ(r.postfix, c.postfix);
        EXPECT_EQ(r.extended, c.extended);
    } else {
        EXPECT_EQ(r.error, c.extended);
    }
}

// Postfix puts operands before their operator, and the extended text shows the same tree with
// brackets. & binds tighter than |, so "title:a | title:b & title:c" ends in "& |", while a run of
// ! groups from the left. A word with no section takes the one before it: y in "title:x /w3 y"
// becomes title:y. Vector mode joins plain words into one node, "title:ab,cd", where boolean mode
// makes a node for each word and an operator.
TEST(ParseQuery, TextToNodesAndExtendedText) {
    // Among the refused rows, bracket counts alone are not enough: "title:a ) & ( title:b" has one
    // of each but in the wrong order, and gets a different code from the unclosed "(title:a".
    const Case cases[] = {
        {"title:apple", false, false, 0, "title:apple", "title:apple"},
        {"title:x /w3 y", false, false, 0, "title:x title:y /W3", "(title:x /W3 title:y)"},
        {"title:x /w3 y", true, false, 0, "title:x title:y /W3", "(title:x /W3 title:y)"},
        {"title:x /w3 y", false, true, 0, "title:x title:y /W3", "(title:x /W3 title:y)"},
        {"title:x /n y", false, false, 0, "title:x title:y /N1", "(title:x /N1 title:y)"},
        {"price<100", false, false, 0, "price:<100", "price<100"},
        {"price>=100", true, false, 0, "price:>=100", "price>=100"},
        {"price:100", false, false, 0, "price:100", "price:100"},
        {"year:2000~2010", false, false, 0, "year:2000~2010", "year:2000 ~ 2010"},
        {"(title,body):x", false, false, 0, "title:x body:x |", "(title:x | body:x)"},
        {"title,body:x", true, false, 0, "title:x body:x |", "(title:x | body:x)"},
        {"title,body:(x | y)", false, false, 0, "title:x title:y | body:x body:y | |",
         "((title:x | title:y) | (body:x | body:y))"},
        {"title:a | title:b & title:c", false, false, 0, "title:a title:b title:c & |",
         "(title:a | (title:b & title:c))"},
        {"title:a & title:b | title:c", false, false, 0, "title:a title:b & title:c |",
         "((title:a & title:b) | title:c)"},
        {"title:a ! title:b ! title:c", false, false, 0, "title:a title:b ! title:c !",
         "((title:a ! title:b) ! title:c)"},
        {"title:a /W3 title:b & title:c", false, false, 0, "title:a title:b /W3 title:c &",
         "((title:a /W3 title:b) & title:c)"},
        {"title:a /W1 b /N2 c", false, false, 0, "title:a title:b /W1 title:c /N2",
         "((title:a /W1 title:b) /N2 title:c)"},
        {"& (title:a) (body:b)", false, false, 0, "title:a body:b &", "(title:a & body:b)"},
        {"title:a b", false, false, 0, "title:a title:b &", "(title:a & title:b)"},
        {"title:ab cd", true, false, 0, "title:ab,cd", "title:(ab cd)"},
        // one-character words after the first are dropped in vector mode
        {"title:ab c", true, false, 0, "title:ab", "title:ab"},
        {"title:Apple AND pie", true, false, 0, "title:apple,and,pie", "title:(apple and pie)"},
        {"title:Apple AND pie", false, false, 0, "title:apple title:pie &", "(title:apple & title:pie)"},
        {"code=ABC", false, false, 0, "code:abc", "code:abc"},
        {"title:app*", false, false, 0, "title:app*", "title:app*"},
        {"title:a%c", false, false, 0, "title:a%c", "title:a%c"},
        {"title:\"New York\"", false, false, 0, "title:new title:york /W1", "(title:new /W1 title:york)"},
        {"U:w", false, false, 0, "title:w body:w |", "(title:w | body:w)"},
        {"U:a & U:b", false, false, 0, "title:a title:b & body:a body:b & |",
         "((title:a & title:b) | (body:a & body:b))"},
        // a run that an outer operator binds tighter than is spread term by term
        {"U:a | U:b & body:x", false, false, 0, "title:a body:a | title:b body:b | body:x & |",
         "((title:a | body:a) | ((title:b | body:b) & body:x))"},
        {"U:a | U:b & U:c", false, false, 0, "title:a title:b title:c & | body:a body:b body:c & | |",
         "((title:a | (title:b & title:c)) | (body:a | (body:b & body:c)))"},
        {"U:a & body:b & U:c", false, false, 0, "title:a body:a | body:b & title:c body:c | &",
         "(((title:a | body:a) & body:b) & (title:c | body:c))"},
        // refused queries: the code and the parser's error text
        {"", false, false, -3001, "", ""},
        {"   ", true, false, -3001, "", ""},
        {"\"abc", false, false, -3002, "", "position : 4"},
        {"a=>5", false, false, -3104, "", "[2]"},
        {"price < 100 200", false, false, -3104, "", "[3]"},
        {"year:2000~2010 2020", false, false, -3105, "", ""},
        {"apple", false, false, -3105, "", ""},
        {"(title:a)(body:b)", false, false, -3202, "", ""},
        {"(title:a", false, false, -3201, "", ""},
        {"title:a ) & ( title:b", false, false, -3402, "", ""},
        {"nosuch:apple", false, false, -3301, "", "section : nosuch"},
        {"hidden:x", false, false, -3302, "", "section : hidden"},
        {"kor<5", false, false, -3303, "", "section : kor"},
        {"counted:5", false, false, -3304, "", "section : counted"},
        {"price:abc", false, false, -3305, "", "price : abc"},
        {"price:1*", false, false, -3306, "", "price : 1*"},
        {"code<a*", false, false, -3306, "", "code : a*"},
        {"title:\"*\"", false, false, -3004, "", "token: * - illegal usage"},
        {"title:*", false, false, -3005, "", "token : *"},
    };
    for (const Case& c : cases) Check(c);
}

// The inserted operators group from the left: under TY_NEAR three words become ((x /N1 y) /N1 z),
// each with distance 1.
TEST(ParseQuery, SpaceOperatorJoinsTheWordsOfOneQualifier) {
    Check({"title:x y z", false, false, 0, "title:x title:y /N1 title:z /N1", "((title:x /N1 title:y) /N1 title:z)"},
          TY_NEAR);
    Check({"title:x y", false, false, 0, "title:x title:y |", "(title:x | title:y)"}, TY_OR);
    // A range is a single term, so there are no two words to join and the space operator must
    // leave it untouched.
    Check({"year:2000~2010", false, false, 0, "year:2000~2010", "year:2000 ~ 2010"}, TY_WITHIN);
}

// The first row runs without the optimiser to show what it works on: the stop word stays as a node
// marked ~s. When one side of an operator goes, the other side replaces the whole expression,
// except that losing the left side of ! removes both. Repeats under & and | are found regardless
// of operand order, so (a & b) | (b & a) shrinks to a & b. What survives keeps its order of first
// appearance. A query reduced to nothing still returns 0 with empty texts, unlike an empty query
// string, which is refused.
TEST(ParseQuery, OptimiserDropsStopWordsAndRepeats) {
    const Case cases[] = {
        {"title:the & title:x", false, false, 0, "title:the~s title:x &", "(title:the & title:x)"},
        {"title:the & title:x", false, true, 0, "title:x", "title:x"},
        {"title:x | title:the", false, true, 0, "title:x", "title:x"},
        {"title:x /W2 title:the", false, true, 0, "title:x", "title:x"},
        {"title:x ! title:the", false, true, 0, "title:x", "title:x"},
        // nothing is left to subtract from: the whole NOT goes
        {"(title:the) ! title:b", false, true, 0, "", ""},
        {"title:the ! title:b | title:c", false, true, 0, "title:c", "title:c"},
        {"title:the", false, true, 0, "", ""},
        {"((title:a & title:b) & title:c)", false, true, 0, "title:a title:b title:c & &",
         "(title:a & (title:b & title:c))"},
        {"title:a | (title:b | title:a)", false, true, 0, "title:a title:b |", "(title:a | title:b)"},
        {"title:x & title:y & title:x", false, true, 0, "title:x title:y &", "(title:x & title:y)"},
        {"(title:a & title:b) | (title:b & title:a)", false, true, 0, "title:a title:b &", "(title:a & title:b)"},
        // NOT, WITHIN and NEAR keep operand order and distance
        {"(title:a ! title:b) | (title:b ! title:a)", false, true, 0, "title:a title:b ! title:b title:a ! |",
         "((title:a ! title:b) | (title:b ! title:a))"},
        {"(title:a /W1 title:b) | (title:a /W5 title:b)", false, true, 0, "title:a title:b /W1 title:a title:b /W5 |",
         "((title:a /W1 title:b) | (title:a /W5 title:b))"},
        {"(title:a /W1 title:b) | (title:a /W1 title:b)", false, true, 0, "title:a title:b /W1",
         "(title:a /W1 title:b)"},
        {"(title:a /N1 title:b) | (title:b /N1 title:a)", false, true, 0, "title:a title:b /N1 title:b title:a /N1 |",
         "((title:a /N1 title:b) | (title:b /N1 title:a))"},
        {"title:c & title:a & title:b", false, true, 0, "title:c title:a title:b & &",
         "(title:c & (title:a & title:b))"},
    };
    for (const Case& c : cases) Check(c);
}

// Dropping a token must not leave an operator short of an operand. In the Hangul row the two kept
// tokens are joined by /W2, not the /W1 of adjacent words such as new york, so the dropped x
// between them still counts as a place. The phrase row runs unoptimised and shows both
// alternatives, the whole phrase and its separate tokens.
TEST(ParseQuery, WordsTheIndexFiltersOutLeaveBalancedQueries) {
    const Case cases[] = {
        // a one-character Latin word of a mixed morphological section has no
        // index term: it stays as a stop-word term, which the optimiser drops
        // together with its operator
        {"title:a & mixma:x", false, false, 0, "title:a mixma:x~s &", "(title:a & mixma:x)"},
        {"title:a & mixma:x", false, true, 0, "title:a", "title:a"},
        {"(mixma:x) ! title:b", false, true, 0, "", ""},
        {"title:b ! (mixma:x)", false, true, 0, "title:b", "title:b"},
        // a filtered token inside a word: its neighbours stay joined (each
        // Hangul token is looked up twice; the optimiser drops the repeat)
        {"mixma:가x나", false, true, 0, "mixma:가 mixma:나 /W2", "(mixma:가 /W2 mixma:나)"},
        {"mixma:x가", false, true, 0, "mixma:가", "mixma:가"},
        // a quoted phrase of an as-is morphological section: the whole
        // phrase OR its tokens within one another
        {"phrase:\"new york\"", false, false, 0, "phrase:new york phrase:new phrase:york /W1 |",
         "(phrase:new york | (phrase:new /W1 phrase:york))"},
    };
    for (const Case& c : cases) Check(c);
}

TEST(ParseQuery, NestingPastTheLimitIsRefusedAtTheSyntaxCheck) {
    // One level past the limit, with matching brackets, so depth is the only reason to refuse it.
    const std::string deep =
        std::string(kMaxQueryNesting + 1, '(') + "title:a" + std::string(kMaxQueryNesting + 1, ')');
    EXPECT_EQ(Parse(deep).rc, -3203);
    // Exactly the limit must still pass, here with the optimiser on, which fixes the boundary as
    // inclusive.
    const std::string ok = std::string(kMaxQueryNesting, '(') + "title:a" + std::string(kMaxQueryNesting, ')');
    EXPECT_EQ(Parse(ok, false, true).rc, 0);
    // A flat chain has no brackets, so this refusal comes from size, though it shares the depth
    // code. The loop adds one operator and one term per pass: a limit of 100 would give 101 terms
    // and 100 operators.
    std::string chain = "title:a";
    for (int i = 0; i < kMaxQueryNodes; ++i) chain += " & b";
    EXPECT_EQ(Parse(chain, false, true).rc, -3203);
    // The same size reached through spaces alone, with no operator written in the text.
    std::string words = "title:a";
    for (int i = 0; i < kMaxQueryNodes; ++i) words += " b";
    EXPECT_EQ(Parse(words).rc, -3203);
    // Vector mode drops one-character words after the first, yet the query is still refused, so
    // the long run of b counts against the limit even though those words would not become terms.
    EXPECT_EQ(Parse(words, true).rc, -3203);
}

}  // namespace
