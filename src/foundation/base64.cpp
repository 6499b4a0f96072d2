// Base64 encoder and lenient decoder.
#include "share/base64.h"
#include "share/cpu_features.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 6-bit value of each byte; 64 for every byte outside the alphabet.
struct DecodeTable {
    unsigned char v[256];
    constexpr DecodeTable() : v() {
        for (int i = 0; i < 256; ++i) v[i] = 64;
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
};
constexpr DecodeTable kDecode;

// The 6-bit value of each byte already in its place of a 24-bit group, one
// table per place of the four characters; a byte outside the alphabet sets
// the top byte, so a group or-ed together is bad exactly when that is set.
constexpr std::uint32_t kBadGroup = 0xFF000000u;
struct GroupTables {
    std::uint32_t v[4][256];
    constexpr GroupTables() : v() {
        for (int place = 0; place < 4; ++place)
            for (int c = 0; c < 256; ++c)
                v[place][c] = kDecode.v[c] == 64 ? kBadGroup : std::uint32_t{kDecode.v[c]} << (18 - 6 * place);
    }
};
constexpr GroupTables kGroups;

// The two alphabet characters of each 12-bit value: a table look-up gives
// two output characters at once.
struct PairTable {
    char v[4096][2];
    constexpr PairTable() : v() {
        for (int i = 0; i < 4096; ++i) {
            v[i][0] = kAlphabet[i >> 6];
            v[i][1] = kAlphabet[i & 63];
        }
    }
};
constexpr PairTable kPairs;

// Six bytes as eight characters, read as one 64-bit big-endian word (its
// last two bytes are not used): the caller leaves at least eight bytes.
inline void encodeSix(char* p, const unsigned char* d) {
    std::uint64_t w;
    std::memcpy(&w, d, sizeof w);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    std::memcpy(p, kPairs.v[(w >> 52) & 0xFFF], 2);
    std::memcpy(p + 2, kPairs.v[(w >> 40) & 0xFFF], 2);
    std::memcpy(p + 4, kPairs.v[(w >> 28) & 0xFFF], 2);
    std::memcpy(p + 6, kPairs.v[(w >> 16) & 0xFFF], 2);
}

#if defined(__x86_64__) || defined(__i386__)
#define QUARVEL_BASE64_SSSE3 1
// Twelve bytes as sixteen characters a step with the byte shuffle of SSSE3
// (taken only where the processor has it; the build's baseline lacks it).
// Each 3-byte group is spread over four lanes, the four 6-bit values are
// moved to the low bits of their lanes by two multiplies, and each value
// becomes its character by adding the offset of its alphabet range. Reads
// sixteen bytes a step: the caller leaves at least sixteen.
__attribute__((target("ssse3"))) int encodeTwelves(char* p, const unsigned char* d, int len) {
    const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    // Offsets added to a 6-bit value by its range: 'A'.., 'a'.., '0'.., '+', '/'.
    const __m128i offsets = _mm_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    int i = 0;
    for (; i + 16 <= len; i += 12, p += 16) {
        __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)), spread);
        const __m128i hi = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
        const __m128i lo = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
        const __m128i v = _mm_or_si128(hi, lo);
        // Range number: 0 for 0..25, 1 for 26..51, 2..11 for 52..61, 12, 13 for 62, 63.
        __m128i range = _mm_subs_epu8(v, _mm_set1_epi8(51));
        range = _mm_sub_epi8(range, _mm_cmpgt_epi8(v, _mm_set1_epi8(25)));
        const __m128i out = _mm_add_epi8(v, _mm_shuffle_epi8(offsets, range));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    }
    return i;
}

// The step above on twenty-four bytes with AVX2: each 128-bit lane takes
// twelve of them and makes its sixteen characters as encodeTwelves does.
// `in` holds each lane's bytes spread over its lanes.
__attribute__((target("avx2"))) inline __m256i charactersOfSpread(__m256i in) {
    const __m256i offsets = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0, 65, 71,
                                             -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    const __m256i hi =
        _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040));
    const __m256i lo =
        _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010));
    const __m256i v = _mm256_or_si256(hi, lo);
    __m256i range = _mm256_subs_epu8(v, _mm256_set1_epi8(51));
    range = _mm256_sub_epi8(range, _mm256_cmpgt_epi8(v, _mm256_set1_epi8(25)));
    return _mm256_add_epi8(v, _mm256_shuffle_epi8(offsets, range));
}

