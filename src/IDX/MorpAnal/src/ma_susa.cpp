// Numerals with unit nouns (삼천개, 이백여명, 몇십명, 열두주일 ...): a fixed
// table of number words, a fixed table of unit nouns, and the remainder
// analysis for what follows them.
#include <algorithm>
#include <array>
#include <cstring>

#include "ma_literal.h"
#include "ma_result.h"

namespace {

using ma_literal::Word;

// info holds the three digits in front of a row's colon in kSusaRows, or 108 for the indefinite
// words. CheckSusa branches on it to decide which number word may follow and whether 여 may.
struct tSUSAWORD {
    Word jStr;     // Johab codes
    int16_t info;  // kind of the number word
};
struct tUNITNOUN {
    Word jStr;
    uint16_t idx;  // 1: unit noun followed by a bound noun (split after the first syllable)
};

// The native numeral 70 is 일흔 (the form 이른 is an adjective, "early").
constexpr const char* kSusaRows[] = {
    "101:구 사 삼 십 오 육 이 일 칠 팔",
    "102:넷 다섯 둘 마흔 서른 셋 쉰 스물 아홉 아흔 여덟 여든 여섯 열 예순 일흔 일곱 하나",
    "103:네 두 세 한",
    "104:넉냥 넉달 넉대 넉동 넉섬 넉자 넉잔 넉장 넉점 넉집 닷냥 닷동 닷되 닷말 석냥 석달 "
    "석대 석되 석섬 석자 석잔 석장 석점 석집",
    "105:너댓 너덧 너더댓 네댓 네다섯 대여섯 두세 두셋 두어 두엇 두서너 두서넛 서너 스무 "
    "열댓 예닐곱 일고여덟 첫 한두 한둘",
    "106:수만 수백 수십 수억 수조 수천 수십만 수백만 수천만",
    "107:만 백 억 조 천"};
// SusaSearch starts one row past the sorted part, so 수, the first word here, is not matched by
// itself. Reordering the three words would change which one is skipped.
constexpr const char kIndefinite[] = "수 몇 여러";

constexpr const char kUnits[] =
    "가락 가래 가리 가마 가지 가치 갑 개 개국 개당 개동 개비 개소 개월 개조 개종 개층 개팀 개피 건 건당 겹 고개 관 "
    "교시 구 구경 "
    "국 군데 권 그람 그램 그루 근 급 기 기가 기가비트 기편 길 끗 끼 나노 나노초 냥 년 년간 년경 년대 년도 년전 노트 놈 "
    "닢 다인 단 "
    "달 달라 달러 대 덩이 데시벨 도 돈 돌 동 동이 되 되들이 두 드럼 등 땀 떨기 라운드 량 럭스 롤 루 루블 루타 룩스 리 "
    "리터 마 마디 "
    "마력 마르크 마리 마이크론 마일 마지기 말 매 메가 메가비트 메모리 면 명 모 몰 뭇 미리 미크론 미터 밀리 밀리리터 "
    "밀리미터 밀리초 "
    "밉스 바이트 박 발 발짝 방울 배 배럴 번 번가 번째 번홀 벌 베크렐 보 볼트 부 분 분발 불 불록 비트 빛 뼘 사이클 삭 "
    "살 석 섬 세 "
    "세기 세트 센치 센트 센티 센티미터 속 손 송이 수 술 승 시 시경 실링 쌈 쌍 씩 아름 억대 엔 온스 옴 옴큼 와트 움큼 "
    "웅큼 원 월 월달 "
    "위 위권 이닝 인당 인용 인치 일 일간 일경 일자 일치 입방미터 잎 자 작 장 전 점 접 정보 제 제곱미터 조 족 종 주 "
    "주년 주일 줄 줄기 "
    "줌 즈음 지경 질 집 짝 째 쪽 차 채 척 첩 초 촉 촌 축 층 치 칸 캐럿 커트 컵 켜 켤레 크로네 클론 키로 킬로 킬로그램 "
    "킬로미터 "
    "킬로와트 타 타레 타스 테라 톤 톨 통 파운드 판 퍼센트 펜스 편 평 평방 평방미터 포 포기 포인 폭 푼 푼어치 프랑 피트 "
    "필 필지 할 해 "
    "해리 헥타아르 호 호기 호실 홉 환 회";
// MakeTables gives idx 1 to a unit of kUnits that is repeated here. A word added here alone has no
// effect, because the unit rows are built from kUnits.
constexpr const char kSplitUnits[] =
    "개국 개당 개동 개소 개조 개종 개층 개팀 건당 기편 년간 년경 년대 년전 되들이 발짝 번가 번째 번홀 분발 시경 억대 "
    "월달 위권 인당 "
    "인용 일간 일경 일자 일치 푼어치 호기 호실";

constexpr uint16_t kI = 0xB7A1, kYeo = 0xB561, kGi = 0x8BA1, kGa = 0x8861, kNyeon = 0x9165, kDo = 0x95A1,
                   kDong = 0x95B7, kJu = 0xBA81, kIl = 0xB7A9, kBareR = 0x8449, kSip = 0xAFB3,
                   kMyeot = 0xA179;  // 십 몇

// row + 4 steps over the three digits and the colon, so the kind is not counted as a word. The sum
// also marks where the indefinite rows begin.
constexpr std::size_t kSortedCount = [] {
    std::size_t n = 0;
    for (const char* row : kSusaRows) n += ma_literal::CountWords(row + 4);
    return n;
}();
constexpr std::size_t kSusaCount = kSortedCount + ma_literal::CountWords(kIndefinite);
constexpr std::size_t kUnitCount = ma_literal::CountWords(kUnits);

// The tables are made by the compiler: a worker's first Korean word finds
// them ready, and every process shares them as read-only data.
struct Tables {
    std::array<tSUSAWORD, kSusaCount> susa{};  // rows 0..89 sorted, then 수, 몇, 여러
    // Binary search is valid below this index; the rows from here on are appended after the sort.
    int sorted = int(kSortedCount);
    std::array<tUNITNOUN, kUnitCount> units{};
    // First syllables of the number words: most words start with none of them.
    std::array<uint64_t, 65536 / 64> susa_first{};
    // The upper ten bits of the code pick the 64-bit word and the lower six the bit: 0xB7A1 is bit
    // 33 of word 734.
    constexpr bool First(uint16_t c) const { return (susa_first[c >> 6] >> (c & 63)) & 1; }
};

constexpr Tables MakeTables() {
    Tables t;
    std::size_t n = 0;
    for (const char* row : kSusaRows) {
        const int kind = (row[0] - '0') * 100 + (row[1] - '0') * 10 + (row[2] - '0');
        ma_literal::ForEachWord(row + 4, [&](const Word& w) { t.susa[n++] = tSUSAWORD{w, int16_t(kind)}; });
    }
    // Johab and KS X 1001 both order syllables as the Korean alphabet does.
    const auto susa_key = [](const tSUSAWORD& r) -> const Word& { return r.jStr; };
    ma_literal::StableSort(t.susa, kSortedCount, susa_key);
    // Added after the sort, so these rows stay behind the sorted ones; n runs on from
    // kSortedCount.
    ma_literal::ForEachWord(kIndefinite, [&](const Word& w) { t.susa[n++] = tSUSAWORD{w, 108}; });
    const auto split = ma_literal::WordsOf<ma_literal::CountWords(kSplitUnits)>(kSplitUnits);
    n = 0;
    ma_literal::ForEachWord(kUnits, [&](const Word& w) {
        uint16_t idx = 0;
        // Two words are equal when neither sorts before the other. 개당 stands in the split list and
        // gets 1; 개월 does not and keeps 0.
        for (const Word& s : split)
            if (!ma_literal::Less(s, w) && !ma_literal::Less(w, s)) idx = 1;
        t.units[n++] = tUNITNOUN{w, idx};
    });
    const auto unit_key = [](const tUNITNOUN& r) -> const Word& { return r.jStr; };
    ma_literal::StableSort(t.units, kUnitCount, unit_key);
    // Covers the appended rows as well. Without the bit for 몇, SusaSearch would turn such a word
    // away before it looked at the indefinite rows.
    for (const tSUSAWORD& row : t.susa) t.susa_first[row.jStr.code[0] >> 6] |= uint64_t{1} << (row.jStr.code[0] & 63);
    return t;
}

constexpr Tables kTables = MakeTables();

constexpr const Tables& T() { return kTables; }

bool Prefix(const Word& s, const uint16_t* w, int n) { return ma_literal::IsPrefix(s, w, n); }

// Rows of the number-word table that are prefixes of w (table order); 1, or
// 2 for the indefinite 몇 and 여러, or 0.
int SusaSearch(const uint16_t* w, int n, int* rows, int* nrows) {
    const Tables& t = T();
    *nrows = 0;
    if (n <= 0 || !t.First(w[0])) return 0;
    // Rows of one first syllable are contiguous in the sorted part.
    auto first = std::lower_bound(t.susa.begin(), t.susa.begin() + t.sorted, w[0],
                                  [](const tSUSAWORD& row, uint16_t c) { return row.jStr.code[0] < c; });
    // Callers take the last row collected, so the sort order decides between 열 and 열댓 when a word
    // begins with 열댓.
    for (int r = int(first - t.susa.begin()); r < t.sorted && t.susa[size_t(r)].jStr.code[0] == w[0]; ++r)
        if (Prefix(t.susa[size_t(r)].jStr, w, n) && *nrows < 128) rows[(*nrows)++] = r;
    if (*nrows) return 1;
    for (int r = t.sorted + 1; r < int(t.susa.size()); ++r)
        if (Prefix(t.susa[size_t(r)].jStr, w, n)) {
            rows[(*nrows)++] = r;
            return 2;
        }
    return 0;
}

// Builds analyses in res[*count]. Begin clears the slot, Add appends to it and End makes it count,
// so a slot without End is reused by the next Begin. Once 100 analyses are complete, the three
// methods do nothing.
struct Out {
    tMORP_RESULT* res;
    uint16_t* count;
    void Begin() {
        if (*count < kMaxAnalyses) res[*count].nMorp = 0;
    }
    void Add(const uint16_t* codes, int n, const char* tag) {
        if (*count >= kMaxAnalyses) return;
        tMORP_RESULT& r = res[*count];
        if (r.nMorp < kMaxMorphemes) SetMorph(r.MI[r.nMorp++], codes, n, tag);
    }
    void End() {
        if (*count < kMaxAnalyses) ++*count;
    }
};

// A view into the caller's word, not a copy. CheckSusa moves end forward as it joins number words;
// w[end] may be read only while end < N.
struct Numeral {
    const uint16_t* w;
    int N;
    int end;  // syllables of the numeral
};

// Writes [numeral] [여] [unit (split)] into the current analysis.
void WriteUnitHead(Out& o, const Numeral& num, bool yeo, const uint16_t* unit, int ulen, int split) {
    o.Add(num.w, num.end, "SUSA");
    if (yeo) o.Add(&kYeo, 1, "PRE_UNIT");
    // 개당 becomes 개 as UNIT and 당 as a bound noun; a one-syllable unit has nothing to split off.
    if (split == 1 && ulen > 1) {
        o.Add(unit, 1, "UNIT");
        // A one-byte tag is a class number, not a name; Convert_NumInfo spells class 30 as "nbn".
        static const char kBound[2] = {30, 0};
        o.Add(unit + 1, ulen - 1, kBound);
    } else {
        o.Add(unit, ulen, "UNIT");
    }
}

// The unit step after the numeral; `yeo_ok` when the 여 rule applies.
int UnitStep(Out& o, const Numeral& num, bool yeo_ok, bool allow_fallback) {
    const uint16_t* w = num.w;
    int N = num.N;
    int pos = num.end;
    // 이백여명 has end 2, so 여 is stepped over and the unit search starts at 명. num.end itself stays
    // put, which lets the fallback below read 여 as part of the rest.
    bool yeo = yeo_ok && pos < N && w[pos] == kYeo;
    if (yeo) ++pos;
    uint16_t split = 0;
    int ulen = pos < N ? SusaUnitSearch(reinterpret_cast<const HANGUL*>(w + pos), N - pos, &split) : 0;
    // The unit closes the word: 삼천개 has end 2 and a unit of length 1, which makes N = 3, and gives
    // 삼천 SUSA + 개 UNIT.
    if (ulen > 0 && pos + ulen == N) {
        const uint16_t* u = w + pos;
        o.Begin();
        WriteUnitHead(o, num, yeo, u, ulen, split);
        o.End();
        // These four units can also be a one-syllable unit with a particle or the copula, so a
        // second analysis is added: 기+가 and 동+이 with J1, 년+도 with J6, 주+일 with the copula.
        if (ulen == 2) {
            bool gi_ga = u[0] == kGi && u[1] == kGa, dong_i = u[0] == kDong && u[1] == kI;
            bool nyeon_do = u[0] == kNyeon && u[1] == kDo, ju_il = u[0] == kJu && u[1] == kIl;
            if (gi_ga || dong_i || nyeon_do || ju_il) {
                o.Begin();
                o.Add(w, num.end, "SUSA");
                if (yeo) o.Add(&kYeo, 1, "PRE_UNIT");
                o.Add(u, 1, "UNIT");
                if (gi_ga || dong_i)
                    o.Add(u + 1, 1, "J1");
                else if (nyeon_do)
                    o.Add(u + 1, 1, "J6");
                else {
                    // 일 (0xB7A9) without its final consonant is 이 (0xB7A1), the copula; the ㄹ
                    // taken off follows as an ending of its own. 열두주일 thus also reads 열두 + 주 + 이 +
                    // ㄹ.
                    uint16_t i = NoJong(u[1]);
                    o.Add(&i, 1, "IDA");
                    o.Add(&kBareR, 1, "E5");
                }
                o.End();
            }
        }
        return 1;
    }
    if (ulen > 0) {
        // The head is completed before the rest is known to be readable. If the rest fails, the
        // count goes back to this value and the head is dropped.
        uint16_t saved = *o.count;
        o.Begin();
        WriteUnitHead(o, num, yeo, w + pos, ulen, split);
        o.End();
        HANGUL rest[kScratch];
        int rn = N - pos - ulen;
        for (int i = 0; i < rn; ++i) rest[i].j_code = w[pos + ulen + i];
        // The unit's final consonant is passed on because the rest is read as if it followed a
        // noun with that ending. The readings of the rest stay in MorpResult and are not added to
        // o.
        if (TopicMorpAnal(rest, uint16_t(rn), kAfterNumeral, Jong(w[pos + ulen - 1]))) return 1;
        *o.count = saved;
    }
    if (!allow_fallback) return 0;
    // The unit reading failed, so the rest starts again right after the numeral and includes 여 and
    // the unit. It is tried as what may follow a noun, then as a noun of its own; o receives the
    // numeral alone.
    HANGUL rest[kScratch];
    int rn = N - num.end;
    for (int i = 0; i < rn; ++i) rest[i].j_code = w[num.end + i];
    if (TopicMorpAnal(rest, uint16_t(rn), kAfterNumeral, Jong(w[num.end - 1])) ||
        TopicMorpAnal(rest, uint16_t(rn), kNounsOnly, 1)) {
        o.Begin();
        o.Add(w, num.end, "SUSA");
        o.End();
        return 1;
    }
    return 0;
}

int LongestDicWord(const uint16_t* w, int N) {
    // The copy holds kScratch syllables, so N must not exceed that.
    HANGUL copy[kScratch];
    for (int i = 0; i < N; ++i) copy[i].j_code = w[i];
    return TopicMorpAnal(copy, uint16_t(N), kLongestMatch, 1);
}

// Joins number words from the left until none fits, then hands the remainder to UnitStep. Mode 2
// starts from a row of the sorted table, mode 3 from 몇 or 여러. nrows must be at least 1, since the
// last row is the starting word.
int CheckSusa(const uint16_t* w, int N, int mode, const int* rows, int nrows, Out& o) {
    const Tables& t = T();
    const tSUSAWORD& first = t.susa[size_t(rows[nrows - 1])];
    Numeral num{w, N, int(first.jStr.len)};
    if (mode == 3) {
        if (num.end >= N) return 0;
        if (w[0] == kMyeot) {
            // 십 has kind 101, not 107, so it needs its own test. 몇십명 moves end from 1 to 2 and
            // stops at 명, which UnitStep then takes as the unit.
            for (;;) {
                int r[128], nr = 0;
                if (num.end < N && w[num.end] == kSip) {
                    num.end += 1;
                    continue;
                }
                if (SusaSearch(w + num.end, N - num.end, r, &nr) == 1 && t.susa[size_t(r[nr - 1])].info == 107) {
                    num.end += int(t.susa[size_t(r[nr - 1])].jStr.len);
                    continue;
                }
                break;
            }
        }
        // 몇십 with nothing behind it gives no analysis: in this mode a unit is required, and the
        // fallback is switched off too.
        if (num.end >= N) return 0;
        return UnitStep(o, num, false, false);
    }
    int kind = first.info;
    for (;;) {
        if (num.end >= N) {
            if (N == 1 && w[0] == kI) return 0;
            o.Begin();
            o.Add(w, N, "SUSA");
            o.End();
            return 1;
        }
        if (kind == 103 || kind == 105 || kind == 106) {
            // A one-syllable numeral gives way when the dictionary knows a longer word at the
            // start of this one.
            if (num.end == 1 && LongestDicWord(w, N) > 1) return 0;
            return UnitStep(o, num, kind == 105, true);
        }
        // Words such as 석달 already contain their unit, so no unit is looked for; what follows must
        // be readable as the rest after a noun.
        if (kind == 104) {
            HANGUL rest[kScratch];
            int rn = N - num.end;
            for (int i = 0; i < rn; ++i) rest[i].j_code = w[num.end + i];
            if (!TopicMorpAnal(rest, uint16_t(rn), kAfterNumeral, Jong(w[num.end - 1]))) return 0;
            o.Begin();
            o.Add(w, num.end, "SUSA");
            o.End();
            return 1;
        }
        int r[128], nr = 0;
        if (!SusaSearch(w + num.end, N - num.end, r, &nr)) {
            if (num.end == 1) {
                // 이 is taken as a numeral only when another number word follows it.
                if (w[0] == kI) return 0;
                if (LongestDicWord(w, N) > 1) return 0;
            }
            return UnitStep(o, num, kind == 107, true);
        }
        // A match of 몇 or 여러 continues the numeral too: 십몇명 gives 십몇 SUSA + 명 UNIT.
        const tSUSAWORD& row = t.susa[size_t(r[nr - 1])];
        int k = row.info;
        // Kinds 101 and 102 do not mix, and a 103 word does not follow a 107 word. In 열이 the
        // numeral stops at 열, and 이 is left for UnitStep to read.
        if ((k == 101 && kind == 102) || (k == 102 && kind == 101) || (k == 103 && kind == 107))
            return UnitStep(o, num, kind == 107, true);
        // Each pass adds at least one syllable, so the loop ends at N at the latest.
        num.end += int(row.jStr.len);
        kind = k;
    }
}

}  // namespace

