#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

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

// Upper-casing gives what toupper gives byte by byte (the tests run in the
// C locale), for every byte value.
TEST(StringUtil, UpperCasingEveryByteAsToupper) {
    std::string all, want;
    for (int c = 0; c < 256; ++c) {
        all += static_cast<char>(c);
        want += static_cast<char>(toupper(c));
    }
    std::string s = all;
    StringUtil::ToUpperCase(s);
    EXPECT_EQ(s, want);
    EXPECT_EQ(StringUtil::UpperCased("message_Body-1.x"), "MESSAGE_BODY-1.X");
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
        std::string out = "\"x\",\"";
        append_csv_format(out, in);
        EXPECT_EQ(out, "\"x\",\"" + want) << in;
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

// The stream-free writers give the very digits of the stream and of printf
// ("%g", "%.8f"): these texts are stored (result-set keys) and sent.
TEST(Conversion, DoubleTextsAsTheStreamAndPrintfWriteThem) {
    std::vector<double> values = {0.0, -0.0, 0.1, 1.0 / 3.0, -2.5, 0.125, 1e-5, 9.99999e-5, 1e-4, 0.000123456789,
                                  999999.4, 999999.5, 1e6, 123456.5, 1e15, 1e300, DBL_MAX, DBL_MIN, 4.9e-324,
                                  5e-9, 1.5e-8, 0.000000015, 2.675, 1e10, -1234567.891, HUGE_VAL, -HUGE_VAL, NAN};
    std::mt19937_64 rng(11);
    for (int i = 0; i < 4000; ++i) {
        std::uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
        // Weights and times: floats and small values, where rounding ties matter.
        values.push_back(static_cast<double>(static_cast<float>(rng() % 2000001) / 1000000.0f));
        values.push_back(static_cast<double>(rng() % 100000000) / 1e8);
    }
    for (double v : values) {
        char g[512], f[512];
        std::snprintf(g, sizeof g, "%g", v);
        std::snprintf(f, sizeof f, "%.8f", v);
        std::ostringstream gs;
        gs << v;
        std::string out = "x";
        Conversion::AppendDouble(out, v);
        EXPECT_EQ(out, std::string("x") + g) << v;
        EXPECT_EQ(Conversion::DoubleToStr(v), gs.str()) << v;
        out = "y";
        Conversion::AppendFixed8(out, v);
        EXPECT_EQ(out, std::string("y") + f) << v;
        EXPECT_EQ(Conversion::fp8Tostr(static_cast<float>(v)), [&] {
            std::ostringstream s;
            s << std::fixed << std::setprecision(8) << static_cast<double>(static_cast<float>(v));
            return s.str();
        }()) << v;
    }
}

// Plain integers are read without the stream; every text gives what the
// stream extraction (with the unsigned '-' rule) gives.
template <class T>
void ExpectReadAsTheStream(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    T want{};
    in >> std::dec >> want;
    bool want_range = !(in.fail() && want != T{});
    if (std::is_unsigned_v<T>) {
        const auto first = text.find_first_not_of(" \t\n\v\f\r");
        if (first != std::string::npos && text[first] == '-') {
            if (want != T{}) want_range = false;
            want = 0;
        }
    }
    T got = 1;
    EXPECT_EQ(Conversion::ReadNumberInRange(text, got), want_range) << text;
    EXPECT_EQ(got, want) << text;
}

TEST(Conversion, PlainIntegersReadAsTheStreamReadsThem) {
    std::vector<std::string> texts = {"0", "-0", "7", "007", "-12", "", "-", "+5", " 5", "5 ", "5x", "--5",
                                      "99999", "999999999", "2147483647", "2147483648", "-2147483648",
                                      "-2147483649", "4294967295", "4294967296", "-1", "32767", "32768", "-32768",
                                      "-32769", "9223372036854775807", "9223372036854775808",
                                      "-9223372036854775808", "18446744073709551615", "18446744073709551616",
                                      "0000000000000000000000012", "1.5", "1e3"};
    for (int v = -40000; v <= 40000; v += 7) texts.push_back(std::to_string(v));
    std::mt19937_64 rng(5);
    for (int i = 0; i < 2000; ++i) {
        texts.push_back(std::to_string(static_cast<std::int64_t>(rng())));
        texts.push_back(std::to_string(rng() >> (rng() % 64)));
    }
    for (const std::string& t : texts) {
        ExpectReadAsTheStream<short>(t);
        ExpectReadAsTheStream<int>(t);
        ExpectReadAsTheStream<unsigned>(t);
        ExpectReadAsTheStream<long>(t);
        ExpectReadAsTheStream<unsigned long>(t);
    }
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
