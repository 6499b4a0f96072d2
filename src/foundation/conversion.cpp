// Numbers to text and back.
#include "share/Conversion.h"

#include <locale>
#include <sstream>
#include <type_traits>

namespace {

// One stream per thread is reused: building a stream (and its locale) per
// call costs more than the extraction itself.
std::istringstream& threadStream() {
    thread_local std::istringstream in = [] {
        std::istringstream s;
        s.imbue(std::locale::classic());
        return s;
    }();
    return in;
}

}  // namespace

template <typename T>
bool Conversion::ReadNumberInRange(const std::string& text, T& value) {
    std::istringstream& in = threadStream();
    in.clear();
    in.str(text);
    value = T{};
    in >> std::dec >> value;  // no number leaves 0; overflow leaves the limit
    // Only an overflow fails the stream with a value other than 0.
    bool in_range = !(in.fail() && value != T{});
    if constexpr (std::is_unsigned_v<T>) {
        // The stream wraps a negative number around ("-1" gives the largest
        // value); its nearest limit is 0.
        const std::string::size_type first = text.find_first_not_of(" \t\n\v\f\r");
        if (first != std::string::npos && text[first] == '-') {
            if (value != T{}) in_range = false;
            value = 0;
        }
    }
    return in_range;
}

template <typename T>
T Conversion::ReadNumber(const std::string& text) {
    T value{};
    ReadNumberInRange(text, value);
    return value;
}

template int Conversion::ReadNumber<int>(const std::string&);
template unsigned int Conversion::ReadNumber<unsigned int>(const std::string&);
template short Conversion::ReadNumber<short>(const std::string&);
template long Conversion::ReadNumber<long>(const std::string&);
template unsigned long Conversion::ReadNumber<unsigned long>(const std::string&);
template float Conversion::ReadNumber<float>(const std::string&);
template double Conversion::ReadNumber<double>(const std::string&);
template bool Conversion::ReadNumberInRange<int>(const std::string&, int&);
template bool Conversion::ReadNumberInRange<unsigned int>(const std::string&, unsigned int&);
template bool Conversion::ReadNumberInRange<short>(const std::string&, short&);
template bool Conversion::ReadNumberInRange<long>(const std::string&, long&);
template bool Conversion::ReadNumberInRange<unsigned long>(const std::string&, unsigned long&);
template bool Conversion::ReadNumberInRange<float>(const std::string&, float&);
template bool Conversion::ReadNumberInRange<double>(const std::string&, double&);

std::string Conversion::IntToStr(int value) { return std::to_string(value); }

std::string Conversion::SIntToStr(short value) { return std::to_string(value); }

std::string Conversion::UIntToStr(unsigned int value) { return std::to_string(value); }

std::string Conversion::LongToStr(long value) { return std::to_string(value); }

std::string Conversion::LongUIntToStr(unsigned long value) { return std::to_string(value); }

std::string Conversion::fp8Tostr(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(8);
    out << static_cast<double>(value);
    return out.str();
}

std::string Conversion::DoubleToStr(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

int Conversion::StrToInt(std::string text) { return ReadNumber<int>(text); }

unsigned int Conversion::StrToUInt(std::string text) { return ReadNumber<unsigned int>(text); }

short Conversion::StrToSInt(std::string text) { return ReadNumber<short>(text); }

long Conversion::StrToLong(std::string text) { return ReadNumber<long>(text); }

unsigned long Conversion::StrToLongUInt(std::string text) { return ReadNumber<unsigned long>(text); }

double Conversion::StrToDouble(std::string text) { return ReadNumber<double>(text); }

float Conversion::strTof(std::string text) { return ReadNumber<float>(text); }

bool Conversion::StrToBool(std::string text) {
    return text == "TRUE" || text == "true" || text == "YES" || text == "yes";
}

bool Conversion::IsNumeric(const std::string& text) {
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '.' && i > 0) continue;
        if (c == '-' && i == 0) continue;
        return false;
    }
    return true;
}
