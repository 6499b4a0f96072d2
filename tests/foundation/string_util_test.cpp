#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>

#include "share/Conversion.h"
#include "share/string_token.h"
#include "share/string_util.h"

TEST(StringUtil, CaseConversionTouchesAsciiOnly) {
    std::string s = "aBc한Z";
    StringUtil::ToUpperCase(s);
    EXPECT_EQ(s, "ABC한Z");
    StringUtil::ToLowerCase(s);
    EXPECT_EQ(s, "abc한z");
}

TEST(StringUtil, TrimString) {
    std::string s = "   ";
    EXPECT_EQ(StringUtil::TrimString(s, " \t"), -1);
    EXPECT_EQ(s, "");
    s = "";
    EXPECT_EQ(StringUtil::TrimString(s, " "), -1);
    s = "  word  ";
    EXPECT_EQ(StringUtil::TrimString(s, " \t"), 0);
    EXPECT_EQ(s, "word");
    s = "\t a b \n";
    EXPECT_EQ(StringUtil::TrimString(s, "\t\n"), 0);
    EXPECT_EQ(s, " a b ");
}

TEST(StringUtil, SubstringTests) {
    EXPECT_TRUE(StringUtil::StartWith("abc", ""));
    EXPECT_TRUE(StringUtil::StartWith("abc", "ab"));
    EXPECT_FALSE(StringUtil::StartWith("xabc", "ab"));
    EXPECT_TRUE(StringUtil::HaveString("abc", ""));
    EXPECT_TRUE(StringUtil::HaveString("abc", "bc"));
    EXPECT_FALSE(StringUtil::HaveString("abc", "cb"));

    // The first occurrence decides.
    EXPECT_FALSE(StringUtil::EndWith("abab", "ab"));
    EXPECT_TRUE(StringUtil::EndWith("xxab", "ab"));
    EXPECT_TRUE(StringUtil::EndWith("term*", "*"));
    EXPECT_FALSE(StringUtil::EndWith("te*rm*", "*"));
    EXPECT_FALSE(StringUtil::EndWith("ab", "abc"));
    EXPECT_FALSE(StringUtil::EndWith("", "a"));
}

TEST(StringUtil, URLencode) {
    EXPECT_EQ(StringUtil::URLencode(std::string("aZ09-./_ ~\xB0+")), "aZ09-./_%20%7E%B0%2B");
    char* c = StringUtil::URLencode("a b");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "a%20b");
    free(c);
}

TEST(StringUtil, SplitStringAppendsWithoutEmptyTokens) {
    std::vector<std::string> tokens{"kept"};
    StringUtil::SplitString(" one,,two ", " ,", tokens);
    EXPECT_EQ(tokens, (std::vector<std::string>{"kept", "one", "two"}));
    tokens.clear();
    StringUtil::SplitString(",,, ", " ,", tokens);
    EXPECT_TRUE(tokens.empty());
}

TEST(StringUtil, ReplaceValue) {
    struct Case {
        const char* text;
        const char* element;
        const char* attr;
        const char* value;
        const char* expected;
    } cases[] = {
        {"<NODE id=\"1\" type='x'>v</NODE>", "NODE", "type", "yy", "<NODE id=\"1\" type='yy'>v</NODE>"},
        {"<NODE id=\"1\">v</NODE>", "NODE", "id", "42", "<NODE id=\"42\">v</NODE>"},
        // Attribute outside the first tag of the element: unchanged.
        {"<NODE a=\"1\"><X id=\"2\"/></NODE>", "NODE", "id", "9", "<NODE a=\"1\"><X id=\"2\"/></NODE>"},
        // No closing quote before '>': unchanged.
        {"<NODE id=\"1>x\"", "NODE", "id", "9", "<NODE id=\"1>x\""},
        // Empty arguments: unchanged.
        {"<NODE id=\"1\">", "NODE", "id", "", "<NODE id=\"1\">"},
        {"<NODE id=\"1\">", "", "id", "9", "<NODE id=\"1\">"},
        // Prefix match of the element name.
        {"<NODES id=\"1\">", "NODE", "id", "9", "<NODES id=\"9\">"},
        // Mixed quotes: the next quote of either kind closes.
        {"<N id=\"a'b\">", "N", "id", "z", "<N id=\"z'b\">"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        StringUtil::ReplaceValue(text, c.element, c.attr, c.value);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(StringUtil, CsvFormatDoublesEveryQuote) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"plain", "plain"}, {"\"", "\"\""}, {"a\"b\"\"c", "a\"\"b\"\"\"\"c"}, {"end\"", "end\"\""},
    };
    for (const auto& [in, want] : cases) {
        std::string v = in;
        convert_csv_format(v);
        EXPECT_EQ(v, want) << in;
    }
}

