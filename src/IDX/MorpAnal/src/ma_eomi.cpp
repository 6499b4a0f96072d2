// Endings after a predicate stem (auxiliary predicates, pre-final endings,
// nominal endings with particles, final endings) and the copula.
#include <cstring>
#include <initializer_list>

#include "ma_limits.h"
#include "ma_result.h"

namespace {

// Splits the syllables after a stem into ending morphemes, and reads the copula in front of such
// endings. Position 0 of a word buffer holds the syllable before the ending, positions 1 to n hold
// the rest, and a flag tells that the final consonant at position 0 already belongs to the ending.
// CheckEomi tries an auxiliary verb first, running EndingProc on a rebuilt rest, then runs
// EndingProc on the word itself. CheckIda puts the copula and hands the rest to CheckEomi.
// Morphemes go to the shared current analysis, so AuxReading restores its counters before the main
// reading.
struct tPREEOMI {
    uint16_t word[5];
    uint16_t len;
};

// Rows go from longest to shortest because EndingProc stops at the first match: for {0xAFA1,
// 0xB4F6} entry 21 must be met before the one-syllable entry 36.
const tPREEOMI pre_eomi[40] = {{{0xB761, 0xAFA1, 0xB4F6, 0xB4F6, 0x8956}, 5},
                               {{0xAFA1, 0xB4F6, 0xB4F6, 0x8956}, 4},
                               {{0xB761, 0xAD76, 0xB4F6, 0x8956}, 4},
                               {{0xB761, 0xAFA1, 0xB4F6, 0x8956}, 4},
                               {{0xB761, 0xAFA1, 0xB4F6, 0xB4F6}, 4},
                               {{0xAD76, 0xB4F6, 0x8956}, 3},
                               {{0xAFA1, 0xB4F6, 0x8956}, 3},
                               {{0xAFA1, 0xB4F6, 0xB4F6}, 3},
                               {{0xB476, 0xB4F6, 0x8956}, 3},
                               {{0xB4E1, 0xB4A1, 0x8956}, 3},
                               {{0xB4F6, 0xB4F6, 0x8956}, 3},
                               {{0xB576, 0xB4F6, 0x8956}, 3},
                               {{0xB761, 0xAD76, 0x8956}, 3},
                               {{0xB761, 0xAD76, 0xB4F6}, 3},
                               {{0xB761, 0xAFA1, 0x8956}, 3},
                               {{0xB761, 0xAFA1, 0xB4F6}, 3},
                               {{0x9C61, 0x94E1}, 2},
                               {{0xAD76, 0x8956}, 2},
                               {{0xAD76, 0xB4F6}, 2},
                               {{0xAFA1, 0x8956}, 2},
                               {{0xAFA1, 0x94E1}, 2},
                               {{0xAFA1, 0xB4F6}, 2},
                               {{0xB476, 0x8956}, 2},
                               {{0xB476, 0x94E1}, 2},
                               {{0xB476, 0xB4F6}, 2},
                               {{0xB4F6, 0x8956}, 2},
                               {{0xB4F6, 0x94E1}, 2},
                               {{0xB4F6, 0xB4F6}, 2},
                               {{0xB576, 0x8956}, 2},
                               {{0xB576, 0xB4F6}, 2},
                               {{0xB5B3, 0xAFA1}, 2},
                               {{0xB761, 0xAD76}, 2},
                               {{0xB761, 0xAFA1}, 2},
                               {{0x8956}, 1},
                               {{0x94E1}, 1},
                               {{0xAD76}, 1},
                               {{0xAFA1}, 1},
                               {{0xB476}, 1},
                               {{0xB4F6}, 1},
                               {{0xB576}, 1}};
// Index of the row holding kSi alone; it shifts whenever a row is added or removed before it.
constexpr int kSiEntry = 36;

constexpr uint16_t kA = 0xB461, kEo = 0xB4E1, kSi = 0xAFA1, kSyeo = 0xAD61, kYa = 0xB4A1, kSeo = 0xACE1, kDo = 0x95A1,
                   kYo = 0xB661, kGi = 0x8BA1, kHa = 0xD061, kO = 0xB5A1, kI = 0xB7A1, kEot = 0xB4F6, kYeot = 0xB576,
                   kDa = 0x9461, kNeun = 0x9365, kBareM = 0x8451;

bool In(uint16_t c, std::initializer_list<uint16_t> set) {
    for (uint16_t s : set)
        if (c == s) return true;
    return false;
}
bool FinalIn(uint16_t c, std::initializer_list<int> finals) {
    for (int f : finals)
        if (Jong(c) == f) return true;
    return false;
}

// A morpheme of k characters after position p (flag f: it begins with the
// final consonant of v[p]).
void Take(const uint16_t* v, int p, int k, int f, const char* tag) {
    uint16_t m[kScratch];
    int n = 0;
    if (f) {
        m[n++] = BareJong(v[p]);
        for (int i = 1; i < k; ++i) m[n++] = v[p + i];
    } else {
        for (int i = 1; i <= k; ++i) m[n++] = v[p + i];
    }
    PutMorph(m, n, tag);
}

// kMain reads the word itself; kAux reads the rest after an auxiliary verb, where a failed nominal
// reading does not fall back to the ending dictionary.
enum class Mode { kMain, kAux };
// kAbort makes CheckEomi return 0 even if auxiliary readings were accepted, while kFail still lets
// it report them.
enum Outcome { kFail = 0, kComplete = 1, kAbort = 3 };

HANGUL* H(uint16_t* v) { return reinterpret_cast<HANGUL*>(v); }

// Consumes v from the left: p is the last syllable used, and g tells that the final of v[p] still
// waits to start the next morpheme. A pre-final ending comes first, then a nominal ending, then
// the ending dictionary. v may be rewritten, and morphemes put before a failure are not withdrawn
// here.
Outcome EndingProc(uint16_t* v, int m, int g, Mode mode) {
    int p = 0;
    JEDIC_RESULT jr[kMaxJeResults];
    uint16_t jn = 0;
    bool main = mode == Mode::kMain;
    if (g == 0 && m >= 1) {
        int found = -1;
        for (int e = 0; e < 40 && found < 0; ++e) {
            if (pre_eomi[e].len > m) continue;
            bool eq = true;
            for (int i = 0; i < pre_eomi[e].len && eq; ++i) eq = v[1 + i] == pre_eomi[e].word[i];
            if (eq) found = e;
        }
        if (found >= 0) {
            int len = pre_eomi[found].len;
            PutMorph(v + 1, len, "PRE_EOMI");
            p = len;
            if (p == m) return kFail;
            if (found == kSiEntry && v[2] == kA) return main ? kAbort : kFail;
            // The mediating 으 after a closed syllable is no morpheme of its own: it is skipped
            // when open, and when it carries ㄴ, ㄹ, ㅂ or ㅁ that final becomes the start of the
            // ending (g = 1).
            if (p < m && IsNgVowel(v[p + 1], jh::EU) && HasJong(v[p]) && Jong(v[p]) != jh::FR) {
                if (!HasJong(v[p + 1])) {
                    ++p;
                    if (p == m) return kFail;
                } else if (FinalIn(v[p + 1], {jh::FN, jh::FR, jh::FB, jh::FM})) {
                    ++p;
                    g = 1;
                } else {
                    return kFail;
                }
            }
        } else if (Cho(v[1]) == jh::S && Jung(v[1]) == jh::I && HasJong(v[1])) {
            // A closed 시 such as 신 splits into the pre-final ending 시 and an ending that starts
            // with the final, here ㄴ.
            uint16_t si = NoJong(v[1]);
            PutMorph(&si, 1, "PRE_EOMI");
            p = 1;
            g = 1;
        } else if (v[1] == kSyeo && ((m >= 2 && In(v[2], {kYa, kSeo, kDo, kYo})) || (main && m == 1)) &&
                   m + 2 < kScratch) {
            PutMorph(&kSi, 1, "PRE_EOMI");
            p = 1;
            // Undoes the contraction: kSyeo, kYo with m = 2 becomes kSi, kEo, kYo with m = 3.
            // Moving from the right end keeps syllables from being overwritten unread.
            for (int i = m; i >= 2; --i) v[i + 1] = v[i];
            v[1] = kSi;
            v[2] = kEo;
            ++m;
        }
    }
    bool to_ending = false;
    // A final ㅁ is first tried as the nominal ending. Clearing g makes the particle search start
    // with the whole syllable after it.
    if (g == 1 && Jong(v[p]) == jh::FM) {
        g = 0;
        if (p == m) {
            PutMorph(&kBareM, 1, "MJUNSUNG");
            return kComplete;
        }
        if (SearchJosaDic(H(v + p), uint16_t(m - p), 0, jr, &jn) == 1 && CheckJosa(H(v), uint16_t(p + 1), 0)) {
            PutMorph(&kBareM, 1, "MJUNSUNG");
            char tag[100];
            JosaTag(jr, jn, "J", tag, sizeof tag);
            Take(v, p, jr[jn - 1].len, 0, tag);
            return kComplete;
        }
        if (!main) return kFail;
        g = 1;
        to_ending = true;
    }
    // 기 is tried the same way, and a final on it, as in 긴, is offered to the particle search as
    // the particle's first consonant.
    if (!to_ending && g == 0 && p + 1 <= m && Cho(v[p + 1]) == jh::G && Jung(v[p + 1]) == jh::I) {
        ++p;
        g = HasJong(v[p]) ? 1 : 0;
        if (p == m) {
            PutMorph(&kGi, 1, "MJUNSUNG");
            return kComplete;
        }
        if (SearchJosaDic(H(v + p), uint16_t(m - p), uint16_t(g), jr, &jn) == 1 &&
            CheckJosa(H(v), uint16_t(p + 1), uint16_t(g))) {
            PutMorph(&kGi, 1, "MJUNSUNG");
            char tag[100];
            JosaTag(jr, jn, "J", tag, sizeof tag);
            Take(v, p, jr[jn - 1].len, g, tag);
            return kComplete;
        }
        // Gives the syllable back, so that the dictionary search sees it as part of an ending.
        --p;
        g = 0;
        if (!main) return kFail;
        to_ending = true;
    }
    if (!to_ending && !main && p < m && IsNgVowel(v[p + 1], jh::EU) && HasJong(v[p]) && Jong(v[p]) != jh::FR) {
        if (!HasJong(v[p + 1])) {
            ++p;
            if (p == m) return kFail;
        } else if (FinalIn(v[p + 1], {jh::FN, jh::FR, jh::FB, jh::FM})) {
            g = 1;
            ++p;
        } else {
            return kFail;
        }
    }
    if (m - p == 0 && g == 0) return kFail;
    if (SearchEomiDic(H(v + p), uint16_t(m - p), uint16_t(g), jr, &jn) == 1) {
        char tag[100];
        JosaTag(jr, jn, "E", tag, sizeof tag);
        Take(v, p, jr[jn - 1].len, g, tag);
        return kComplete;
    }
    return kFail;
}

// The word after an auxiliary ending, rebuilt for the ending reading: the
// auxiliary verb's last syllable (restored by the verb's category) and the
// rest of the word, in t (tn characters). b: where the rest starts; g: the
// final-consonant flag of the reading; ends: the verb ends the word.
struct AuxRest {
    uint16_t* w;
    int n, b, s, g;
    bool ends;
    uint16_t last;
    // Refers into the current analysis, so the verb must have been put before this object is
    // built.
    tMORP_ITEM& aux;
    uint16_t t[kScratch] = {};
    int tn = 0;

