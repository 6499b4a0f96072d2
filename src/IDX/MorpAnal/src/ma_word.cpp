// Analysis of words whose prefix the main or user dictionary knows: each
// match, longest first, is tried as the stem and accepted when the rest is
// a particle, an ending, the copula, a predicate-forming suffix or, for an
// irregular or contracted stem, an ending after the base form is restored.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ma_noun_suffix.h"
#include "ma_result.h"

namespace {

const tCONST_RULE JosaConst[12] = {{1, 1, {0x8861, 0, 0}, 1}, {1, 1, {0x89C1, 0, 0}, 2}, {1, 1, {0x9365, 0, 0}, 1},
                                   {1, 1, {0x9DA1, 0, 0}, 1}, {1, 1, {0x9F69, 0, 0}, 1}, {1, 1, {0xA165, 0, 0}, 1},
                                   {1, 1, {0xB461, 0, 0}, 2}, {1, 1, {0xB4A1, 0, 0}, 1}, {1, 1, {0xB5C1, 0, 0}, 1},
                                   {1, 1, {0xB765, 0, 0}, 2}, {1, 1, {0xB769, 0, 0}, 2}, {1, 1, {0xB7A1, 0, 0}, 2}};

constexpr uint16_t kHa = 0xD061, kA = 0xB461, kEo = 0xB4E1, kO = 0xB5A1, kNeo = 0x90E1, kRa = 0x9C61, kGeo = 0x88E1,
                   kSeu = 0xAF61, kReon = 0x9CE5;

bool HasCode(const char* info, unsigned c) {
    for (const char* p = info; *p; ++p)
        if (static_cast<unsigned char>(*p) == c) return true;
    return false;
}
bool FinalIn(uint16_t c, std::initializer_list<int> finals) {
    for (int f : finals)
        if (Jong(c) == f) return true;
    return false;
}

struct Saved {
    uint16_t morph, nmorp;
};
Saved Save() { return Saved{Morpheme_Index, CurResult().nMorp}; }
void Restore(const Saved& s) {
    Morpheme_Index = s.morph;
    CurResult().nMorp = s.nmorp;
}

// The stem morpheme (the one just before Morpheme_Index).
tMORP_ITEM& Stem() { return CurResult().MI[0]; }

void WriteParticle(const uint16_t* w, int L, int J, const JEDIC_RESULT* jr, uint16_t jn) {
    int K = jr[jn - 1].len;
    uint16_t m[kScratch];
    int n = 0;
    if (J) {
        m[n++] = BareJong(w[L - 1]);
        for (int i = 0; i < K - 1; ++i) m[n++] = w[L + i];
    } else {
        for (int i = 0; i < K; ++i) m[n++] = w[L + i];
    }
    char tag[100];
    JosaTag(jr, jn, "J", tag, sizeof tag);
    PutMorph(m, n, tag);
}

int Eomi(uint16_t* w, int n, int f) { return CheckEomi(reinterpret_cast<HANGUL*>(w), uint16_t(n), int16_t(f)); }

// The mediating 으 before an ending: false when the reading is refused.
bool Mediate(const uint16_t* w, int N, int* s, int* f) {
    if (*s + 1 >= N || !IsNgVowel(w[*s + 1], jh::EU)) return true;
    uint16_t e = w[*s + 1];
    if (!HasJong(e)) {
        *s += 1;
        return *s != N - 1;
    }
    if (FinalIn(e, {jh::FN, jh::FR, jh::FB, jh::FM})) {
        *s += 1;
        *f = 1;
        return true;
    }
    return false;
}

}  // namespace

namespace {
// Appends s (n bytes) at tag + len as snprintf(tag + len, cap - len, "%s")
// does: cut to the room left, NUL-terminated; the length it would have had.
int Append(char* tag, int cap, int len, const char* s, int n) {
    if (len < cap) {
        int k = n < cap - len - 1 ? n : cap - len - 1;
        memcpy(tag + len, s, size_t(k));
        tag[len + k] = 0;
    }
    return len + n;
}
}  // namespace

