// Analysis entry, driver and index-word selection.
#include <cstring>

#include "ma_codetables.h"
#include "ma_limits.h"
#include "ma_result.h"

// Analyses one word of two-byte Hangul codes and picks its index words. GetIndexFromOneWord checks
// and copies the word, MorpAnal_J tries the dictionaries in turn and leaves its readings in these
// globals, and FilterJOIndexWord turns them into the index list. MorpResult_Index is both the
// number of finished analyses and the slot being built, and Morpheme_Index is the write position
// inside that slot. The extra last slot takes readings beyond the limit, so building can go on
// without leaving the array. Because this state is shared, one word must be finished before the
// next begins.
tMORP_RESULT MorpResult[kMaxAnalyses + 1];
tMORP_RESULT SusaMorpResult[kMaxAnalyses + 1];
uint16_t MorpResult_Index, SusaMorpResult_Index, Morpheme_Index;

// At the limit this yields the spare slot, whose contents are not counted as an analysis.
tMORP_RESULT& CurResult() { return MorpResult[MorpResult_Index < kMaxAnalyses ? MorpResult_Index : kMaxAnalyses]; }

// Characters beyond kMaxMorphemeChars and tag text beyond the info field are cut off, while ninfo
// is stored as given. A negative n gives an empty morpheme.
void SetMorph(tMORP_ITEM& item, const uint16_t* codes, int n, const char* tag, uint16_t ninfo) {
    if (n > kMaxMorphemeChars) n = kMaxMorphemeChars;
    if (n < 0) n = 0;
    for (int i = 0; i < n; ++i) item.Morpheme[i].j_code = codes[i];
    item.Morpheme[n].j_code = 0;
    item.ninfo = ninfo;
    // Only the text up to its NUL is ever read: no padding.
    size_t len = strnlen(tag, sizeof item.info - 1);
    memcpy(item.info, tag, len);
    item.info[len] = 0;
}

// When the analysis is full, the morpheme lands in the spare item at kMaxMorphemes and neither
// counter moves. nMorp and Morpheme_Index advance separately, so a caller that takes morphemes
// back must restore both.
void PutMorph(const uint16_t* codes, int n, const char* tag, uint16_t ninfo) {
    tMORP_RESULT& r = CurResult();
    uint16_t at = Morpheme_Index < kMaxMorphemes ? Morpheme_Index : kMaxMorphemes;
    SetMorph(r.MI[at], codes, n, tag, ninfo);
    if (r.nMorp >= kMaxMorphemes) MaCountCut(kLimMorphemes);
    if (r.nMorp < kMaxMorphemes) ++r.nMorp;
    if (Morpheme_Index < kMaxMorphemes) ++Morpheme_Index;
}

int MorphLen(const tMORP_ITEM& item) {
    int n = 0;
    while (n < kMaxMorphemeChars && item.Morpheme[n].j_code) ++n;
    return n;
}

// Closes the analysis under construction. The next slot's nMorp is not cleared here, so whoever
// builds there has to set it.
void AcceptResult() {
    Morpheme_Index = 0;
    if (MorpResult_Index < kMaxAnalyses)
        ++MorpResult_Index;
    else
        MaCountCut(kLimAnalyses);
}

// Copies just the morphemes in use. Compound-noun chains rely on this to start the next analysis
// from the one just completed.
void CopyResult(tMORP_RESULT& dst, const tMORP_RESULT& src) {
    if (&dst == &src) return;
    uint16_t n = src.nMorp < kMaxMorphemes ? src.nMorp : kMaxMorphemes;
    for (uint16_t k = 0; k < n; ++k) dst.MI[k] = src.MI[k];
    dst.nMorp = src.nMorp;
    dst.prev = src.prev;
}

// Starts analysis from + 1 with the first n morphemes of `from`. n is not compared with the
// source's nMorp, so the caller must know that many are filled. At the limit both indexes become
// the spare slot and nothing is copied.
void CopyHead(uint16_t from, uint16_t n) {
    uint16_t to = uint16_t(from + 1);
    if (to > kMaxAnalyses) to = kMaxAnalyses;
    if (from > kMaxAnalyses) from = kMaxAnalyses;
    if (n > kMaxMorphemes) n = kMaxMorphemes;
    if (to == from) return;
    for (uint16_t k = 0; k < n; ++k) MorpResult[to].MI[k] = MorpResult[from].MI[k];
    MorpResult[to].nMorp = n;
}

