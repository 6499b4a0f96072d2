// Raw tokenizer and lexer: token lists, codes and messages.
#include <gtest/gtest.h>

#include "query/Lexer.h"
#include "query/QToken.h"

namespace {

// One query with its expected outcome. The check looks at the tokens when rc is 0 and at the
// message otherwise, so the other field is left empty.
struct TokenCase {
    const char* query;
    // Whether the words AND, OR and NOT, in either case, become "&", "|" and "!". With false, "a
    // AND b" keeps AND as a plain token.
    bool replace;
    int rc;
    std::vector<std::string> tokens;  // on success
    const char* message;              // on failure
};

// A quoted token keeps its opening quote and loses the closing one, which lets a later stage tell
// it from a plain word; an empty pair of quotes leaves a lone quote. For an unclosed quote the
// position is the end of the text, 4 for the four characters of the query.
TEST(QToken, TokensCodesAndMessages) {
    const TokenCase cases[] = {
        {"x/w3 y", true, 0, {"x", "/W", "3", "y"}, ""},
        {"a=>5", true, 0, {"a", "=", ">", "5"}, ""},
        {"a>=5", true, 0, {"a", ">=", "5"}, ""},
        {"a<b", true, 0, {"a", "<", "b"}, ""},
        {"title:\"new york\"", true, 0, {"title", ":", "\"new york"}, ""},
        {"a AND b or c Not d", true, 0, {"a", "&", "b", "|", "c", "!", "d"}, ""},
        {"a AND b", false, 0, {"a", "AND", "b"}, ""},
        {"a/b", true, 0, {"a/b"}, ""},
        {"a /", true, -3005, {}, "token : /"},
        {"ab/", true, 0, {"ab/"}, ""},
        {"c++", true, 0, {"c"}, ""},
        {"ab\"cd\"", true, 0, {"ab", "\"cd"}, ""},
        {"\"\"", true, 0, {"\""}, ""},
        {"\"a {b}\"", true, 0, {"\"a {b}"}, ""},
        {"\\\"x\"", true, 0, {"\\", "\"x"}, ""},
        {"\"say \\\"hi\\\"\"", true, 0, {"\"say \"hi\""}, ""},
        {"(a|b)&!c~d,e", true, 0, {"(", "a", "|", "b", ")", "&", "!", "c", "~", "d", ",", "e"}, ""},
        {"\"abc", true, -3002, {}, "position : 4"},
        {"a {b}", true, -3003, {}, "unallowed character : {"},
        {"a]", true, -3003, {}, "unallowed character : ]"},
        {"   \t ", true, -3001, {}, ""},
        {"", true, -3001, {}, ""},
        {"a - b", true, -3004, {}, "token : -"},
        {"_", true, -3004, {}, "token : _"},
        {"a * b", true, -3005, {}, "token : *"},
    };
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.query);
        QToken t;
        EXPECT_EQ(t.Parse(c.query, c.replace), c.rc);
        if (c.rc == 0)
            EXPECT_EQ(t.tokens(), c.tokens);
        else
            EXPECT_EQ(t.errorMessage(), c.message);
    }
}

// Writes a token as type/value, and for a section operand adds [names;values;qualifier;id]. Each
// name and value is followed by a comma, so an empty list looks different from a list holding an
// empty string.
std::string Describe(const NToken& t) {
    std::string s = std::to_string(t.tokenType) + "/" + t.tokenValue;
    if (t.tokenType == TY_SECTION) {
        s += "[";
        for (const std::string& n : t.sectionNames) s += n + ",";
        s += ";";
        for (const NTokenValue& v : t.sectionValues) s += v.value + ",";
        s += ";" + t.qualifier + ";" + std::to_string(t.sectionNameId) + "]";
    }
    return s;
}

// The code is checked without stopping, so a caller still compares the tokens after a mismatch and
// the report shows both.
std::vector<std::string> Lex(const std::string& q, int expected = 0) {
    Lexer lx;
    std::string err;
    EXPECT_EQ(lx.Process(q, true, err), expected) << q;
    std::vector<std::string> out;
    for (const NToken& t : lx.tokens()) out.push_back(Describe(t));
    return out;
}

