/*
 * Checks the string helpers, the token splitter and the conversions between numbers and text.
 * Simple rules are compared with fixed results, while the conversions are also held against a
 * reference, namely printf or the standard streams, over limits and random input. The generators
 * have fixed seeds, so each run sees the same values. ExpectReadAsTheStream is the shared
 * reference for reading: it works out what a stream would give, applies the rule for negative text
 * in unsigned types, and compares bits.
 */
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

// The bytes of a UTF-8 Hangul syllable are all 0x80 or above, so they lie outside both letter
// ranges and must pass through unchanged.
TEST(StringUtil, CaseConversionTouchesAsciiOnly) {
    std::string s = "aBc한Z";
    StringUtil::ToUpperCase(s);
    EXPECT_EQ(s, "ABC한Z");
    StringUtil::ToLowerCase(s);
    EXPECT_EQ(s, "abc한z");
}

// Lower-casing changes 'A' to 'Z' only, for every byte value at every
// place of short texts and of long ones (taken sixteen bytes a step), in
// any locale: UTF-8 lead bytes stay as the indexer keeps them.
TEST(StringUtil, LowerCasingChangesAsciiLettersOnly) {
    // The lengths lie around multiples of sixteen, so that texts with no full step, an exact
    // number of steps and a remainder all occur: 5003 is 312 steps and 11 bytes over.
    for (std::size_t length : {1u, 15u, 16u, 17u, 255u, 256u, 257u, 1000u, 5003u}) {
        std::string text, want;
        for (std::size_t i = 0; i < length; ++i) {
            // 37 is odd, so 256 places in a row hold every byte value once. Adding the length
            // shifts the pattern, which puts the letters at other places in each text.
            const int c = static_cast<int>((i * 37 + length) % 256);
            text += static_cast<char>(c);
            // The expected text is worked out from the ASCII range alone, without tolower, so the
            // locale has no say in it: 65 'A' becomes 97 'a'.
            want += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        StringUtil::ToLowerCase(text);
        EXPECT_EQ(text, want) << length;
    }
}

// Upper-casing gives what toupper gives byte by byte (the tests run in the
// C locale), for every byte value.
TEST(StringUtil, UpperCasingEveryByteAsToupper) {
    std::string all, want;
    for (int c = 0; c < 256; ++c) {
        all += static_cast<char>(c);
        // c is passed as an int from 0 to 255, the range toupper is defined for; a plain char
        // could be negative for the upper half.
        want += static_cast<char>(toupper(c));
    }
    std::string s = all;
    StringUtil::ToUpperCase(s);
    EXPECT_EQ(s, want);
    EXPECT_EQ(StringUtil::UpperCased("message_Body-1.x"), "MESSAGE_BODY-1.X");
}

TEST(StringUtil, TrimString) {
    std::string s = "   ";
    // A text with nothing left after trimming returns -1 and is emptied, and an empty text counts
    // the same. Otherwise the result is 0.
    EXPECT_EQ(StringUtil::TrimString(s, " \t"), -1);
    EXPECT_EQ(s, "");
    s = "";
    EXPECT_EQ(StringUtil::TrimString(s, " "), -1);
    s = "  word  ";
    EXPECT_EQ(StringUtil::TrimString(s, " \t"), 0);
    EXPECT_EQ(s, "word");
    s = "\t a b \n";
    // The second argument is a set of characters. Blank is not in this one, so trimming stops at
    // the blanks inside the tab and the newline.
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
    // The first "ab" starts at 2 and ends at 4, the length of the text. In "abab" the first one
    // ends at 2, so the later match at the end doesn't count.
    EXPECT_TRUE(StringUtil::EndWith("xxab", "ab"));
    EXPECT_TRUE(StringUtil::EndWith("term*", "*"));
    EXPECT_FALSE(StringUtil::EndWith("te*rm*", "*"));
    EXPECT_FALSE(StringUtil::EndWith("ab", "abc"));
    EXPECT_FALSE(StringUtil::EndWith("", "a"));
}

TEST(StringUtil, URLencode) {
    // A blank becomes %20, not '+', and a real '+' becomes %2B. The signs - . / _ are kept, '~' is
    // encoded, and the byte 0xB0 is written as two upper-case hex digits.
    EXPECT_EQ(StringUtil::URLencode(std::string("aZ09-./_ ~\xB0+")), "aZ09-./_%20%7E%B0%2B");
    // This overload returns a buffer that the caller owns and has to release with free.
    char* c = StringUtil::URLencode("a b");
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c, "a%20b");
    free(c);
}

