// Predicate-forming suffixes after a noun (공부+하다, 사용+되다, 자랑+스럽다,
// 평화+롭다, 학생+답다, 맛+있다 ...).
#include <bitset>
#include <cstring>

#include "ma_result.h"

namespace {

// Splits the syllables after a noun into a predicate-forming suffix and its ending. VAJubSaProc
// takes a word whose slot 0 is the noun's last syllable, matches the syllables from slot 1 against
// a table and, if the noun's class allows, passes the hit to a checker. The checker puts the
// suffix's base form as a morpheme and returns what CheckEomi makes of the rest, after expanding
// contracted or irregular forms. Morphemes put before a failed ending are not taken back here, so
// the caller must save the counters and restore them, as NounStem does.
struct tVAJUBSA {
    uint16_t word[5];
    uint16_t len;
};
// The order matters twice: the index is the case number in VAJubSaProc, and the first hit wins.
// Entry 0 must come before entry 13, because kDang less its final is 0x9461, so 당하 would otherwise
// be taken for entry 13.
const tVAJUBSA va_jubsa[19] = {
    {{0x9477, 0xD061}, 2}, {{0x9477, 0xD081}, 2}, {{0xAFA1, 0xC7A1}, 2}, {{0xAFA1, 0xC561}, 2}, {{0xAF61, 0x9CF3}, 2},
    {{0xAF61, 0x9CE1}, 2}, {{0xD061}, 1},         {{0xD081}, 1},         {{0x9641}, 1},         {{0x95E1}, 1},
    {{0x9DB3}, 1},         {{0x9DA1}, 1},         {{0x9473}, 1},         {{0x9461}, 1},         {{0xB7B6}, 1},
    {{0xB4F4}, 1},         {{0x887B}, 1},         {{0xC3A1}, 1},         {{0xC7A1}, 1}};

constexpr uint16_t kHa = 0xD061, kEo = 0xB4E1, kDang = 0x9477, kSi = 0xAFA1, kKi = 0xC7A1, kDoe = 0x9641, kSeu = 0xAF61,
                   kReop = 0x9CF3, kRop = 0x9DB3, kDap = 0x9473, kJi = 0xBBA1, kGi = 0x8BA1, kRo = 0x9DA1;

HANGUL* H(uint16_t* v) { return reinterpret_cast<HANGUL*>(v); }

int Eomi(uint16_t* v, int n, int f) { return CheckEomi(H(v), uint16_t(n), int16_t(f)); }

// [base, 어 with the final of v[1], v[2..m]] and its ending analysis.
int Contracted(const uint16_t* v, int m, uint16_t base) {
    uint16_t t[kScratch];
    memset(t, 0, sizeof t);
    t[0] = base;
    // The final moves to the restored 어: for 했다 with base 하, m is 2 and t becomes 하, 었, 다, the
    // base plus two ending syllables.
    t[1] = WithJong(kEo, Jong(v[1]));
    for (int i = 2; i <= m && i < kScratch - 2; ++i) t[i] = v[i];
    return Eomi(t, m, 0);
}

// Ending analysis after 하 with 여 read as 어 during the call.
int HaEnding(uint16_t* v, int m) {
    int changed = 0;
    uint16_t old = 0;
    if (m >= 2 && IsNgVowel(v[2], jh::YEO)) {
        old = v[2];
        v[2] = WithJung(old, jh::EO);
        changed = 1;
    }
    // A final on v[1] belongs to the ending, hence the flag: 한다 is read from 한 with one syllable
    // left and flag 1.
    int r = Eomi(v + 1, m - 1, HasJong(v[1]) ? 1 : 0);
    if (changed) v[2] = old;
    return r;
}

int CheckHaDa(uint16_t* v, int m) {
    if (Jung(v[1]) == jh::A) {
        // Bare 하 with nothing after it has no ending. 하 with a final ㅆ is refused too, as the past
        // form is 했, which the AE branch takes.
        if ((!HasJong(v[1]) && m < 2) || Jong(v[1]) == jh::FSS) return 0;
        uint16_t h = NoJong(v[1]);
        PutMorph(&h, 1, "HADA");
        return HaEnding(v, m);
    }
    if (Jung(v[1]) == jh::AE) {
        PutMorph(&kHa, 1, "HADA");
        return Contracted(v, m, kHa);
    }
    return 0;
}

int CheckDangHaDa(uint16_t* v, int m) {
    if (Jung(v[1]) == jh::A) {
        if ((!HasJong(v[1]) && m < 2) || Jong(v[1]) == jh::FSS) return 0;
        uint16_t s[2] = {kDang, NoJong(v[1])};
        PutMorph(s, 2, "DANGHADA");
        return HaEnding(v, m);
    }
    if (Jung(v[1]) == jh::AE) {
        uint16_t s[2] = {kDang, kHa};
        PutMorph(s, 2, "DANGHADA");
        return Contracted(v, m, kHa);
    }
    return 0;
}

int CheckDoiDa(uint16_t* v, int m) {
    if (Jung(v[1]) == jh::OE) {
        if (!HasJong(v[1]) && m == 1) return 0;
        uint16_t d = NoJong(v[1]);
        PutMorph(&d, 1, "DOIDA");
        return Eomi(v + 1, m - 1, HasJong(v[1]) ? 1 : 0);
    }
    if (Jung(v[1]) == jh::WAE) {
        PutMorph(&kDoe, 1, "DOIDA");
        return Contracted(v, m, kDoe);
    }
    return 0;
}

int CheckSiKiDa(uint16_t* v, int m) {
    uint16_t s[2] = {kSi, kKi};
    if (Jung(v[1]) == jh::I) {
        if ((!HasJong(v[1]) && m < 2) || Jong(v[1]) == jh::FSS) return 0;
        PutMorph(s, 2, "SIKIDA");
        return Eomi(v + 1, m - 1, HasJong(v[1]) ? 1 : 0);
    }
    // 켜 is 키 + 어, so 시켰다 is read as 키, 었, 다 while the morpheme put is still 시키.
    if (Jung(v[1]) == jh::YEO) {
        PutMorph(s, 2, "SIKIDA");
        return Contracted(v, m, kKi);
    }
    return 0;
}

// ㅂ-irregular suffix syllable (롭, 답, 럽) before 우, 워, 와.
int BIrregular(uint16_t* v, int m, uint16_t stem_len) {
    if (m < 1) return 0;
    uint16_t keep[kScratch];
    // The syllables are copied back after the reading whatever its result, so the caller's word
    // stays as it was.
    memcpy(keep, v, sizeof(uint16_t) * size_t(m + 1));
    uint16_t s = 1, g = 0;
    int r = 0;
    // B_IrrProc may move s, where the ending is read from, and g, its final flag. Without the s <=
    // m test, m - s could go negative and turn into a huge uint16_t length.
    if (B_IrrProc(H(v + 1), uint16_t(m - 1), stem_len, &s, &g) && s <= m) r = Eomi(v + s, m - s, g);
    memcpy(v, keep, sizeof(uint16_t) * size_t(m + 1));
    return r;
}

int CheckSeuRubDa(uint16_t* v, int m) {
    uint16_t s[2] = {kSeu, kReop};
    if (m < 2) return 0;
    // In 스런 at the end of the word the ending is just the final ㄴ, so it is put directly without
    // an ending search.
    if (Jong(v[2]) == jh::FN && m == 2) {
        PutMorph(s, 2, "SRUBDA");
        uint16_t n = BareJong(v[2]);
        PutMorph(&n, 1, "E5");
        return 1;
    }
    PutMorph(s, 2, "SRUBDA");
    if (Jong(v[2]) == jh::FB) return Eomi(v + 2, m - 2, 0);
    // Shifted by one so that slot 1 is the irregular syllable, as BIrregular expects; the stem
    // length 2 counts 스 as well.
    return BIrregular(v + 1, m - 1, 2);
}

int CheckRobDabDa(uint16_t* v, int m, uint16_t syl, const char* tag) {
    PutMorph(&syl, 1, tag);
    if (Jong(v[1]) == jh::FB) return Eomi(v + 1, m - 1, 0);
    return BIrregular(v, m, 1);
}

}  // namespace

