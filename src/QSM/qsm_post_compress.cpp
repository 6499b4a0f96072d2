// Posting block codec: rank and location blocks as packed variable-length
// integers, and back. Nothing in the posting store calls it; every stored
// block is the plain form of postsize_t.h.
//
// Variable-length integer: an unsigned 32-bit value in 1 to 5 bytes, low 7
// bits first; every byte but the last has bit 7 set, the last has it clear
// (0-127: 1 byte, to 16383: 2, to 2097151: 3, to 268435455: 4, else 5). The
// value 0 is the single byte 0x00, and no other encoding holds a zero byte.
// Example: 300 is AC 02.
//
// Compressed rank block: for each 12-byte entry (did, tf, stf) in order,
// three integers packed without separators: the did (the first entry's as
// it is, every later one as its difference to the first entry's did, modulo
// 2^32), tf, stf. {100,1,7},{300,2,9} is 64 01 07 C8 01 02 09.
//
// Compressed location block: for each 4-byte entry (psgNum, wordNum, signed
// 16-bit) both numbers widened with their sign to 32 bits and packed, so a
// negative number takes 5 bytes: {-1, 3} is FF FF FF FF 0F 03.
//
// Decompression splits the input at each byte with bit 7 clear; trailing
// bytes that all have bit 7 set (an unfinished number) add nothing.
#include <cstring>

#include "qsm/qsm.h"

namespace {

// Calls `emit(value)` for every complete number of the packed stream, in
// order, until the input ends or emit returns false.
template <typename Emit>
void split_numbers(const char* in, std::uint32_t size, Emit emit) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
    std::uint32_t start = 0;
    for (std::uint32_t pos = 0; pos < size; ++pos) {
        if (p[pos] & 0x80) continue;
        std::uint32_t v = 0;
        qsm_m::DecodeUInt(p + start, static_cast<int>(pos - start + 1), v);
        if (!emit(v)) return;
        start = pos + 1;
    }
}

}  // namespace

int qsm_m::EncodeUInt(std::uint32_t i, unsigned char* VB) {
    int n = 0;
    while (i > 0x7F) {
        VB[n++] = static_cast<unsigned char>((i & 0x7F) | 0x80);
        i >>= 7;
    }
    VB[n++] = static_cast<unsigned char>(i & 0x7F);
    return n;
}

int qsm_m::DecodeUInt(const unsigned char* VB, int byte_count, std::uint32_t& i) {
    // From the last byte to the first; zero bytes (padding) are passed over.
    // Unsigned arithmetic keeps the low 32 bits of a longer encoding.
    std::uint32_t v = 0;
    int shifted = 0;
    for (int pos = byte_count - 1; pos >= 0; --pos) {
        if (VB[pos] == 0) continue;
        v |= VB[pos] & 0x7Fu;
        if (pos > 0) {
            v <<= 7;
            ++shifted;
        }
    }
    i = v;
    return 1 + shifted;
}

int qsm_m::DecodeUInt(const unsigned char* VB, std::uint32_t& i) { return DecodeUInt(VB, 5, i); }

std::uint32_t qsm_m::compressRankInfo(const char* rankInfo, std::uint32_t df, char* out) {
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    std::uint32_t n = 0, base = 0;
    for (std::uint32_t r = 0; r < df; ++r) {
        std::uint32_t f[3];
        std::memcpy(f, rankInfo + 12 * static_cast<std::size_t>(r), sizeof f);
        if (r == 0)
            base = f[0];
        else
            f[0] -= base;
        for (std::uint32_t v : f) n += static_cast<std::uint32_t>(EncodeUInt(v, o + n));
    }
    return n;
}

std::uint32_t qsm_m::decompressRankInfo(const char* in, std::uint32_t rank_size, char* out, std::size_t out_size) {
    std::size_t words = 0;
    split_numbers(in, rank_size, [&](std::uint32_t v) {
        if (4 * (words + 1) > out_size) return false;
        std::memcpy(out + 4 * words, &v, 4);
        ++words;
        return true;
    });
    // Whole records only: the first did is the base of the later ones.
    const std::size_t records = words / 3;
    if (records > 1) {
        std::uint32_t base;
        std::memcpy(&base, out, 4);
        for (std::size_t r = 1; r < records; ++r) {
            std::uint32_t d;
            std::memcpy(&d, out + 12 * r, 4);
            d += base;
            std::memcpy(out + 12 * r, &d, 4);
        }
    }
    return static_cast<std::uint32_t>(4 * words);
}

std::uint32_t qsm_m::compressLocInfo(const char* locInfo, std::uint32_t tf, char* out) {
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    std::uint32_t n = 0;
    for (std::uint32_t r = 0; r < tf; ++r) {
        std::int16_t f[2];
        std::memcpy(f, locInfo + 4 * static_cast<std::size_t>(r), sizeof f);
        for (std::int16_t v : f)
            n +=
                static_cast<std::uint32_t>(EncodeUInt(static_cast<std::uint32_t>(static_cast<std::int32_t>(v)), o + n));
    }
    return n;
}

std::uint32_t qsm_m::decompressLocInfo(const char* in, std::uint32_t loc_size, char* out, std::size_t out_size) {
    std::size_t values = 0;
    split_numbers(in, loc_size, [&](std::uint32_t v) {
        if (2 * (values + 1) > out_size) return false;
        const std::uint16_t low = static_cast<std::uint16_t>(v & 0xFFFFu);
        std::memcpy(out + 2 * values, &low, 2);
        ++values;
        return true;
    });
    return static_cast<std::uint32_t>(2 * values);
}
