// Index type and data type keyword tables.
#include "share/index_type.h"

namespace {

struct Keyword {
    const char* name;
    int code;
};

// Both lookups scan from the top, so if two rows ever shared a name or a code, the earlier row
// would win.
constexpr Keyword kIndexTypes[] = {
    {"DO_NOT_INDEX", IDX_DO_NOT_INDEX},         {"INDEX_AS_IS", IDX_INDEX_AS_IS},
    {"INDEX_AS_NUMERIC", IDX_INDEX_AS_NUMERIC}, {"INDEX_BY_TOKEN", IDX_INDEX_BY_TOKEN},
    {"INDEX_BY_CHAR", IDX_INDEX_BY_CHAR},       {"INDEX_BY_MA", IDX_INDEX_BY_MA},
    {"INDEX_AS_IS_MA", IDX_INDEX_AS_IS_MA},     {"INDEX_BY_MIX_CHAR", IDX_INDEX_BY_MIX_CHAR},
    {"INDEX_BY_MIX_MA", IDX_INDEX_BY_MIX_MA},   {"INDEX_DNA", IDX_INDEX_DNA},
    {"INDEX_TRDNA", IDX_INDEX_TRDNA},           {"INDEX_PROTEIN", IDX_INDEX_PROTEIN},
    {"INDEX_AS_COUNT", IDX_INDEX_AS_COUNT},
};

constexpr Keyword kDataTypes[] = {
    {"QINT", QTYPE_QINT},   {"QUINT", QTYPE_QUINT},     {"QFLOAT", QTYPE_QFLOAT}, {"QBOOL", QTYPE_QBOOL},
    {"QCHAR", QTYPE_QCHAR}, {"QSTRING", QTYPE_QSTRING}, {"QBLOB", QTYPE_QBLOB},   {"QDATE", QTYPE_QDATE},
    {"QXML", QTYPE_QXML},   {"QEVAL", QTYPE_QEVAL},
};

// The match is exact and case-sensitive, and a name without a row gives 0. The array size N is
// deduced, so a new row is picked up without a count to keep in step.
template <size_t N>
int codeOf(const Keyword (&table)[N], const std::string& name) {
    for (const Keyword& k : table)
        if (name == k.name) return k.code;
    return 0;
}

// The reverse lookup: a code without a row gives an empty string, not an error.
template <size_t N>
std::string nameOf(const Keyword (&table)[N], int code) {
    for (const Keyword& k : table)
        if (code == k.code) return k.name;
    return std::string();
}

}  // namespace

int IndexTypeCode(const std::string& keyword) { return codeOf(kIndexTypes, keyword); }

std::string IndexTypeName(int code) { return nameOf(kIndexTypes, code); }

// The prefix test runs before the table search because the bracketed size would defeat an exact
// match. "QCHAR[10]" gives QTYPE_QCHAR and the 10 is dropped, so a caller needing the size must
// read it from the keyword itself.
int DataTypeCode(const std::string& keyword) {
    // "QCHAR" carries its size in brackets: "QCHAR[10]".
    if (keyword.compare(0, 5, "QCHAR") == 0) return QTYPE_QCHAR;
    return codeOf(kDataTypes, keyword);
}

std::string DataTypeName(int code) { return nameOf(kDataTypes, code); }