    void Rest(int from) {
        // Stopping two entries early leaves EndingProc room for its one-syllable shift.
        for (int i = from; i <= n && tn < kScratch - 2; ++i) t[tn++] = w[i];
    }
    // The verb morpheme's last syllable.
    void Rewrite(uint16_t code) { aux.Morpheme[s - 1].j_code = code; }
    bool PlainOrSs() const { return !HasJong(last) || Jong(last) == jh::FSS; }
};

// Category 0: a regular verb, with 아/어 merged into its last syllable or a
// contracted ㅆ.
bool RegularAux(AuxRest& a) {
    const uint16_t last = a.last;
    int v = Jung(last);
    bool vowel_ok = (v == jh::A || v == jh::AE || v == jh::EO) && last != kHa && !IsFirstPreEomiChar(last);
    bool next_ok = a.ends || (!a.ends && ((v == jh::A && IsFirstAEomiChar(a.w[a.b])) ||
                                          ((v == jh::AE || v == jh::EO) && IsFirstEoEomiChar(a.w[a.b]))));
    if (a.g == 0 && vowel_ok && next_ok) {
        // One syllable becomes two: 가 before 서 gives 가, 아, 서, and a final, if there is one, goes
        // to the restored vowel.
        a.t[a.tn++] = NoJong(last);
        a.t[a.tn++] = WithJong(v == jh::A ? kA : kEo, Jong(last));
        a.Rest(a.b);
        a.g = 0;
        return true;
    }
    if (a.g == 1 && Jong(last) == jh::FSS) {
        // Vowel harmony picks the restored syllable: 갔 gives 가, 았, while a vowel outside this list
        // gives 었.
        bool bright = v == jh::A || v == jh::YA || v == jh::YAE || v == jh::O || v == jh::WA || v == jh::WAE ||
                      v == jh::OE || v == jh::YO;
        a.t[a.tn++] = NoJong(last);
        a.t[a.tn++] = WithJong(bright ? kA : kEo, jh::FSS);
        a.Rest(a.b);
        a.g = 0;
        return true;
    }
    bool ok = true;
    // With nothing after the verb and no final set aside yet, only a final ㄹ can serve as the
    // ending; g = 1 makes EndingProc read it from t[0].
    if (a.ends && !(a.g == 1 && a.b == a.n + 1)) {
        if (Jong(last) != jh::FR) ok = false;
        a.g = 1;
    }
    a.t[a.tn++] = last;
    a.Rest(a.b);
    return ok;
}

// Categories 1, 2, 4, 5, 6 and 8: contracted verbs (이, 오, 외, 우, 하) with
// their 아/어 restored.
bool ContractedAux(AuxRest& a, int cls) {
    const uint16_t last = a.last;
    if (!a.PlainOrSs() || (cls == 1 && Jong(last) == jh::FSS && a.ends)) return false;
    // The value 1 writes an empty final. For category 2, 봤다 gives the stem 보 and t = 보, 았, 다, so
    // the ㅆ moves to the restored vowel.
    uint16_t syl = cls == 1   ? WithJong(WithJung(last, jh::I), 1)
                   : cls == 2 ? WithJong(WithJung(last, jh::O), 1)
                   : cls == 4 ? WithJong(WithJung(last, jh::OE), 1)
                   : cls == 6 ? kHa
                              : WithJong(WithJung(last, jh::U), 1);
    a.Rewrite(syl);
    a.t[a.tn++] = syl;
    a.t[a.tn++] = WithJong(cls == 2 ? kA : kEo, Jong(last));
    a.Rest(a.b);
    a.g = 0;
    return true;
}

// Category 3: a verb whose final ㄹ dropped before ㄴ, ㅂ, ㅅ or 오.
bool RieulAux(AuxRest& a) {
    const uint16_t* w = a.w;
    if (a.ends && a.g != 1) return false;
    if (a.g == 1 && !FinalIn(a.last, {jh::FN, jh::FR, jh::FB})) return false;
    if (a.g == 0 && !(Cho(w[a.b]) == jh::N || Cho(w[a.b]) == jh::B || Cho(w[a.b]) == jh::S || w[a.b] == kO))
        return false;
    // The ㄹ returns to the morpheme alone. t keeps the written syllable because the ending is
    // matched against the surface form: 드는 is read as 들 with t = 드, 는.
    a.Rewrite(WithJong(a.aux.Morpheme[a.s - 1].j_code, jh::FR));
    a.t[a.tn++] = a.last;
    a.Rest(a.b);
    return true;
}

// Category 7: a ㄷ irregular verb, with the mediating 으.
bool DIrregularAux(AuxRest& a) {
    uint16_t* w = a.w;
    const int n = a.n, b = a.b;
    if (a.ends || !D_IrrProc(H(w + b - 1), uint16_t(n - b), uint16_t(a.s))) return false;
    int q = b - 1;
    // EndingProc does not skip 으 after a final ㄹ, so it is removed here: for 걸으면 q moves onto 으
    // and t becomes 으, 면.
    if (a.g != 1 && q + 1 <= n && IsNgVowel(w[q + 1], jh::EU)) {
        if (!HasJong(w[q + 1])) {
            ++q;
            if (q == n) return false;
        } else if (FinalIn(w[q + 1], {jh::FN, jh::FR, jh::FB, jh::FM})) {
            ++q;
            a.g = 1;
        } else {
            return false;
        }
    }
    a.t[a.tn++] = w[q];
    a.Rest(q + 1);
    return true;
}

// An auxiliary ending (e characters), the auxiliary verb (s characters) of
// category cls, then an ending: each complete reading is one more analysis.
void AuxVerbReading(uint16_t* w, int n, int f, const JEDIC_RESULT& B, int c, uint16_t N0) {
    // c packs two numbers: 23 means category 2 and an auxiliary ending of 3 characters, which
    // leaves B.len - 3 for the verb. Up to 10, c is the length itself.
    int e = c > 10 ? c % 10 : c;
    int s = B.len - e;
    int cls = c / 10;
    if (e < 1 || s < 1) return;
    Take(w, 0, e, f, "BOJOEOMI");
    // With f set, the first character of the ending is the final of w[0], so the verb starts one
    // syllable earlier.
    int b = f == 1 ? e : e + 1;
    if (b + s - 1 > n) return;
    uint16_t stem[kScratch];
    for (int i = 0; i < s; ++i) stem[i] = w[b + i];
    // That final belongs to the following ending, not to the verb.
    if (B.jong == 1) stem[s - 1] = NoJong(stem[s - 1]);
    PutMorph(stem, s, "BOJOYONG");
    b += s;
    AuxRest a{w, n, b, s, B.jong, b > n, w[b - 1], CurResult().MI[Morpheme_Index > 0 ? Morpheme_Index - 1 : 0]};
    bool ok = false;
    switch (cls) {
        case 0: ok = RegularAux(a); break;
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 8: ok = ContractedAux(a, cls); break;
        case 3: ok = RieulAux(a); break;
        case 7: ok = DIrregularAux(a); break;
        default: ok = false;
    }
    if (!ok || a.tn < 1) return;
    uint16_t completed = MorpResult_Index;
    if (EndingProc(a.t, a.tn - 1, a.g, Mode::kAux) == kComplete) {
        if (MorpResult_Index < kMaxAnalyses) {
            CopyHead(completed, N0);
            ++MorpResult_Index;
        } else {
            MaCountCut(kLimAnalyses);
        }
    }
}

// The auxiliary reading of CheckEomi (its step 2).
void AuxReading(uint16_t* w, int n, int f) {
    JEDIC_RESULT br[kMaxJeResults];
    uint16_t bn = 0;
    if (SearchBojoDic(H(w), uint16_t(n), uint16_t(f), br, &bn) != 1 || bn == 0) return;
    const JEDIC_RESULT B = br[bn - 1];
    uint16_t N0 = CurResult().nMorp, M0 = Morpheme_Index;
    int c = static_cast<unsigned char>(B.info);
    if (c == 5) {  // an auxiliary ending alone
        CopyHead(MorpResult_Index, N0);
        Take(w, 0, B.len, f, "BOJOEOMI");
        AcceptResult();
    } else {
        AuxVerbReading(w, n, f, B, c, N0);
    }
    // Whatever was accepted, the main reading must start from the same morpheme position and count
    // as this one did.
    Morpheme_Index = M0;
    CurResult().nMorp = N0;
}

}  // namespace