// Accepts complete syllables alone: an initial and a vowel are required, and jong 1 stands for no
// final consonant. 0x8861 splits into cho 2, jung 3, jong 1 and passes. The gaps in the vowel
// ranges are values that Johab leaves unassigned.
int CheckJohabStr(const JO_CHAR* w, int len) {
    for (int i = 0; i < len; ++i) {
        uint16_t c = w[i].j_code;
        int cho = Cho(c), jung = Jung(c), jong = Jong(c);
        if (!IsHan(c) || cho < 2 || cho > 20) return 0;
        bool vowel_ok = (jung >= 3 && jung <= 7) || (jung >= 10 && jung <= 15) || (jung >= 18 && jung <= 23) ||
                        (jung >= 26 && jung <= 29);
        if (!vowel_ok || jong < 1 || jong == 18 || jong > 29) return 0;
    }
    return 1;
}

// Returns the number of bytes written, so `out` needs room for 2 * len + 1. One syllable without a
// KS X 1001 code empties the whole text and gives 0.
int ConvertJo2Wan(const HANGUL* w, int len, char* out) {
    int n = 0;
    for (int i = 0; i < len; ++i) {
        uint16_t c = w[i].j_code;
        // Codes outside the table shrink to their high byte: 0x4100 becomes the single byte 0x41.
        if (c < 0x8442 || c > 0xD3B7) {
            out[n++] = char(c >> 8);
            continue;
        }
        uint16_t ks = jo2wan[c - 0x8442][1];
        if (!ks) {
            out[0] = 0;
            return 0;
        }
        out[n++] = char(ks >> 8);
        out[n++] = char(ks & 0xFF);
    }
    out[n] = 0;
    return n;
}

// Returns the number of codes, or 0 as soon as a byte pair is not Hangul; codes stored before that
// stay in j_str. No terminator is written and the room in j_str is not checked.
int ConvertWan2Jo(const char* w_str, HANGUL* j_str) {
    const auto* s = reinterpret_cast<const unsigned char*>(w_str);
    int n = 0;
    while (s[0]) {
        unsigned char a = s[0], b = s[1];
        // The test of b stops at a lone lead byte, so the step of two cannot jump over the NUL.
        if (!(a & 0x80) || !b) return 0;
        // A row has 94 cells: B0 A1 gives index 0, B1 A1 gives 94, and C8 FE gives 24 * 94 + 93 =
        // 2349.
        if (a >= 0xB0 && a <= 0xC8 && b >= 0xA1 && b <= 0xFE)
            j_str[n++].j_code = conv_tbl[(a - 0xB0) * 94 + b - 0xA1][1];
        else if (a == 0xA4 && b >= 0xA1 && b <= 0xD3)
            j_str[n++].j_code = cnvt_tbl_jaso[b - 0xA1][1];
        else
            return 0;
        s += 2;
    }
    return n;
}

// Tells equal (0) from different (1); the result says nothing about order.
int CompJStr(const JO_CHAR* s1, int s1_len, const JO_CHAR* s2, int s2_len) {
    if (s1_len != s2_len) return 1;
    for (int i = 0; i < s1_len; ++i)
        if (s1[i].j_code != s2[i].j_code) return 1;
    return 0;
}

// It is all or nothing: one morpheme that yields no codes discards the analyses already copied.
int CopyCNMAResultToMorpResult(const tCNMORP_RESULT* cn, uint16_t count) {
    MorpResult_Index = 0;
    for (uint16_t a = 0; a < count && a < kMaxAnalyses; ++a) {
        tMORP_RESULT& r = MorpResult[a];
        r.nMorp = 0;
        for (uint16_t m = 0; m < cn[a].nMorp && m < kMaxMorphemes; ++m) {
            HANGUL buf[41];
            int n = Wan2Jo(cn[a].MI[m].Morpheme, buf, 40);
            if (n == 0) {
                MorpResult_Index = 0;
                return 0;
            }
            // The longest tag that can be filled in has three letters; an unmapped info character
            // leaves the tag empty.
            char tag[8] = "";
            ConvertCNInfoToNewDicInfo(cn[a].MI[m].info, tag);
            SetMorph(r.MI[m], Codes(buf), n, tag);
            r.nMorp = uint16_t(m + 1);
        }
        MorpResult_Index = uint16_t(a + 1);
    }
    return 1;
}

