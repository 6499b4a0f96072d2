// The integer coding of stored records: exact little-endian bytes, and a
// reader that fails on a short buffer instead of reading past it.
#include <gtest/gtest.h>

#include <string>

#include "share/byte_coding.h"

TEST(ByteCoding, IntegersAreLittleEndianBytes) {
    coding::ByteWriter w;
    w.u8(0x01);
    w.u16(0x0302);
    w.u32(0x07060504);
    w.i32(-2);
    w.u64(0x0F0E0D0C0B0A0908ull);
    EXPECT_EQ(w.buf, std::string("\x01\x02\x03\x04\x05\x06\x07\xFE\xFF\xFF\xFF"
                                 "\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F",
                                 19));

    coding::ByteReader r(w.buf.data(), w.buf.size());
    EXPECT_EQ(r.u8(), 0x01u);
    EXPECT_EQ(r.u16(), 0x0302u);
    EXPECT_EQ(r.u32(), 0x07060504u);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.u64(), 0x0F0E0D0C0B0A0908ull);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.left(), 0u);

    unsigned char at[4];
    coding::put_u32(at, 0xA1B2C3D4u);
    EXPECT_EQ(at[0], 0xD4);
    EXPECT_EQ(at[3], 0xA1);
    EXPECT_EQ(coding::get_u32(at), 0xA1B2C3D4u);
    coding::put_u16(at, 0xBEEF);
    EXPECT_EQ(at[0], 0xEF);
    EXPECT_EQ(coding::get_u16(at), 0xBEEFu);
}

TEST(ByteCoding, AShortBufferFailsTheReaderForGood) {
    const unsigned char three[3] = {1, 2, 3};
    coding::ByteReader r(three, sizeof three);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok);
    // Once failed, reads that would fit still answer zero.
    EXPECT_EQ(r.u8(), 0u);
    EXPECT_EQ(r.u16(), 0u);

    coding::ByteReader counted(three, sizeof three);
    EXPECT_FALSE(counted.count(2, 2));  // 4 bytes announced, 3 there
    EXPECT_FALSE(counted.ok);
}