// Lists the first code of each pre_eomi row and must change with that table; RegularAux uses it to
// leave such syllables unsplit.
int IsFirstPreEomiChar(uint16_t c) {
    return In(c, {0x8956, 0x94E1, 0x9C61, 0xAD76, 0xAFA1, 0xB476, 0xB4E1, 0xB4F6, 0xB576, 0xB5B3, 0xB761});
}
int IsFirstAEomiChar(uint16_t c) { return In(c, {0x95A1, 0x9C61, 0xACE1, 0xB4A1, 0xB661, 0xB861, 0xBBA1, 0xD061}); }
int IsFirstEoEomiChar(uint16_t c) { return In(c, {0x95A1, 0x9C61, 0xA165, 0xACE1, 0xB3A2, 0xB4A1, 0xB661, 0xD061}); }

// Returns 1 when the word itself was read, leaving that analysis open for the caller, 2 when only
// auxiliary readings were accepted, and 0 otherwise. A length of 0 is valid if the final of
// h_word[0] is the whole ending.
int CheckEomi(HANGUL* h_word, uint16_t h_word_len, int16_t first_jong_only) {
    int n = h_word_len, f = first_jong_only;
    if (n == 0 && f == 0) return 0;
    if (n + 2 >= kScratch) return 0;
    uint16_t* w = Codes(h_word);
    uint16_t R0 = MorpResult_Index;
    AuxReading(w, n, f);
    uint16_t keep[kScratch];
    // These n + 2 entries cover w[0] to w[n + 1], the furthest EndingProc writes when it expands
    // kSyeo.
    memcpy(keep, w, sizeof(uint16_t) * size_t(n + 2));
    Outcome r = EndingProc(w, n, f, Mode::kMain);
    memcpy(w, keep, sizeof(uint16_t) * size_t(n + 2));
    if (r == kComplete) return 1;
    if (r == kAbort) return 0;
    return MorpResult_Index > R0 ? 2 : 0;
}

