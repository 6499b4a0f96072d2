// The posting block codec: exact bytes of the variable-length integers and
// of compressed rank and location blocks, round trips of random blocks, and
// decompression into outputs too small for the input.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "qsm/qsm.h"

namespace {

std::string bytes(std::initializer_list<unsigned> b) {
    std::string s;
    for (unsigned c : b) s.push_back(static_cast<char>(c));
    return s;
}

std::string rankBlock(const std::vector<rankinfo_t>& r) {
    return std::string(reinterpret_cast<const char*>(r.data()), 12 * r.size());
}
std::string locBlock(const std::vector<locinfo_t>& l) {
    return std::string(reinterpret_cast<const char*>(l.data()), 4 * l.size());
}

std::string compressRank(const std::vector<rankinfo_t>& r) {
    std::string out(qsm_m::kPackedRankBytes * r.size(), '\0');
    out.resize(qsm_m::compressRankInfo(rankBlock(r).data(), static_cast<std::uint32_t>(r.size()), out.data()));
    return out;
}
std::string compressLoc(const std::vector<locinfo_t>& l) {
    std::string out(qsm_m::kPackedLocBytes * l.size(), '\0');
    out.resize(qsm_m::compressLocInfo(locBlock(l).data(), static_cast<std::uint32_t>(l.size()), out.data()));
    return out;
}
// Decompressed into a heap block of exactly `room` bytes, so that the
// sanitizer build sees any write past it.
std::string decompressRank(const std::string& in, std::size_t room) {
    std::vector<char> out(room);
    std::uint32_t n = qsm_m::decompressRankInfo(in.data(), static_cast<std::uint32_t>(in.size()), out.data(), room);
    EXPECT_LE(n, room);
    return std::string(out.data(), n);
}
std::string decompressLoc(const std::string& in, std::size_t room) {
    std::vector<char> out(room);
    std::uint32_t n = qsm_m::decompressLocInfo(in.data(), static_cast<std::uint32_t>(in.size()), out.data(), room);
    EXPECT_LE(n, room);
    return std::string(out.data(), n);
}

}  // namespace

TEST(PostCompress, IntegerEncodings) {
    const struct {
        std::uint32_t value;
        std::string enc;
    } cases[] = {
        {0, bytes({0x00})},
        {127, bytes({0x7F})},
        {128, bytes({0x80, 0x01})},
        {300, bytes({0xAC, 0x02})},
        {16383, bytes({0xFF, 0x7F})},
        {16384, bytes({0x80, 0x80, 0x01})},
        {4294967295u, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        unsigned char vb[5] = {0};
        ASSERT_EQ(qsm_m::EncodeUInt(c.value, vb), static_cast<int>(c.enc.size()));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(vb), c.enc.size()), c.enc);
        std::uint32_t back = 1;
        EXPECT_EQ(qsm_m::DecodeUInt(vb, static_cast<int>(c.enc.size()), back), static_cast<int>(c.enc.size()));
        EXPECT_EQ(back, c.value);
        // The window form reads the encoding padded with zeros to 5 bytes.
        unsigned char win[5] = {0};
        std::memcpy(win, c.enc.data(), c.enc.size());
        back = 1;
        EXPECT_EQ(qsm_m::DecodeUInt(win, back), static_cast<int>(c.enc.size()));
        EXPECT_EQ(back, c.value);
    }
    const unsigned char win[5] = {0xAC, 0x02, 0x00, 0x00, 0x00};
    std::uint32_t v = 0;
    EXPECT_EQ(qsm_m::DecodeUInt(win, v), 2);
    EXPECT_EQ(v, 300u);
}

