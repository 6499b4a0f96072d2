// What the join, the aggregates and the post-processing share about the
// values of result rows: the data-type codes of section types (one bit
// each) and how a value text reads as a number of its type. Stateless.
#pragma once

#include <cstdint>
#include <string>

enum RevoDataType : int {
    REVO_QINT = 1,
    REVO_QUINT = 2,
    REVO_QFLOAT = 4,
    REVO_QBOOL = 8,
    REVO_QSTRING = 16,
    REVO_QBLOB = 32,
    REVO_QCHAR = 64,  // any type text beginning with "QCHAR"
    REVO_OTHER = 128  // any other type, or no section of that name
};

// The code of a data-type text.
int RevoTypeCode(const std::string& type);

inline bool RevoIsNumeric(int code) { return code == REVO_QINT || code == REVO_QUINT || code == REVO_QFLOAT; }

// The number a value text begins with (leading blanks skipped); a text that
// does not begin with one reads as 0, a negative one as unsigned as 0.
std::int64_t RevoReadInt(const std::string& value);
std::uint64_t RevoReadUInt(const std::string& value);
double RevoReadDouble(const std::string& value);