TEST(StringUtil, SplitStringAppendsWithoutEmptyTokens) {
    std::vector<std::string> tokens{"kept"};
    // The second argument is a set of single characters, and the tokens are added behind what the
    // vector already holds. A caller that wants only the new ones must clear it first, as below.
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
        // Changes the text in place. Only the characters between the quotes are replaced, so the
        // quotes keep their kind and the text may grow: type='x' becomes type='yy'.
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
        // An open field that already contains quotes. The append must double the quotes of the new
        // value only and leave these as they are.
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
    // The comma and the blank are two delimiters in a row. The empty token between them is
    // dropped, since empty tokens are off by default.
    t.parseString("TITLE, BODY");
    EXPECT_EQ(t.mTokens, (std::vector<std::string>{"TITLE", "BODY"}));
    EXPECT_EQ(t.GetTokenPoolSize(), 2);
    // Each parse replaces the tokens of the one before, so an empty text leaves none.
    t.parseString("");
    EXPECT_EQ(t.GetTokenPoolSize(), 0);

    // Kept empty tokens: the appended set itself closes an empty one.
    t.setDelimiter(" ,", true);
    t.parseString("a");
    // The text is split as "a ,": the blank closes "a" and the comma closes an empty token.
    EXPECT_EQ(t.mTokens, (std::vector<std::string>{"a", ""}));
    // A set of one character closes just the last token, so "a;;b" is split as "a;;b;" and gains
    // no extra empty one at the end.
    t.setDelimiter(";", true);
    t.parseString("a;;b");
    EXPECT_EQ(t.mTokens, (std::vector<std::string>{"a", "", "b"}));
    // Leaving out the second argument turns empty tokens off again; the earlier true is not
    // remembered.
    t.setDelimiter(";");
    t.parseString("a;;b");
    EXPECT_EQ(t.mTokens, (std::vector<std::string>{"a", "b"}));

    testing::internal::CaptureStdout();
    t.printTokenString();
    const std::string dump = testing::internal::GetCapturedStdout();
    // Only the start of the heading is compared; the rest of that line is left open.
    EXPECT_EQ(dump.rfind("---[ print token string , string_token,", 0), 0u);
    EXPECT_NE(dump.find("\nTOKEN 0= [a]\nTOKEN 1= [b]\n\n"), std::string::npos);
}

