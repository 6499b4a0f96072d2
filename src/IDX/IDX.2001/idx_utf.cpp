// UTF conversions of the indexer (see idx_utf.h).
#include "idx_utf.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "share/string_util.h"

namespace {

const UTF32 kReplacementMax = 0x10FFFF;
const UTF32 kSurHighStart = 0xD800, kSurHighEnd = 0xDBFF;
const UTF32 kSurLowStart = 0xDC00, kSurLowEnd = 0xDFFF;

const UTF32 kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL, 0x03C82080UL, 0xFA082080UL, 0x82082080UL};

}  // namespace

int IDX_UTF8SeqLen(unsigned char b) {
    if (b < 0xC0) return 1;
    if (b < 0xE0) return 2;
    if (b < 0xF0) return 3;
    if (b < 0xF8) return 4;
    return 1;
}

bool isLegalUTF8(const UTF8* source, int length) {
    if (length < 1 || length > 4) return false;
    const UTF8* srcptr = source + length;
    UTF8 a;
    switch (length) {
        case 4:
            if ((a = (*--srcptr)) < 0x80 || a > 0xBF) return false;
            [[fallthrough]];
        case 3:
            if ((a = (*--srcptr)) < 0x80 || a > 0xBF) return false;
            [[fallthrough]];
        case 2:
            if ((a = (*--srcptr)) > 0xBF) return false;
            switch (*source) {
                case 0xE0:
                    if (a < 0xA0) return false;
                    break;
                case 0xED:
                    if (a > 0x9F) return false;
                    break;
                case 0xF0:
                    if (a < 0x90) return false;
                    break;
                case 0xF4:
                    if (a > 0x8F) return false;
                    break;
                default:
                    if (a < 0x80) return false;
            }
            [[fallthrough]];
        case 1:
            if (*source >= 0x80 && *source < 0xC2) return false;
    }
    if (*source > 0xF4) return false;
    return true;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** srcStart, const UTF8* srcEnd, UTF32** dstStart, UTF32* dstEnd,
                                    ConversionFlags /*flags*/, int* written) {
    ConversionResult result = conversionOK;
    // The count stays in a local until the end: a store through d may
    // alias *written (int and UTF32), which would reload it per character.
    const UTF8* s = *srcStart;
    UTF32* d = *dstStart;
    int count = 0;
    while (s < srcEnd) {
        if (*s < 0x80) {  // ASCII needs no checks
            // Eight at a time where both sides have room for them.
            if (srcEnd - s >= 8 && dstEnd - d >= 8) {
                std::uint64_t w;
                std::memcpy(&w, s, 8);
                if ((w & 0x8080808080808080ull) == 0) {
#if defined(__SSE2__)
                    // Each byte widened to four by interleaving with zeros.
                    const __m128i zero = _mm_setzero_si128();
                    const __m128i half = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)), zero);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi16(half, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4), _mm_unpackhi_epi16(half, zero));
#else
                    for (int k = 0; k < 8; ++k) d[k] = s[k];
#endif
                    s += 8;
                    d += 8;
                    count += 8;
                    continue;
                }
            }
            if (d >= dstEnd) {
                result = targetExhausted;
                break;
            }
            *d++ = *s++;
            ++count;
            continue;
        }
        // A character of three bytes whose lead needs no range of its own
        // for the second byte (all but E0 and ED), or an ED below the
        // surrogates (the Hangul syllables from U+D000): most of the basic
        // plane, with the checks of isLegalUTF8 in a few tests.
        if (*s >= 0xE1 && *s <= 0xEF && srcEnd - s >= 3 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80 &&
            (*s != 0xED || s[1] < 0xA0)) {
            if (d >= dstEnd) {
                result = targetExhausted;
                break;
            }
            *d++ = (UTF32(s[0] & 0x0F) << 12) | (UTF32(s[1] & 0x3F) << 6) | UTF32(s[2] & 0x3F);
            s += 3;
            ++count;
            continue;
        }
        int len = IDX_UTF8SeqLen(*s);
        if (len == 1) {  // stray continuation or invalid lead
            ++s;
            continue;
        }
        if (len > srcEnd - s) {
            // A truncated character at the end; a bad lead byte is skipped alone.
            if (isLegalUTF8(s, static_cast<int>(srcEnd - s)) || srcEnd - s == 1) {
                result = sourceExhausted;
                break;
            }
            ++s;
            continue;
        }
        if (!isLegalUTF8(s, len)) {
            ++s;  // only the lead byte: the bytes after it may start valid text
            continue;
        }
        if (d >= dstEnd) {
            result = targetExhausted;
            break;
        }
        UTF32 ch = 0;
        for (int i = 0; i < len; ++i) {
            ch += *s++;
            if (i + 1 < len) ch <<= 6;
        }
        ch -= kOffsetsFromUTF8[len - 1];
        *d++ = ch;
        ++count;
    }
    *srcStart = s;
    *dstStart = d;
    *written = count;
    return result;
}

