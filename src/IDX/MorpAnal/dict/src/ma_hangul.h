// Character codes and the first-character slots of the analyser.
//
// A HANGUL is one 16-bit code: published Johab for syllables (bit 15 set,
// initial bits 10-14, vowel 5-9, final 0-4; fills 1, 2, 1), the analyser's
// own codes for separate jamo (final-only 0x8440 + final, medial-only
// 0x8401 + vowel << 5), an ASCII letter or digit as its byte in both halves.
// Every dictionary is divided into 2437 slots by the first character:
// jamo 0-50, KS X 1001 syllables 51-2400, 'A'-'Z' 2401-2426, '0'-'9'
// 2427-2436. The conversion flags are process-global (single-threaded).
#pragma once

#include <cstdint>

union HANGUL {
    uint16_t j_code;
    struct {
        uint16_t jong : 5, jung : 5, cho : 5, sign : 1;
    } j_han;
    struct {
        uint8_t low, high;
    } j_hl;
};
using JO_CHAR = HANGUL;
static_assert(sizeof(HANGUL) == 2);

union H_CHAR {
    uint16_t code;  // high byte is the first byte (가 0xB0A1)
    struct {
        uint8_t low, high;
    } hl;
};

constexpr int kDicSlots = 2437;
constexpr int kNoSlot = 50000;

// Johab field values used by the analysis routines.
namespace jh {
constexpr int kChoFill = 1, kJungFill = 2, kJongNone = 1;
constexpr int G = 2, N = 4, D = 5, R = 7, M = 8, B = 9, S = 11, NG = 13, J = 14, P = 19, H = 20;  // initials
constexpr int A = 3, AE = 4, YA = 5, YAE = 6, EO = 7, E = 10, YEO = 11, YE = 12, O = 13, WA = 14, WAE = 15, OE = 18,
              YO = 19, U = 20, WO = 21, WE = 22, WI = 23, YU = 26, EU = 27, UI = 28, I = 29;  // vowels
constexpr int FG = 2, FN = 5, FD = 8, FR = 9, FM = 17, FB = 19, FS = 21, FSS = 22, FH = 29;   // finals
}  // namespace jh

inline int Cho(uint16_t c) { return (c >> 10) & 0x1F; }
inline int Jung(uint16_t c) { return (c >> 5) & 0x1F; }
inline int Jong(uint16_t c) { return c & 0x1F; }
inline bool IsHan(uint16_t c) { return (c & 0x8000) != 0; }
inline bool HasJong(uint16_t c) { return Jong(c) != jh::kJongNone; }
inline uint16_t MakeJohab(int cho, int jung, int jong) { return uint16_t(0x8000 | (cho << 10) | (jung << 5) | jong); }
inline uint16_t WithJong(uint16_t c, int jong) { return uint16_t((c & ~0x1F) | jong); }
inline uint16_t WithJung(uint16_t c, int jung) { return uint16_t((c & ~(0x1F << 5)) | (jung << 5)); }
inline uint16_t WithCho(uint16_t c, int cho) { return uint16_t((c & ~(0x1F << 10)) | (cho << 10)); }
inline uint16_t NoJong(uint16_t c) { return WithJong(c, jh::kJongNone); }
// The bare final consonant of a syllable (ㄴ alone is 0x8445).
inline uint16_t BareJong(uint16_t c) { return uint16_t(0x8440 | Jong(c)); }
// Initial ㅇ with the given vowel (이, 입, 있 ... for vowel ㅣ).
inline bool IsNgVowel(uint16_t c, int jung) { return IsHan(c) && Cho(c) == jh::NG && Jung(c) == jung; }

// Flags of the last text MakeHanBuf converted.
extern uint16_t is_HanJa, is_AlPha, is_DiGit;

// KS X 1001 text to codes; slot of the first character in head_idx. Number
// of codes, 0 when the text does not convert. han_buf holds one code per
// character (at most `cap`; longer text does not convert).
int MakeHanBuf(const char* hangul_str, HANGUL* han_buf, uint16_t* head_idx, int cap = 1 << 30);
// Plain conversion: letters keep their case; Hanja and symbols fail (0).
int Wan2Jo(const char* str, HANGUL* han_buf, int cap = 1 << 30);
uint16_t Hj2HgProc(H_CHAR* han_char);
uint16_t GetNoJongIndex(uint16_t header_index);
int GetJosaHeaderIndex(uint16_t one_char);
int GetEomiHeaderIndex(uint16_t one_char);
int GetBojoHeaderIndex(uint16_t one_char);
int GetTailHeaderIndex(uint16_t one_char);