TEST(Conversion, NumbersFromText) {
    EXPECT_EQ(Conversion::IntToStr(-42), "-42");
    EXPECT_EQ(Conversion::IntToStr(0), "0");
    // Leading white space is skipped and reading stops at the first character that doesn't fit. A
    // text without a number gives 0, so the result alone can't tell "ab" from "0".
    EXPECT_EQ(Conversion::StrToInt(" 12ab"), 12);
    EXPECT_EQ(Conversion::StrToInt("ab"), 0);
    EXPECT_EQ(Conversion::StrToInt("\n-7"), -7);
    // Reading stops at the point, so the value is cut and not rounded.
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
    // fp8Tostr writes eight decimals of a float, and the float nearest to 1/3 is about
    // 0.333333343, hence the final 4. DoubleToStr keeps six significant digits, so 1234567 becomes
    // 1.23457e+06 and can't be read back exactly.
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
    // Chosen around the places where the form changes. With six digits 999999.4 is still written
    // as 999999, while 999999.5 rounds up to 1e+06; 9.99999e-5 and 1e-4 do the same at the small
    // end. Signed zeros, the smallest and largest doubles, infinities and NaN are included.
    std::vector<double> values = {0.0, -0.0, 0.1, 1.0 / 3.0, -2.5, 0.125, 1e-5, 9.99999e-5, 1e-4, 0.000123456789,
                                  999999.4, 999999.5, 1e6, 123456.5, 1e15, 1e300, DBL_MAX, DBL_MIN, 4.9e-324,
                                  5e-9, 1.5e-8, 0.000000015, 2.675, 1e10, -1234567.891, HUGE_VAL, -HUGE_VAL, NAN};
    std::mt19937_64 rng(11);
    for (int i = 0; i < 4000; ++i) {
        std::uint64_t bits = rng();
        double d;
        // Random bits taken as a double reach the whole range of exponents, subnormals and NaN
        // among them, which random arithmetic would hardly do.
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
        // Weights and times: floats and small values, where rounding ties matter.
        values.push_back(static_cast<double>(static_cast<float>(rng() % 2000001) / 1000000.0f));
        values.push_back(static_cast<double>(rng() % 100000000) / 1e8);
    }
    for (double v : values) {
        // Large enough for the longest text: DBL_MAX under "%.8f" takes 309 digits, the point and
        // eight decimals.
        char g[512], f[512];
        std::snprintf(g, sizeof g, "%g", v);
        std::snprintf(f, sizeof f, "%.8f", v);
        std::ostringstream gs;
        gs << v;
        // The text starts with a letter to show that the append functions add to the string and
        // don't overwrite it.
        std::string out = "x";
        Conversion::AppendDouble(out, v);
        EXPECT_EQ(out, std::string("x") + g) << v;
        EXPECT_EQ(Conversion::DoubleToStr(v), gs.str()) << v;
        out = "y";
        Conversion::AppendFixed8(out, v);
        EXPECT_EQ(out, std::string("y") + f) << v;
        // fp8Tostr takes a float, so the reference narrows the value first and then writes the
        // widened float. Writing v directly would show digits that the float has lost.
        EXPECT_EQ(Conversion::fp8Tostr(static_cast<float>(v)), [&] {
            std::ostringstream s;
            s << std::fixed << std::setprecision(8) << static_cast<double>(static_cast<float>(v));
            return s.str();
        }()) << v;
    }
}

// Plain integers and floating numbers are read without the stream; every
// text gives what the stream extraction (with the unsigned '-' rule) gives,
// floating values to the bit.
template <class T>
void ExpectReadAsTheStream(const std::string& text) {
    std::istringstream in(text);
    // Fixes the decimal point and the digit grouping, whatever the global locale is.
    in.imbue(std::locale::classic());
    T want{};
    in >> std::dec >> want;
    // A stream sets the fail flag both for no number and for overflow, but stores 0 in the first
    // case and a limit of the type in the second. Failure with a nonzero value therefore means out
    // of range.
    bool want_range = !(in.fail() && want != T{});
    if constexpr (std::is_unsigned_v<T>) {
        // For unsigned types a stream wraps "-5" round to a huge value, while the reader must give
        // 0 and report it as out of range. Blanks are skipped first so that " -5" is caught too.
        const auto first = text.find_first_not_of(" \t\n\v\f\r");
        if (first != std::string::npos && text[first] == '-') {
            // Tested before want is cleared, because the wrapped value is what tells "-5" from
            // "-0", which stays in range.
            if (want != T{}) want_range = false;
            want = 0;
        }
    }
    // Starts at 1, so a reader that returned without writing would differ from the expected 0.
    T got = 1;
    EXPECT_EQ(Conversion::ReadNumberInRange(text, got), want_range) << text;
    // Bits are compared because == holds for 0 and -0 alike and would hide a lost sign.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << text << " gives " << got << ", not " << want;
}