// Twenty-four bytes as thirty-two characters a step. The first step reads
// its two twelves into the lanes one by one; every later one reads the
// thirty-two bytes from four before its own in one load, the first lane
// then taking its twelve from the fifth byte on and the second from its
// first. Reads twenty-eight bytes a step: the caller leaves at least that
// many.
__attribute__((target("avx2"))) int encodeTwentyFours(char* p, const unsigned char* d, int len) {
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5, 4,
                                            7, 6, 8, 7, 10, 9, 11, 10);
    const __m256i spreadFromFour = _mm256_setr_epi8(5, 4, 6, 5, 8, 7, 9, 8, 11, 10, 12, 11, 14, 13, 15, 14, 1, 0, 2, 1,
                                                    4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    if (len < 28) return 0;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 12));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                        charactersOfSpread(_mm256_shuffle_epi8(
                            _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), spread)));
    int i = 24;
    for (p += 32; i + 28 <= len; i += 24, p += 32) {
        const __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i - 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), charactersOfSpread(_mm256_shuffle_epi8(in, spreadFromFour)));
    }
    return i;
}

// Sixteen characters as twelve bytes a step, checked all together: false,
// with nothing written, when one of them is outside the alphabet. A
// character's class by its high and its low half-byte share a bit only for
// bytes outside the alphabet; the value is the character plus the offset of
// its range, and the multiply-adds pack four 6-bit values into three bytes.
// Writes sixteen bytes: the caller leaves room for them.
__attribute__((target("ssse3"))) bool decodeSixteen(unsigned char* out, const unsigned char* in) {
    const __m128i lutLo = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                                        0x1B, 0x1B, 0x1A);
    const __m128i lutHi = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                                        0x10, 0x10, 0x10);
    const __m128i lutRoll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i mask2F = _mm_set1_epi8(0x2F);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i hi = _mm_and_si128(_mm_srli_epi32(v, 4), mask2F);
    const __m128i lo = _mm_and_si128(v, mask2F);
    const __m128i both = _mm_and_si128(_mm_shuffle_epi8(lutLo, lo), _mm_shuffle_epi8(lutHi, hi));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(both, _mm_setzero_si128())) != 0xFFFF) return false;
    const __m128i roll = _mm_shuffle_epi8(lutRoll, _mm_add_epi8(_mm_cmpeq_epi8(v, mask2F), hi));
    const __m128i values = _mm_add_epi8(v, roll);
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i groups = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    const __m128i bytes =
        _mm_shuffle_epi8(groups, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
    return true;
}

// The step above on thirty-two characters with AVX2, in two halves: the
// class bits of the characters (all zero exactly when each is of the
// alphabet), and their bytes, each 128-bit lane decoding its sixteen as
// decodeSixteen does and the two lanes' twelve bytes then moved together
// into the first twenty-four.
__attribute__((target("avx2"))) inline __m256i badBitsThirtyTwo(__m256i v) {
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                           0x1B, 0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i mask2F = _mm256_set1_epi8(0x2F);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(v, 4), mask2F);
    const __m256i lo = _mm256_and_si256(v, mask2F);
    return _mm256_and_si256(_mm256_shuffle_epi8(lutLo, lo), _mm256_shuffle_epi8(lutHi, hi));
}

