// Numbers to text and back.
#include "share/Conversion.h"

#include <sstream>

namespace {

// Standard stream extraction in base 10; 0 when the text does not begin with
// a number. Out of range: the stream gives the nearest limit. One stream per
// thread is reused: building a stream (and its locale) per call costs more
// than the extraction itself, and the programs never change the locale.
template <typename T>
T readNumber(const std::string& text)
{
    thread_local std::istringstream in;
    in.clear();
    in.str(text);
    T value{};
    in >> std::dec >> value; // no number leaves 0; overflow leaves the limit
    return value;
}

} // namespace

std::string Conversion::IntToStr(int value) { return std::to_string(value); }

int Conversion::StrToInt(std::string text) { return readNumber<int>(text); }

unsigned int Conversion::StrToUInt(std::string text) { return readNumber<unsigned int>(text); }

short Conversion::StrToSInt(std::string text) { return readNumber<short>(text); }

long Conversion::StrToLong(std::string text) { return readNumber<long>(text); }

unsigned long Conversion::StrToLongUInt(std::string text) { return readNumber<unsigned long>(text); }

double Conversion::StrToDouble(std::string text) { return readNumber<double>(text); }

float Conversion::strTof(std::string text) { return readNumber<float>(text); }

bool Conversion::StrToBool(std::string text)
{
    return text == "TRUE" || text == "true" || text == "YES" || text == "yes";
}

bool Conversion::IsNumeric(const std::string& text)
{
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '.' && i > 0) continue;
        if (c == '-' && i == 0) continue;
        return false;
    }
    return true;
}