// The order sets the priority: user dictionary, compound-noun dictionary, numerals and main
// dictionary, then the unknown-word reading. A search hit whose analysis fails falls through to
// the next source. len must be at least 1, since w[0] is read.
int MorpAnal_J(JO_CHAR* w, int len) {
    MorpResult_Index = 0;
    Morpheme_Index = 0;
    ITF_MA_RESULT* scratch = nullptr;
    for (int i = 0; i < len; ++i) {
        // A character without a slot cannot be looked up, so the whole word skips the
        // dictionaries.
        if (GetJosaHeaderIndex(w[i].j_code) < 0) return KAnalysisUnknownWord(w, uint16_t(len), scratch) ? 1 : 0;
    }
    uint16_t slot = uint16_t(GetJosaHeaderIndex(w[0].j_code));
    DIC_RESULT res[kMaxDicResults];
    uint16_t count = 0;
    if (SearchUserDic(w, uint16_t(len), slot, res, &count)) {
        int r = KAnalysisWord(w, uint16_t(len), res, count, kWholeWord);
        if (r) return r;
    }
    static tCNMORP_RESULT cn[kMaxAnalyses];
    uint16_t cn_count = 0;
    // A compound hit is final: if the conversion fails, its 0 is returned and no later source is
    // tried.
    if (CheckCompNounWord(w, uint16_t(len), slot, cn, &cn_count)) return CopyCNMAResultToMorpResult(cn, cn_count);
    // The numeral check asks only whether the word's KS X 1001 text is at
    // least two bytes long, which its first character decides (every
    // character has a code, as the header test above made sure).
    char text[128];
    ConvertJo2Wan(w, len < 1 ? len : 1, text);
    // Drops analyses that an unsuccessful attempt above may have left behind.
    MorpResult_Index = 0;
    CheckSusaWord(w, len, text, SusaMorpResult, &SusaMorpResult_Index);
    if (SearchDic(w, uint16_t(len), slot, res, &count)) {
        int r = KAnalysisWord(w, uint16_t(len), res, count, kWholeWord);
        if (r) return r;
    }
    return KAnalysisUnknownWord(w, uint16_t(len), scratch);
}

// On a return of 0 the index list is untouched, nIndex included, so the caller should read it
// after a nonzero result.
int GetIndexFromOneWord(JO_CHAR* han_word, int hword_len, JO_INDEX_WORD* idx_words, int /*mode*/) {
    // MorpAnal_J sets this count only after the compound check, so without the reset an earlier
    // return would let the previous word's numerals into the list.
    SusaMorpResult_Index = 0;
    if (hword_len > kMaxWordChars || hword_len <= 0) return 0;
    for (int i = 0; i < hword_len; ++i) idx_words->org_str[i] = han_word[i];
    idx_words->org_str_len = uint8_t(hword_len);
    if (!CheckJohabStr(han_word, hword_len)) return 0;
    // The analysis rewrites characters in place (and one beyond the end) and
    // restores them; it works on a copy with room to spare.
    JO_CHAR word[kScratch];
    memset(word, 0, sizeof word);
    for (int i = 0; i < hword_len; ++i) word[i] = han_word[i];
    int r = MorpAnal_J(word, hword_len);
    if (r) FilterJOIndexWord(idx_words);
    return r;
}

namespace {

constexpr int kMaxIndex = 256;
constexpr int kMaxSelected = 50;
constexpr int kMaxColumns = 100;

struct Group {
    int first, end;
};

// Appends index words and remembers which ranges of the list form one candidate, so that a
// repeated candidate can be recognised.
struct Selector {
    JO_INDEX_WORD* out;
    Group groups[kMaxIndex * 2 + kMaxAnalyses * 2];
    int ngroups = 0;