int VAJubSaProc(HANGUL* h_word, uint16_t h_word_len, uint16_t cls) {
    uint16_t* w = Codes(h_word);
    int n = h_word_len;
    int found = -1, extra = 0;
    // Every suffix starts with w[1] or, for a one-syllable suffix, with w[1]
    // less its final: most nouns are followed by none of those syllables.
    static const std::bitset<65536> firsts = [] {
        std::bitset<65536> b;
        for (const tVAJUBSA& v : va_jubsa) b.set(v.word[0]);
        return b;
    }();
    if (n < 1 || (!firsts[w[1]] && !firsts[NoJong(w[1])])) return 0;
    for (int i = 0; i < 19 && found < 0; ++i) {
        int k = va_jubsa[i].len;
        if (k > n) continue;
        bool eq = true;
        for (int j = 0; j < k && eq; ++j) eq = w[1 + j] == va_jubsa[i].word[j];
        if (eq) {
            found = i;
            break;
        }
        // The last compared syllable may carry a final of the ending: 한 matches 하 with extra = 1,
        // which lets it pass the bare-suffix tests below even as the last syllable.
        if (HasJong(w[k])) {
            eq = true;
            for (int j = 0; j < k && eq; ++j) eq = (j + 1 == k ? NoJong(w[1 + j]) : w[1 + j]) == va_jubsa[i].word[j];
            if (eq) {
                found = i;
                extra = 1;
            }
        }
    }
    if (found < 0) return 0;
    bool pred = cls == 33 || cls == 34;
    switch (found) {
        case 0:
        case 1:
            // Bare 당하 closing the word has no ending, but entry 1 may close it, since its
            // contracted syllable already holds the ending's 어.
            if (!pred || (found == 0 && n == 2 && extra == 0)) return 0;
            return CheckDangHaDa(w + 1, n - 1);
        case 2:
        case 3:
            if (found == 2 && n == 2 && extra == 0) return 0;
            return CheckSiKiDa(w + 1, n - 1);
        case 4:
        case 5:
            if (!pred || (n == 2 && extra == 0)) return 0;
            return CheckSeuRubDa(w, n);
        case 6:
        case 7:
            if (!pred || (found == 6 && n == 1 && extra == 0)) return 0;
            return CheckHaDa(w, n);
        case 8:
        case 9:
            if (found == 8 && n == 1 && extra == 0) return 0;
            return CheckDoiDa(w, n);
        case 10:
        case 11:
            if (cls != 34 || n <= 1 || HasJong(w[0])) return 0;
            return CheckRobDabDa(w, n, kRop, "ROBDA");
        case 12:
        case 13:
            if (n <= 1) return 0;
            return CheckRobDabDa(w, n, kDap, "DABDA");
        case 14:
        case 15:
        case 16: {
            if (n <= 1) return 0;
            static const char* const kTags[3] = {"ISSDA", "EUBSDA", "GATDA"};
            PutMorph(&va_jubsa[found].word[0], 1, kTags[found - 14]);
            // The mediating 으 is skipped by starting at it: 있으면 has n = 3, so one syllable, 면, is
            // left to read.
            if (IsNgVowel(w[2], jh::EU)) return Eomi(w + 2, n - 2, HasJong(w[2]) ? 1 : 0);
            return Eomi(w + 1, n - 1, 0);
        }
        case 17:
            // Here a single syllable stands for 하 + 지, so it must be the whole rest of the word.
            if (!pred || n != 1 || extra != 0) return 0;
            PutMorph(&kHa, 1, "HADA");
            PutMorph(&kJi, 1, "E3");
            return 1;
        case 18:
            if (cls != 33 || n != 2 || w[2] != kRo) return 0;
            PutMorph(&kHa, 1, "HADA");
            PutMorph(&kGi, 1, "MJUNSUNG");
            PutMorph(&kRo, 1, "J12");
            return 1;
    }
    return 0;
}