// The id at the end numbers operands that carry their own names first, and those that inherit
// names after them. In "title:a & pear plum | body:x ! kiwi", a gets 1 and x gets 2, then pear
// gets 3 and kiwi 4.
TEST(Lexer, QualifiersRelationsRangesAndGroups) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Lex("title:apple"), (V{"1/apple[title,;apple,;;1]"}));
    EXPECT_EQ(Lex("title:Apple Pie & body:x"), (V{"1/apple[title,;apple,pie,;;1]", "2/&", "1/x[body,;x,;;2]"}));
    EXPECT_EQ(Lex("title:apple & pear"), (V{"1/apple[title,;apple,;;1]", "2/&", "1/pear[title,;pear,;;2]"}));
    EXPECT_EQ(Lex("title,body:x"), (V{"1/x[body,title,;x,;;1]"}));
    EXPECT_EQ(Lex("(title,body):x"), (V{"1/x[body,title,;x,;;1]"}));
    // For a comparison the token value is the operator itself, and the number is found only among
    // the section values.
    EXPECT_EQ(Lex("price<100"), (V{"1/<[price,;100,;<;0]"}));
    // A range keeps both ends as values, with "~" as the qualifier and the first end as the token
    // value.
    EXPECT_EQ(Lex("year:2000~2010"), (V{"1/2000[year,;2000,2010,;~;1]"}));
    // Operands inside the group after a colon share one id, unlike the two sides of a WITHIN
    // below, which get 1 and 2.
    EXPECT_EQ(Lex("title:(a | b)"), (V{"8/(", "1/a[title,;a,;;1]", "3/|", "1/b[title,;b,;;1]", "9/)"}));
    EXPECT_EQ(Lex("title:a /W5 b"), (V{"1/a[title,;a,;;1]", "5/5", "1/b[title,;b,;;2]"}));
    // The value of a distance operator is its distance, and a missing number counts as 1.
    EXPECT_EQ(Lex("title:a /N b"), (V{"1/a[title,;a,;;1]", "6/1", "1/b[title,;b,;;2]"}));
    EXPECT_EQ(Lex("title:app*"), (V{"1/app*[title,;app*,;;1]"}));
    // Inside quotes a star may stand in the middle of a word; the same text unquoted is refused
    // with -3108 in the next test.
    EXPECT_EQ(Lex("title:\"a*b\""), (V{"1/a*b[title,;a*b,;;1]"}));
    // Words without a qualifier take the names of the operand before them,
    // the nearest one, whatever was joined or grouped in between.
    EXPECT_EQ(Lex("title:a & pear plum | body:x ! kiwi"),
              (V{"1/a[title,;a,;;1]", "2/&", "1/pear[title,;pear,plum,;;3]", "3/|", "1/x[body,;x,;;2]", "4/!",
                 "1/kiwi[body,;kiwi,;;4]"}));
    EXPECT_EQ(Lex("(title,body):x & y z"), (V{"1/x[body,title,;x,;;1]", "2/&", "1/y[body,title,;y,z,;;2]"}));
    EXPECT_EQ(Lex("title:a & (pear | body:b) & plum"),
              (V{"1/a[title,;a,;;1]", "2/&", "8/(", "1/pear[title,;pear,;;3]", "3/|", "1/b[body,;b,;;2]", "9/)", "2/&",
                 "1/plum[body,;plum,;;4]"}));
    // A qualifier with nothing after it is no error: the lexer returns 0 and an empty list.
    EXPECT_TRUE(Lex("title:").empty());
    EXPECT_TRUE(Lex("price<").empty());
}

TEST(Lexer, RefusedQualifiers) {
    // The position is the raw token the refusal names; a qualifier that
    // fails after its names were read leaves its colon for the check.
    struct Case {
        const char* query;
        int rc;
        int recorded;  // the lexer's own error code
        // Counts raw tokens from 0. In "title:a & x=(1 2)" the tokens title, colon, a, &, x, =, (
        // and 1 take 0 to 7, so the refused 2 is at 8. It is -1 for ":a", where no name stands
        // before the colon.
        int position;
    } cases[] = {
        {"apple", -3105, -3105, 0},
        {"title:a author:b", -3105, -3105, 1},
        {"price < 100 200", -3104, -3104, 3},
        {"year:2000~2010 2020", -3105, -3106, 3},
        {"price<100 200", -3104, -3104, 3},
        {"title:a*b", -3108, -3108, 2},
        {"title:ab**", -3108, -3108, 2},
        {"title:a /W", -3103, -3103, 3},
        {":a", -3105, -3105, -1},
        {"title:a~", -3105, -3105, 1},
        {"a,:b", -3105, -3105, 1},
        {"title:a & x=(1 2)", -3104, -3104, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Lexer lx;
        std::string err;
        EXPECT_EQ(lx.Process(c.query, true, err), c.rc);
        EXPECT_EQ(lx.errorCode(), c.recorded);
        EXPECT_EQ(lx.errorPosition(), c.position);
    }
    Lexer lx;
    std::string err;
    EXPECT_EQ(lx.Process("title:" + std::string(4001, 'a'), true, err), -3006);
    // The same lexer is used again after a failure and must report the new error, not the earlier
    // one.
    EXPECT_EQ(lx.Process("title:a /W", true, err), -3103);
    EXPECT_EQ(err, "/W : bad usage");
}

}  // namespace
