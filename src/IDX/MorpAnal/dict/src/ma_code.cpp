// Conversions between KS X 1001 text and the analyser's codes.
#include <cctype>

#include "ma_codetables.h"
#include "ma_hangul.h"

// Turns KS X 1001 text into the analyser's 16-bit codes, one HANGUL per character, and maps
// characters to dictionary slots. MakeHanBuf and Wan2Jo both step through a string with
// ConvertOne, which looks Korean characters up in the generated tables. MakeHanBuf also records in
// three process-wide flags which kinds of character it met, so the next call overwrites them.
uint16_t is_HanJa = 0, is_AlPha = 0, is_DiGit = 0;

namespace {
// Returns 1 for a letter, 2 digit, 3 syllable or jamo, 4 Hanja, 0 if not convertible. Slots: jamo
// 0-50, syllables 51-2400, letters 2401-2426, digits 2427-2436.
int ConvertOne(const unsigned char* s, int* used, HANGUL* out, int* slot, bool upper, bool hanja) {
    unsigned char c = s[0];
    *used = 1;
    if (c < 0x80) {
        if (isalpha(c)) {
            unsigned char u = upper ? static_cast<unsigned char>(toupper(c)) : c;
            // The byte fills both halves: 'A' becomes 0x4141.
            out->j_code = uint16_t(u << 8 | u);
            *slot = toupper(c) + 2336;
            return 1;
        }
        if (isdigit(c)) {
            out->j_code = uint16_t(c << 8 | c);
            *slot = c + 2379;
            return 2;
        }
        return 0;
    }
    unsigned char d = s[1];
    // A lead byte right before the terminator is refused, so callers never step past it.
    if (d == 0) return 0;
    *used = 2;
    if (c >= 0xB0 && c <= 0xC8 && d >= 0xA1 && d <= 0xFE) {
        // Rows hold 94 codes: 0xB0A2 gives i = 1, slot 52.
        int i = (c - 0xB0) * 94 + (d - 0xA1);
        out->j_code = conv_tbl[i][1];
        *slot = i + 51;
        return 3;
    }
    if (c == 0xA4 && d >= 0xA1 && d <= 0xD3) {
        uint16_t code = cnvt_tbl_jaso[d - 0xA1][1];
        if (!code) return 0;
        out->j_code = code;
        *slot = d - 0xA1;
        return 3;
    }
    if (hanja && c >= 0xCA && c <= 0xFD && d >= 0xA1 && d <= 0xFE) {
        H_CHAR h;
        h.code = uint16_t(c << 8 | d);
        Hj2HgProc(&h);
        int i = (h.hl.high - 0xB0) * 94 + (h.hl.low - 0xA1);
        // The reading must be one of the 2350 syllables to index conv_tbl.
        if (i < 0 || i >= 2350) return 0;
        out->j_code = conv_tbl[i][1];
        *slot = i + 51;
        return 4;
    }
    return 0;
}
}  // namespace

int MakeHanBuf(const char* hangul_str, HANGUL* han_buf, uint16_t* head_idx, int cap) {
    is_HanJa = is_AlPha = is_DiGit = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(hangul_str);
    int n = 0;
    while (*s) {
        if (n >= cap) return 0;
        int used = 0, slot = 0;
        int kind = ConvertOne(s, &used, &han_buf[n], &slot, true, true);
        if (kind == 0) return 0;
        if (kind == 1) is_AlPha = 1;
        if (kind == 2) is_DiGit = 1;
        if (kind == 4) is_HanJa = 1;
        // Only the first character sets the slot; an empty string leaves *head_idx unwritten.
        if (n == 0) *head_idx = uint16_t(slot);
        ++n;
        s += used;
    }
    return n;
}

// Unlike MakeHanBuf, keeps letter case, rejects Hanja and leaves the flags alone. More than cap
// characters also gives 0.
int Wan2Jo(const char* str, HANGUL* han_buf, int cap) {
    const auto* s = reinterpret_cast<const unsigned char*>(str);
    int n = 0;
    while (*s) {
        if (n >= cap) return 0;
        int used = 0, slot = 0;
        if (ConvertOne(s, &used, &han_buf[n], &slot, false, false) == 0) return 0;
        ++n;
        s += used;
    }
    return n;
}

uint16_t Hj2HgProc(H_CHAR* han_char) {
    int hi = han_char->hl.high, lo = han_char->hl.low;
    if (hi < 0xCA || hi > 0xFD || lo < 0xA1 || lo > 0xFE) return 0;
    han_char->code = HanjaTbl[(hi - 0xCA) * 94 + (lo - 0xA1)];
    return 1;
}

uint16_t GetNoJongIndex(uint16_t header_index) {
    if (header_index < 51 || header_index > 2400) return 0;
    return NoJongIdx[header_index - 51];
}

int GetTailHeaderIndex(uint16_t one_char) {
    // These bounds match jo2wan's 20342 entries; doubled ASCII codes fall below them and give -1.
    if (one_char < 0x8442 || one_char > 0xD3B7) return -1;
    const uint16_t* e = jo2wan[one_char - 0x8442];
    return e[1] ? e[2] : -1;
}
int GetJosaHeaderIndex(uint16_t one_char) { return GetTailHeaderIndex(one_char); }
int GetEomiHeaderIndex(uint16_t one_char) { return GetTailHeaderIndex(one_char); }
int GetBojoHeaderIndex(uint16_t one_char) { return GetTailHeaderIndex(one_char); }