    // nIndex is one byte, so the list holds at most 255 of its 256 entries.
    bool Add(const uint16_t* codes, int n, int loc) {
        if (n <= 0) return false;
        if (out->nIndex >= kMaxIndex - 1) {
            MaCountCut(kLimIndexWords);
            return false;
        }
        JO_INDEX_ITEM& it = out->IDX[out->nIndex++];
        if (n > 128) n = 128;
        for (int i = 0; i < n; ++i) it.str[i].j_code = codes[i];
        it.str_len = uint8_t(n);
        it.loc = uint8_t(loc);
        return true;
    }
    // Compares the strings in order and ignores loc, since equal candidates carry different
    // numbers.
    bool SameGroup(const Group& a, const Group& b) const {
        if (a.end - a.first != b.end - b.first) return false;
        for (int k = 0; k < a.end - a.first; ++k) {
            const JO_INDEX_ITEM& x = out->IDX[a.first + k];
            const JO_INDEX_ITEM& y = out->IDX[b.first + k];
            if (CompJStr(x.str, x.str_len, y.str, y.str_len)) return false;
        }
        return true;
    }
    // Ranges are half-open positions in the list. They stay valid because a rollback removes just
    // the newest range, before it is remembered.
    void Remember(int first, int end) {
        if (ngroups < int(sizeof groups / sizeof groups[0])) groups[ngroups++] = Group{first, end};
    }
};

// info holds either raw code bytes or tag text, and its first byte decides. Of the compound-noun
// tags, "nq" and "ncn" pass through 'n', while "mma", "jn" and a bare "xsn" do not.
bool Selected(const tMORP_ITEM& m) {
    const auto* info = reinterpret_cast<const unsigned char*>(m.info);
    size_t len = strlen(m.info);
    if (m.ninfo == 1 && len > 3) return false;
    unsigned c = info[0];
    if ((c >= 32 && c <= 40) || c == 'n' || (c >= 90 && c <= 94)) return true;
    // The tag texts of index words: "JUBMISA JN", "xsn jn", "xp", "90".."94".
    switch (c) {
        case 'J': return strcmp(m.info, "JUBMISA JN") == 0;
        case 'x': return strcmp(m.info, "xsn jn") == 0 || strcmp(m.info, "xp") == 0;
        case '9': return info[1] >= '0' && info[1] <= '4' && info[2] == 0;
        default: return false;
    }
}

// Reads the same class from both encodings: byte value 93 and the text "93" (90 + 3) both give 93.
// The result is 0 for other tags.
int SplitType(const tMORP_ITEM& m) {
    unsigned c = static_cast<unsigned char>(m.info[0]);
    if (c >= 90 && c <= 94) return int(c);
    if (m.info[0] == '9' && m.info[1] >= '0' && m.info[1] <= '4' && m.info[2] == 0) return 90 + (m.info[1] - '0');
    return 0;
}

// One alternative of a selected morpheme: one or two forms (start, length).
struct Alt {
    int nform;
    int start[2], len[2];
};

}  // namespace

