// Index type keywords with their one-byte codes (the code is also the
// indexer's request code), and the section data-type codes.
//
// Constant tables; lookups are stateless and thread-safe.
#pragma once

#include <string>

enum QuarvelIndexType : unsigned char {
    IDX_DO_NOT_INDEX = 101,
    IDX_INDEX_AS_IS = 102,
    IDX_INDEX_AS_NUMERIC = 103,
    IDX_INDEX_BY_TOKEN = 104,
    IDX_INDEX_BY_CHAR = 105,
    IDX_INDEX_BY_MA = 106,
    IDX_INDEX_AS_IS_MA = 107,
    IDX_INDEX_BY_MIX_CHAR = 112,
    IDX_INDEX_BY_MIX_MA = 113,
    IDX_INDEX_DNA = 116,
    IDX_INDEX_TRDNA = 117,
    IDX_INDEX_PROTEIN = 118,
    IDX_INDEX_AS_COUNT = 119,
};

// Code of an index type keyword ("INDEX_BY_MA" -> 106); 0 for an unknown
// keyword. The comparison is exact (case-sensitive).
int IndexTypeCode(const std::string& keyword);
// Keyword of a code (106 -> "INDEX_BY_MA"); the empty string when unknown.
std::string IndexTypeName(int code);

enum QuarvelDataType : int {
    QTYPE_OTHER = 0,
    QTYPE_QINT = 1,
    QTYPE_QUINT = 2,
    QTYPE_QFLOAT = 3,
    QTYPE_QBOOL = 4,
    QTYPE_QCHAR = 5,
    QTYPE_QSTRING = 6,
    QTYPE_QBLOB = 7,
    QTYPE_QDATE = 8,
    QTYPE_QXML = 9,
    QTYPE_QEVAL = 10,
};

// Widest "QCHAR[n]" value: the width sizes every document's fixed record, so
// neither a schema (which may come from a client) nor a command line can ask
// for gigabytes per document.
constexpr long kMaxCharWidth = 1048576;

// Code of a data type keyword; any keyword beginning with "QCHAR" (such as
// "QCHAR[10]") gives 5; 0 for any other keyword.
int DataTypeCode(const std::string& keyword);
// Keyword of a code ("QCHAR" without its size); empty for 0 or unknown.
std::string DataTypeName(int code);
