/*
 * Checks two pairs of lookups between names and integer codes, one pair for index types and one
 * for data types. Each table row is looked up in both directions, and the checks after each loop
 * pin the misses, where an unlisted name gives 0 and an unlisted code gives an empty name.
 */
#include <gtest/gtest.h>

#include "share/index_type.h"

TEST(IndexType, NamesAndCodesBothWays) {
    const std::pair<const char*, int> table[] = {
        {"DO_NOT_INDEX", 101},    {"INDEX_AS_IS", 102}, {"INDEX_AS_NUMERIC", 103}, {"INDEX_BY_TOKEN", 104},
        {"INDEX_BY_CHAR", 105},   {"INDEX_BY_MA", 106}, {"INDEX_AS_IS_MA", 107},   {"INDEX_BY_MIX_CHAR", 112},
        {"INDEX_BY_MIX_MA", 113}, {"INDEX_DNA", 116},   {"INDEX_TRDNA", 117},      {"INDEX_PROTEIN", 118},
        {"INDEX_AS_COUNT", 119},
    };
    for (const auto& [name, code] : table) {
        EXPECT_EQ(IndexTypeCode(name), code) << name;
        EXPECT_EQ(IndexTypeName(code), name) << code;
    }
    EXPECT_EQ(IndexTypeCode("index_by_ma"), 0);
    EXPECT_EQ(IndexTypeCode(""), 0);
    // 108 falls in the gap between 107 and 112, and 120 lies just past the last code.
    EXPECT_EQ(IndexTypeName(108), "");
    EXPECT_EQ(IndexTypeName(120), "");
}

TEST(DataType, KeywordCodes) {
    const std::pair<const char*, int> table[] = {
        {"QINT", 1},    {"QUINT", 2}, {"QFLOAT", 3}, {"QBOOL", 4}, {"QCHAR", 5},
        {"QSTRING", 6}, {"QBLOB", 7}, {"QDATE", 8},  {"QXML", 9},  {"QEVAL", 10},
    };
    for (const auto& [name, code] : table) {
        EXPECT_EQ(DataTypeCode(name), code) << name;
        EXPECT_EQ(DataTypeName(code), name) << code;
    }
    // A bracketed length after the keyword still gives the keyword's code, but QINTEGER must not
    // match merely because it begins with QINT.
    EXPECT_EQ(DataTypeCode("QCHAR[10]"), 5);
    EXPECT_EQ(DataTypeCode("QINTEGER"), 0);
    EXPECT_EQ(DataTypeCode("qint"), 0);
    EXPECT_EQ(DataTypeName(0), "");
}
