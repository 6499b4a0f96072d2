// Distributed query strings: postfix tokens to nodes and infix text, the
// whole parse, and the printout labels.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "query/DQueryParser.h"
#include "share/diagnostics.h"

namespace {

// Builds an operand token with one section name. The quote type given applies to each value, and
// the qualifier is stored as passed: empty for a plain match, "~" for a range, "<" or ">=" for a
// comparison.
NToken operand(const std::string& section, std::vector<std::string> values, const std::string& qualifier = "",
               QT_QUOTETYPE quote = QT_NO) {
    NToken t;
    t.tokenType = TY_SECTION;
    t.qualifier = qualifier;
    t.sectionNames = {section};
    for (const std::string& v : values) t.sectionValues.emplace_back(v, SW_NO, quote);
    return t;
}

// The text is what the token carries beside its type: the distance for TY_WITHIN and TY_NEAR, the
// number for TY_SET. It stays empty for operators that need neither.
NToken op(TY_TOKENTYPE type, const std::string& text = "") {
    NToken t;
    t.tokenType = type;
    t.tokenValue = text;
    return t;
}

// rc is the result expected from MakeDistQueryString. The step before it, makeDistQuery, has to
// return 0 in every row, the malformed ones included.
struct PostfixCase {
    const char* name;
    std::vector<NToken> postfix;
    int rc;
    const char* text;
};

// Each operator joins the two results before it and adds one pair of parentheses. For a, b, AND,
// c, OR the text grows from (S:a & S:b) to ((S:a & S:b) | S:c), so the grouping lives in the
// parentheses and needs no precedence rules from the reader of the text.
TEST(DQueryParser, PostfixTokensBecomeOneParenthesisedText) {
    const PostfixCase cases[] = {
        {"single word", {operand("BODY", {"word"})}, 0, "BODY:word"},
        {"left grouping",
         {operand("S", {"a"}), operand("S", {"b"}), op(TY_AND), operand("S", {"c"}), op(TY_OR)},
         0,
         "((S:a & S:b) | S:c)"},
        {"right grouping",
         {operand("S", {"a"}), operand("S", {"b"}), operand("S", {"c"}), op(TY_OR), op(TY_AND)},
         0,
         "(S:a & (S:b | S:c))"},
        {"range and sections",
         {operand("TITLE", {"a"}), operand("BODY", {"b"}), op(TY_AND), operand("DATE", {"2001", "2002"}, "~"),
          op(TY_OR)},
         0,
         "((TITLE:a & BODY:b) | DATE:2001~2002)"},
        {"phrase", {operand("BODY", {"new york"}, "", QT_YES)}, 0, "BODY:\"new york\""},
        {"quote inside a phrase", {operand("BODY", {"say \"hi\""}, "", QT_YES)}, 0, "BODY:\"say \\\"hi\\\"\""},
        {"word group", {operand("BODY", {"a", "b", "c"})}, 0, "BODY:a b c"},
        {"within", {operand("S", {"a"}), operand("S", {"b"}), op(TY_WITHIN, "3")}, 0, "(S:a /W3 S:b)"},
        {"near", {operand("S", {"a"}), operand("S", {"b"}), op(TY_NEAR, "3")}, 0, "(S:a /N3 S:b)"},
        {"not", {operand("S", {"a"}), operand("S", {"b"}), op(TY_NOT)}, 0, "(S:a ! S:b)"},
        {"relations",
         {operand("P", {"1"}, "<"), operand("P", {"2"}, "<="), op(TY_AND), operand("P", {"3"}, ">"),
          operand("P", {"4"}, ">="), op(TY_AND), op(TY_OR), operand("P", {"5"}, "="), op(TY_AND)},
         0,
         "(((P<1 & P<=2) | (P>3 & P>=4)) & P=5)"},
        {"lone set reference", {op(TY_SET, "12")}, -3405, ""},
        {"set beside an operand", {op(TY_SET, "12"), operand("S", {"a"}), op(TY_AND)}, -3405, ""},
        {"operator with one operand", {operand("S", {"a"}), op(TY_AND)}, -3405, ""},
        {"two results left", {operand("S", {"a"}), operand("S", {"b"})}, -3405, ""},
        {"no tokens", {}, 0, ""},
    };
    for (const PostfixCase& c : cases) {
        DQueryParser p;
        // Seeded with old text so that the rows expecting "" prove that the text is cleared, on
        // failure and for an empty token list alike.
        p.DistQuery = "previous";
        EXPECT_EQ(p.makeDistQuery(c.postfix), 0) << c.name;
        // One node per token even where the expression is malformed: the conversion does not look
        // at how the tokens fit together.
        EXPECT_EQ(p.QueryNodes.size(), c.postfix.size()) << c.name;
        // The structure is judged here. A set reference, an operator short of an operand and two
        // results left over all give -3405, while no tokens at all is a success with empty text.
        EXPECT_EQ(p.MakeDistQueryString(), c.rc) << c.name;
        EXPECT_EQ(p.DistQuery, c.text) << c.name;
    }
}

// Looks at the nodes alone. The token list is no valid expression, which is fine because
// MakeDistQueryString is not called.
TEST(DQueryParser, NodesCarryTypesDistancesAndSetNumbers) {
    DQueryParser p;
    p.makeDistQuery({operand("D", {"1", "9"}, "~"), operand("D", {"x", "y"}, ">"), op(TY_NEAR, "7"), op(TY_SET, "42"),
                     op(TY_LPAREN)});
    // Fatal on a wrong size, since the lines below index the nodes up to 4.
    ASSERT_EQ(p.QueryNodes.size(), 5u);
    EXPECT_EQ(p.QueryNodes[0].OperandType, QOPERAND_RANGE);
    EXPECT_EQ(p.QueryNodes[0].Terms, (std::vector<std::string>{"1", "9"}));
    EXPECT_EQ(p.QueryNodes[1].OperandType, QOPERAND_GREATERTHAN);
    EXPECT_EQ(p.QueryNodes[1].Terms, (std::vector<std::string>{"x"}));  // a comparison keeps its first value
    EXPECT_EQ(p.QueryNodes[2].NodeType, QNODE_OPERATOR);
    EXPECT_EQ(p.QueryNodes[2].OperatorType, QOPERATOR_NEAR);
    // The distance arrives as the token text "7" and is stored as a number, as is the set number
    // "42" below.
    EXPECT_EQ(p.QueryNodes[2].Distance, 7);
    EXPECT_EQ(p.QueryNodes[3].NodeType, QNODE_SET);
    EXPECT_EQ(p.QueryNodes[3].SetNum, 42);
    EXPECT_EQ(p.QueryNodes[4].NodeType, QNODE_UNDEF);  // any other token: a cleared node
    EXPECT_TRUE(p.QueryNodes[4].Terms.empty());
}

// Runs the whole way from text to text. AND binds tighter than OR, so a | b & c groups the last
// two; a list of sections repeats the word under each section, joined by OR. An unclosed
// parenthesis gives -3402, but two closed groups with no operator between them give -3405, the
// code for results left over.
TEST(DQueryParser, ParsesQueryTexts) {
    struct Case {
        const char* query;
        int rc;
        const char* text;
    };
    const Case cases[] = {
        {"title:a and body:b", 0, "(title:a & body:b)"},
        {"title:a OR body:b & body:c", 0, "(title:a | (body:b & body:c))"},
        {"(title,body):x", 0, "(title:x | body:x)"},
        {"body:\"new york\" /w3 title:z", 0, "(body:\"new york\" /W3 title:z)"},
        {"date:2001~2002", 0, "date:2001~2002"},
        {"price<100", 0, "price<100"},
        {"body:a b c", 0, "body:a b c"},
        {"(title:a", -3402, ""},
        {"(title:a)(body:b)", -3405, ""},
    };
    for (const Case& c : cases) {
        DQueryParser p;
        EXPECT_EQ(p.ParseQuery(c.query), c.rc) << c.query;
        EXPECT_EQ(p.DistQuery, c.text) << c.query;
        // The query is kept as given even when the parse fails.
        EXPECT_EQ(p.OriginalQuery, c.query);
    }
}

// One parser is used for all the queries here: a failure after a success must not leave the text
// or nodes of the earlier query for the caller to pick up.
TEST(DQueryParser, AFailedQueryLeavesNoEarlierResult) {
    DQueryParser p;
    ASSERT_EQ(p.ParseQuery("title:a & body:b"), 0);
    ASSERT_EQ(p.DistQuery, "(title:a & body:b)");
    // Any negative code will do; the cleared state below is what counts.
    EXPECT_LT(p.ParseQuery("title:a {"), 0);  // a lexer error
    EXPECT_EQ(p.DistQuery, "");
    EXPECT_TRUE(p.QueryNodes.empty());
    EXPECT_FALSE(p.ErrorText.empty());

    ASSERT_EQ(p.ParseQuery("title:a & body:b"), 0);
    // The message of the failure before must be gone after a success.
    EXPECT_TRUE(p.ErrorText.empty());
    // A second failure, this time with a missing parenthesis instead of a lexer error, has to
    // clear the same fields.
    EXPECT_EQ(p.ParseQuery("(title:a"), -3402);
    EXPECT_EQ(p.DistQuery, "");
    EXPECT_TRUE(p.QueryNodes.empty());
}

// The arrays are indexed by the numeric enum value. Labels of a kind have one width (3 for nodes,
// 4 for operators, 2 for operands), which keeps the printout in columns.
TEST(DQueryParser, PrintoutLabels) {
    const char* node[] = {"EEE", "OP ", "OPR", "SET", "EEE", "EEE", "EEE", "EEE", "EEE"};
    const char* oper[] = {"    ", "AND ", "OR  ", "NOT ", "WITH", "NEAR", "    ", "    ", "    "};
    const char* opnd[] = {"  ", ": ", "< ", "<=", "> ", ">=", "= ", "~ ", "  "};
    // Runs past the last named value of each kind, so that the filler label for unknown numbers is
    // checked too.
    for (int v = 0; v <= 8; ++v) {
        EXPECT_EQ(DQueryParser::get_node_type(v), node[v]) << v;
        EXPECT_EQ(DQueryParser::get_irinfo_type(v), oper[v]) << v;
        EXPECT_EQ(DQueryParser::get_operand_type(v), opnd[v]) << v;
    }
    EXPECT_EQ(DQueryParser::get_node_type(-1), "EEE");
}

// The sink function has no parameter for a context, so the captured text goes through this global.
std::string gPrinted;
// Appends, so a printout handed over in several calls is still joined into one text.
void capture(DiagStream, std::string_view text) { gPrinted += text; }

TEST(DQueryParser, PrintsItsState) {
    DQueryParser p;
    // Set by hand because ParseQuery, which would store it, is bypassed here.
    p.OriginalQuery = "t:a and t:b";
    p.makeDistQuery({operand("t", {"a"}), operand("t", {"b", "c"}), op(TY_WITHIN, "2")});
    ASSERT_EQ(p.MakeDistQueryString(), 0);
    gPrinted.clear();
    DiagnosticsSink old = SetDiagnosticsSink(&capture);
    p.PrintDistQuery();
    // The earlier sink goes back before the comparison, so a mismatch cannot leave capture
    // installed for later tests.
    SetDiagnosticsSink(old);
    // The heading fills the same 80 columns as the rules: 4 signs, 14 characters of "[ Query Node
    // ]" and 62 more signs.
    const std::string eq(80, '='), dash(80, '-');
    EXPECT_EQ(gPrinted, "====[ Query Node ]" + std::string(62, '=') + "\n" +
                            "Original Query = [t:a and t:b]\n"
                            "Modified Query = [(t:a /W2 t:b c)]\n" +
                            dash + "\n" +
                            "0:[NODE:OP ][OPR:    ][OP:: ][DIST:0][SN:t][a]\n"
                            "1:[NODE:OP ][OPR:    ][OP:: ][DIST:0][SN:t][b,c]\n"
                            "2:[NODE:OPR][OPR:WITH][OP:  ][DIST:2][SN:][]\n" +
                            eq + "\n\n");
}

}  // namespace
