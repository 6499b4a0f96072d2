// Character-set conversion over iconv. Every call has its own converter.
#include "share/iconv_str.h"
#include "share/cpu_features.h"
#include "share/diagnostics.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <mutex>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <vector>

namespace {

// Closes the converter when the scope ends.
struct Converter {
    iconv_t cd;
    explicit Converter(iconv_t c) : cd(c) {}
    ~Converter() {
        if (cd != (iconv_t)-1) iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

}  // namespace

namespace {

bool names_utf8(const std::string& code) {
    if (code.size() != 5 && code.size() != 4) return false;
    std::string up;
    for (char c : code) up.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return up == "UTF-8" || up == "UTF8";
}


bool names_euckr(const std::string& code) {
    if (code.size() != 6 && code.size() != 5) return false;
    std::string up;
    for (char c : code) up.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return up == "EUC-KR" || up == "EUCKR";
}

// The UTF-8 character at p (`left` bytes on): its length and code point,
// or 0 when the bytes are no character (an overlong form, a surrogate,
// above U+10FFFF, cut short). Only the shortest form of a code point is
// one: the form iconv reads.
inline std::size_t utf8_character(const unsigned char* p, std::size_t left, unsigned& cp) {
    const unsigned char c = p[0];
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0Fu;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07u;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (left < n || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (i > 1 && (p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    return n;
}

// The validator is a table-driven automaton over bytes. Each state is a
// shift of 6 bits times its number; the row of a byte holds, at each
// state's shift, the shift of the state that byte leads to, so one step is
// a load and a shift and the steps of a block run without a branch. The
// error state leads only to itself: a block is checked once at its end.
namespace utf8_dfa {

enum : unsigned { kAccept = 0, kError = 6, kTail1 = 12, kTail2 = 18, kTail3 = 24, kE0 = 30, kED = 36, kF0 = 42, kF4 = 48 };

constexpr std::uint64_t edge(unsigned from, unsigned to) { return std::uint64_t(to) << from; }

// The row of byte b: from every state, where b leads (the error state
// unless named). The ranges are those of the shortest forms, as in
// utf8_character: E0 needs A0-BF next, ED 80-9F, F0 90-BF, F4 80-8F.
constexpr std::uint64_t row(unsigned b) {
    std::uint64_t r = 0;
    for (unsigned s : {kAccept, kError, kTail1, kTail2, kTail3, kE0, kED, kF0, kF4}) r |= edge(s, kError);
    auto set = [&r](unsigned from, unsigned to) { r = (r & ~(std::uint64_t(63) << from)) | edge(from, to); };
    if (b < 0x80) {
        set(kAccept, kAccept);
    } else if (b <= 0xBF) {
        set(kTail1, kAccept);
        set(kTail2, kTail1);
        set(kTail3, kTail2);
        if (b <= 0x9F) set(kED, kTail1);
        if (b >= 0xA0) set(kE0, kTail1);
        if (b >= 0x90) set(kF0, kTail2);
        if (b <= 0x8F) set(kF4, kTail2);
    } else if (b >= 0xC2 && b <= 0xDF) {
        set(kAccept, kTail1);
    } else if (b == 0xE0) {
        set(kAccept, kE0);
    } else if (b == 0xED) {
        set(kAccept, kED);
    } else if (b >= 0xE1 && b <= 0xEF) {
        set(kAccept, kTail2);
    } else if (b == 0xF0) {
        set(kAccept, kF0);
    } else if (b >= 0xF1 && b <= 0xF3) {
        set(kAccept, kTail3);
    } else if (b == 0xF4) {
        set(kAccept, kF4);
    }
    return r;
}

struct Rows {
    std::uint64_t r[256];
    constexpr Rows() : r() {
        for (unsigned b = 0; b < 256; ++b) r[b] = row(b);
    }
};
constexpr Rows kRows;

// One step. Only the low 6 bits of a state are its shift: the bits above
// are the row's fields beyond it, which the next shift's count leaves out
// (the mask costs nothing, the processor's shift takes its count so).
inline std::uint64_t step(std::uint64_t state, unsigned char b) { return kRows.r[b] >> (state & 63); }

inline bool accepting(std::uint64_t state) { return (state & 63) == kAccept; }
inline bool failed(std::uint64_t state) { return (state & 63) == kError; }

inline bool ascii16(const unsigned char* p) {
    std::uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    return ((a | b) & 0x8080808080808080ull) == 0;
}

}  // namespace utf8_dfa

bool well_formed_by_automaton(const unsigned char* p, const unsigned char* const end) {
    using namespace utf8_dfa;
    std::uint64_t state = kAccept;
    while (end - p >= 16) {
        // Runs of ASCII between characters pass sixteen bytes at a time.
        if (accepting(state) && ascii16(p)) {
            p += 16;
            continue;
        }
        for (int i = 0; i < 16; ++i) state = step(state, p[i]);
        if (failed(state)) return false;
        p += 16;
    }
    while (p < end) state = step(state, *p++);
    return accepting(state);
}

#if defined(__x86_64__) || defined(__i386__)
#define QUARVEL_UTF8_SSSE3 1
// Sixteen bytes a step with the byte shuffle of SSSE3 (taken only where the
// processor has it). Every pair of a byte and the byte before it is looked
// up by three nibbles: the high and low nibble of the first, the high
// nibble of the second. Each table gives the faults that nibble allows,
// one bit a fault, so that a fault of the pair is a bit set in all three:
//   TOO_SHORT  a lead, then no continuation     TOO_LONG  ASCII, then one
//   TWO_CONTS  a continuation after one         OVERLONG_2 C0/C1 leads
//   OVERLONG_3 E0 then 80-9F   SURROGATE ED then A0-BF   OVERLONG_4 F0 then
//   80-8F   TOO_LARGE F4 then 90-BF, and F5-FF (bit 6 also F5-FF then 80-8F).
// The third and fourth bytes of a character are continuations the pair
// cannot see: there TWO_CONTS is expected, and the byte two or three
// before (a three- or four-byte lead) says so; the expectation and the
// pair's TWO_CONTS must agree. A text ending inside a character is caught
// by the bytes after it: the zeros of the last block, or the check of the
// last block's final three bytes.
namespace utf8_simd {

constexpr std::uint8_t TOO_SHORT = 1 << 0, TOO_LONG = 1 << 1, OVERLONG_3 = 1 << 2, TOO_LARGE = 1 << 3,
                       SURROGATE = 1 << 4, OVERLONG_2 = 1 << 5, TOO_LARGE_1000 = 1 << 6, OVERLONG_4 = 1 << 6,
                       TWO_CONTS = 1 << 7, CARRY = TOO_SHORT | TOO_LONG | TWO_CONTS;

__attribute__((target("ssse3"))) inline __m128i table(std::uint8_t a0, std::uint8_t a1, std::uint8_t a2,
                                                      std::uint8_t a3, std::uint8_t a4, std::uint8_t a5,
                                                      std::uint8_t a6, std::uint8_t a7, std::uint8_t a8,
                                                      std::uint8_t a9, std::uint8_t a10, std::uint8_t a11,
                                                      std::uint8_t a12, std::uint8_t a13, std::uint8_t a14,
                                                      std::uint8_t a15) {
    return _mm_setr_epi8(char(a0), char(a1), char(a2), char(a3), char(a4), char(a5), char(a6), char(a7), char(a8),
                         char(a9), char(a10), char(a11), char(a12), char(a13), char(a14), char(a15));
}

struct Checker {
    __m128i error = _mm_setzero_si128();
    __m128i prev = _mm_setzero_si128();
    __m128i prev_incomplete = _mm_setzero_si128();

    __attribute__((target("ssse3"))) void block(__m128i in) {
        if (_mm_movemask_epi8(in) == 0) {
            // ASCII: only a character left open by the block before is a fault.
            error = _mm_or_si128(error, prev_incomplete);
            prev = in;
            prev_incomplete = _mm_setzero_si128();
            return;
        }
        const __m128i nibble = _mm_set1_epi8(0x0F);
        const __m128i prev1 = _mm_alignr_epi8(in, prev, 15);
        const __m128i b1_high = _mm_shuffle_epi8(
            table(TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TOO_LONG, TWO_CONTS,
                  TWO_CONTS, TWO_CONTS, TWO_CONTS, TOO_SHORT | OVERLONG_2, TOO_SHORT,
                  TOO_SHORT | OVERLONG_3 | SURROGATE, TOO_SHORT | TOO_LARGE | TOO_LARGE_1000 | OVERLONG_4),
            _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble));
        const std::uint8_t big = CARRY | TOO_LARGE | TOO_LARGE_1000;
        const __m128i b1_low = _mm_shuffle_epi8(
            table(CARRY | OVERLONG_3 | OVERLONG_2 | OVERLONG_4, CARRY | OVERLONG_2, CARRY, CARRY, CARRY | TOO_LARGE,
                  big, big, big, big, big, big, big, big, big | SURROGATE, big, big),
            _mm_and_si128(prev1, nibble));
        const __m128i b2_high = _mm_shuffle_epi8(
            table(TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT, TOO_SHORT,
                  TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE_1000 | OVERLONG_4,
                  TOO_LONG | OVERLONG_2 | TWO_CONTS | OVERLONG_3 | TOO_LARGE,
                  TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE,
                  TOO_LONG | OVERLONG_2 | TWO_CONTS | SURROGATE | TOO_LARGE, TOO_SHORT, TOO_SHORT, TOO_SHORT,
                  TOO_SHORT),
            _mm_and_si128(_mm_srli_epi16(in, 4), nibble));
        const __m128i pair = _mm_and_si128(_mm_and_si128(b1_high, b1_low), b2_high);
        // 0x80 where the byte two before is a lead of three or four bytes,
        // or the byte three before one of four.
        const __m128i prev2 = _mm_alignr_epi8(in, prev, 14);
        const __m128i prev3 = _mm_alignr_epi8(in, prev, 13);
        const __m128i third = _mm_subs_epu8(prev2, _mm_set1_epi8(char(0xE0 - 0x80)));
        const __m128i fourth = _mm_subs_epu8(prev3, _mm_set1_epi8(char(0xF0 - 0x80)));
        const __m128i must = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(char(0x80)));
        error = _mm_or_si128(error, _mm_xor_si128(must, pair));
        // The last three bytes: a lead that wants more bytes than follow it.
        prev_incomplete = _mm_subs_epu8(
            in, table(255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1));
        prev = in;
    }
};

}  // namespace utf8_simd

__attribute__((target("ssse3"))) bool well_formed_by_blocks(const unsigned char* p, const unsigned char* const end) {
    utf8_simd::Checker c;
    for (; end - p >= 16; p += 16) {
        c.block(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        // A fault stays: a long text stops at the first block with one.
        if ((reinterpret_cast<std::uintptr_t>(p) & 0x3F0) == 0 &&
            _mm_movemask_epi8(_mm_cmpeq_epi8(c.error, _mm_setzero_si128())) != 0xFFFF)
            return false;
    }
    // The rest, zeros after it: they end what is open like any ASCII.
    alignas(16) unsigned char last[16] = {};
    if (end > p) std::memcpy(last, p, static_cast<std::size_t>(end - p));
    c.block(_mm_load_si128(reinterpret_cast<const __m128i*>(last)));
    c.block(_mm_setzero_si128());
    return _mm_movemask_epi8(_mm_cmpeq_epi8(c.error, _mm_setzero_si128())) == 0xFFFF;
}

#endif

}  // namespace

bool IsWellFormedUtf8(std::string_view text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
#ifdef QUARVEL_UTF8_SSSE3
    // Texts shorter than a block are read by the automaton.
    if (text.size() >= 16 && CpuHasSsse3()) return well_formed_by_blocks(p, end);
#endif
    return well_formed_by_automaton(p, end);
}

namespace {

std::size_t utf8_bytes(unsigned cp, char* b) {
    if (cp < 0x80) {
        b[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        b[0] = static_cast<char>(0xC0 | (cp >> 6));
        b[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        b[0] = static_cast<char>(0xE0 | (cp >> 12));
        b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        b[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    b[0] = static_cast<char>(0xF0 | (cp >> 18));
    b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// One character through iconv alone: its EUC-KR bytes in b (n of them),
// false when the converter refuses it.
bool euckr_by_iconv(iconv_t cd, unsigned cp, char* b, std::size_t& n) {
    char in[4];
    char* ip = in;
    std::size_t inleft = utf8_bytes(cp, in);
    char* op = b;
    std::size_t opleft = 8;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &inleft, &op, &opleft) == (size_t)-1 || inleft != 0) return false;
    n = 8 - opleft;
    return true;
}

// The EUC-KR form of every code point of the basic plane: one byte (the
// value), two (lead << 8 | trail, lead 0x80 and up) or none (kLacks).
// Filled from iconv a block of 256 code points at a time; a block whose
// answers do not fit the table marks the table unusable.
constexpr std::uint16_t kLacks = 0xFFFF;
std::uint16_t g_euckr[0x10000];
enum : unsigned char { kUnfilled = 0, kFilled = 1, kUnusable = 2 };
std::atomic<unsigned char> g_euckr_block[0x100];
std::mutex g_euckr_fill;

// The table entry for a character whose EUC-KR form is b[0..n); false when
// that form does not fit the table.
bool euckr_entry(unsigned cp, const char* b, std::size_t n) {
    const unsigned char b0 = static_cast<unsigned char>(b[0]), b1 = n > 1 ? static_cast<unsigned char>(b[1]) : 0;
    if (n == 1)
        g_euckr[cp] = b0;
    else if (n == 2 && b0 >= 0x80 && !(b0 == 0xFF && b1 == 0xFF))
        g_euckr[cp] = static_cast<std::uint16_t>(b0 << 8 | b1);
    else
        return false;
    return true;
}

bool fill_by_character(iconv_t cd, unsigned block) {
    for (unsigned cp = block << 8; cp < ((block + 1) << 8); ++cp) {
        char b[8];
        std::size_t n = 0;
        if ((cp >= 0xD800 && cp <= 0xDFFF) || !euckr_by_iconv(cd, cp, b, n)) {
            g_euckr[cp] = kLacks;
            continue;
        }
        if (!euckr_entry(cp, b, n)) return false;
    }
    return true;
}

// The block's characters through iconv in one call, each followed by a
// line feed: a call costs far more than a character, and a Korean text
// touches a few hundred blocks. `skipping` is opened with "//IGNORE": it
// leaves out what it cannot convert and goes on, where a plain converter
// stops at each refused character after converting the call's text again
// up to it. The output splits at the line feeds (no multi-byte EUC-KR
// form holds a byte below 0x80) into one piece per character; an empty
// piece is a character iconv refused (EUC-KR writes every character it
// converts as one or two bytes). False when the pieces do not come out one
// per character (the caller then asks character by character). Not for
// block 0, which holds the line feed itself.
bool fill_by_block(iconv_t skipping, unsigned block) {
    char in[256 * 4];
    std::size_t len = 0;
    const unsigned first = block << 8;
    for (unsigned i = 0; i < 256; ++i) {
        len += utf8_bytes(first + i, in + len);
        in[len++] = '\n';
    }
    char out[256 * 8];
    char* ip = in;
    std::size_t inleft = len;
    char* op = out;
    std::size_t opleft = sizeof out;
    iconv(skipping, nullptr, nullptr, nullptr, nullptr);
    while (inleft > 0) {
        char* const before = ip;
        if (iconv(skipping, &ip, &inleft, &op, &opleft) != (size_t)-1) break;
        // Refused characters are reported once the rest is converted, or
        // at a step of iconv's own with the rest still to go.
        if (errno != EILSEQ || (ip == before && inleft != 0)) return false;
    }
    const char* piece = out;
    const char* const end = op;
    for (unsigned i = 0; i < 256; ++i) {
        const char* nl = static_cast<const char*>(std::memchr(piece, '\n', static_cast<std::size_t>(end - piece)));
        if (nl == nullptr) return false;
        const std::size_t n = static_cast<std::size_t>(nl - piece);
        if (n == 0)
            g_euckr[first + i] = kLacks;
        else if (!euckr_entry(first + i, piece, n))
            return false;
        piece = nl + 1;
    }
    return piece == end;
}

bool euckr_block(unsigned block) {
    const unsigned char state = g_euckr_block[block].load(std::memory_order_acquire);
    if (state != kUnfilled) return state == kFilled;
    std::lock_guard<std::mutex> hold(g_euckr_fill);
    if (g_euckr_block[block].load(std::memory_order_relaxed) == kUnfilled) {
        Converter conv(iconv_open("EUC-KR", "UTF-8"));
        bool fits = conv.cd != (iconv_t)-1;
        if (fits && block >= 0xD8 && block <= 0xDF) {
            // Surrogates are no characters.
            for (unsigned cp = block << 8; cp < ((block + 1) << 8); ++cp) g_euckr[cp] = kLacks;
        } else if (fits) {
            Converter skipping(block == 0 ? (iconv_t)-1 : iconv_open("EUC-KR//IGNORE", "UTF-8"));
            if (skipping.cd == (iconv_t)-1 || !fill_by_block(skipping.cd, block))
                fits = fill_by_character(conv.cd, block);
        }
        g_euckr_block[block].store(fits ? kFilled : kUnusable, std::memory_order_release);
    }
    return g_euckr_block[block].load(std::memory_order_relaxed) == kFilled;
}

// Whether block 0 gives every ASCII byte as itself (it does in every
// iconv known): then runs of ASCII are copied without the table.
bool ascii_is_itself() {
    static const bool same = [] {
        for (unsigned c = 0; c < 0x80; ++c)
            if (g_euckr[c] != c) return false;
        return true;
    }();
    return same;
}

// The converter for characters beyond the basic plane, opened on a
// thread's first such character and kept until the thread ends: a text
// often holds one, and opening a converter costs more than converting it.
iconv_t wide_converter() {
    thread_local Converter conv(iconv_open("EUC-KR", "UTF-8"));
    return conv.cd;
}

// The last such character of the thread that iconv had no form for (0:
// none yet). A text that holds one (an emoji, a symbol) often holds it on
// every page, and iconv's answer for a character does not change.
thread_local unsigned t_wide_lacking = 0;

inline bool ascii8(const unsigned char* p) {
    std::uint64_t a;
    std::memcpy(&a, p, 8);
    return (a & 0x8080808080808080ull) == 0;
}

}  // namespace

int AppendUtf8AsEucKr(std::string_view in, std::string& out,
                      const std::function<void(unsigned, std::string&)>& lacking) {
    if (!euckr_block(0)) return -1;
    const bool ascii_same = ascii_is_itself();
    const std::size_t start = out.size();
    bool whole = true;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
    const unsigned char* const end = p + in.size();
    // Written into a block of our own and appended block by block: no
    // character takes more EUC-KR bytes than UTF-8 bytes, so the input's
    // length is all the room `out` needs, reserved once and never filled
    // with zeros first. A lacking character's replacement goes straight
    // to `out` after what the block holds.
    constexpr std::size_t kBlock = 16384, kSlack = 16;
    char block[kBlock];
    std::size_t used = 0;
    out.reserve(start + in.size());
    unsigned ready_block = 0;  // filled (checked above); runs of one script stay in a block
    auto flush = [&]() {
        out.append(block, used);
        used = 0;
    };
    auto fail = [&]() {
        out.resize(start);
        return -1;
    };
    while (p < end) {
        if (kBlock - used < kSlack) flush();
        const unsigned char c = *p;
        if (c < 0x80 && ascii_same) {
            // The whole run of ASCII as far as the block has room.
            const std::size_t room = kBlock - used;
            const unsigned char* const stop = p + (static_cast<std::size_t>(end - p) < room ? end - p : room);
#if defined(__SSE2__)
            // Sixteen bytes at a time, stored whole (the block and the input
            // have room for them) and kept up to the first byte of another
            // character: the runs between Korean words are short.
            bool ended = false;
            while (stop - p >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(block + used), v);
                const unsigned other = static_cast<unsigned>(_mm_movemask_epi8(v));
                const std::size_t k = other == 0 ? 16 : static_cast<std::size_t>(__builtin_ctz(other));
                used += k;
                p += k;
                if (other != 0) {
                    ended = true;
                    break;
                }
            }
            if (ended) continue;
#endif
            while (stop - p >= 16 && ascii8(p) && ascii8(p + 8)) {
                std::memcpy(block + used, p, 16);
                used += 16;
                p += 16;
            }
            if (stop - p >= 8 && ascii8(p)) {
                std::memcpy(block + used, p, 8);
                used += 8;
                p += 8;
            }
            while (p < stop && *p < 0x80) block[used++] = static_cast<char>(*p++);
            continue;
        }
        unsigned cp = 0;
        std::size_t n;
        if (c >= 0xE1 && c != 0xED && c <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            // Hangul and Hanja: three bytes whose second may be any
            // continuation, as utf8_character reads them.
            n = 3;
            cp = (c & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        } else {
            n = utf8_character(p, static_cast<std::size_t>(end - p), cp);
        }
        if (n != 0 && cp < 0x10000) {
            const unsigned b = cp >> 8;
            if (b != ready_block) {
                if (g_euckr_block[b].load(std::memory_order_acquire) != kFilled && !euckr_block(b)) return fail();
                ready_block = b;
            }
            const std::uint16_t e = g_euckr[cp];
            if (e >= 0x100 && e != kLacks) {
                block[used] = static_cast<char>(e >> 8);
                block[used + 1] = static_cast<char>(e & 0xFF);
                used += 2;
                p += n;
                continue;
            }
            if (e < 0x100) {
                block[used++] = static_cast<char>(e);
                p += n;
                continue;
            }
        } else if (n != 0) {
            char b[8];
            std::size_t m = 0;
            if (cp != t_wide_lacking) {
                const iconv_t wide = wide_converter();
                if (wide != (iconv_t)-1 && euckr_by_iconv(wide, cp, b, m) && m != 0 && m <= n) {
                    std::memcpy(block + used, b, m);
                    used += m;
                    p += n;
                    continue;
                }
                if (wide != (iconv_t)-1) t_wide_lacking = cp;
            }
        }
        whole = false;
        if (n != 0 && lacking) {
            flush();
            lacking(cp, out);
            p += n;
        } else {
            // iconv stops at the character's first byte: one '?' for it, and
            // its other bytes, no character alone, one each after it.
            block[used++] = '?';
            ++p;
        }
    }
    flush();
    return whole ? 1 : 0;
}

int IconvString(const std::string& fromcode, const std::string& tocode, const std::string& input, std::string& output) {
    // The common UTF-8 to UTF-8 pass over sound text changes nothing.
    if (names_utf8(fromcode) && names_utf8(tocode) && IsWellFormedUtf8(input)) {
        output = input;
        return 0;
    }
    if (names_utf8(fromcode) && names_euckr(tocode)) {
        std::string converted;
        if (AppendUtf8AsEucKr(input, converted) >= 0) {
            output.swap(converted);
            return 0;
        }
    }
    Converter conv(iconv_open(tocode.c_str(), fromcode.c_str()));
    if (conv.cd == (iconv_t)-1) {
        DiagnoseLine(DiagStream::Err, "iconv_open error..!! " + fromcode + " to " + tocode);
        return 1;
    }

    std::vector<char> buf(input.size() * 4 + 16);
    char* in = const_cast<char*>(input.data());
    size_t inleft = input.size();
    size_t used = 0;
    while (inleft > 0) {
        char* out = buf.data() + used;
        size_t outleft = buf.size() - used;
        size_t rc = iconv(conv.cd, &in, &inleft, &out, &outleft);
        used = buf.size() - outleft;
        if (rc != (size_t)-1) break;
        if (errno == E2BIG) {
            // Only a stateful or unusually wide target needs more than four
            // bytes per input byte; grow and go on.
            buf.resize(buf.size() * 2);
            continue;
        }
        // An invalid or incomplete sequence: one '?' for the byte, then on.
        if (used + 1 > buf.size()) buf.resize(buf.size() * 2);
        buf[used++] = '?';
        ++in;
        --inleft;
    }
    output.assign(buf.data(), used);
    return 0;
}

int IconvString2(const std::string& input, const std::string& fromcode, std::string& output,
                 const std::string& tocode) {
    char* result = nullptr;
    size_t length = 0;
    const char* start = input.data();
    if (iconv_string(tocode.c_str(), fromcode.c_str(), start, start + input.size(), &result, &length) < 0) {
        DiagnoseLine(DiagStream::Err, std::string("iconv_string: ") + std::strerror(errno));
        free(result);
        return -1;
    }
    output.assign(result ? result : "", result ? length : 0);
    free(result);
    return 0;
}

int EUCKR_TO_UTF8(const std::string& input, std::string& output) {
    IconvString("EUC-KR", "UTF-8", input, output);
    return 0;
}

int UTF8_TO_EUCKR(const std::string& input, std::string& output) {
    IconvString("UTF-8", "EUC-KR", input, output);
    return 0;
}

// UCS-2 is most significant byte first, without a byte-order mark.
int UTF8_TO_UCS2(const std::string& input, std::string& output) {
    IconvString("UTF-8", "UCS-2BE", input, output);
    return 0;
}

int UCS2_TO_UTF8(const std::string& input, std::string& output) {
    IconvString("UCS-2BE", "UTF-8", input, output);
    return 0;
}

std::string EUCONVCODE(const std::string& text) {
    std::string out;
    IconvString("EUC-KR", "UTF-8", text, out);
    return out;
}

std::string UECONVCODE(const std::string& text) {
    std::string out;
    IconvString("UTF-8", "EUC-KR", text, out);
    return out;
}

void EUPRINT(const std::string& text) { DiagnoseLine(DiagStream::Out, EUCONVCODE(text)); }

void UEPRINT(const std::string& text) { DiagnoseLine(DiagStream::Out, UECONVCODE(text)); }

namespace {

// One pass over the input; counts the bytes (out == nullptr: into a scratch
// buffer) or writes them. 0, or -1 with errno on an invalid sequence or
// another error. An incomplete sequence at the end ends the pass quietly.
int convertPass(iconv_t cd, const char* start, const char* end, char* out, size_t outsize, size_t* count) {
    char scratch[4096];
    char* in = const_cast<char*>(start);
    size_t inleft = static_cast<size_t>(end - start);
    size_t total = 0;
    while (inleft > 0) {
        char* op = out ? out + total : scratch;
        size_t opleft = out ? outsize - total : sizeof scratch;
        size_t before = opleft;
        size_t rc = iconv(cd, &in, &inleft, &op, &opleft);
        total += before - opleft;
        if (rc != (size_t)-1) break;
        if (errno == E2BIG) {
            if (out) return -1;  // the first pass sized the block exactly
            continue;
        }
        if (errno == EINVAL) break;
        return -1;
    }
    // Flush the converter's shift state.
    char* op = out ? out + total : scratch;
    size_t opleft = out ? outsize - total : sizeof scratch;
    size_t before = opleft;
    if (iconv(cd, nullptr, nullptr, &op, &opleft) == (size_t)-1) return -1;
    total += before - opleft;
    *count = total;
    return 0;
}

int tryCandidates(const char* tocode, const char* const* candidates, const char* start, const char* end, char** resultp,
                  size_t* lengthp) {
    int ret = -1;
    for (const char* const* c = candidates; *c; ++c) {
        ret = iconv_string(tocode, *c, start, end, resultp, lengthp);
        if (!(ret < 0 && errno == EILSEQ)) return ret;
    }
    return ret;
}

}  // namespace

int iconv_string(const char* tocode, const char* fromcode, const char* start, const char* end, char** resultp,
                 size_t* lengthp) {
    Converter conv(iconv_open(tocode, fromcode));
    if (conv.cd == (iconv_t)-1) {
        if (errno != EINVAL) return -1;
        // glibc has no auto-detecting decoders: try real encodings in turn.
        static const char* const utf8[] = {"UTF-8", "ISO-8859-1", nullptr};
        static const char* const jp[] = {"ISO-2022-JP-2", "EUC-JP", "SHIFT_JIS", nullptr};
        static const char* const kr[] = {"ISO-2022-KR", "EUC-KR", nullptr};
        if (strcmp(fromcode, "autodetect_utf8") == 0) return tryCandidates(tocode, utf8, start, end, resultp, lengthp);
        if (strcmp(fromcode, "autodetect_jp") == 0) return tryCandidates(tocode, jp, start, end, resultp, lengthp);
        if (strcmp(fromcode, "autodetect_kr") == 0) return tryCandidates(tocode, kr, start, end, resultp, lengthp);
        errno = EINVAL;
        return -1;
    }

    size_t length = 0;
    if (convertPass(conv.cd, start, end, nullptr, 0, &length) < 0) return -1;
    if (lengthp) *lengthp = length;
    if (!resultp) return 0;
    if (length == 0) return 0;

    char* result = static_cast<char*>(*resultp ? realloc(*resultp, length) : malloc(length));
    if (!result) {
        errno = ENOMEM;
        return -1;
    }
    *resultp = result;

    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    size_t written = 0;
    if (convertPass(conv.cd, start, end, result, length, &written) < 0) return -1;
    return 0;
}

int convert_code_euckr2utf8(std::string& source, std::string& destination) {
    // Only a name on the first line (the XML declaration) counts.
    const std::string::size_type lineEnd = source.find('\n');
    static const char* const names[] = {"EUC-KR", "EUCKR", "euc-kr", "euckr"};
    bool euckr = false;
    for (const char* name : names) {
        const std::string::size_type pos = source.find(name);
        if (pos != std::string::npos && (lineEnd == std::string::npos || pos < lineEnd)) {
            source.replace(pos, strlen(name), "utf-8");
            euckr = true;
            break;
        }
    }
    if (euckr)
        IconvString("EUC-KR", "UTF-8", source, destination);
    else
        destination = source;
    return 0;
}