TEST(Conversion, PlainIntegersReadAsTheStreamReadsThem) {
    // The limits of the tested types appear with their neighbours just outside. The long run of
    // zeros has more digits than any 64-bit number but is worth 12, so overflow can't be judged by
    // length.
    std::vector<std::string> texts = {"0", "-0", "7", "007", "-12", "", "-", "+5", " 5", "5 ", "5x", "--5",
                                      "99999", "999999999", "2147483647", "2147483648", "-2147483648",
                                      "-2147483649", "4294967295", "4294967296", "-1", "32767", "32768", "-32768",
                                      "-32769", "9223372036854775807", "9223372036854775808",
                                      "-9223372036854775808", "18446744073709551615", "18446744073709551616",
                                      "0000000000000000000000012", "1.5", "1e3"};
    // Runs past both limits of short, -32768 and 32767, so values on either side are covered.
    for (int v = -40000; v <= 40000; v += 7) texts.push_back(std::to_string(v));
    std::mt19937_64 rng(5);
    for (int i = 0; i < 2000; ++i) {
        texts.push_back(std::to_string(static_cast<std::int64_t>(rng())));
        // Shifting by 0 to 63 bits spreads the values over the possible lengths; unshifted ones
        // would nearly always have 18 to 20 digits.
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

// Floating texts as the classic-locale stream extraction read them (values
// recorded bit for bit from it): blanks, signs, points, exponents, what stops
// the reading, and hex, inf and nan, which it does not take.
TEST(Conversion, FloatingTextsReadAsTheStreamRecordedThem) {
    // The expected values are hex floats, which name the exact bits: 0x1.f4p+9 is 1.953125 * 512 =
    // 1000. Float and double have their own columns because one text can overflow the first and
    // fit the second, as "1e39" does.
    const struct {
        const char* text;
        float f;
        bool f_in_range;
        double d;
        bool d_in_range;
    } cases[] = {
        {"", 0x0p+0f, true, 0x0p+0, true},
        {" ", 0x0p+0f, true, 0x0p+0, true},
        {"0.25", 0x1p-2f, true, 0x1p-2, true},
        {"-0.25", -0x1p-2f, true, -0x1p-2, true},
        {"+0.25", 0x1p-2f, true, 0x1p-2, true},
        {" \t\n\v\f\r1.5", 0x1.8p+0f, true, 0x1.8p+0, true},
        {"1.5x", 0x1.8p+0f, true, 0x1.8p+0, true},
        {"1.5.3", 0x1.8p+0f, true, 0x1.8p+0, true},
        {"1,5", 0x1p+0f, true, 0x1p+0, true},
        {"1 5", 0x1p+0f, true, 0x1p+0, true},
        {"1e3", 0x1.f4p+9f, true, 0x1.f4p+9, true},
        {"1E3", 0x1.f4p+9f, true, 0x1.f4p+9, true},
        {"1e+3", 0x1.f4p+9f, true, 0x1.f4p+9, true},
        {"1e-3", 0x1.0624dep-10f, true, 0x1.0624dd2f1a9fcp-10, true},
        {"1e5e3", 0x1.86ap+16f, true, 0x1.86ap+16, true},
        {"2.5e3.1", 0x1.388p+11f, true, 0x1.388p+11, true},
        {"1.5e0010", 0x1.bf08ecp+33f, true, 0x1.bf08ebp+33, true},
        {"00001e1", 0x1.4p+3f, true, 0x1.4p+3, true},
        // An exponent letter without digits fails the whole number.
        {"1e", 0x0p+0f, true, 0x0p+0, true},
        {"1e+", 0x0p+0f, true, 0x0p+0, true},
        {"1e-", 0x0p+0f, true, 0x0p+0, true},
        {"1ex", 0x0p+0f, true, 0x0p+0, true},
        {"1.e", 0x0p+0f, true, 0x0p+0, true},
        {"0e", 0x0p+0f, true, 0x0p+0, true},
        {".", 0x0p+0f, true, 0x0p+0, true},
        {"-", 0x0p+0f, true, 0x0p+0, true},
        {"+", 0x0p+0f, true, 0x0p+0, true},
        {"-.", 0x0p+0f, true, 0x0p+0, true},
        {"+.e1", 0x0p+0f, true, 0x0p+0, true},
        {".e5", 0x0p+0f, true, 0x0p+0, true},
        {"e5", 0x0p+0f, true, 0x0p+0, true},
        {"- 1", 0x0p+0f, true, 0x0p+0, true},
        {"+-1", 0x0p+0f, true, 0x0p+0, true},
        {"\xc2\xa0" "1", 0x0p+0f, true, 0x0p+0, true},
        {".5", 0x1p-1f, true, 0x1p-1, true},
        {"-.5", -0x1p-1f, true, -0x1p-1, true},
        {"5.", 0x1.4p+2f, true, 0x1.4p+2, true},
        {"0.", 0x0p+0f, true, 0x0p+0, true},
        {"000.5", 0x1p-1f, true, 0x1p-1, true},
        {"-0", -0x0p+0f, true, -0x0p+0, true},
        {"12ab", 0x1.8p+3f, true, 0x1.8p+3, true},
        {"0.50000000", 0x1p-1f, true, 0x1p-1, true},
        // Hex is read as its leading 0; inf and nan are no numbers.
        {"0x10", 0x0p+0f, true, 0x0p+0, true},
        {"0x1p3", 0x0p+0f, true, 0x0p+0, true},
        {"-0x10", -0x0p+0f, true, -0x0p+0, true},
        {"0x", 0x0p+0f, true, 0x0p+0, true},
        {"inf", 0x0p+0f, true, 0x0p+0, true},
        {"-inf", 0x0p+0f, true, 0x0p+0, true},
        {"INF", 0x0p+0f, true, 0x0p+0, true},
        {"infinity", 0x0p+0f, true, 0x0p+0, true},
        {"nan", 0x0p+0f, true, 0x0p+0, true},
        // Overflow: the largest value of the sign, out of range; underflow
        // rounds (to a subnormal or 0) and stays in range.
        {"1e39", 0x1.fffffep+127f, false, 0x1.78287f49c4a1dp+129, true},
        {"-1e39", -0x1.fffffep+127f, false, -0x1.78287f49c4a1dp+129, true},
        {"3.4028235e38", 0x1.fffffep+127f, true, 0x1.fffffe54daff8p+127, true},
        {"3.40282357e38", 0x1.fffffep+127f, false, 0x1.ffffff058f701p+127, true},
        {"9999999999999999999999999999999999999999", 0x1.fffffep+127f, false, 0x1.d6329f1c35ca5p+132, true},
        {"1e999", 0x1.fffffep+127f, false, 0x1.fffffffffffffp+1023, false},
        {"-1e999", -0x1.fffffep+127f, false, -0x1.fffffffffffffp+1023, false},
        {"1e309", 0x1.fffffep+127f, false, 0x1.fffffffffffffp+1023, false},
        {"1e-50", 0x0p+0f, true, 0x1.dee7a4ad4b81fp-167, true},
        {"1e-40", 0x1.16c2p-133f, true, 0x1.16c262777579cp-133, true},
        {"-1e-40", -0x1.16c2p-133f, true, -0x1.16c262777579cp-133, true},
        {"1e-45", 0x1p-149f, true, 0x1.6d601ad376ab9p-150, true},
        {"1e-400", 0x0p+0f, true, 0x0p+0, true},
        // A float is rounded once, from the text: never through a double.
        {"0.1", 0x1.99999ap-4f, true, 0x1.999999999999ap-4, true},
        {"0.3", 0x1.333334p-2f, true, 0x1.3333333333333p-2, true},
        {"16777217", 0x1p+24f, true, 0x1.000001p+24, true},
        {"1.00000005960464477539062", 0x1p+0f, true, 0x1.000001p+0, true},
        {"1.000000059604644775390625", 0x1p+0f, true, 0x1.000001p+0, true},
        {"1.0000000596046447753906251", 0x1.000002p+0f, true, 0x1.000001p+0, true},
    };
    for (const auto& c : cases) {
        // A start value other than 0 shows that 0 is really written for a text without a number.
        float f = 7;
        EXPECT_EQ(Conversion::ReadNumberInRange(std::string(c.text), f), c.f_in_range) << c.text;
        // The sign needs its own check because -0 == 0; the rows "-0" and "-0x10" depend on it.
        EXPECT_EQ(std::signbit(f), std::signbit(c.f)) << c.text;
        EXPECT_EQ(f, c.f) << c.text;
        // strTof gives the same value without the range flag, so for "1e39" the caller sees only
        // the largest float.
        EXPECT_EQ(Conversion::strTof(c.text), c.f) << c.text;
        double d = 7;
        EXPECT_EQ(Conversion::ReadNumberInRange(std::string(c.text), d), c.d_in_range) << c.text;
        EXPECT_EQ(std::signbit(d), std::signbit(c.d)) << c.text;
        EXPECT_EQ(d, c.d) << c.text;
        EXPECT_EQ(Conversion::StrToDouble(c.text), c.d) << c.text;
    }
}

// Floating numbers are read without the stream, to its very bits: short
// texts over the number's alphabet, printed weights and random values, and
// long digit runs.
TEST(Conversion, FloatingTextsReadAsTheStreamReadsThem) {
    // Besides digits, points, signs and exponent letters there are characters that end a number or
    // come before it, such as the blank, the tab and x.
    const char alphabet[] = "0123456789.eE+- x\tn";
    std::mt19937_64 rng(17);
    char buf[128];
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        switch (i % 4) {
        case 0:
            // The length, 0 to 13, is drawn once at the start of the loop, so empty texts occur.
            // Subtracting 1 from sizeof leaves out the closing zero byte.
            for (int n = static_cast<int>(rng() % 14); n > 0; --n) t += alphabet[rng() % (sizeof alphabet - 1)];
            break;
        case 1: {
            const std::uint64_t bits = rng();
            double d;
            std::memcpy(&d, &bits, sizeof d);
            // Goes on to the next round of the for loop; only break belongs to the switch.
            if (std::isnan(d)) continue;
            std::snprintf(buf, sizeof buf, rng() % 2 ? "%.17g" : "%.8f", d);
            // "%.8f" of a huge double is longer than buf, so snprintf cuts it at 127 characters
            // and this cuts it to 100. What is left is still a valid run of digits, and the
            // reference reads the same text.
            t = std::string(buf).substr(0, 100);
            break;
        }
        case 2: {
            // Weights from 0 to 2 in steps of a millionth. They are printed with eight decimals,
            // as fp8Tostr does, or with nine digits, enough to tell any two floats apart.
            const float f = static_cast<float>(rng() % 2000001) / 1000000.0f;
            std::snprintf(buf, sizeof buf, rng() % 2 ? "%.8f" : "%.9g", static_cast<double>(f));
            t = buf;
            break;
        }
        default:
            // 1 to 40 digits, often more than a double can hold, so correct rounding of the tail
            // matters.
            for (int n = 1 + static_cast<int>(rng() % 40); n > 0; --n) t += static_cast<char>('0' + rng() % 10);
            // The place is below the length, so the point may come first but never last.
            if (rng() % 2) t.insert(rng() % t.size(), ".");
            // Exponents from -350 to 349 go beyond the range of a double at both ends, giving
            // underflow as well as overflow.
            if (rng() % 2) t += "e" + std::to_string(static_cast<int>(rng() % 700) - 350);
        }
        ExpectReadAsTheStream<float>(t);
        ExpectReadAsTheStream<double>(t);
    }
}

// Out of range: the nearest limit of the type, for every width and sign.
TEST(Conversion, OutOfRangeGivesTheNearestLimit) {
    EXPECT_EQ(Conversion::StrToInt("-99999999999"), INT_MIN);
    // The value is one above INT_MAX; the blank before it and the letter after it don't change the
    // outcome.
    EXPECT_EQ(Conversion::StrToInt(" 2147483648x"), INT_MAX);
    EXPECT_EQ(Conversion::StrToSInt("40000"), SHRT_MAX);
    EXPECT_EQ(Conversion::StrToSInt("-40000"), SHRT_MIN);
    EXPECT_EQ(Conversion::StrToUInt("4294967296"), UINT_MAX);
    // Negative text gives 0, the nearest unsigned value, and is not wrapped round to 4294967295.
    EXPECT_EQ(Conversion::StrToUInt("-1"), 0u);
    EXPECT_EQ(Conversion::StrToUInt(" -99999999999"), 0u);
    EXPECT_EQ(Conversion::StrToLong("9223372036854775808"), LONG_MAX);
    EXPECT_EQ(Conversion::StrToLongUInt("-5"), 0ul);
    // The limit is the largest finite value, so an overflow never comes back as infinity.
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
        // "abc" and an empty text give true with 0, so true means that nothing overflowed, not
        // that a number was found.
        long value;
    } longs[] = {{"99999999999", true, 99999999999L},
                 {"-5", true, -5},
                 {"abc", true, 0},
                 {"", true, 0},
                 {"12x", true, 12},
                 {"99999999999999999999", false, LONG_MAX},
                 {"-99999999999999999999", false, LONG_MIN}};
    for (const Case& c : longs) {
        // Starts at 7, which is no expected value, so each row proves that v was written.
        long v = 7;
        EXPECT_EQ(Conversion::ReadNumberInRange(c.text, v), c.in_range) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    int i = 0;
    // The text that fitted a long above is out of range here: the type of the second argument sets
    // the limits. i still receives the nearest one.
    EXPECT_FALSE(Conversion::ReadNumberInRange(std::string("99999999999"), i));
    EXPECT_EQ(i, INT_MAX);
    EXPECT_TRUE(Conversion::ReadNumberInRange(std::string("2147483647"), i));
    unsigned u = 1;
    EXPECT_FALSE(Conversion::ReadNumberInRange(std::string(" -5"), u));
    EXPECT_EQ(u, 0u);
    // A minus sign alone is no overflow; "-0" is worth 0, which an unsigned can hold.
    EXPECT_TRUE(Conversion::ReadNumberInRange(std::string("-0"), u));
    EXPECT_FALSE(Conversion::ReadNumberInRange(std::string("4294967296"), u));
}

TEST(Conversion, BoolAndNumericTests) {
    // Just these spellings count as true. Mixed case and "1" give false, with nothing to tell them
    // from a real "no".
    for (const char* t : {"TRUE", "true", "YES", "yes"}) EXPECT_TRUE(Conversion::StrToBool(t)) << t;
    for (const char* t : {"True", "Yes", "1", "", "y"}) EXPECT_FALSE(Conversion::StrToBool(t)) << t;

    // The first character may be a digit or '-', and the later ones digits or points in any
    // number. An empty text, "-" and "1.2.3" pass as well, so a true result doesn't promise that
    // the whole text is one number.
    for (const char* t : {"", "-", "123", "1.2.3", "-.5", "-12.", "0"}) EXPECT_TRUE(Conversion::IsNumeric(t)) << t;
    // ".5" fails because a point can't come first, although "-.5" passes. Plus signs, exponents,
    // blanks and a later '-' are refused, even where the conversions above would read them.
    for (const char* t : {".5", "+1", "1e5", "1-2", " 1", "12a"}) EXPECT_FALSE(Conversion::IsNumeric(t)) << t;
}