TEST(StrToken, DelimitersAndEmptyTokens) {
    StrToken t;
    EXPECT_EQ(t.mDelimiter, ";");
    EXPECT_FALSE(t.mNullAllowed);
    EXPECT_EQ(t.GetTokenPoolSize(), 0);

    t.setDelimiter(" ,");
    t.parseString("TITLE, BODY");
    EXPECT_EQ(t.mTokens, (std::vector<std::string>{"TITLE", "BODY"}));
    EXPECT_EQ(t.GetTokenPoolSize(), 2);
    t.parseString("");
    EXPECT_EQ(t.GetTokenPoolSize(), 0);

    // Kept empty tokens: the appended set itself closes an empty one.
    t.setDelimiter(" ,", true);
    t.parseString("a");
    EXPECT_EQ(t.mTokens, (std::vector<std::string>{"a", ""}));
    t.setDelimiter(";", true);
    t.parseString("a;;b");
    EXPECT_EQ(t.mTokens, (std::vector<std::string>{"a", "", "b"}));
    t.setDelimiter(";");
    t.parseString("a;;b");
    EXPECT_EQ(t.mTokens, (std::vector<std::string>{"a", "b"}));

    testing::internal::CaptureStdout();
    t.printTokenString();
    const std::string dump = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dump.rfind("---[ print token string , string_token,", 0), 0u);
    EXPECT_NE(dump.find("\nTOKEN 0= [a]\nTOKEN 1= [b]\n\n"), std::string::npos);
}

TEST(Conversion, NumbersFromText) {
    EXPECT_EQ(Conversion::IntToStr(-42), "-42");
    EXPECT_EQ(Conversion::IntToStr(0), "0");
    EXPECT_EQ(Conversion::StrToInt(" 12ab"), 12);
    EXPECT_EQ(Conversion::StrToInt("ab"), 0);
    EXPECT_EQ(Conversion::StrToInt("\n-7"), -7);
    EXPECT_EQ(Conversion::StrToInt("3.9"), 3);
    EXPECT_EQ(Conversion::StrToInt("99999999999"), INT_MAX);
    EXPECT_EQ(Conversion::StrToUInt("4294967295"), 4294967295u);
    EXPECT_EQ(Conversion::StrToSInt("-12"), -12);
    EXPECT_EQ(Conversion::StrToLong("-9000000000"), -9000000000L);
    EXPECT_EQ(Conversion::StrToLongUInt("18446744073709551615"), 18446744073709551615UL);
    EXPECT_DOUBLE_EQ(Conversion::StrToDouble("1.5e3x"), 1500.0);
    EXPECT_DOUBLE_EQ(Conversion::StrToDouble("x"), 0.0);
    EXPECT_FLOAT_EQ(Conversion::strTof("-0.25"), -0.25f);
}