int IDX_PutUTF8(UTF32 c, char* out) {
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    if (c < 0x80) {
        o[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c >= kSurHighStart && c <= kSurLowEnd) return 0;
    if (c < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    if (c > kReplacementMax) return 0;
    o[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

ConversionResult ConvertUTF32toUTF8(const UTF32** srcStart, const UTF32* srcEnd, UTF8** dstStart, UTF8* dstEnd,
                                    ConversionFlags flags, int* written) {
    ConversionResult result = conversionOK;
    // Locals throughout: a byte store through d may alias anything.
    const UTF32* s = *srcStart;
    UTF8* d = *dstStart;
    int count = 0;
    while (s < srcEnd) {
        UTF32 ch = *s;
        if (ch < 0x80 && d < dstEnd) {
            *d++ = static_cast<UTF8>(ch);
            ++count;
            ++s;
            continue;
        }
        if (ch >= kSurHighStart && ch <= kSurLowEnd) {
            if (flags == strictConversion) {
                result = sourceIllegal;
                break;
            }
            ch = 0xFFFD;
        }
        if (ch > kReplacementMax) ch = 0xFFFD;
        char tmp[4];
        int n = IDX_PutUTF8(ch, tmp);
        if (n > dstEnd - d) {
            result = targetExhausted;
            break;
        }
        std::memcpy(d, tmp, n);
        d += n;
        count += n;
        ++s;
    }
    *srcStart = s;
    *dstStart = d;
    *written = count;
    return result;
}

ConversionResult ConvertUTF16toUTF32(const UTF16** srcStart, const UTF16* srcEnd, UTF32** dstStart, UTF32* dstEnd,
                                     ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const UTF16* s = *srcStart;
    UTF32* d = *dstStart;
    while (s < srcEnd) {
        const UTF16* old = s;
        UTF32 ch = *s++;
        if (ch >= kSurHighStart && ch <= kSurHighEnd) {
            if (s < srcEnd) {
                UTF32 ch2 = *s;
                if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
                    ch = ((ch - kSurHighStart) << 10) + (ch2 - kSurLowStart) + 0x10000;
                    ++s;
                } else if (flags == strictConversion) {
                    s = old;
                    result = sourceIllegal;
                    break;
                }
            } else {
                s = old;
                result = sourceExhausted;
                break;
            }
        } else if (flags == strictConversion && ch >= kSurLowStart && ch <= kSurLowEnd) {
            s = old;
            result = sourceIllegal;
            break;
        }
        if (d >= dstEnd) {
            s = old;
            result = targetExhausted;
            break;
        }
        *d++ = ch;
    }
    *srcStart = s;
    *dstStart = d;
    return result;
}

size_t IDX_UTF8CutLen(const char* s, size_t len, size_t max) { return StringUtil::Utf8CutLength(s, len, max); }

int IDX_UTF8toUTF32(const char* utf8, UTF32* out, int cap) {
    const UTF8* s = reinterpret_cast<const UTF8*>(utf8);
    UTF32* d = out;
    int n = 0;
    ConvertUTF8toUTF32(&s, s + std::strlen(utf8), &d, out + cap, strictConversion, &n);
    return n;
}

int IDX_UTF32toUTF8(const UTF32* text, int count, char* out, int cap) {
    if (cap <= 0) return 0;
    // With room for three bytes a code point, a text of the basic plane
    // outside the surrogates (nearly every word) is written here as the
    // converter writes it, without its per-character checks; a text with
    // any other code point goes through the converter from its start.
    if (count >= 0 && count <= (cap - 1) / 3) {
        unsigned char* o = reinterpret_cast<unsigned char*>(out);
        int i = 0;
        for (; i < count; ++i) {
            const UTF32 c = text[i];
            if (c < 0x80) {
                // An ASCII code point followed by three more is written four
                // a step: Latin words are ASCII throughout.
                if (i + 4 <= count && (text[i + 1] | text[i + 2] | text[i + 3]) < 0x80) {
                    o[0] = static_cast<unsigned char>(c);
                    o[1] = static_cast<unsigned char>(text[i + 1]);
                    o[2] = static_cast<unsigned char>(text[i + 2]);
                    o[3] = static_cast<unsigned char>(text[i + 3]);
                    o += 4;
                    i += 3;
                    continue;
                }
                *o++ = static_cast<unsigned char>(c);
            } else if (c < 0x800) {
                o[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
                o[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                o += 2;
            } else if (c < kSurHighStart || (c > kSurLowEnd && c < 0x10000)) {
                o[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
                o[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                o[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
                o += 3;
            } else {
                break;
            }
        }
        if (i == count) {
            *o = 0;
            return static_cast<int>(o - reinterpret_cast<unsigned char*>(out));
        }
    }
    const UTF32* s = text;
    UTF8* d = reinterpret_cast<UTF8*>(out);
    int n = 0;
    ConvertUTF32toUTF8(&s, text + count, &d, d + cap - 1, strictConversion, &n);
    out[n] = '\0';
    return n;
}
