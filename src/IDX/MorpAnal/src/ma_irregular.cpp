// Irregular predicate stems: the dictionary holds them in the surface form
// that occurs before some endings; these routines restore the base form in
// the stem morpheme and, where needed, the regular ending in the word copy.
#include "ma_result.h"

namespace {
// The stem morpheme: the one just before Morpheme_Index.
HANGUL* StemCodes() {
    tMORP_RESULT& r = CurResult();
    return r.MI[Morpheme_Index > 0 ? Morpheme_Index - 1 : 0].Morpheme;
}
bool Bright(int v) {
    return v == jh::A || v == jh::AE || v == jh::YA || v == jh::YAE || v == jh::O || v == jh::WA || v == jh::WAE ||
           v == jh::OE || v == jh::YO;
}
bool Dark(int v) {
    return v == jh::EO || v == jh::E || v == jh::YEO || v == jh::YE || v == jh::U || v == jh::WO || v == jh::WE ||
           v == jh::WI || v == jh::YU || v == jh::EU || v == jh::UI || v == jh::I;
}
// Sets the final of the stem's last syllable in the morpheme when 아, 어 or 으 follows; h_word stays
// as written, so no position needs moving.
int SetFinalIfVowelAEoEu(HANGUL* h_word, uint16_t n, uint16_t L, int final) {
    if (n < 1 || L < 1) return 0;
    uint16_t c = h_word[1].j_code;
    if (!(IsNgVowel(c, jh::A) || IsNgVowel(c, jh::EO) || IsNgVowel(c, jh::EU))) return 0;
    HANGUL* st = StemCodes();
    st[L - 1].j_code = WithJong(st[L - 1].j_code, final);
    return 1;
}
}  // namespace

int S_IrrProc(HANGUL* h_word, uint16_t n, uint16_t L) { return SetFinalIfVowelAEoEu(h_word, n, L, jh::FS); }
// In 걸어 the ㄹ is replaced, giving the stem 걷.
int D_IrrProc(HANGUL* h_word, uint16_t n, uint16_t L) { return SetFinalIfVowelAEoEu(h_word, n, L, jh::FD); }

int B_IrrProc(HANGUL* h_word, uint16_t n, uint16_t L, uint16_t* s_pos, uint16_t* jong) {
    if (n < 1 || L < 1) return 0;
    uint16_t w0 = h_word[0].j_code, w1 = h_word[1].j_code;
    HANGUL* st = StemCodes();
    if (IsNgVowel(w1, jh::U)) {
        if (n == 1 && !HasJong(w1)) return 0;
        // The 우 stands for the final ㅂ, so the ending starts one syllable later; in 추운 the ㄴ on 운
        // is the ending's first consonant, hence *jong = 1.
        st[L - 1].j_code = WithJong(st[L - 1].j_code, jh::FB);
        *s_pos = uint16_t(*s_pos + 1);
        if (HasJong(w1)) *jong = 1;
        return 1;
    }
    if (IsNgVowel(w1, jh::WA)) {
        // 와 is accepted only after a one-syllable stem like 도 or 고: 도와 becomes 돕 with 아, and
        // WithJung keeps a final, so 도왔 gives 았.
        if (L == 1 && Jung(w0) == jh::O && (Cho(w0) == jh::D || Cho(w0) == jh::G)) {
            st[L - 1].j_code = WithJong(st[L - 1].j_code, jh::FB);
            h_word[1].j_code = WithJung(w1, jh::A);
            return 1;
        }
        return 0;
    }
    if (IsNgVowel(w1, jh::WO)) {
        st[L - 1].j_code = WithJong(st[L - 1].j_code, jh::FB);
        h_word[1].j_code = WithJung(w1, jh::EO);
        return 1;
    }
    return 0;
}

int H_IrrProc(HANGUL* h_word, uint16_t n, uint16_t L, uint16_t* s_pos, uint16_t* jong) {
    if (L < 2) return 0;
    uint16_t x = h_word[0].j_code;
    if (Jung(x) != jh::AE && !HasJong(x) && n == 0) return 0;
    HANGUL* st = StemCodes();
    // Vowel harmony follows the syllable before the last; a neutral 으 or 이 there hands the choice
    // to the one before it, as in 동그래, where 동 makes it bright and gives 동그랗, 아.
    int hv = Jung(st[L - 2].j_code);
    if (L > 2 && (hv == jh::EU || hv == jh::I)) hv = Jung(st[L - 3].j_code);
    bool bright = Bright(hv), dark = !bright && Dark(hv);
    uint16_t& last = st[L - 1].j_code;
    if (Jung(x) == jh::AE) {
        if (Cho(x) == jh::NG) return 0;
        if (bright || dark) {
            // The merged vowel is split: 파랬 gives 파랗 in the stem and 았 in the word.
            last = WithJong(WithJung(last, bright ? jh::A : jh::EO), jh::FH);
            h_word[0].j_code = MakeJohab(jh::NG, bright ? jh::A : jh::EO, Jong(x));
        }
        // ㅆ stays with the restored vowel; another final is reported as the start of the ending.
        if (HasJong(x) && Jong(x) != jh::FSS) *jong = 1;
        return 1;
    }
    if (Jung(x) == jh::YAE || Jung(x) == jh::YE) {
        if (Cho(x) != jh::NG) return 0;
        if (bright || dark) {
            // 하얘 gives 하얗 and 아, 허예 gives 허옇 and 어.
            last = WithJong(WithJung(last, bright ? jh::YA : jh::YEO), jh::FH);
            h_word[0].j_code = WithJung(x, bright ? jh::A : jh::EO);
        }
        if (HasJong(x) && Jong(x) != jh::FSS) *jong = 1;
        return 1;
    }
    if (!HasJong(x)) return 0;
    // No vowel was merged: in 파란 the ㄴ begins the ending, so *jong is set and the position moves
    // past this syllable.
    last = WithJong(last, jh::FH);
    *jong = 1;
    *s_pos = uint16_t(*s_pos + 1);
    return 1;
}

int RUE_IrrProc(HANGUL* h_word, uint16_t /*n*/, uint16_t L, uint16_t* /*s_pos*/) {
    if (L <= 1) return 0;
    HANGUL* st = StemCodes();
    // For 몰라 the stem becomes 모르, and the word's 라 becomes 아.
    st[L - 2].j_code = NoJong(st[L - 2].j_code);
    st[L - 1].j_code = 0x9F61;  // 르
    h_word[0].j_code = WithCho(h_word[0].j_code, jh::NG);
    return 1;
}

int EU_IrrProc(HANGUL* h_word, uint16_t n, uint16_t L, uint16_t* jong, uint16_t* new_len) {
    uint16_t x = h_word[0].j_code;
    if (L < 1 || !(!HasJong(x) || Jong(x) == jh::FSS) || n + 1 >= kScratch) return 0;
    HANGUL* st = StemCodes();
    st[L - 1].j_code = WithJung(st[L - 1].j_code, jh::EU);
    *jong = 0;
    // Shifting from the right keeps a syllable from being overwritten before it is moved.
    for (int i = n; i >= 2; --i) h_word[i] = h_word[i - 1];
    // For 썼 the stem becomes 쓰 and 었 is inserted as a syllable of its own, so *new_len grows by
    // one.
    h_word[1].j_code = MakeJohab(jh::NG, Jung(x), Jong(x));
    *new_len = uint16_t(*new_len + 1);
    return 1;
}