__attribute__((target("avx2"))) inline __m256i bytesOfThirtyTwo(__m256i v) {
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                                             -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i mask2F = _mm256_set1_epi8(0x2F);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(v, 4), mask2F);
    const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(_mm256_cmpeq_epi8(v, mask2F), hi));
    const __m256i values = _mm256_add_epi8(v, roll);
    const __m256i pairs = _mm256_maddubs_epi16(values, _mm256_set1_epi32(0x01400140));
    const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
    const __m256i bytes =
        _mm256_shuffle_epi8(groups, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6,
                                                     5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

// The steps of thirty-two characters while `keep` or more are left before
// `end` and each is of the alphabet, in one call (a call per step would cost
// as much as the step); the number of steps taken. Two steps are checked
// together while two may be taken, and a pair that holds another byte goes
// one step at a time. A step writes thirty-two bytes (its twenty-four and
// eight the next step overwrites): the caller leaves room for them.
__attribute__((target("avx2"))) std::size_t decodeThirtyTwos(unsigned char* out, const unsigned char* in,
                                                               const unsigned char* end, std::ptrdiff_t keep) {
    if (end - in < keep) return 0;
    const std::size_t most = static_cast<std::size_t>(end - in - keep) / 32 + 1;
    const __m256i* const from = reinterpret_cast<const __m256i*>(in);
    std::size_t steps = 0;
    for (; steps + 2 <= most; steps += 2) {
        const __m256i a = _mm256_loadu_si256(from + steps), b = _mm256_loadu_si256(from + steps + 1);
        const __m256i bad = _mm256_or_si256(badBitsThirtyTwo(a), badBitsThirtyTwo(b));
        if (!_mm256_testz_si256(bad, bad)) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 24 * steps), bytesOfThirtyTwo(a));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 24 * steps + 24), bytesOfThirtyTwo(b));
    }
    for (; steps < most; ++steps) {
        const __m256i a = _mm256_loadu_si256(from + steps);
        const __m256i bad = badBitsThirtyTwo(a);
        if (!_mm256_testz_si256(bad, bad)) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 24 * steps), bytesOfThirtyTwo(a));
    }
    return steps;
}

// As above with steps of sixteen characters.
__attribute__((target("ssse3"))) std::size_t decodeSixteens(unsigned char* out, const unsigned char* in,
                                                            const unsigned char* end, std::ptrdiff_t keep) {
    std::size_t steps = 0;
    while (end - in >= keep && decodeSixteen(out, in)) {
        in += 16;
        out += 12;
        ++steps;
    }
    return steps;
}

#endif

int alphabetRun(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int v = 0;
    while (kDecode.v[p[v]] < 64) ++v;
    return v;
}

// The bytes of the first `left` characters of `in`, all of the alphabet.
int decodeRun(unsigned char* decoded, const unsigned char* in, int left) {
    unsigned char* out = decoded;
    while (left > 4) {
        *out++ = static_cast<unsigned char>(kDecode.v[in[0]] << 2 | kDecode.v[in[1]] >> 4);
        *out++ = static_cast<unsigned char>(kDecode.v[in[1]] << 4 | kDecode.v[in[2]] >> 2);
        *out++ = static_cast<unsigned char>(kDecode.v[in[2]] << 6 | kDecode.v[in[3]]);
        in += 4;
        left -= 4;
    }
    // Final group of 2 to 4 characters; a single character gives nothing.
    if (left > 1) *out++ = static_cast<unsigned char>(kDecode.v[in[0]] << 2 | kDecode.v[in[1]] >> 4);
    if (left > 2) *out++ = static_cast<unsigned char>(kDecode.v[in[1]] << 4 | kDecode.v[in[2]] >> 2);
    if (left > 3) *out++ = static_cast<unsigned char>(kDecode.v[in[2]] << 6 | kDecode.v[in[3]]);
    return static_cast<int>(out - decoded);
}

}  // namespace

int ap_base64encode_len(int len) { return ((len + 2) / 3) * 4 + 1; }

int ap_base64encode_binary(char* encoded, const unsigned char* data, int len) {
    char* p = encoded;
    int i = 0;
#ifdef QUARVEL_BASE64_SSSE3
    // Document texts are the bulk of an answer: the widest step the
    // processor has takes them, the narrower ones the rest.
    if (len >= 28 && CpuHasAvx2()) {
        i = encodeTwentyFours(p, data, len);
        p += i / 3 * 4;
    }
    if (len - i >= 16 && CpuHasSsse3()) {
        const int n = encodeTwelves(p, data + i, len - i);
        i += n;
        p += n / 3 * 4;
    }
#endif
    for (; i + 8 <= len; i += 6, p += 8) encodeSix(p, data + i);
    for (; i + 2 < len; i += 3) {
        *p++ = kAlphabet[data[i] >> 2];
        *p++ = kAlphabet[((data[i] & 3) << 4) | (data[i + 1] >> 4)];
        *p++ = kAlphabet[((data[i + 1] & 15) << 2) | (data[i + 2] >> 6)];
        *p++ = kAlphabet[data[i + 2] & 63];
    }
    if (i < len) {
        *p++ = kAlphabet[data[i] >> 2];
        if (i == len - 1) {
            *p++ = kAlphabet[(data[i] & 3) << 4];
            *p++ = '=';
        } else {
            *p++ = kAlphabet[((data[i] & 3) << 4) | (data[i + 1] >> 4)];
            *p++ = kAlphabet[(data[i + 1] & 15) << 2];
        }
        *p++ = '=';
    }
    *p = '\0';
    return static_cast<int>(p - encoded);
}

