// Conversions between section value texts and numbers. Input reads with the
// system's one number reader (Conversion::ReadNumber: leading blanks skipped,
// the longest number read, the rest ignored, 0 for a text that does not begin
// with a number, the nearest limit of the type for a number out of its
// range). Output writes with default stream formatting (floats as %g with 6
// significant digits).
#include <charconv>
#include <locale>
#include <sstream>
#include <type_traits>

#include "qsm/qsm.h"
#include "share/Conversion.h"

namespace {

template <typename T>
T read_number(const std::string& s) {
    return Conversion::ReadNumber<T>(s);
}

template <typename T>
std::string write_number(const T& v) {
    if constexpr (std::is_integral_v<T>) {
        // The digits the classic stream writes, without making a stream
        // (documents' numbers and keys are written per section read).
        char buf[24];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
    } else {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << v;
        return out.str();
    }
}

}  // namespace

int qsm_m::str2i(const std::string& s) { return read_number<int>(s); }
std::string qsm_m::i2str(const int& v) { return write_number(v); }

unsigned int qsm_m::str2ui(const std::string& s) { return read_number<unsigned int>(s); }
std::string qsm_m::ui2str(const unsigned int& v) { return write_number(v); }

float qsm_m::str2f(const std::string& s) { return read_number<float>(s); }
std::string qsm_m::f2str(const float& v) { return write_number(v); }

q_rec_t qsm_m::str2qrec(const std::string& s) { return read_number<q_rec_t>(s); }
std::string qsm_m::qrec2str(const q_rec_t& v) { return write_number(v); }