// Called for every particle match, hence no printf.
void JosaTag(const JEDIC_RESULT* res, uint16_t n, const char* prefix, char* tag, int cap) {
    int len = Append(tag, cap, 0, prefix, int(strlen(prefix)));
    if (n == 0) return;
    int K = res[n - 1].len;
    for (int k = int(n) - 1; k >= 0 && len < cap - 4; --k) {
        if (res[k].len != K) continue;
        int v = res[k].info;
        char digits[8];
        int d = sizeof digits;
        unsigned u = v < 0 ? unsigned(-v) : unsigned(v);
        do digits[--d] = char('0' + u % 10);
        while (u /= 10);
        if (v < 0) digits[--d] = '-';
        len = Append(tag, cap, len, digits + d, int(sizeof digits) - d);
    }
}

int CheckJosa(const HANGUL* h_word, uint16_t j_pos, uint16_t jong) {
    if (jong != 0) return 1;
    tCONST_RULE key{1, 1, {h_word[j_pos].j_code, 0, 0}, 0};
    const auto* hit = static_cast<const tCONST_RULE*>(bsearch(&key, JosaConst, 12, sizeof(tCONST_RULE), compare_code0));
    if (!hit || j_pos == 0) return 1;
    uint16_t prev = h_word[j_pos - 1].j_code;
    // 로 follows a final ㄹ as it follows a vowel (파일로, 서울로).
    if (hit->code[0] == 0x9DA1 && Jong(prev) == jh::FR) return 1;
    bool has = HasJong(prev);
    return hit->rule == 1 ? (has ? 0 : 1) : (has ? 1 : 0);
}

