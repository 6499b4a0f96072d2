// The REVO scanner: statement text to tokens, and its two lexical errors.
#include <gtest/gtest.h>

#include "support/revo_dump.h"

namespace {

using Tokens = std::vector<std::string>;

// One input and the dumps expected for it, in the form tokenName gives: a token with a value reads
// NAME(value), a keyword is its bare name, and a single-character token stands in quotes.
struct ScanCase {
    const char* text;
    Tokens tokens;
};

TEST(Scanner, CutsTextIntoTokens) {
    // The rows pin down where one token ends and the next begins. Keywords match in either case
    // but only as whole words, so SELECTED is an identifier. A decimal may start or end with its
    // point, so 1..2 splits into 1. and .2, and there is no exponent form, so 1e5 splits into 1
    // and e5. Doubled quotes inside a literal stay doubled.
    const ScanCase cases[] = {
        {"select * from T", {"SELECT", "'*'", "FROM", "IDENT(T)"}},
        {"SeLeCt SELECTED desc1 DESC desc ORDERS",
         {"SELECT", "IDENT(SELECTED)", "IDENT(desc1)", "DESC", "DESC", "IDENT(ORDERS)"}},
        {"a<=b", {"IDENT(a)", "COMPARE_OP(<=)", "IDENT(b)"}},
        {"a<>b", {"IDENT(a)", "COMPARE_OP(<)", "COMPARE_OP(>)", "IDENT(b)"}},
        {"a>=1 c=d e>f",
         {"IDENT(a)", "COMPARE_OP(>=)", "INTEGER_LIT(1)", "IDENT(c)", "EQUALS_OP", "IDENT(d)", "IDENT(e)",
          "COMPARE_OP(>)", "IDENT(f)"}},
        {"'it''s' ''", {"STRING_LIT(it''s)", "STRING_LIT()"}},
        {"'a''' 'x y;--'", {"STRING_LIT(a'')", "STRING_LIT(x y;--)"}},
        {"'\xed\x95\x9c'", {"STRING_LIT(\xed\x95\x9c)"}},
        {"1.5E3", {"DECIMAL_LIT(1.5)", "IDENT(E3)"}},
        {"1..2 007 12. .5 1e5",
         {"DECIMAL_LIT(1.)", "DECIMAL_LIT(.2)", "INTEGER_LIT(007)", "DECIMAL_LIT(12.)", "DECIMAL_LIT(.5)",
          "INTEGER_LIT(1)", "IDENT(e5)"}},
        {"-5 +:/", {"'-'", "INTEGER_LIT(5)", "'+'", "':'", "'/'"}},
        {"t1.a,(x);", {"IDENT(t1)", "'.'", "IDENT(a)", "','", "'('", "IDENT(x)", "')'", "';'"}},
        {"Count(*) avg sum MIN max",
         {"AGGREGATE_FN(Count)", "'('", "'*'", "')'", "AGGREGATE_FN(avg)", "AGGREGATE_FN(sum)", "AGGREGATE_FN(MIN)",
          "AGGREGATE_FN(max)"}},
        {"all and as asc between by distinct exit group not null or order quit show tables where",
         {"ALL", "AND", "AS", "ASC", "BETWEEN", "BY", "DISTINCT", "EXIT", "GROUP", "NOT", "NULL", "OR", "ORDER", "QUIT",
          "SHOW", "TABLES", "WHERE"}},
        {"x_1 x--y\n z", {"IDENT(x_1)", "IDENT(x)", "IDENT(z)"}},
        {"\t\r\n  -- only a comment", {}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ScanResult r = Scan(c.text);
        EXPECT_EQ(r.tokens, c.tokens);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.message, "");
    }
}

struct LexErrorCase {
    const char* text;
    Tokens before;        // tokens handed out before the error
    const char* message;  // the whole message, offending token as written
};

// After an error the rest of the text gives no tokens: "a # b" yields IDENT(a) and never reaches
// b.
TEST(Scanner, ReportsLexicalErrorsAndStops) {
    // The message quotes bytes, not characters: of the three bytes in \xea\xb0\x80 only the first
    // is named. An unterminated string is quoted from its opening quote up to the newline, which
    // is left out.
    const LexErrorCase cases[] = {
        {"_x", {}, "invalid character at _"},
        {"a \xea\xb0\x80 b", {"IDENT(a)"}, "invalid character at \xea"},
        {"x != 1", {"IDENT(x)"}, "invalid character at !"},
        {"a # b", {"IDENT(a)"}, "invalid character at #"},
        {"\"x\"", {}, "invalid character at \""},
        {"a = 'abc\nb", {"IDENT(a)", "EQUALS_OP"}, "Unterminated string at 'abc"},
        {"'it''s\n", {}, "Unterminated string at 'it''s"},
        // An unclosed quote with no newline after it is a character error.
        {"a = 'abc", {"IDENT(a)", "EQUALS_OP"}, "invalid character at '"},
        {"'x''y", {}, "invalid character at 'x''"},
    };
    for (const LexErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        const ScanResult r = Scan(c.text);
        EXPECT_EQ(r.tokens, c.before);
        EXPECT_EQ(r.error, 1);
        EXPECT_EQ(r.message, c.message);
    }
}

// The first scan stops on an error with input still unread; neither that input nor the error may
// show up in the second.
TEST(Scanner, StartsAfreshOnEachStatement) {
    EXPECT_EQ(Scan("a 'unclosed").error, 1);
    const ScanResult r = Scan("b");
    EXPECT_EQ(r.tokens, Tokens{"IDENT(b)"});
    EXPECT_EQ(r.error, 0);
}

TEST(Scanner, ReadsAStatementLongerThanOneRead) {
    // The scanner reads 8192 bytes at a time: the quote that continues this
    // literal (8,194 bytes, the longest statement) is the first byte of the
    // second read.
    const std::string head(8180, ' ');
    // 8180 blanks and 14 bytes of literal make 8194. The first closing quote is at offset 8191,
    // the last byte of the first read, so a scanner that decided there would end the literal one
    // quote pair too early.
    const ScanResult r = Scan(head + "'abcdefghij'''");
    EXPECT_EQ(r.tokens, Tokens{"STRING_LIT(abcdefghij'')"});
    EXPECT_EQ(r.error, 0);
}

}  // namespace
