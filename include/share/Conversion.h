// Numbers to text and back, and the numeric test.
//
// The StrTo* functions read with standard stream extraction in base 10:
// leading white space is skipped, reading stops at the first byte outside
// the number, and a text that does not begin with a number gives 0. Out of
// range values give the nearest limit of the type. Stateless.
#pragma once

#include <string>

class Conversion {
public:
    static std::string IntToStr(int value);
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
