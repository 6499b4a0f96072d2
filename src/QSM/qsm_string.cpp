// Conversions between section value texts and numbers. Input reads with
// stream extraction in the classic locale (leading blanks skipped, the
// longest number read, the rest ignored); a text that does not begin with a
// number, or a number out of the type's range, gives 0. Output writes with
// default stream formatting (floats as %g with 6 significant digits).
#include <locale>
#include <sstream>

#include "qsm/qsm.h"

namespace {

template <typename T>
T read_number(const std::string& s) {
    std::istringstream in(s);
    in.imbue(std::locale::classic());
    T v{};
    in >> v;
    if (in.fail()) return T{};
    return v;
}

template <typename T>
std::string write_number(const T& v) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << v;
    return out.str();
}

}  // namespace

int qsm_m::str2i(const std::string& s) { return read_number<int>(s); }
std::string qsm_m::i2str(const int& v) { return write_number(v); }

unsigned int qsm_m::str2ui(const std::string& s) {
    // Stream extraction of an unsigned value accepts a sign and wraps it
    // ("-1" gives 4294967295), as strtoul does.
    return read_number<unsigned int>(s);
}
std::string qsm_m::ui2str(const unsigned int& v) { return write_number(v); }

float qsm_m::str2f(const std::string& s) { return read_number<float>(s); }
std::string qsm_m::f2str(const float& v) { return write_number(v); }

q_rec_t qsm_m::str2qrec(const std::string& s) { return read_number<q_rec_t>(s); }
std::string qsm_m::qrec2str(const q_rec_t& v) { return write_number(v); }