int ap_base64encode(char* encoded, const char* data, int len) {
    return ap_base64encode_binary(encoded, reinterpret_cast<const unsigned char*>(data), len);
}

int ap_base64decode_len(const char* encoded) {
    const int v = alphabetRun(encoded);
    return ((v + 3) / 4) * 3 + 1;
}

int ap_base64decode_binary(unsigned char* decoded, const char* encoded) {
    return decodeRun(decoded, reinterpret_cast<const unsigned char*>(encoded), alphabetRun(encoded));
}

int ap_base64decode(char* decoded, const char* encoded) {
    const int n = ap_base64decode_binary(reinterpret_cast<unsigned char*>(decoded), encoded);
    decoded[n] = '\0';
    return n;
}

int ap_base64encode_string(std::string& output, const std::string& input) {
    const int n = static_cast<int>(input.size());
    std::vector<char> buf(ap_base64encode_len(n));
    const int written = ap_base64encode_binary(buf.data(), reinterpret_cast<const unsigned char*>(input.data()), n);
    output.assign(buf.data(), written);
    return ap_base64encode_len(n);
}

int ap_base64decode_string(std::string& output, std::string_view input) {
    // The input is read up to its first byte outside the alphabet, so an
    // embedded NUL ends it as the terminator would.
    if (!output.empty() && input.data() >= output.data() && input.data() < output.data() + output.size()) {
        const std::string copy(input);
        return ap_base64decode_string(output, copy);
    }
    // One pass over the characters, decoded straight into the output:
    // whole groups of four are decoded while they check that they are of
    // the alphabet, and the group that a byte outside the alphabet or the
    // end cuts short goes the byte way.
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input.data());
    const unsigned char* const end = in + input.size();
    const unsigned char* const groups_end = in + input.size() / 4 * 4;
    // A group's three bytes are stored as four: one byte of room at the end.
    output.resize(input.size() / 4 * 3 + 3);
    unsigned char* const begin = reinterpret_cast<unsigned char*>(output.data());
    unsigned char* out = begin;
    const auto group = [](const unsigned char* g) {
        return kGroups.v[0][g[0]] | kGroups.v[1][g[1]] | kGroups.v[2][g[2]] | kGroups.v[3][g[3]];
    };
    const auto put = [](unsigned char* o, std::uint32_t v) {
        std::uint32_t bytes = v << 8;  // the three bytes first in memory
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        bytes = __builtin_bswap32(bytes);
#endif
        std::memcpy(o, &bytes, sizeof bytes);
    };
#ifdef QUARVEL_BASE64_SSSE3
    // Eight groups a step; the step's thirty-two bytes written need room for
    // eight beyond its twenty-four, which sixteen more characters left
    // guarantee.
    if (CpuHasAvx2()) {
        const std::size_t steps = decodeThirtyTwos(out, in, groups_end, 48);
        in += 32 * steps;
        out += 24 * steps;
    }
    // Four groups a step; the step's sixteen bytes written need room for four
    // beyond its twelve, which eight more characters left guarantee.
    if (CpuHasSsse3()) {
        const std::size_t steps = decodeSixteens(out, in, groups_end, 24);
        in += 16 * steps;
        out += 12 * steps;
    }
#endif
    // Two groups a step, checked together.
    while (groups_end - in >= 8) {
        const std::uint32_t v = group(in), w = group(in + 4);
        if ((v | w) & kBadGroup) break;
        put(out, v);
        put(out + 3, w);
        in += 8;
        out += 6;
    }
    while (in != groups_end) {
        const std::uint32_t v = group(in);
        if (v & kBadGroup) break;
        put(out, v);
        in += 4;
        out += 3;
    }
    // At most three characters of the alphabet are left before the end or
    // the first other byte.
    int left = 0;
    while (in + left != end && kDecode.v[in[left]] < 64) ++left;
    out += decodeRun(out, in, left);
    const int n = static_cast<int>(out - begin);
    output.resize(static_cast<std::size_t>(n));
    return n;
}