TEST(Conversion, NumbersToTextAsTheLogFormWritesThem) {
    const struct {
        std::string written, expected;
    } cases[] = {
        {Conversion::fp8Tostr(0.5f), "0.50000000"},
        {Conversion::fp8Tostr(1.0f / 3.0f), "0.33333334"},
        {Conversion::fp8Tostr(-0.5f), "-0.50000000"},
        {Conversion::fp8Tostr(1e10f), "10000000000.00000000"},
        {Conversion::DoubleToStr(0.1), "0.1"},
        {Conversion::DoubleToStr(1234567.0), "1.23457e+06"},
        {Conversion::SIntToStr(-1), "-1"},
        {Conversion::UIntToStr(4294967295u), "4294967295"},
        {Conversion::LongToStr(-9000000000L), "-9000000000"},
        {Conversion::LongUIntToStr(18446744073709551615UL), "18446744073709551615"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

// Out of range: the nearest limit of the type, for every width and sign.
TEST(Conversion, OutOfRangeGivesTheNearestLimit) {
    EXPECT_EQ(Conversion::StrToInt("-99999999999"), INT_MIN);
    EXPECT_EQ(Conversion::StrToInt(" 2147483648x"), INT_MAX);
    EXPECT_EQ(Conversion::StrToSInt("40000"), SHRT_MAX);
    EXPECT_EQ(Conversion::StrToSInt("-40000"), SHRT_MIN);
    EXPECT_EQ(Conversion::StrToUInt("4294967296"), UINT_MAX);
    EXPECT_EQ(Conversion::StrToUInt("-1"), 0u);
    EXPECT_EQ(Conversion::StrToUInt(" -99999999999"), 0u);
    EXPECT_EQ(Conversion::StrToLong("9223372036854775808"), LONG_MAX);
    EXPECT_EQ(Conversion::StrToLongUInt("-5"), 0ul);
    EXPECT_EQ(Conversion::strTof("1e999"), FLT_MAX);
    EXPECT_EQ(Conversion::strTof("-1e999"), -FLT_MAX);
    EXPECT_EQ(Conversion::StrToDouble("1e999"), DBL_MAX);
}

// The range test reports what the nearest-limit rule hides; a text that is
// no number stays 0 and in range.
TEST(Conversion, ReadNumberInRangeTellsAnOverflow) {
    struct Case {
        const char* text;
        bool in_range;
        long value;
    } longs[] = {{"99999999999", true, 99999999999L},
                 {"-5", true, -5},
                 {"abc", true, 0},
                 {"", true, 0},
                 {"12x", true, 12},
                 {"99999999999999999999", false, LONG_MAX},
                 {"-99999999999999999999", false, LONG_MIN}};
    for (const Case& c : longs) {
        long v = 7;
        EXPECT_EQ(Conversion::ReadNumberInRange(c.text, v), c.in_range) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    int i = 0;
    EXPECT_FALSE(Conversion::ReadNumberInRange(std::string("99999999999"), i));
    EXPECT_EQ(i, INT_MAX);
    EXPECT_TRUE(Conversion::ReadNumberInRange(std::string("2147483647"), i));
    unsigned u = 1;
    EXPECT_FALSE(Conversion::ReadNumberInRange(std::string(" -5"), u));
    EXPECT_EQ(u, 0u);
    EXPECT_TRUE(Conversion::ReadNumberInRange(std::string("-0"), u));
    EXPECT_FALSE(Conversion::ReadNumberInRange(std::string("4294967296"), u));
}

TEST(Conversion, BoolAndNumericTests) {
    for (const char* t : {"TRUE", "true", "YES", "yes"}) EXPECT_TRUE(Conversion::StrToBool(t)) << t;
    for (const char* t : {"True", "Yes", "1", "", "y"}) EXPECT_FALSE(Conversion::StrToBool(t)) << t;

    for (const char* t : {"", "-", "123", "1.2.3", "-.5", "-12.", "0"}) EXPECT_TRUE(Conversion::IsNumeric(t)) << t;
    for (const char* t : {".5", "+1", "1e5", "1-2", " 1", "12a"}) EXPECT_FALSE(Conversion::IsNumeric(t)) << t;
}