// Returns the syllable count of the matched unit, or 0. idx is written only on a match, so the
// caller must set it beforehand, as UnitStep does.
int SusaUnitSearch(const HANGUL* hword, int hword_len, uint16_t* idx) {
    const Tables& t = T();
    const uint16_t* w = Codes(hword);
    if (hword_len <= 0) return 0;
    // Every unit that is a prefix of w starts with w[0]: the last of them in
    // table order lies in the contiguous run of that first syllable.
    auto less = [](const tUNITNOUN& u, uint16_t c) { return u.jStr.code[0] < c; };
    auto run = std::lower_bound(t.units.begin(), t.units.end(), w[0], less);
    size_t lo = size_t(run - t.units.begin()), hi = lo;
    while (hi < t.units.size() && t.units[hi].jStr.code[0] == w[0]) ++hi;
    // The test compares r before lowering it, so the body starts at hi - 1 and an empty run is
    // skipped. Going backwards meets 개월 before 개.
    for (size_t r = hi; r-- > lo;) {
        if (Prefix(t.units[r].jStr, w, hword_len)) {
            *idx = t.units[r].idx;
            return int(t.units[r].jStr.len);
        }
    }
    return 0;
}

// The count is cleared first, so each early return leaves an empty result. word serves as a length
// check only: fewer than two bytes is refused.
int CheckSusaWord(HANGUL* hword, int hword_len, const char* word, tMORP_RESULT* out, uint16_t* count) {
    *count = 0;
    if (!word || strlen(word) < 2 || hword_len <= 0) return 0;
    int rows[128], nrows = 0;
    int r = SusaSearch(Codes(hword), hword_len, rows, &nrows);
    if (!r) return 0;
    Out o{out, count};
    // The return value is not used; success is judged by the analyses counted in o.
    CheckSusa(Codes(hword), hword_len, r == 1 ? 2 : 3, rows, nrows, o);
    return *count > 0 ? 1 : 0;
}
