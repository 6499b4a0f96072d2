// Character codes, slots and code tables of the analyser; tag strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ma_codetables.h"
#include "ma_fixture.h"

using ma_test::Jo;

namespace {

// Follows characters from KS X 1001 text to Johab code and dictionary slot and back, then checks
// the tag strings written for class codes. MakeHanBuf converts a text and reports the slot of its
// first character; the tables are compared on the same characters, so they must agree with it and
// with each other. Slots run from jamo (0 to 50) over syllables (51 to 2400) to letters (from
// 2401) and digits (from 2427). Buffers are local to each test, but is_AlPha and is_HanJa are
// shared state, read after the MakeHanBuf calls they reflect.
struct Conv {
    const char* ks;  // KS X 1001 text
    int count;
    uint16_t code;
    uint16_t slot;
};

TEST(MaCodes, MakeHanBufCodesAndSlots) {
    const Conv cases[] = {
        // Hangul: CodeTablesOfEachCharacter.
        {"abc", 3, 0x4141, 2401}, {"ABC", 3, 0x4141, 2401}, {"Z", 1, 0x5A5A, 2426},
        {"7", 1, 0x3737, 2434},   {"0", 1, 0x3030, 2427},
    };
    for (const Conv& c : cases) {
        HANGUL buf[8];
        // No case expects 9999, so a call that leaves slot unwritten fails.
        uint16_t slot = 9999;
        ASSERT_EQ(MakeHanBuf(c.ks, buf, &slot), c.count) << c.ks;
        // Letters are folded to upper case and the byte fills both halves of the code: "abc"
        // starts with 0x41 twice, 0x4141.
        EXPECT_EQ(buf[0].j_code, c.code) << c.ks;
        EXPECT_EQ(slot, c.slot) << c.ks;
    }
    HANGUL a[4], b[4];
    uint16_t s1, s2;
    MakeHanBuf("abc", a, &s1);
    MakeHanBuf("ABC", b, &s2);
    EXPECT_EQ(0, memcmp(a, b, sizeof(HANGUL) * 3));
    EXPECT_EQ(is_AlPha, 1);
}

// One row a character, every table that codes it: its KS X 1001 code and
// Johab code (conv_tbl for syllables, jo2wan back), the code and slot
// MakeHanBuf gives, the dictionary header slot and, for syllables, the
// tokenizer's Johab arithmetic from the code point.
TEST(MaCodes, CodeTablesOfEachCharacter) {
    const struct {
        const char* utf8;
        uint16_t ks, johab, slot;
    } rows[] = {
        {"가", 0xB0A1, 0x8861, 51}, {"각", 0xB0A2, 0x8862, 52}, {"힝", 0xC8FE, 0xD3B7, 2400},
        {"ㄱ", 0xA4A1, 0x8442, 0},  {"ㄴ", 0xA4A4, 0x8445, 3},  {"ㅎ", 0xA4BE, 0x845D, 29},
        {"ㅏ", 0xA4BF, 0x8461, 30}, {"ㅐ", 0xA4C0, 0x8481, 31}, {"ㅣ", 0xA4D3, 0x87A1, 50},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.utf8);
        const char ks[3] = {char(r.ks >> 8), char(r.ks & 0xFF), 0};
        HANGUL buf[4];
        uint16_t slot = 9999;
        ASSERT_EQ(MakeHanBuf(ks, buf, &slot), 1);
        EXPECT_EQ(buf[0].j_code, r.johab);
        EXPECT_EQ(slot, r.slot);
        // Rows of jo2wan start at Johab 0x8442, the code of ㄱ; 가 is row 0x8861 - 0x8442 = 1055.
        EXPECT_EQ(jo2wan[r.johab - 0x8442][1], r.ks);
        EXPECT_EQ(jo2wan[r.johab - 0x8442][2], r.slot);
        EXPECT_EQ(GetTailHeaderIndex(r.johab), r.slot);
        EXPECT_EQ(GetJosaHeaderIndex(r.johab), r.slot);
        EXPECT_EQ(GetEomiHeaderIndex(r.johab), r.slot);
        EXPECT_EQ(GetBojoHeaderIndex(r.johab), r.slot);
        // Jamo have no row in conv_tbl, and for them slot - 51 would be a negative index. 가 is row
        // 0, 힝 row 2349.
        if (r.slot >= 51) {
            EXPECT_EQ(conv_tbl[r.slot - 51][0], r.ks);
            EXPECT_EQ(conv_tbl[r.slot - 51][1], r.johab);
            UTF32 cp[2];
            ASSERT_EQ(IDX_UTF8toUTF32(r.utf8, cp, 2), 1);
            EXPECT_EQ(ucs2_to_johab(cp[0]), r.johab);
        }
    }
    // 가 and 힝 are the first and last of the 2,350 syllables.
    EXPECT_EQ(conv_tbl[0][0], 0xB0A1);
    EXPECT_EQ(conv_tbl[2349][0], 0xC8FE);
}