namespace {

// Stem classes of the dictionary entries (their tags in Convert_NumInfo).
// Each pair of an irregular class is its adjective and its verb form.
enum StemClass : unsigned {
    kAdverbFirst = 1,
    kAdverbLast = 5,     // mag, mad, maj
    kInterjection = 10,  // ii
    kDeterminerFirst = 20,
    kDeterminerLast = 22,  // mma, mmd
    kPredicateFirst = 50,
    kPredicateLast = 52,  // regular paa, pad, pvg
    kIrregularSFirst = 53,
    kIrregularD = 55,  // ㅅ (53, 54) and ㄷ (55) irregular
    kIrregularB1 = 56,
    kIrregularB2 = 57,  // ㅂ irregular
    kIrregularH1 = 58,
    kIrregularH2 = 59,  // ㅎ irregular
    kIrregularU = 60,   // 우 irregular (푸다)
    kIrregularReo1 = 61,
    kIrregularReo2 = 62,  // 러 irregular
    kIrregularReu1 = 63,
    kIrregularReu2 = 64,  // 르 irregular
    kEuDrop1 = 65,
    kEuDrop2 = 66,  // 으 dropped
    kRieulDrop1 = 67,
    kRieulDrop2 = 68,  // ㄹ dropped
    kContractedFirst = 69,
    kContractedLast = 76,  // contracted stems (해, 와, 워, 여, 왜)
};

// The class of a particle that may follow an adverb.
constexpr signed char kAdverbParticle = 6;

bool InClass(unsigned x, unsigned first, unsigned last) { return x >= first && x <= last; }

// Noun classes that never head a compound: nbn, nbu, nn, npd, npp, pnf.
bool ClosedNounClass(unsigned c) { return c == 30 || c == 31 || c == 36 || c == 37 || c == 38 || c == 41; }

// One dictionary match tried as the stem of the word: the word (its codes
// W, N syllables), the match (L syllables, J when its last syllable was
// taken without its final consonant, X its first class code) and scratch
// for the particle search.
struct Candidate {
    HANGUL* h_word;
    uint16_t* W;
    int N;
    const DIC_RESULT* dic;
    uint16_t dic_n;
    int mi;
    int mode;
    const DIC_RESULT& M;
    int L, J;
    unsigned X;
    JEDIC_RESULT* jr;
    uint16_t& jn;
    bool Whole() const { return L == N && J == 0; }
};

// The word w[from..N) copied to the start of zeroed scratch t.
void CopyRest(uint16_t* t, const uint16_t* W, int from, int N) {
    memset(t, 0, sizeof(uint16_t) * kScratch);
    for (int i = from; i < N; ++i) t[i - from] = W[i];
}

// Adverbs: alone or followed by their particle.
bool AdverbStem(Candidate& c) {
    if (c.Whole()) return true;
    if (c.J != 0 || SearchJosaDic(c.h_word + c.L - 1, uint16_t(c.N - c.L), 0, c.jr, &c.jn) != 1) return false;
    bool accept = false;
    for (uint16_t k = 0; k < c.jn; ++k)
        if (c.jr[k].info == kAdverbParticle) accept = true;
    if (accept) WriteParticle(c.W, c.L, c.J, c.jr, c.jn);
    return accept;
}

// Determiners: alone, or the head of a compound noun (analysed apart).
bool DeterminerStem(Candidate& c) {
    if (c.Whole()) return true;
    if (c.L == 1 && c.dic[c.dic_n - 1].len > 1) return false;
    if (c.N - c.L > 1 && c.J == 0) CheckCompNoun(c.h_word + c.L, uint16_t(c.N - c.L), c.h_word[c.L - 1], uint16_t(c.X));
    return false;
}

// A noun suffix (JUBMI) right after the noun, unless a longer match covers
// it: put as a morpheme, L moved past it. `done` when the word ends there.
bool NounSuffix(Candidate& c, int& L, bool& done) {
    const uint16_t* W = c.W;
    int suffix_i = -1;
    if (IsJubmi(W[L]))
        for (int k = 0; k < 29; ++k)
            if (W[L] == JUBMI[k]) suffix_i = k;
    if (suffix_i >= 0) {
        for (int o = c.mi; o < c.dic_n; ++o)
            if (c.dic[o].jong == 0 && c.dic[o].len == L + 1) suffix_i = -1;
    }
    if (suffix_i < 0) return false;
    PutMorph(&W[L], 1, JUBMI_Info[suffix_i] ? "JUBMISA JN" : "JUBMISA");
    ++L;
    tMORP_ITEM& sm = CurResult().MI[Morpheme_Index - 1];
    if (L == c.N) {
        if (W[L - 1] == kGwa) strcat(sm.info, " J25");
        if (W[L - 1] == kPpun) strcat(sm.info, " J6");
        done = true;
    } else if (L + 1 == c.N && W[L - 1] == kPpun && W[L] == kMan) {
        uint16_t ppunman[2] = {kPpun, kMan};
        SetMorph(sm, ppunman, 2, "J6");
        done = true;
    }
    return true;
}

// A reading of the rest from the noun's last syllable on: 1 accepted, 2
// decided without, else the morphemes it put are taken back.
int TryRest(int r, const Saved& sv, bool& accept, bool& done) {
    if (r == 1)
        accept = done = true;
    else if (r == 2)
        done = true;
    else
        Restore(sv);
    return r;
}

// Nouns: alone, with a suffix, the copula, a predicate-forming suffix or a
// particle; failing those, the head of a compound noun.
bool NounStem(Candidate& c) {
    if (c.Whole()) return true;
    const uint16_t* W = c.W;
    const int N = c.N, J = c.J;
    int L = c.L;
    bool accept = false, done = false, suffix = false;
    uint16_t t[kScratch];
    if (J == 0 && L < N) {
        suffix = NounSuffix(c, L, done);
        accept = done;
    }
    if (!done && J == 0 && L < N) {
        bool ida = IsNgVowel(W[L], jh::I) || (W[L] == kDa && !HasJong(W[L - 1]) && N == L + 1) ||
                   (IsNgVowel(W[L], jh::YEO) && !HasJong(W[L - 1]) && L + 1 < N);
        if (ida) {
            Saved sv = Save();
            CopyRest(t, W, L - 1, N);
            TryRest(CheckIda(reinterpret_cast<HANGUL*>(t), uint16_t(N - L), 0), sv, accept, done);
        }
    }
    if (!done && c.mode != kRestOfCompound && J == 0 && L < N) {
        Saved sv = Save();
        CopyRest(t, W, L - 1, N);
        unsigned cls = HasCode(c.M.info, 34) ? 34 : HasCode(c.M.info, 33) ? 33 : c.X;
        TryRest(VAJubSaProc(reinterpret_cast<HANGUL*>(t), uint16_t(N - L), uint16_t(cls)), sv, accept, done);
    }
    if (!done) {
        if (SearchJosaDic(c.h_word + L - 1, uint16_t(N - L), uint16_t(J), c.jr, &c.jn) == 1 &&
            CheckJosa(c.h_word, uint16_t(L), uint16_t(J))) {
            WriteParticle(W, L, J, c.jr, c.jn);
            accept = done = true;
        }
    }
    if (!done) {
        if (suffix) {
            --Morpheme_Index;
            --L;
            --CurResult().nMorp;
        }
        bool open = false;
        for (const char* p = c.M.info; *p; ++p)
            if (!ClosedNounClass(static_cast<unsigned char>(*p))) open = true;
        if (c.mode != kRestOfCompound && open && L > 1 && N - L > 1 && J == 0)
            CheckCompNoun(c.h_word + L, uint16_t(N - L), c.h_word[L - 1], uint16_t(c.X));
    }
    return accept;
}

// An ending read after the stem with 아/어 restored into t: 1 accepted, 2
// decided without; otherwise the morphemes are taken back to the stem.
int TryRestoredVowel(uint16_t* t, int n, bool& accept, bool& decided, const Saved& sv) {
    int r = Eomi(t, n, 0);
    if (r == 1)
        accept = decided = true;
    else if (r == 2)
        decided = true;
    else {
        Restore(sv);
        CurResult().nMorp = 1;
    }
    return r;
}

// Regular predicates: the ending after the stem, with the mediating 으, a
// vowel 아/어 merged into the stem, a contracted ㅆ, or one of the endings
// that change their first syllable (하여, 오너라, 거라).
bool PredicateStem(Candidate& c) {
    uint16_t* W = c.W;
    const int N = c.N, L = c.L, J = c.J;
    int s = L - 1, f = J;
    bool accept = false, decided = false;
    uint16_t t[kScratch];
    if (L == N && J == 0 && !HasJong(W[N - 1])) {
        decided = true;
        int v = Jung(W[s]);
        if ((v == jh::A && W[s] != kHa) || v == jh::AE) {
            t[0] = W[s];
            t[1] = v == jh::A ? kA : kEo;
            t[2] = 0;
            accept = Eomi(t, 1, 0) == 1;
        }
    } else if (L == N && HasJong(W[s]) && J == 0) {
        decided = true;
    }
    if (!decided && J == 0 && HasJong(W[s]) && Jong(W[s]) != jh::FR) {
        if (!Mediate(W, N, &s, &f)) decided = true;
    }
    if (!decided && s + 1 < N && !HasJong(W[s]) && W[s] != kHa &&
        (Jung(W[s]) == jh::A || Jung(W[s]) == jh::AE || Jung(W[s]) == jh::EO)) {
        bool ok = Jung(W[s]) == jh::A ? IsFirstAEomiChar(W[s + 1]) : IsFirstEoEomiChar(W[s + 1]);
        if (ok) {
            Saved sv = Save();
            memset(t, 0, sizeof t);
            t[0] = W[s];
            t[1] = Jung(W[s]) == jh::A ? kA : kEo;
            for (int i = s + 1; i < N; ++i) t[i - s + 1] = W[i];
            TryRestoredVowel(t, N - s, accept, decided, sv);
        }
    }
    if (!decided && Jong(W[s]) == jh::FSS && f == 1) {
        int v = Jung(W[s]);
        if (v == jh::A || v == jh::AE || v == jh::EO || v == jh::E || v == jh::YEO) {
            Saved sv = Save();
            memset(t, 0, sizeof t);
            t[0] = NoJong(W[s]);
            t[1] = MakeJohab(jh::NG, (v == jh::YEO || v == jh::AE || v == jh::E) ? jh::EO : v, jh::FSS);
            for (int i = s + 1; i < N; ++i) t[i - s + 1] = W[i];
            TryRestoredVowel(t, N - s, accept, decided, sv);
        }
    }
    if (!decided) {
        int changed = -1;
        uint16_t old = 0;
        if (s + 1 < N && W[s] == kHa && IsNgVowel(W[s + 1], jh::YEO))
            changed = s + 1;
        else if (N > s + 2 && W[s] == kO && W[s + 1] == kNeo && W[s + 2] == kRa)
            changed = s + 1;
        else if (N > s + 2 && Jung(W[s]) == jh::A && W[s + 1] == kGeo && W[s + 2] == kRa)
            changed = s + 1;
        if (changed >= 0) {
            old = W[changed];
            if (W[s] == kHa)
                W[changed] = WithJung(old, jh::EO);
            else if (W[s] == kO && old == kNeo)
                W[changed] = kA;
            else
                W[changed] = WithCho(old, jh::NG);
        }
        accept = Eomi(W + s, N - s - 1, f) == 1;
        if (changed >= 0) W[changed] = old;
    }
    return accept;
}

// ㅅ and ㄷ irregular stems.
bool IrregularSDStem(Candidate& c) {
    uint16_t* W = c.W;
    const int N = c.N, L = c.L;
    if (c.Whole() || c.J != 0) return false;
    int ok = c.X == kIrregularD ? D_IrrProc(c.h_word + L - 1, uint16_t(N - L), uint16_t(L))
                                : S_IrrProc(c.h_word + L - 1, uint16_t(N - L), uint16_t(L));
    if (!ok) return false;
    int s = L - 1, f = 0;
    bool go = true;
    if (s + 1 < N && IsNgVowel(W[s + 1], jh::EU)) go = Mediate(W, N, &s, &f);
    return go && Eomi(W + s, N - s - 1, f) == 1;
}

// ㅂ irregular stems, and the 스런 of -스럽다 before a noun.
bool IrregularBStem(Candidate& c) {
    const uint16_t* W = c.W;
    const int N = c.N, L = c.L, J = c.J;
    if (c.Whole()) return false;
    if (J == 1 && N > 2 && L >= 2 && W[L - 2] == kSeu && W[L - 1] == kReon) {
        uint16_t n = 0x8445;
        PutMorph(&n, 1, "E5");
        return true;
    }
    if (J != 0) return false;
    uint16_t t[kScratch];
    memcpy(t, W, sizeof(uint16_t) * size_t(N));
    t[N] = 0;
    uint16_t s = uint16_t(L - 1), f = 0;
    return B_IrrProc(reinterpret_cast<HANGUL*>(t + L - 1), uint16_t(N - L), uint16_t(L), &s, &f) &&
           Eomi(t + s, N - s - 1, f) == 1;
}

// ㅎ irregular stems.
bool IrregularHStem(Candidate& c) {
    const int N = c.N, L = c.L;
    if (c.Whole()) return false;
    uint16_t t[kScratch];
    memcpy(t, c.W, sizeof(uint16_t) * size_t(N));
    t[N] = 0;
    uint16_t s = uint16_t(L - 1), f = 0;
    return H_IrrProc(reinterpret_cast<HANGUL*>(t + L - 1), uint16_t(N - L), uint16_t(L), &s, &f) && s >= 1 &&
           Eomi(t + s - 1, N - s, f) == 1;
}

// 우 irregular (퍼 of 푸다): the stem's vowel and the ending's 어 restored
// in the word itself for the reading, then put back.
bool IrregularUStem(Candidate& c) {
    uint16_t* W = c.W;
    const int N = c.N, L = c.L, J = c.J;
    if (!(Cho(W[L - 1]) == jh::P && Jung(W[L - 1]) == jh::EO && N + 1 < kScratch)) return false;
    uint16_t keep[kScratch];
    memcpy(keep, W, sizeof(uint16_t) * size_t(N + 1));
    tMORP_ITEM& st = Stem();
    st.Morpheme[L - 1].j_code = WithJung(st.Morpheme[L - 1].j_code, jh::U);
    for (int i = N; i > L; --i) W[i] = W[i - 1];
    W[L] = MakeJohab(jh::NG, jh::EO, Jong(W[L - 1]));
    int f = Jong(W[L - 1]) == jh::FSS ? 0 : J;
    bool accept = Eomi(W + L - 1, N - L + 1, f) == 1;
    memcpy(W, keep, sizeof(uint16_t) * size_t(N + 1));
    return accept;
}

// 러 irregular stems: 러 read as 어.
bool IrregularReoStem(Candidate& c) {
    const uint16_t* W = c.W;
    const int N = c.N, L = c.L;
    if (c.Whole()) return false;
    if (L < N && Cho(W[L]) == jh::R && Jung(W[L]) == jh::EO) {
        uint16_t t[kScratch];
        memcpy(t, W, sizeof(uint16_t) * size_t(N));
        t[N] = 0;
        t[L] = WithCho(t[L], jh::NG);
        return Eomi(t + L - 1, N - L, 0) == 1;
    }
    return Eomi(c.W + L - 1, N - L, c.J) == 1;
}

// 르 irregular stems.
bool IrregularReuStem(Candidate& c) {
    const int N = c.N, L = c.L;
    uint16_t t[kScratch];
    memcpy(t, c.W, sizeof(uint16_t) * size_t(N));
    t[N] = 0;
    uint16_t s = uint16_t(L - 1);
    return RUE_IrrProc(reinterpret_cast<HANGUL*>(t + s), uint16_t(N - L), uint16_t(L), &s) && s >= 1 &&
           Eomi(t + s - 1, N - s, 0) == 1;
}

// Stems whose 으 drops before 아/어.
bool EuDropStem(Candidate& c) {
    const int N = c.N, L = c.L;
    uint16_t t[kScratch];
    memset(t, 0, sizeof t);
    memcpy(t, c.W, sizeof(uint16_t) * size_t(N));
    int s = L - 1;
    uint16_t f = uint16_t(c.J), n2 = uint16_t(N);
    return EU_IrrProc(reinterpret_cast<HANGUL*>(t + s), uint16_t(N - s), uint16_t(L), &f, &n2) &&
           Eomi(t + s, n2 - L, 0) == 1;
}

// Stems whose final ㄹ drops before ㄴ, ㅂ, ㅅ and 오: the ㄹ restored in
// the stem morpheme.
bool RieulDropStem(Candidate& c) {
    const uint16_t* W = c.W;
    const int N = c.N, L = c.L, J = c.J;
    if (c.Whole()) return false;
    bool ok = J == 1 ? FinalIn(W[L - 1], {jh::FN, jh::FR, jh::FB})
                     : (L < N && (Cho(W[L]) == jh::N || Cho(W[L]) == jh::B || Cho(W[L]) == jh::S || W[L] == kO));
    if (!ok) return false;
    tMORP_ITEM& st = Stem();
    st.Morpheme[L - 1].j_code = WithJong(st.Morpheme[L - 1].j_code, jh::FR);
    return Eomi(c.W + L - 1, N - L, J) == 1;
}

// Contracted stems: the stem's base syllable (하, 오, 우, 이, 외) and the
// ending's 아/어 restored.
bool ContractedStem(Candidate& c) {
    const uint16_t* W = c.W;
    const int N = c.N, L = c.L;
    const unsigned X = c.X;
    uint16_t last = W[L - 1];
    if (HasJong(last) && Jong(last) != jh::FSS) return false;
    uint16_t stem = 0, vowel = kEo;
    if (X <= 71)
        stem = kHa;
    else if (X == 72 && Jung(last) == jh::WA) {
        stem = MakeJohab(Cho(last), jh::O, 1);
        vowel = kA;
    } else if (X == 72 && Jung(last) == jh::WO)
        stem = MakeJohab(Cho(last), jh::U, 1);
    else if (X == 73 || X == 74)
        stem = MakeJohab(Cho(last), jh::I, 1);
    else if (X == 75 || X == 76)
        stem = MakeJohab(Cho(last), jh::OE, 1);
    if (!stem) return false;
    Stem().Morpheme[L - 1].j_code = stem;
    uint16_t t[kScratch];
    memset(t, 0, sizeof t);
    t[0] = stem;
    t[1] = WithJong(vowel, Jong(last));
    for (int i = L; i < N; ++i) t[i - L + 2] = W[i];
    return Eomi(t, N - L + 1, 0) == 1;
}

// The reading of the word after the stem, by the stem's class.
bool TryStem(Candidate& c) {
    const unsigned X = c.X;
    if (InClass(X, kAdverbFirst, kAdverbLast)) return AdverbStem(c);
    if (X == kInterjection) return c.Whole();
    if (InClass(X, kDeterminerFirst, kDeterminerLast)) return DeterminerStem(c);
    if (IsNoun(X)) return NounStem(c);
    if (InClass(X, kPredicateFirst, kPredicateLast)) return PredicateStem(c);
    if (InClass(X, kIrregularSFirst, kIrregularD)) return IrregularSDStem(c);
    if (X == kIrregularB1 || X == kIrregularB2) return IrregularBStem(c);
    if (X == kIrregularH1 || X == kIrregularH2) return IrregularHStem(c);
    if (X == kIrregularU) return IrregularUStem(c);
    if (X == kIrregularReo1 || X == kIrregularReo2) return IrregularReoStem(c);
    if (X == kIrregularReu1 || X == kIrregularReu2) return IrregularReuStem(c);
    if (X == kEuDrop1 || X == kEuDrop2) return EuDropStem(c);
    if (X == kRieulDrop1 || X == kRieulDrop2) return RieulDropStem(c);
    if (InClass(X, kContractedFirst, kContractedLast)) return ContractedStem(c);
    return false;
}

}  // namespace

