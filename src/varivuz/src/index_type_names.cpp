/*
 * Translates index type names to their numeric codes and back by a linear search of one table, so
 * a new type needs just a new entry and a matching count.
 */
#include "varivuz/index_type_names.h"

const QuarvelIndexTypeEntry g_indexType[QUARVEL_INDEX_TYPE_COUNT] = {
    {"DO_NOT_INDEX", 101},
    {"INDEX_AS_IS", 102},
    {"INDEX_AS_IS_MA", 107},
    {"INDEX_AS_NUMERIC", 103},
    {"INDEX_BY_CHAR", 105},
    {"INDEX_BY_MIX_CHAR", 112},
    {"INDEX_BY_MA", 106},
    {"INDEX_BY_MIX_MA", 113},
    {"INDEX_BY_TOKEN", 104},
    {"INDEX_DNA", 116},
    {"INDEX_TRDNA", 117},
    {"INDEX_PROTEIN", 118},
    {"", QUARVEL_UNKNOWN_INDEX_TYPE},
};

// The match is exact and case-sensitive: "INDEX_DNA" gives 116, "index_dna" gives the unknown
// code.
unsigned char Convert2IDXType(const std::string& name) {
    for (const QuarvelIndexTypeEntry& e : g_indexType)
        if (name == e.name) return e.code;
    return QUARVEL_UNKNOWN_INDEX_TYPE;
}

std::string Convert2idxtype(unsigned char code) {
    for (const QuarvelIndexTypeEntry& e : g_indexType)
        if (code == e.code) return e.name;
    return "BAD_QUARVEL_INDEX_TYPE";
}

bool ValidIndexType(const std::string& name) {
    for (const QuarvelIndexTypeEntry& e : g_indexType)
        if (name == e.name) return true;
    return false;
}