// Numeral readings come first, then the analyses. loc holds a candidate number, 100 for a joined
// form, or 101 for a joined form that was already listed. The static tables make this function
// non-reentrant.
int FilterJOIndexWord(JO_INDEX_WORD* idx_words) {
    static Selector sel;
    sel.out = idx_words;
    sel.ngroups = 0;
    idx_words->nIndex = 0;
    int cand = 1;
    for (uint16_t k = 0; k < SusaMorpResult_Index && k < kMaxAnalyses; ++k) {
        const tMORP_RESULT& r = SusaMorpResult[k];
        int first = idx_words->nIndex, taken = 0;
        uint16_t joined[128];
        int jn = 0;
        for (uint16_t m = 0; m < r.nMorp && m < kMaxMorphemes; ++m) {
            const tMORP_ITEM& it = r.MI[m];
            if (strcmp(it.info, "SUSA") != 0 && strcmp(it.info, "UNIT") != 0) continue;
            int n = MorphLen(it);
            sel.Add(Codes(it.Morpheme), n, cand);
            for (int i = 0; i < n && jn < 128; ++i) joined[jn++] = it.Morpheme[i].j_code;
            ++taken;
        }
        // With a single part the joined form would merely repeat it.
        if (taken > 1) sel.Add(joined, jn, 100);
        sel.Remember(first, idx_words->nIndex);
        ++cand;
    }
    for (uint16_t k = 0; k < MorpResult_Index && k < kMaxAnalyses; ++k) {
        const tMORP_RESULT& r = MorpResult[k];
        const tMORP_ITEM* chosen[kMaxSelected];
        int nsel = 0;
        for (uint16_t m = 0; m < r.nMorp && m < kMaxMorphemes; ++m) {
            if (!Selected(r.MI[m])) continue;
            if (nsel >= kMaxSelected) {
                MaCountCut(kLimSelected);
                break;
            }
            chosen[nsel++] = &r.MI[m];
        }
        if (nsel == 0) continue;
        // Alternatives of every selected morpheme.
        static Alt alts[kMaxSelected][3];
        int nalt[kMaxSelected];
        for (int s = 0; s < nsel; ++s) {
            int n = MorphLen(*chosen[s]);
            alts[s][0] = Alt{1, {0, 0}, {n, 0}};
            nalt[s] = 1;
            // Splits apply to three-character morphemes. Class 90 adds 1 + 2, class 91 adds 2 + 1,
            // and class 93 adds both, giving three alternatives with the whole form; 92 and 94
            // stay whole.
            int type = n == 3 ? SplitType(*chosen[s]) : 0;
            if (type == 90 || type == 93) alts[s][nalt[s]++] = Alt{2, {0, 1}, {1, 2}};
            if (type == 91 || type == 93) alts[s][nalt[s]++] = Alt{2, {0, 2}, {2, 1}};
        }
        // Columns of every list: (alternative, column of the previous list).
        static int col_alt[kMaxSelected][kMaxColumns], col_prev[kMaxSelected][kMaxColumns];
        int ncol[kMaxSelected];
        ncol[0] = 0;
        for (int a = 0; a < nalt[0]; ++a) {
            col_alt[0][ncol[0]] = a;
            col_prev[0][ncol[0]++] = -1;
        }
        // Builds the combinations of alternatives as back-linked columns: two morphemes of class
        // 93 give 3 * 3 = 9. Column 0 picks the whole form everywhere, so the unsplit reading is
        // listed first.
        for (int s = 1; s < nsel; ++s) {
            ncol[s] = 0;
            for (int a = 0; a < nalt[s]; ++a)
                for (int c = 0; c < ncol[s - 1]; ++c) {
                    if (ncol[s] >= kMaxColumns) {
                        MaCountCut(kLimColumns);
                        break;
                    }
                    col_alt[s][ncol[s]] = a;
                    col_prev[s][ncol[s]++] = c;
                }
        }
        int last = nsel - 1;
        int first = idx_words->nIndex;
        for (int c = 0; c < ncol[last]; ++c) {
            // A further column is a candidate of its own, so the previous one is closed and
            // remembered first.
            if (c > 0) {
                sel.Remember(first, idx_words->nIndex);
                ++cand;
                first = idx_words->nIndex;
            }
            int pick[kMaxSelected];
            // Follows the links from the last morpheme back to the first, which recovers the
            // alternative chosen for each.
            for (int s = last, cc = c; s >= 0; --s) {
                pick[s] = col_alt[s][cc];
                cc = col_prev[s][cc];
            }
            for (int s = 0; s < nsel; ++s) {
                const Alt& al = alts[s][pick[s]];
                for (int f = 0; f < al.nform; ++f) sel.Add(Codes(chosen[s]->Morpheme) + al.start[f], al.len[f], cand);
            }
        }
        // The joined form is built from the whole morphemes, whatever the splits, and belongs to
        // the last column's range.
        if (nsel > 1) {
            uint16_t joined[128];
            int jn = 0;
            for (int s = 0; s < nsel; ++s) {
                int n = MorphLen(*chosen[s]);
                for (int i = 0; i < n && jn < 128; ++i) joined[jn++] = chosen[s]->Morpheme[i].j_code;
            }
            sel.Add(joined, jn, 100);
        }
        Group g{first, idx_words->nIndex};
        if (g.end > g.first) {
            bool dup = false;
            for (int e = 0; e < sel.ngroups && !dup; ++e) dup = sel.SameGroup(sel.groups[e], g);
            if (dup) {
                // Cutting the list back removes the repeated range, and cand is not advanced, so
                // the next candidate takes the same number.
                idx_words->nIndex = uint8_t(g.first);
                continue;
            }
            sel.Remember(g.first, g.end);
            ++cand;
            if (nsel > 1 && idx_words->nIndex > 0) {
                const JO_INDEX_ITEM& lastItem = idx_words->IDX[idx_words->nIndex - 1];
                for (int e = 0; e + 1 < idx_words->nIndex; ++e) {
                    const JO_INDEX_ITEM& it = idx_words->IDX[e];
                    if (it.loc == 100 && !CompJStr(it.str, it.str_len, lastItem.str, lastItem.str_len)) {
                        // A repeated joined form is marked instead of removed, which keeps the
                        // remembered ranges in place.
                        idx_words->IDX[idx_words->nIndex - 1].loc = 101;
                        break;
                    }
                }
            }
        }
        if (cand > 99) cand = 99;  // candidate numbers stay below the joined-form markers
    }
    // Marked items are emptied only now, because the comparisons above need their lengths. They
    // still count in nIndex, so readers of the list meet entries of length 0.
    for (int e = 0; e < idx_words->nIndex; ++e)
        if (idx_words->IDX[e].loc == 101) idx_words->IDX[e].str_len = 0;
    return 1;
}