TEST(MaCodes, TextsThatDoNotConvert) {
    const char* bad[] = {"\xA4\xA8",  "\xA4\xB3",  "\xA4\xB9",  // ㄸ ㅃ ㅉ as separate jamo
                         "\xA1\xA1",  "\xA2\xA1",               // symbol rows
                         "\xB0\xA1 ", "\xB0\xA1-", "\xB0"};     // a blank, punctuation, a cut character
    for (const char* t : bad) {
        HANGUL buf[8];
        uint16_t slot = 0;
        // One character that does not convert makes the whole text fail: "가" followed by a blank
        // gives 0, not 1.
        EXPECT_EQ(MakeHanBuf(t, buf, &slot), 0) << t;
    }
}

TEST(MaCodes, HanjaConvertsToItsReading) {
    HANGUL buf[4];
    uint16_t slot = 0;
    ASSERT_EQ(MakeHanBuf("\xCA\xA1", buf, &slot), 1);  // 伽
    EXPECT_EQ(buf[0].j_code, 0x8861);                  // 가
    EXPECT_EQ(slot, 51);
    EXPECT_EQ(is_HanJa, 1);
    // Wan2Jo refuses Hanja and keeps the case of letters.
    EXPECT_EQ(Wan2Jo("\xCA\xA1", buf), 0);
    ASSERT_EQ(Wan2Jo("a", buf), 1);
    EXPECT_EQ(buf[0].j_code, 0x6161);
    H_CHAR h;
    // A Hangul code, below the Hanja rows that start at 0xCA, has no reading to look up and gives
    // 0.
    h.code = 0xB0A1;
    EXPECT_EQ(Hj2HgProc(&h), 0);
}

TEST(MaCodes, HeaderIndexLookups) {
    // The codes lie just outside the ranges in use: 0x8441 is one below ㄱ, 0xD3B8 one above 힝.
    // Letters get a slot from MakeHanBuf but none from these lookups.
    for (uint16_t c : {uint16_t(0x8441), uint16_t(0x8841), uint16_t(0xD3BD), uint16_t(0xD3B8), uint16_t(0x4141)}) {
        EXPECT_EQ(GetTailHeaderIndex(c), -1) << std::hex << c;
        EXPECT_EQ(GetJosaHeaderIndex(c), -1) << std::hex << c;
    }
    EXPECT_EQ(GetNoJongIndex(52), 51);  // 각 -> 가
    // 0 means there is no final to drop; it is not slot 0, which belongs to ㄱ.
    EXPECT_EQ(GetNoJongIndex(51), 0);
}

TEST(MaCodes, GeneratedTablesHoldTheTellingValues) {
    int jamo = 0;
    for (int i = 0; i < 51; ++i)
        if (cnvt_tbl_jaso[i][1]) ++jamo;
    // Three of the 51 rows are empty, as many as the separate jamo refused in
    // TextsThatDoNotConvert.
    EXPECT_EQ(jamo, 48);
    EXPECT_EQ(jo2wan[0x8841 + 1 - 0x8442][2], 50000);
    // Exactly five syllables lack their no-final form in KS X 1001.
    std::string missing;
    for (int i = 0; i < 2350; ++i) {
        uint16_t jo = conv_tbl[i][1];
        // The low five bits of a Johab code hold the final, and 1 means none: 가 is 0x8861, 각
        // 0x8862.
        if ((jo & 0x1F) == 1) {
            EXPECT_EQ(NoJongIdx[i], 0);
            continue;
        }
        uint16_t target = NoJongIdx[i];
        // The target is a slot, not a row, and must come before the syllable's own slot i + 51.
        // Both bounds also keep the index target - 51 inside conv_tbl.
        ASSERT_GE(target, 51);
        ASSERT_LT(target, i + 51);
        // Setting the final bits to 1 gives the exact form without a final, 0x8862 to 0x8861.
        // Where the table points elsewhere, the syllable and its substitute are collected as a
        // pair, in table order.
        if (conv_tbl[target - 51][1] != ((jo & ~0x1F) | 1)) {
            HANGUL h[2] = {{jo}, {conv_tbl[target - 51][1]}};
            missing += ma_test::Utf(h, 2) + " ";
        }
    }
    EXPECT_EQ(missing, "뢨롸 썅쌔 쏀쎄 쓩쒸 쭁쬐 ");
    const struct {
        int hi, lo;
        uint16_t reading;
    } hanja[] = {
        {0xCA, 0xA1, 0xB0A1}, {0xCA, 0xA4, 0xB0A1}, {0xCA, 0xFE, 0xB0A8}, {0xCB, 0xA1, 0xB0A9}, {0xFD, 0xFE, 0xC8FA}};
    // Each lead byte from 0xCA has 94 cells, for second bytes 0xA1 to 0xFE: 0xCBA1 is entry 94 and
    // 0xFDFE entry 51 * 94 + 93 = 4887.
    for (const auto& h : hanja)
        EXPECT_EQ(HanjaTbl[(h.hi - 0xCA) * 94 + h.lo - 0xA1], h.reading) << std::hex << h.hi << h.lo;
    // Every entry must be a Hangul syllable code, so no Hanja is left with a zero reading.
    for (uint16_t r : HanjaTbl) {
        ASSERT_GE(r, 0xB0A1);
        ASSERT_LE(r, 0xC8FE);
    }
}

