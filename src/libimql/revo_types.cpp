#include "imql/revo_types.h"

#include <cmath>

#include "share/Conversion.h"

int RevoTypeCode(const std::string& type) {
    if (type == "QINT") return REVO_QINT;
    if (type == "QUINT") return REVO_QUINT;
    if (type == "QFLOAT") return REVO_QFLOAT;
    if (type == "QBOOL") return REVO_QBOOL;
    if (type == "QSTRING") return REVO_QSTRING;
    if (type == "QBLOB") return REVO_QBLOB;
    if (type.rfind("QCHAR", 0) == 0) return REVO_QCHAR;
    return REVO_OTHER;
}

std::int64_t RevoReadInt(const std::string& value) { return Conversion::ReadNumber<long>(value); }

std::uint64_t RevoReadUInt(const std::string& value) { return Conversion::ReadNumber<unsigned long>(value); }

double RevoReadDouble(const std::string& value) {
    const double d = Conversion::ReadNumber<double>(value);
    return std::isnan(d) ? 0.0 : d;
}
