// Numeric key orders of section-index term dictionaries.
#include "qsm/btree_compare_fnc.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "share/index_type.h"

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Skips leading white space, takes one optional sign and stops at the first non-digit, so "12ab"
// gives 12 and an empty or non-numeric key gives 0.
std::int64_t bt_key_to_int(const void* key, std::size_t len) {
    const char* p = static_cast<const char*>(key);
    std::size_t i = 0;
    while (i < len && isSpace(p[i])) ++i;
    bool neg = false;
    if (i < len && (p[i] == '+' || p[i] == '-')) neg = (p[i++] == '-');
    // Accumulate as a negative number so INT64_MIN is reachable.
    std::int64_t v = 0;
    for (; i < len && isDigit(p[i]); ++i) {
        int d = p[i] - '0';
        // Tests for overflow before the multiplication, since signed overflow is undefined. The
        // division truncates toward zero: with v at -922337203685477580, a next digit 8 still fits
        // and gives exactly INT64_MIN, while 9 saturates.
        if (v < (INT64_MIN + d) / 10) {
            v = INT64_MIN;
            while (i < len && isDigit(p[i])) ++i;
            break;
        }
        v = v * 10 - d;
    }
    if (neg) return v;
    // INT64_MIN has no positive counterpart, so an unsigned 9223372036854775808 or anything larger
    // becomes INT64_MAX.
    return v == INT64_MIN ? INT64_MAX : -v;
}

namespace {

// The longest leading decimal number of the key (after white space) as a
// NUL-terminated text in buf; false when the key holds none.
bool scanDecimal(const char* p, std::size_t len, std::string& buf) {
    std::size_t i = 0;
    while (i < len && isSpace(p[i])) ++i;
    std::size_t start = i;
    if (i < len && (p[i] == '+' || p[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < len && isDigit(p[i])) ++i, ++digits;
    if (i < len && p[i] == '.') {
        ++i;
        while (i < len && isDigit(p[i])) ++i, ++digits;
    }
    // Digits on either side of the point suffice: "5." and ".5" pass, "-" and "." do not.
    if (digits == 0) return false;
    if (i < len && (p[i] == 'e' || p[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < len && (p[j] == '+' || p[j] == '-')) ++j;
        // An exponent counts only with at least one digit; otherwise i stays before the 'e' and
        // "1e+" is read as "1".
        if (j < len && isDigit(p[j])) {
            while (j < len && isDigit(p[j])) ++j;
            i = j;
        }
    }
    // Only the scanned decimal text reaches strtof/strtod, so hexadecimal,
    // "nan" and "inf" forms never do.
    buf.assign(p + start, i - start);
    return true;
}

// Kept per thread so that its capacity is reused between comparisons; each conversion overwrites
// it.
thread_local std::string scanBuf;

}  // namespace

float bt_key_to_float(const void* key, std::size_t len) {
    if (!scanDecimal(static_cast<const char*>(key), len, scanBuf)) return 0.0f;
    float f = std::strtof(scanBuf.c_str(), nullptr);
    // Overflowing text such as "1e99" is clamped, so the result stays finite.
    if (std::isinf(f)) f = f > 0 ? FLT_MAX : -FLT_MAX;
    if (std::isnan(f)) f = 0.0f;
    return f;
}

double bt_key_to_double(const void* key, std::size_t len) {
    if (!scanDecimal(static_cast<const char*>(key), len, scanBuf)) return 0.0;
    double d = std::strtod(scanBuf.c_str(), nullptr);
    if (std::isinf(d)) d = d > 0 ? DBL_MAX : -DBL_MAX;
    if (std::isnan(d)) d = 0.0;
    return d;
}

// Keys with different bytes can be equal here: "007" and "7" both convert to 7.
int compare_int_bytes(const void* a, std::size_t alen, const void* b, std::size_t blen) {
    std::int64_t x = bt_key_to_int(a, alen), y = bt_key_to_int(b, blen);
    // Compares instead of subtracting, as a 64-bit difference may overflow or not fit an int.
    return x < y ? -1 : (x > y ? 1 : 0);
}

int compare_float_bytes(const void* a, std::size_t alen, const void* b, std::size_t blen) {
    float d = bt_key_to_float(a, alen) - bt_key_to_float(b, blen);
    if (d == 0.0f || std::isnan(d)) return 0;
    // Converting a float beyond int's range is undefined, hence the clamp first.
    if (d >= 1.0f) return d >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(d);
    if (d <= -1.0f) return d <= static_cast<float>(INT_MIN) ? INT_MIN : static_cast<int>(d);
    // A difference below 1 would truncate to 0 and read as equal: 1.5 against 1.25 gives 0.25,
    // answered as 1.
    return d > 0.0f ? 1 : -1;
}

// Unsigned byte order with a proper prefix first: "1", "10", "2".
int compare_byte_keys(const void* a, std::size_t alen, const void* b, std::size_t blen) {
    std::size_t n = alen < blen ? alen : blen;
    int c = n ? std::memcmp(a, b, n) : 0;
    if (c != 0) return c;
    return alen < blen ? -1 : (alen > blen ? 1 : 0);
}

int compare_int(DB*, const DBT* a, const DBT* b) { return compare_int_bytes(a->data, a->size, b->data, b->size); }

int compare_float(DB*, const DBT* a, const DBT* b) { return compare_float_bytes(a->data, a->size, b->data, b->size); }

// Null means the type has no numeric order; compare_keys_for_type uses byte order for such types.
qsm_bt_compare_fn bt_compare_for_type(int dataType) {
    if (dataType == QTYPE_QINT || dataType == QTYPE_QUINT) return compare_int;
    if (dataType == QTYPE_QFLOAT) return compare_float;
    return nullptr;
}

// Must choose the same order per type as bt_compare_for_type.
int compare_keys_for_type(int dataType, const void* a, std::size_t alen, const void* b, std::size_t blen) {
    if (dataType == QTYPE_QINT || dataType == QTYPE_QUINT) return compare_int_bytes(a, alen, b, blen);
    if (dataType == QTYPE_QFLOAT) return compare_float_bytes(a, alen, b, blen);
    return compare_byte_keys(a, alen, b, blen);
}
