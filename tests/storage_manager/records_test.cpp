// The shared schema and document records: data-type derivation, defaults,
// the stored image of a basic section.
#include <gtest/gtest.h>

#include <cstring>

#include "qsm/section_t.h"
#include "qsm/table_schema.h"

TEST(SectionRecords, DataTypeDerivation) {
    struct Case {
        const char* type;
        int code;
        int size;
        bool fixed;
    };
    // The code comes from the start of the type text and the size from the number in brackets:
    // "QCHARX[7]" still gives 5 and 7, "QCHAR[ 12]" skips the blank, and "QCHAR" without brackets
    // has size 0. Case matters, so "qint" falls to code 0 like an unknown type.
    const Case cases[] = {
        {"QINT", 1, 4, true},         {"QUINT", 2, 4, true},  {"QFLOAT", 3, 4, true},    {"QBOOL", 4, 1, true},
        {"QCHAR[512]", 5, 512, true}, {"QCHAR", 5, 0, true},  {"QCHARX[7]", 5, 7, true}, {"QCHAR[ 12]", 5, 12, true},
        {"QSTRING", 6, 0, false},     {"QBLOB", 7, 0, false}, {"QDATE", 8, 4, true},     {"QXML", 9, 0, false},
        {"QEVAL", 10, 0, false},      {"qint", 0, 0, false},  {"TEXT", 0, 0, false},
    };
    for (const Case& c : cases) {
        Basic_Section b("S", c.type, "DO_NOT_INDEX", "");
        EXPECT_EQ(b._type, c.code) << c.type;
        EXPECT_EQ(b._size, c.size) << c.type;
        EXPECT_EQ(b._static_section, c.fixed) << c.type;
    }
}

TEST(SectionRecords, DefaultsHaveNoIndexRange) {
    // A 0/0 range would index the first character: new records have none.
    Basic_Section b;
    EXPECT_EQ(b.idxStartPosition, -1);
    EXPECT_EQ(b.idxEndPosition, -1);
    EXPECT_EQ(b._type, 6);
    EXPECT_EQ(b._size, 0);
    EXPECT_FALSE(b._static_section);
    Basic_Section four("N", "QINT", "INDEX_AS_NUMERIC", "7");
    EXPECT_EQ(four.idxStartPosition, -1);
    four.clear();
    // memcmp compares whole records, so clear() must also reset the bytes behind the terminators
    // of the text fields, not just empty the strings.
    EXPECT_EQ(std::memcmp(&four, &b, sizeof b), 0);
    Virtual_Section v;
    EXPECT_EQ(v.idxStartPosition, -1);
    EXPECT_EQ(v.idxEndPosition, -1);
}

TEST(SectionRecords, LongTextsAreCutAtTheField) {
    std::string longName(300, 'n'), longDef(2000, 'd');
    Basic_Section b(longName, "QSTRING", "INDEX_AS_IS", longDef);
    // The 300 and 2000 characters are cut to 255 and 1023, and strlen stops there because a
    // terminating zero is kept.
    EXPECT_EQ(std::strlen(b.secName), 255u);
    EXPECT_EQ(std::strlen(b.defValue), 1023u);
    EXPECT_EQ(std::strlen(b.alias), 0u);
}

TEST(SectionRecords, ImageRoundTripAndCopies) {
    Basic_Section b("TITLE", "T", "QCHAR[20]", "INDEX_BY_MA", "def", ",.", "-", true, false, true, false, true, 2, 9);
    // The image ends with the four-byte integer at offset 2328, hence 2332 bytes. A new or resized
    // field moves the offsets checked below.
    unsigned char img[2332];
    std::memcpy(img, &b, sizeof img);
    Basic_Section back;
    std::memcpy(static_cast<void*>(&back), img, sizeof img);
    EXPECT_STREQ(back.secName, "TITLE");
    EXPECT_STREQ(back.alias, "T");
    EXPECT_STREQ(back.delimstring, ",.");
    EXPECT_TRUE(back.stemming);
    EXPECT_TRUE(back.indexBigram);
    EXPECT_EQ(back.idxStartPosition, 2);
    EXPECT_EQ(back.idxEndPosition, 9);
    EXPECT_EQ(back._size, 20);
    // Little-endian integers at their offsets.
    EXPECT_EQ(img[2312], 2);
    EXPECT_EQ(img[2320], 20);
    EXPECT_EQ(img[2324], 5);
    EXPECT_EQ(img[2328], 1);
    // Self-assignment must keep the record; an assignment that cleared its target first would lose
    // the name.
    b = b;
    EXPECT_STREQ(b.secName, "TITLE");
}

TEST(SectionRecords, SectionValueAndSchemaClear) {
    section_t s("T", "\xED\x95\x9C\xEA\xB8\x80");
    // secLen counts bytes, not characters: two three-byte UTF-8 sequences make 6.
    EXPECT_EQ(s.secLen, 6);
    section_t given("T", 99, "x");
    // An explicit length is stored as given, although "x" is one byte long.
    EXPECT_EQ(given.secLen, 99);
    Q_TABLE_SCHEMA sc({Basic_Section("A", "QINT", "DO_NOT_INDEX", "")}, {}, {}, {"A"}, {"w"}, true, true, 50, "S");
    EXPECT_TRUE(sc.aux_flag);
    EXPECT_EQ(sc.df_in_segment, 50u);
    sc.clear();
    // Comparing with a fresh schema keeps the check valid if the defaults for type and aux_flag
    // change.
    Q_TABLE_SCHEMA fresh;
    EXPECT_TRUE(sc.BS.empty() && sc.PK.empty() && sc.SW.empty());
    EXPECT_EQ(sc.type, fresh.type);
    EXPECT_EQ(sc.aux_flag, fresh.aux_flag);
    EXPECT_EQ(sc.df_in_segment, 0u);
    EXPECT_TRUE(sc.schema_name.empty());
}
