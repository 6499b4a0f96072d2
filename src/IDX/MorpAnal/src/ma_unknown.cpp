// Analysis of words whose stem no dictionary knows: the end of the word is
// matched against the noun-tail and predicate-tail dictionaries (stored
// reversed), noun readings are scored with the boundary frequencies, and
// the whole word as an unknown noun ("nuk") is always the last reading.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ma_codetables.h"
#include "ma_literal.h"
#include "ma_limits.h"
#include "ma_result.h"

namespace {

constexpr double kFreqScale = 17923452.0;
// Also the number of analyses that ITF_MA_RESULT can hold.
constexpr int kUkMax = 20;
// Checked with ">", so the noun pass stops at 14 readings. The predicate pass starts no pattern
// once 14 exist, and a pattern adds at most two, so it ends at 15 or fewer and fits the 20 slots.
constexpr int kStopAfter = 13;

struct MORPHEME {
    char Morp[128];
    char Tag[128];
};
struct UK_MORP_RES {
    tMORP_RESULT UK_MorpResult[kUkMax];
    uint16_t MorpRes_num;
};
// from and to are the first and last reading in the scratch table, both included. A tail that
// added nothing has to = from - 1, and the copy loop then skips it.
struct TAIL_PROB {
    double P;
    int from, to;
};

// Stem syllables of the irregular readings (ㅂ, 르, 으, ㅅ, ㄷ).
constexpr const char kIrrB[] =
    "가 거 겨 고 구 기 까 꺼 꼬 나 내 누 다 더 도 두 따 떠 라 러 려 로 리 마 매 미 벼 뵈 사 서 쉬 스 쑤 여 오 자 "
    "저 주 짜 쩌 쭈 추 타 터 호";
constexpr const char kIrrR[] =
    "가 거 고 구 그 까 꼬 끄 나 너 노 누 느 니 다 더 도 두 드 들 떠 마 머 모 무 미 버 부 비 빠 사 살 서 소 스 써 "
    "쏘 쓰 아 어 여 우 으 "
    "이 저 조 주 쩌 크 터 트 파 푸 허";
constexpr const char kIrrEu[] = "가 거 꺼 나 너 떠 라 러 빠 뻐 써 아 커 터 파 퍼";
constexpr const char kIrrS[] = "그 끄 나 무 부 이 자 저 지";
constexpr const char kIrrD[] = "걸 결 길 눌 달 들 물 불 실 컬";
struct IrregularLists {
    std::array<uint16_t, ma_literal::CountWords(kIrrB)> b =
        ma_literal::SyllablesOf<ma_literal::CountWords(kIrrB)>(kIrrB);
    std::array<uint16_t, ma_literal::CountWords(kIrrR)> r =
        ma_literal::SyllablesOf<ma_literal::CountWords(kIrrR)>(kIrrR);
    std::array<uint16_t, ma_literal::CountWords(kIrrEu)> eu =
        ma_literal::SyllablesOf<ma_literal::CountWords(kIrrEu)>(kIrrEu);
    std::array<uint16_t, ma_literal::CountWords(kIrrS)> s =
        ma_literal::SyllablesOf<ma_literal::CountWords(kIrrS)>(kIrrS);
    std::array<uint16_t, ma_literal::CountWords(kIrrD)> d =
        ma_literal::SyllablesOf<ma_literal::CountWords(kIrrD)>(kIrrD);
};
constexpr IrregularLists kIrregular{};
constexpr const IrregularLists& Irr() { return kIrregular; }

template <std::size_t N>
bool In(const std::array<uint16_t, N>& set, uint16_t c) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

// Splits "text/tag+text/tag" into morphemes and returns their number, at most cap. An empty string
// still counts as one empty morpheme. A second "/" inside a tag is kept as text.
int ParseMorpStr(const char* str, MORPHEME* morps, int cap) {
    int n = 0, len = 0;
    bool in_tag = false;
    morps[0].Morp[0] = morps[0].Tag[0] = 0;
    for (const char* p = str; *p && n < cap; ++p) {
        char* dst = in_tag ? morps[n].Tag : morps[n].Morp;
        // A byte with the high bit opens a two-byte character, which is copied as a pair so that
        // it is never cut in half. The limit of 125 leaves room for both bytes and the NUL.
        if (static_cast<unsigned char>(*p) & 0x80) {
            if (len < 125 && p[1]) {
                dst[len++] = p[0];
                dst[len++] = p[1];
                dst[len] = 0;
            }
            if (p[1]) ++p;
        } else if (*p == '/' && !in_tag) {
            in_tag = true;
            len = 0;
            morps[n].Tag[0] = 0;
        } else if (*p == '+') {
            ++n;
            in_tag = false;
            len = 0;
            if (n < cap) morps[n].Morp[0] = morps[n].Tag[0] = 0;
        } else if (len < 126) {
            dst[len++] = *p;
            dst[len] = 0;
        }
    }
    return n < cap ? n + 1 : cap;
}

// The number after the last "&". The dictionaries write whole numbers,
// read here directly (exact below 2^53, as atof gives them); any other
// text goes to atof.
double Frequency(const char* content) {
    const char* amp = strrchr(content, '&');
    if (!amp) return 0.0;
    uint64_t v = 0;
    int digits = 0;
    for (const char* p = amp + 1; *p; ++p, ++digits) {
        // Fifteen digits stay below 2^53; a sixteenth sends the text to atof.
        if (*p < '0' || *p > '9' || digits == 15) return atof(amp + 1);
        v = v * 10 + uint64_t(*p - '0');
    }
    return digits ? double(v) : atof(amp + 1);
}

// Patterns of a content text (the part before "&").
int Patterns(const char* content, char pats[][260], int cap) {
    // Works on a copy because strtok_r writes into its input. A content of "이/jcs_이/jp&120" gives
    // the patterns "이/jcs" and "이/jp"; the 120 is left to Frequency.
    char buf[260];
    strncpy(buf, content, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    if (char* amp = strrchr(buf, '&')) *amp = 0;
    int n = 0;
    char* save = nullptr;
    for (char* t = strtok_r(buf, "_", &save); t && n < cap; t = strtok_r(nullptr, "_", &save)) strcpy(pats[n++], t);
    return n;
}

// Hands out the next slot without counting it. The caller raises MorpRes_num once the reading is
// complete, so a failed one is simply overwritten by the next.
tMORP_RESULT* NewAnalysis(UK_MORP_RES& out) {
    if (out.MorpRes_num >= kUkMax) {
        MaCountCut(kLimAnalyses);
        return nullptr;
    }
    tMORP_RESULT* r = &out.UK_MorpResult[out.MorpRes_num];
    r->nMorp = 0;
    return r;
}
void AddMorph(tMORP_RESULT* r, const uint16_t* codes, int n, const char* tag) {
    if (r->nMorp < kMaxMorphemes) SetMorph(r->MI[r->nMorp++], codes, n, tag);
}
// False means the text gave no codes; the caller then drops the whole reading.
bool AddText(tMORP_RESULT* r, const MORPHEME& m) {
    HANGUL buf[64];
    int n = Wan2Jo(m.Morp, buf, 40);
    if (n == 0) return false;
    AddMorph(r, Codes(buf), n, m.Tag);
    return true;
}

// Turns each pattern of one matched tail into readings. In mode 1 the tail follows an unknown
// noun; in mode 2 its first syllable still belongs to the predicate stem, wholly or in part. The
// tail must be shorter than the word, because the syllable before it is read.
int SaveUnknownMARes(UK_MORP_RES& out, const uint16_t* w, int n, const TAILDIC_RESULT& t, const char* content,
                     int mode) {
    int L = t.len;
    char pats[32][260];
    int np = Patterns(content, pats, 32);
    MORPHEME morps[32];
    if (mode == 1) {
        uint16_t first = w[n - L], stem_last = w[n - L - 1];
        if (first == 0xACE1 || first == 0x89A1 || first == 0x9C61) return 0;              // 서 고 라
        if (stem_last == 0xB761 || stem_last == 0xA361 || stem_last == 0x99A1) return 0;  // 으 므 또
        if (L == 1 && w[n - 1] == 0x9461 && n > 3) return 0;                              // 다
        for (int p = 0; p < np; ++p) {
            int nm = ParseMorpStr(pats[p], morps, 32);
            // A refused particle ends the work on this tail; readings already added from earlier
            // patterns stay.
            if (morps[0].Tag[0] == 'j' && !CheckJosa(reinterpret_cast<const HANGUL*>(w), uint16_t(n - L), 0)) return 0;
            tMORP_RESULT* r = NewAnalysis(out);
            if (!r) return 1;
            AddMorph(r, w, n - L, "nuk");
            bool ok = true;
            for (int k = 0; k < nm && ok; ++k) ok = AddText(r, morps[k]);
            if (ok) ++out.MorpRes_num;
            if (out.MorpRes_num > kStopAfter) return 1;
        }
        return 1;
    }
    // T is the tail's first syllable and S2 the one after it. F, set below, is the first syllable
    // of the pattern's ending, and comparing it with S2 shows whether T is a plain stem syllable
    // or has merged with the ending.
    uint16_t T = w[n - L];
    uint16_t S2 = L > 1 ? w[n - L + 1] : 0;
    for (int p = 0; p < np && out.MorpRes_num < kStopAfter + 1; ++p) {
        char* bar = strchr(pats[p], '|');
        if (!bar) continue;
        *bar = 0;
        const char* stem_tag = pats[p];
        int nm = ParseMorpStr(bar + 1, morps, 32);
        HANGUL fb[64];
        if (Wan2Jo(morps[0].Morp, fb, 40) == 0) return 0;
        uint16_t F = fb[0].j_code;
        // A single syllable has no S2 to compare with, so such tails give no predicate reading.
        if (L == 1) continue;
        // The stem is the syllables before the tail plus, when with_t is set, tcode in place of T.
        auto reading = [&](int with_t, uint16_t tcode) {
            tMORP_RESULT* r = NewAnalysis(out);
            if (!r) return;
            uint16_t stem[kScratch];
            int sn = 0;
            for (int i = 0; i < n - L; ++i) stem[sn++] = w[i];
            if (with_t) stem[sn++] = tcode;
            AddMorph(r, stem, sn, stem_tag);
            bool ok = true;
            for (int k = 0; k < nm && ok; ++k) ok = AddText(r, morps[k]);
            if (ok) ++out.MorpRes_num;
        };
        bool f_aeo = F == 0xB461 || F == 0xB4E1 || F == 0xB476 || F == 0xB4F6;  // 아 어 았 었
        // The ending starts right after T, so T is kept as it stands. Irregular stems add a second
        // reading: 지 before 어 also gives 짓, and 걸 before 어 also gives 걷.
        if (S2 == F) {
            reading(1, T);
            if (f_aeo) {
                if (In(Irr().s, T))
                    reading(1, WithJong(T, jh::FS));
                else if (In(Irr().d, T))
                    reading(1, WithJong(T, jh::FD));
            }
            // An ending that starts with ㄴ may follow a dropped ㄹ: 노 before 니 also gives 놀.
            if ((Cho(F) == jh::N || F == 0x8445) && In(Irr().r, T)) reading(1, WithJong(T, jh::FR));
            continue;
        }
        // Here T has merged with the ending, and the vowel is undone: 봐서 with F = 아 gives the stem
        // 보. The final consonant is removed as well, since it belongs to the ending. The test for
        // 퍼 before 어 must stay ahead of the Irr().eu test: 퍼 is in that list too and would become
        // 프 instead of 푸.
        int v = Jung(T);
        if (v == jh::WA && IsNgVowel(F, jh::A))
            reading(1, WithJong(WithJung(T, jh::O), 1));
        else if (v == jh::WO && IsNgVowel(F, jh::EO))
            reading(1, WithJong(WithJung(T, jh::U), 1));
        else if (v == jh::YEO && IsNgVowel(F, jh::EO))
            reading(1, WithJong(WithJung(T, jh::I), 1));
        else if (Cho(T) == jh::NG && v == jh::WAE && IsNgVowel(F, jh::EO))
            reading(1, WithJong(WithJung(T, jh::OE), 1));
        else if (F == 0x8445 || F == 0x8449 || F == 0x8451 || F == 0x8453) {
            // The ending is a bare final consonant. 은 or 을 is an ending as a whole, so 먹을까 keeps
            // just 먹 as its stem; otherwise the consonant is taken off, and 갈 gives 가.
            if (Cho(T) == jh::NG && v == jh::EU && HasJong(T))
                reading(0, 0);
            else
                reading(1, NoJong(T));
        } else if ((T == 0xD081 && F == 0xB4E1) || (T == 0xD096 && F == 0xB4F6))
            reading(1, 0xD061);
        else if ((T == 0xCCE1 && F == 0xB4E1) || (T == 0xCCF6 && F == 0xB4F6))
            reading(1, 0xCE81);
        else if (In(Irr().eu, NoJong(T)))
            reading(1, WithJong(WithJung(T, jh::EU), 1));
        else if (!In(Irr().b, T))
            reading(1, T);
        else {
            // Stems whose ㅂ turned into a vowel: 도와 with F = 아 gives 돕, 추워 with F = 어 gives 춥, and
            // 추운 gives 춥 by its second syllable alone. A listed T that fits none of the three adds
            // no reading.
            bool wa = (S2 == 0xB5C1 || S2 == 0xB5D6) && (v == jh::O || v == jh::A) && (F == 0xB461 || F == 0xB476);
            bool wo = (S2 == 0xB6A1 || S2 == 0xB6B6) && (v == jh::O || v == jh::A || v == jh::U || v == jh::EO) &&
                      (F == 0xB4E1 || F == 0xB4F6);
            bool u = S2 == 0xB685 || S2 == 0xB689 || S2 == 0xB681 || S2 == 0xB5A1;
            if (wa || wo || u) reading(1, WithJong(T, jh::FB));
        }
    }
    return 1;
}

void CopyMorpResult(const UK_MORP_RES& r) {
    for (uint16_t k = 0; k < r.MorpRes_num; ++k) {
        if (MorpResult_Index >= kMaxAnalyses) {
            MaCountCut(kLimAnalyses);
            break;
        }
        CopyResult(MorpResult[MorpResult_Index++], r.UK_MorpResult[k]);
    }
}

// Sorts the highest score first; qsort leaves the order of equal scores open.
int compare_prob(const void* a, const void* b) {
    double pa = static_cast<const TAIL_PROB*>(a)->P, pb = static_cast<const TAIL_PROB*>(b)->P;
    return pa > pb ? -1 : pa < pb ? 1 : 0;
}

}  // namespace

int CopyMorpResultToMAResult(ITF_MA_RESULT* ma) {
    ma->MARes_num = 0;
    for (uint16_t a = 0; a < MorpResult_Index && a < 20; ++a) {
        const tMORP_RESULT& r = MorpResult[a];
        ITF_MORP_RESULT& o = ma->IMR[a];
        o.nMorp = 0;
        for (uint16_t m = 0; m < r.nMorp && m < 32; ++m) {
            const tMORP_ITEM& it = r.MI[m];
            ITF_MORP_ITEM& oi = o.MI[o.nMorp++];
            int len = ConvertJo2Wan(it.Morpheme, MorphLen(it), oi.Morpheme);
            (void)len;
            oi.info[0] = 0;
            // With ninfo 1 a single byte is a class number and a longer text a tag name; otherwise
            // each byte is a class number, so the bytes 32 and 34 become "ncn ncps".
            if (it.ninfo == 1 && strlen(it.info) <= 1) {
                Convert_NumInfo(static_cast<unsigned char>(it.info[0]), oi.info);
            } else if (it.ninfo == 1) {
                Convert_StrInfo(it.info, oi.info);
            } else {
                for (const char* p = it.info; *p; ++p) {
                    char one[8];
                    Convert_NumInfo(static_cast<unsigned char>(*p), one);
                    size_t n = strlen(oi.info);
                    // The 2 stands for the blank and the NUL. With 27 characters present a
                    // three-letter tag still fits; a four-letter one ends the list.
                    if (n + strlen(one) + 2 > sizeof oi.info) break;
                    if (n) strcat(oi.info, " ");
                    strcat(oi.info, one);
                }
            }
        }
        ma->MARes_num = uint16_t(a + 1);
    }
    return 1;
}

// Scores the noun tails, keeps the readings of the best two, adds predicate readings when the best
// score is low, and appends the results to MorpResult. The word must have at least one syllable
// and at most kScratch, because its last syllable is read and rev holds no more.
int KAnalysisUnknownWord(HANGUL* h_word, uint16_t h_word_len, ITF_MA_RESULT* ma_result) {
    const uint16_t* w = Codes(h_word);
    int n = h_word_len;
    HANGUL rev[kScratch];
    for (int i = 0; i < n; ++i) rev[i] = h_word[n - 1 - i];
    int slot = GetTailHeaderIndex(w[n - 1]);
    // Static tables are shared between calls, so two calls must not overlap; the counters are
    // reset here each time.
    static UK_MORP_RES scratch, out;
    scratch.MorpRes_num = out.MorpRes_num = 0;
    TAILDIC_RESULT tr[kMaxTailResults];
    uint16_t tn = 0;
    TAIL_PROB cand[kMaxTailResults];
    int nc = 0;
    char content[260];
    SearchTAILDic(rev, uint16_t(n), slot, tr, &tn, 1);
    // If the last match covers the whole word, no stem is left and the noun pass is skipped,
    // shorter matches included.
    if (tn > 0 && tr[tn - 1].len < n) {
        // Goes from the last match back to the first, so the limit on readings cuts off the
        // matches found first.
        for (int k = int(tn) - 1; k >= 0; --k) {
            int L = tr[k].len;
            // The two syllables around the boundary, reversed like the dictionary: 학교에서 with the
            // tail 에서 gives 에, 교.
            HANGUL pair[2] = {h_word[n - L], h_word[n - L - 1]};
            TAILDIC_RESULT br[kMaxTailResults];
            uint16_t bn = 0;
            double bfreq = 0;
            if (SearchTAILDic(pair, 2, GetTailHeaderIndex(pair[0].j_code), br, &bn, 3) && bn > 0) {
                GetTAILContent(br[0].InfoStart, br[0].InfoLen, content, 3);
                bfreq = Frequency(content);
            }
            // Reuses the buffer of the boundary text, so bfreq must be taken before this. The
            // score and the readings below both need the tail's own text.
            GetTAILContent(tr[k].InfoStart, tr[k].InfoLen, content, 1);
            // The product with 0.7 makes the division a floating one. A tail of 2 in a word of 4
            // scores 0.35 by its length alone.
            double P = 0.7 * L / n + 0.2 * (Frequency(content) / kFreqScale) + 0.1 * (bfreq / kFreqScale);
            int from = scratch.MorpRes_num;
            SaveUnknownMARes(scratch, w, n, tr[k], content, 1);
            cand[nc++] = TAIL_PROB{P, from, int(scratch.MorpRes_num) - 1};
            if (scratch.MorpRes_num > kStopAfter) break;
        }
    }
    qsort(cand, size_t(nc), sizeof(TAIL_PROB), compare_prob);
    for (int c = 0; c < nc && c < 2; ++c)
        for (int a = cand[c].from; a <= cand[c].to; ++a) {
            if (out.MorpRes_num >= kUkMax) {
                MaCountCut(kLimAnalyses);
                break;
            }
            CopyResult(out.UK_MorpResult[out.MorpRes_num++], scratch.UK_MorpResult[a]);
        }
    double best = nc > 0 ? cand[0].P : 0.0;
    // With negligible frequencies, a one-syllable tail scores about 0.23 in a word of 3 and 0.175
    // in a word of 4, so only the longer word goes on to the predicate tails.
    if (best <= 0.18) {
        SearchTAILDic(rev, uint16_t(n), slot, tr, &tn, 2);
        if (tn > 0 && tr[tn - 1].len < n) {
            for (int k = int(tn) - 1; k >= 0; --k) {
                GetTAILContent(tr[k].InfoStart, tr[k].InfoLen, content, 2);
                // Writes straight into out, behind the noun readings and without a score.
                SaveUnknownMARes(out, w, n, tr[k], content, 2);
            }
        }
    }
    if (out.MorpRes_num >= kUkMax) {
        MaCountCut(kLimAnalyses);  // the whole word takes the last reading's place
        out.MorpRes_num = kUkMax - 1;
    }
    tMORP_RESULT& whole = out.UK_MorpResult[out.MorpRes_num++];
    whole.nMorp = 0;
    AddMorph(&whole, w, n, "nuk");
    CopyMorpResult(out);
    // The caller may pass null when MorpResult is enough. The copy starts at the first analysis of
    // MorpResult, not at the ones added here.
    if (ma_result) CopyMorpResultToMAResult(ma_result);
    return 1;
}