int CheckIda(HANGUL* h_word, uint16_t h_word_len, uint16_t jong) {
    if (jong != 0 || h_word_len == 0) return 0;
    uint16_t* w = Codes(h_word);
    int n = h_word_len;
    int r;
    if (IsNgVowel(w[1], jh::I)) {
        if (!HasJong(w[1]) && n == 1) return 0;
        if (n > 1 && w[2] == kNeun) return 0;
        uint16_t i = NoJong(w[1]);
        PutMorph(&i, 1, "IDA");
        // The 이 becomes position 0 of the new word; for 인 the length is 0 and the flag 1, so ㄴ
        // alone is the ending.
        r = CheckEomi(h_word + 1, uint16_t(n - 1), int16_t(HasJong(w[1]) ? 1 : 0));
    } else if (w[1] == kYeot) {
        PutMorph(&kI, 1, "IDA");
        uint16_t t[kScratch];
        memset(t, 0, sizeof t);
        // The contraction is opened in a local copy: 였다 becomes 이, 었, 다, still n = 2 after
        // position 0, and the caller's word stays as it was.
        t[0] = kI;
        t[1] = kEot;
        for (int k = 2; k <= n && k < kScratch - 2; ++k) t[k] = w[k];
        r = CheckEomi(H(t), uint16_t(n), 0);
    } else if (w[1] == kDa) {
        PutMorph(&kI, 1, "IDA");
        PutMorph(&kDa, 1, "E13");
        return 1;
    } else {
        return 0;
    }
    if (r == 1) return 1;
    if (r == 2) {
        // Steps back to the last accepted analysis so that the caller finds an open one, just as
        // after a result of 1.
        if (MorpResult_Index > 0) --MorpResult_Index;
        return 1;
    }
    return 0;
}