TEST(MaCodes, CheckJohabStrAcceptsOnlyCompleteSyllables) {
    std::vector<HANGUL> ok = Jo("가나힣각");
    EXPECT_EQ(CheckJohabStr(ok.data(), int(ok.size())), 1);
    // The arguments are initial, vowel and final; 가 would be 2, 3, 1. Each built code has one
    // field out of place, and the last two are a lone jamo and a letter.
    const uint16_t bad[] = {MakeJohab(2, 9, 1),
                            MakeJohab(2, 8, 1),
                            MakeJohab(2, 16, 1),
                            MakeJohab(2, 17, 1),
                            MakeJohab(2, 24, 1),
                            MakeJohab(2, 25, 1),
                            MakeJohab(2, 2, 1),
                            MakeJohab(2, 3, 18),
                            MakeJohab(1, 3, 1),
                            0x8442,
                            0x4141};
    for (uint16_t c : bad) {
        HANGUL h{c};
        EXPECT_EQ(CheckJohabStr(&h, 1), 0) << std::hex << c;
    }
}

TEST(MaCodes, ConvertJo2WanAndBack) {
    std::vector<HANGUL> w = Jo("학교");
    char text[16];
    ASSERT_EQ(ConvertJo2Wan(w.data(), 2, text), 4);
    EXPECT_STREQ(text, "\xC7\xD0\xB1\xB3");
    HANGUL back[4];
    ASSERT_EQ(ConvertWan2Jo(text, back), 2);
    EXPECT_EQ(back[0].j_code, w[0].j_code);
    HANGUL ttom{0x99B1};  // 똠 has no KS X 1001 code
    // Failure also empties text, which still held 학교 from the conversion above.
    EXPECT_EQ(ConvertJo2Wan(&ttom, 1, text), 0);
    EXPECT_STREQ(text, "");
}

TEST(MaCodes, TagStrings) {
    // A code without a tag gives "unknown", while 93 comes back as its own digits.
    const struct {
        int code;
        const char* tag;
    } nums[] = {{1, "mag"},  {2, "mad"},   {4, "maj"},   {10, "ii"}, {21, "mmd"},     {30, "nbn"},
                {35, "ncn"}, {33, "ncpa"}, {34, "ncps"}, {39, "nq"}, {41, "pnf"},     {42, "unknown"},
                {53, "pvg"}, {59, "pad"},  {76, "paa"},  {93, "93"}, {95, "unknown"}, {0, "unknown"}};
    for (const auto& n : nums) {
        char out[32];
        Convert_NumInfo(uint16_t(n.code), out);
        EXPECT_STREQ(out, n.tag) << n.code;
    }
    // Digits after J select tags in turn: 2 gives "jca" and 5 gives "jcj jct", so J25 yields all
    // three.
    const struct {
        const char* text;
        const char* tag;
    } strs[] = {{"J5", "jcj jct"},
                {"E14", "ecs ecs"},
                {"JUBMISA JOSA", "j jx"},
                {"XYZ", "unknown"},
                {"J12", "jcs jca"},
                {"E5", "etm"},
                {"JUBMISA JN", "xsn jn"},
                {"HADA", "xsm xsv"},
                {"UNIT", "nbu"},
                {"SUSA", "nn"},
                {"nuk", "nuk"},
                {"E9", "unknown"},
                {"JUBMISA J25", "xsn jca jcj jct"},
                {"J1234567812345678", "jcs jca jcm jcv jcj jct jxc jco"}};
    for (const auto& s : strs) {
        // The longest result, eight tags of three letters with seven blanks, is 31 characters and
        // fills this buffer exactly with its terminator.
        char out[32];
        Convert_StrInfo(s.text, out);
        EXPECT_STREQ(out, s.tag) << s.text;
    }
}

}  // namespace
