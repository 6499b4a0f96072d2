// Numbers to text and back, and the numeric test.
//
// ReadNumber is the system's one reader of numbers in text (the StrTo*
// functions here and the storage manager's str2* conversions use it): standard
// stream extraction in base 10 and the classic locale; leading white space is
// skipped, reading stops at the first byte outside the number, and a text that
// does not begin with a number gives 0.
//
// Out-of-range rule, the nearest limit: a number beyond the type's range gives
// the type's largest or smallest value (99999999999 as int gives 2147483647,
// 1e999 as float the largest float), and a negative number read into an
// unsigned type gives 0. Stateless; each thread reuses a stream of its own
// (a plain short integer and every floating number are read without it, to
// the same value bit for bit, whatever locale the process has set).
#pragma once

#include <string>
#include <string_view>

class Conversion {
public:
    // Defined for int, unsigned int, short, long, unsigned long, float and
    // double.
    template <typename T>
    static T ReadNumber(std::string_view text);
    // ReadNumber's value into `value`, and false when the text's number lies
    // beyond the type's range (a negative one for an unsigned type): the one
    // check of a command-line number against the type it is stored in.
    template <typename T>
    static bool ReadNumberInRange(std::string_view text, T& value);

    static std::string IntToStr(int value);
    // Decimal through a default output stream; fp8Tostr fixed with eight
    // digits after the point (0.5 -> "0.50000000"), DoubleToStr the
    // stream's default six significant digits (1234567 -> "1.23457e+06").
    static std::string SIntToStr(short value);
    static std::string UIntToStr(unsigned int value);
    static std::string LongToStr(long value);
    static std::string LongUIntToStr(unsigned long value);
    static std::string fp8Tostr(float value);
    static std::string DoubleToStr(double value);
    // The texts of fp8Tostr and DoubleToStr appended to `out`, written
    // without a stream (the digits printf's "%.8f" and "%g" give).
    static void AppendFixed8(std::string& out, double value);
    static void AppendDouble(std::string& out, double value);
    static int StrToInt(std::string text);
    static unsigned int StrToUInt(std::string text);
    static short StrToSInt(std::string text);
    static long StrToLong(std::string text);
    static unsigned long StrToLongUInt(std::string text);
    static double StrToDouble(std::string text);
    static float strTof(std::string text);
    // True exactly for "TRUE", "true", "YES" and "yes".
    static bool StrToBool(std::string text);
    // Digits, '.' anywhere but first, '-' only first; the empty text is numeric.
    static bool IsNumeric(const std::string& text);
};
