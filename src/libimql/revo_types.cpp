/*
 * Maps data type names to REVO type codes and reads numbers from a value's text through
 * Conversion::ReadNumber; the functions share no state.
 */
#include "imql/revo_types.h"

#include <cmath>

#include "share/Conversion.h"
#include "share/index_type.h"

int RevoTypeCode(const std::string& type) {
    switch (DataTypeCode(type)) {
        case QTYPE_QINT: return REVO_QINT;
        case QTYPE_QUINT: return REVO_QUINT;
        case QTYPE_QFLOAT: return REVO_QFLOAT;
        case QTYPE_QBOOL: return REVO_QBOOL;
        case QTYPE_QSTRING: return REVO_QSTRING;
        case QTYPE_QBLOB: return REVO_QBLOB;
        case QTYPE_QCHAR: return REVO_QCHAR;
        default: return REVO_OTHER;
    }
}

std::int64_t RevoReadInt(const std::string& value) { return Conversion::ReadNumber<long>(value); }

std::uint64_t RevoReadUInt(const std::string& value) { return Conversion::ReadNumber<unsigned long>(value); }

double RevoReadDouble(const std::string& value) {
    const double d = Conversion::ReadNumber<double>(value);
    // NaN becomes 0.0, since it compares unequal even to itself; infinities pass through
    // unchanged.
    return std::isnan(d) ? 0.0 : d;
}
