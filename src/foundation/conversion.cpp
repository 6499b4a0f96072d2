// Numbers to text and back.
#include "share/Conversion.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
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

// A text that is only a short decimal integer ('-' first for a signed type,
// fewer digits than can overflow the type) is read without the stream, to
// the value the stream gives; false for any other text.
template <typename T>
bool plainInteger(std::string_view text, T& value) {
    if constexpr (!std::is_integral_v<T>) {
        return false;
    } else {
        const bool negative = std::is_signed_v<T> && !text.empty() && text[0] == '-';
        const std::size_t first = negative ? 1 : 0;
        const std::size_t digits = text.size() - first;
        if (digits == 0 || digits > static_cast<std::size_t>(std::numeric_limits<T>::digits10)) return false;
        T v = 0;
        for (std::size_t i = first; i < text.size(); ++i) {
            const char c = text[i];
            if (c < '0' || c > '9') return false;
            v = static_cast<T>(v * 10 + (negative ? -(c - '0') : (c - '0')));
        }
        value = v;
        return true;
    }
}

bool isStreamBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The classic locale, whatever LC_NUMERIC the process has set: a decimal
// comma locale must not change what is read.
locale_t classicLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

float toFloating(const char* text, char** end, float) { return strtof_l(text, end, classicLocale()); }
double toFloating(const char* text, char** end, double) { return strtod_l(text, end, classicLocale()); }

// A floating number read to the value the stream's extraction gives. The
// stream takes, after blanks, an optional sign, digits with at most one
// point, and an exponent only after a digit; a text without a digit there,
// or an exponent letter without digits, fails it with 0. What it takes is
// converted by the C library's reader in the classic locale, directly to the
// type (never through double); hex, "inf" and "nan" never reach it. Both
// that reader and from_chars round correctly, so from_chars gives the same
// value; whatever it does not read whole (an overflow or an underflow among
// them) goes to the C library's reader itself. An overflow gives the type's
// largest value of the sign and false.
template <typename T>
bool readFloating(std::string_view text, T& value) {
    value = T{};
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && isStreamBlank(*p)) ++p;
    const char* const first = p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    bool mantissa = false;
    bool point = false;
    for (; p < end; ++p) {
        if (isDigit(*p)) {
            mantissa = true;
        } else if (*p == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!mantissa) return true;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        const char* const digits = p;
        while (p < end && isDigit(*p)) ++p;
        if (p == digits) return true;
    }
    T v{};
    // from_chars takes no '+'.
    const char* const number = *first == '+' ? first + 1 : first;
    const std::from_chars_result r = std::from_chars(number, p, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != p) {
        // The C library's reader needs a terminated text that ends with the
        // number: "0x1" would otherwise be read as hex.
        const std::string copy(first, p);
        v = toFloating(copy.c_str(), nullptr, T{});
    }
    if (std::isinf(v)) {
        value = v > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::lowest();
        return false;
    }
    value = v;
    return true;
}

}  // namespace

template <typename T>
bool Conversion::ReadNumberInRange(std::string_view text, T& value) {
    if constexpr (std::is_floating_point_v<T>) {
        return readFloating(text, value);
    }
    if (plainInteger(text, value)) return true;
    std::istringstream& in = threadStream();
    in.clear();
    in.str(std::string(text));
    value = T{};
    in >> std::dec >> value;  // no number leaves 0; overflow leaves the limit
    // Only an overflow fails the stream with a value other than 0.
    bool in_range = !(in.fail() && value != T{});
    if constexpr (std::is_unsigned_v<T>) {
        // The stream wraps a negative number around ("-1" gives the largest
        // value); its nearest limit is 0.
        const std::string_view::size_type first = text.find_first_not_of(" \t\n\v\f\r");
        if (first != std::string_view::npos && text[first] == '-') {
            if (value != T{}) in_range = false;
            value = 0;
        }
    }
    return in_range;
}

template <typename T>
T Conversion::ReadNumber(std::string_view text) {
    T value{};
    ReadNumberInRange(text, value);
    return value;
}

template int Conversion::ReadNumber<int>(std::string_view);
template unsigned int Conversion::ReadNumber<unsigned int>(std::string_view);
template short Conversion::ReadNumber<short>(std::string_view);
template long Conversion::ReadNumber<long>(std::string_view);
template unsigned long Conversion::ReadNumber<unsigned long>(std::string_view);
template float Conversion::ReadNumber<float>(std::string_view);
template double Conversion::ReadNumber<double>(std::string_view);
template bool Conversion::ReadNumberInRange<int>(std::string_view, int&);
template bool Conversion::ReadNumberInRange<unsigned int>(std::string_view, unsigned int&);
template bool Conversion::ReadNumberInRange<short>(std::string_view, short&);
template bool Conversion::ReadNumberInRange<long>(std::string_view, long&);
template bool Conversion::ReadNumberInRange<unsigned long>(std::string_view, unsigned long&);
template bool Conversion::ReadNumberInRange<float>(std::string_view, float&);
template bool Conversion::ReadNumberInRange<double>(std::string_view, double&);

std::string Conversion::IntToStr(int value) { return std::to_string(value); }

std::string Conversion::SIntToStr(short value) { return std::to_string(value); }

std::string Conversion::UIntToStr(unsigned int value) { return std::to_string(value); }

std::string Conversion::LongToStr(long value) { return std::to_string(value); }

std::string Conversion::LongUIntToStr(unsigned long value) { return std::to_string(value); }

namespace {

// Room for any double in fixed notation with eight decimals (at most 309
// integer digits) and in the general form.
constexpr std::size_t kDoubleText = 400;

void appendChars(std::string& out, double value, std::chars_format form, int precision) {
    char buf[kDoubleText];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, form, precision);
    out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

}  // namespace

void Conversion::AppendFixed8(std::string& out, double value) { appendChars(out, value, std::chars_format::fixed, 8); }

// The stream's default: six significant digits, "%g".
void Conversion::AppendDouble(std::string& out, double value) { appendChars(out, value, std::chars_format::general, 6); }

std::string Conversion::fp8Tostr(float value) {
    std::string out;
    AppendFixed8(out, static_cast<double>(value));
    return out;
}

std::string Conversion::DoubleToStr(double value) {
    std::string out;
    AppendDouble(out, value);
    return out;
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
