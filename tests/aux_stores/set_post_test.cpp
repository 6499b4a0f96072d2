// Stored form of a hit: the byte layout every result set on disk holds.
#include <gtest/gtest.h>

#include <string>

#include "stores/mem_m.h"
#include "stores/set_m.h"
#include "stores/set_post_t.h"
#include "stores/summary_m.h"

TEST(SetPost, StoredFormIsTwelveLittleEndianBytes) {
    unsigned char b[12];
    set_post_store(set_post_t(-2, 0x01020304u, 1.5f), b);
    const unsigned char want[12] = {0xFE, 0xFF, 0, 0, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F};
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 12), std::string(reinterpret_cast<const char*>(want), 12));

    // Readers ignore the fill bytes.
    b[2] = 0x55;
    b[3] = 0xAA;
    EXPECT_EQ(set_post_load(b), set_post_t(-2, 0x01020304u, 1.5f));
}