TEST(PostCompress, BlockBytesBothWays) {
    // Rank blocks: later dids are stored as differences to the first.
    EXPECT_EQ(compressRank({rankinfo_t(5, 2, 40)}), bytes({0x05, 0x02, 0x28}));
    const std::vector<rankinfo_t> two{rankinfo_t(100, 1, 7), rankinfo_t(300, 2, 9)};
    const std::string packed = bytes({0x64, 0x01, 0x07, 0xC8, 0x01, 0x02, 0x09});
    EXPECT_EQ(compressRank(two), packed);
    EXPECT_EQ(decompressRank(packed, 24), rankBlock(two));

    const std::vector<locinfo_t> loc{locinfo_t(-1, 3)};
    const std::string lpacked = bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x03});
    EXPECT_EQ(compressLoc(loc), lpacked);
    EXPECT_EQ(decompressLoc(lpacked, 4), locBlock(loc));

    // Empty blocks produce and consume nothing.
    char canary = 'x';
    EXPECT_EQ(qsm_m::compressRankInfo("", 0, &canary), 0u);
    EXPECT_EQ(qsm_m::compressLocInfo("", 0, &canary), 0u);
    EXPECT_EQ(canary, 'x');
    EXPECT_EQ(decompressRank("", 12), "");
    EXPECT_EQ(decompressLoc("", 4), "");

    // An unfinished number at the end (bit 7 set to the last byte) is left out.
    EXPECT_EQ(decompressRank(bytes({0x05, 0x02, 0x28, 0x81, 0x80}), 24), rankBlock({rankinfo_t(5, 2, 40)}));
    EXPECT_EQ(decompressLoc(bytes({0x03, 0x04, 0xFF}), 8), locBlock({locinfo_t(3, 4)}));
}

TEST(PostCompress, RandomBlocksRoundTrip) {
    std::mt19937 rng(40);
    const std::uint32_t extremes[] = {0, 1, 127, 128, 16383, 16384, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    auto pick = [&]() {
        return rng() % 3 == 0 ? extremes[rng() % std::size(extremes)] : static_cast<std::uint32_t>(rng());
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<rankinfo_t> ranks(rng() % 40);
        // Dids ascend from any start, up to the top of the range.
        std::uint32_t did = pick();
        for (rankinfo_t& r : ranks) {
            r = rankinfo_t(did, pick(), pick());
            did += rng() % 1000;
            if (did < r.did) did = r.did;
        }
        std::string packed = compressRank(ranks);
        EXPECT_LE(packed.size(), qsm_m::kPackedRankBytes * ranks.size());
        EXPECT_EQ(decompressRank(packed, 12 * ranks.size()), rankBlock(ranks));

        std::vector<locinfo_t> locs(rng() % 40);
        const std::int16_t lx[] = {-32768, -1, 0, 1, 127, 128, 32767};
        for (locinfo_t& l : locs) l = locinfo_t(lx[rng() % std::size(lx)], static_cast<std::int16_t>(rng()));
        packed = compressLoc(locs);
        EXPECT_LE(packed.size(), qsm_m::kPackedLocBytes * locs.size());
        EXPECT_EQ(decompressLoc(packed, 4 * locs.size()), locBlock(locs));
    }
}

TEST(PostCompress, SmallOutputsAreNeverOverrun) {
    // Ten one-byte numbers: 40 bytes of rank words or 20 of location values.
    const std::string ones(10, '\x01');
    const struct {
        std::size_t room, rankBytes, locBytes;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {3, 0, 2}, {13, 12, 12}, {19, 16, 18}, {40, 40, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        EXPECT_EQ(decompressRank(ones, c.room).size(), c.rankBytes);
        EXPECT_EQ(decompressLoc(ones, c.room).size(), c.locBytes);
    }
    // The records that fit are restored against the first did.
    std::string r = decompressRank(bytes({0x0A, 0x01, 0x01, 0x05, 0x01, 0x01, 0x07}), 24);
    ASSERT_EQ(r.size(), 24u);
    rankinfo_t second;
    std::memcpy(&second, r.data() + 12, 12);
    EXPECT_EQ(second, rankinfo_t(15, 1, 1));
}