int KAnalysisWord(HANGUL* h_word, uint16_t h_word_len, DIC_RESULT* dic, uint16_t dic_n, int mode) {
    MorpResult_Index = 0;
    Morpheme_Index = 0;
    uint16_t* W = Codes(h_word);
    const int N = h_word_len;
    JEDIC_RESULT jr[kMaxJeResults];
    uint16_t jn = 0;
    // The matches longest first.
    for (int mi = int(dic_n) - 1; mi >= 0; --mi) {
        const DIC_RESULT& M = dic[mi];
        int L = M.len, J = M.jong;
        unsigned X = static_cast<unsigned char>(M.info[0]);
        if (L <= 0 || L > N) continue;
        if (mode == kNounsOnly && !IsNoun(X)) continue;
        // The stem as morpheme 0.
        tMORP_RESULT& cur = CurResult();
        cur.nMorp = 1;
        SetMorph(cur.MI[0], W, L, M.info, uint16_t(strlen(M.info)));
        if (J) cur.MI[0].Morpheme[L - 1].j_code = NoJong(W[L - 1]);
        Morpheme_Index = 1;
        Candidate c{h_word, W, N, dic, dic_n, mi, mode, M, L, J, X, jr, jn};
        if (TryStem(c))
            AcceptResult();
        else
            Morpheme_Index = 0;
    }
    return MorpResult_Index > 0 ? 1 : 0;
}
