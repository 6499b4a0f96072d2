// Prefix searches over the loaded dictionaries.
#include <cstring>

#include "ma_dic.h"
#include "ma_limits.h"

// Finds the dictionary entries that begin a given string of codes, using the tables filled by the
// loader. The caller supplies the slot of the first character and a result array; *res_idx is the
// number of results in it. Main searches go to MainTrieSearch, the Josa, Eomi and Bojo searches
// share JeSearch, and the tail and CN searches share TailSearch. Tail and CN results carry only a
// position and length, which GetTAILContent and GetCNContent then turn into text.
int SearchWordInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx) {
    return MainTrieSearch(Dic_Header, Dic_Roots, h_word, len, h_idx, result, res_idx);
}

// Starts a fresh result list; SearchWordInTrieDic instead hands the caller's count on as it
// stands.
int SearchDic(HANGUL* h_word, uint16_t h_word_len, uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx) {
    *res_idx = 0;
    return SearchWordInTrieDic(h_word, h_word_len, h_idx, result, res_idx);
}

int SearchCharInCurrentLevel(uint16_t one_char, uint16_t g_idx, int* index) {
    return LevelScan(Dic_Header, Dic_Roots, one_char, g_idx, index);
}

namespace {

// Appends one result for each nonzero code of the entry. Once the array holds kMaxJeResults,
// further codes are dropped and counted as cuts.
void JeCollect(const DIC_HEADER& h, const DIC_NODE* nodes, uint32_t n, uint16_t len, uint16_t jong,
               JEDIC_RESULT* result, uint16_t* count) {
    auto take = [&](uint32_t info) {
        if (!info) return;
        if (*count >= kMaxJeResults) {
            MaCountCut(kLimJeResults);
            return;
        }
        JEDIC_RESULT& r = result[(*count)++];
        r.len = len;
        r.jong = jong;
        // The low byte is read as signed: 0x05 gives 5, 0xFF gives -1.
        r.info = static_cast<signed char>(info & 0xFF);
    };
    ForEachEntryCode(h, nodes, n, take);
}

// The particle-family walk: no empty-slot fallback, split from the second
// character on, one result per code.
int JeSearch(const DIC_HEADER* header, DIC_NODE* const* roots, const HANGUL* w, uint16_t len, uint16_t h_idx,
             JEDIC_RESULT* result, uint16_t* res_idx) {
    if (len == 0 || h_idx >= kDicSlots || header[h_idx].size == 0 || !roots[h_idx]) {
        *res_idx = 0;
        return 0;
    }
    return WalkTrie(header, roots, w, len, h_idx, -1, res_idx, [&](uint16_t h, uint32_t n, uint16_t l, uint16_t jong) {
        JeCollect(header[h], roots[h], n, l, jong, result, res_idx);
    });
}

enum class Family { kJosa, kEomi, kBojo };

// Searches the text behind the first code, with or without that code's final consonant in front.
// h_word_len does not count h_word[0]: for 2, the first form searches 3 codes from h_word[0] and
// the second 2 codes from h_word[1].
int JeWrapper(Family fam, HANGUL* h_word, uint16_t h_word_len, uint16_t first_jong_only, JEDIC_RESULT* result,
              uint16_t* res_idx) {
    *res_idx = 0;
    const DIC_HEADER* header = fam == Family::kJosa ? JDic_Header : fam == Family::kEomi ? EDic_Header : BDic_Header;
    DIC_NODE* const* roots = fam == Family::kJosa ? JDic_Roots : fam == Family::kEomi ? EDic_Roots : BDic_Roots;
    int ret;
    uint16_t slen;
    if (first_jong_only) {
        if (!IsHan(h_word[0].j_code)) return 0;
        // The caller's buffer is changed in place, so each return after this point must put the
        // saved code back. A syllable with final 17 is searched as 0x8451.
        uint16_t saved = h_word[0].j_code;
        h_word[0].j_code = BareJong(saved);
        int slot = GetJosaHeaderIndex(h_word[0].j_code);
        if (slot < 0) {
            h_word[0].j_code = saved;
            return 0;
        }
        slen = uint16_t(h_word_len + 1);
        ret = JeSearch(header, roots, h_word, slen, uint16_t(slot), result, res_idx);
        h_word[0].j_code = saved;
    } else {
        // The length is tested first because h_word[1] may only be read when a second code exists.
        if (h_word_len == 0 || !IsHan(h_word[1].j_code)) return 0;
        int slot = GetJosaHeaderIndex(h_word[1].j_code);
        if (slot < 0) return 0;
        slen = h_word_len;
        ret = JeSearch(header, roots, h_word + 1, slen, uint16_t(slot), result, res_idx);
    }
    if (*res_idx == 0) return 0;
    const JEDIC_RESULT& last = result[*res_idx - 1];
    // The last result decides whether the entry uses up the text: if slen is 3 and the last result
    // has length 2, it is only a prefix. The josa and eomi families accept nothing less than the
    // whole.
    bool whole = ret == 1 && last.len == slen && last.jong == 0;
    if (fam != Family::kBojo) return whole ? 1 : 0;
    // For kBojo only a last result with info 5 must cover the whole text; otherwise the walk's own
    // answer is returned, so a prefix is enough.
    if (last.info == 5) return whole ? 1 : 0;
    return ret;
}

int TailSearch(const DIC_HEADER* header, TAILDIC_NODE* const* roots, const HANGUL* w, uint16_t len, int h_idx,
               TAILDIC_RESULT* result, uint16_t* res_idx) {
    // Leaves *res_idx alone; both callers have set it to 0 before.
    if (len == 0) return 0;
    if (h_idx < 0 || h_idx >= kDicSlots || header[h_idx].size == 0 || !roots[h_idx]) {
        *res_idx = 0;
        return 0;
    }
    const TAILDIC_NODE* nodes = roots[h_idx];
    int p = 0, i = 0, r = len;
    while (r != 0) {
        int index = p;
        // The scan starts at p and leaves the matching node in index. Without a match the walk
        // ends, but shorter entries found on the way still count as success.
        if (!ScanSiblings(header[h_idx], nodes, w[i].j_code, &index)) return *res_idx != 0 ? 1 : 0;
        p = index;
        // Either field marks an entry, since content at the very start of the block has InfoStart
        // 0. Results are added in order of growing length.
        if ((nodes[p].InfoStart != 0 || nodes[p].InfoLen != 0) && *res_idx < kMaxTailResults) {
            TAILDIC_RESULT& res = result[(*res_idx)++];
            res.len = uint16_t(i + 1);
            res.InfoStart = nodes[p].InfoStart;
            res.InfoLen = nodes[p].InfoLen;
        }
        if (r == 1) return *res_idx != 0 ? 1 : 0;
        uint32_t next = NodeNext(nodes[p]);
        // No deeper level: returns 1 although text remains and even if no result was stored, so a
        // caller that needs one must check *res_idx.
        if (next == 0) return 1;
        // The link is relative to the node: from node 4 a link of 3 leads to node 7.
        p += int(next);
        ++i;
        --r;
    }
    return 0;
}

// Content must have room for len + 1 bytes, as the rest up to and including Content[len] is
// zeroed. With cons_size 100, s_idx 97 and len 5, three bytes are copied and Content[3] to
// Content[5] become 0. The result is 1 even if nothing was copied.
int CopyContent(const char* cons, uint32_t cons_size, uint32_t s_idx, uint8_t len, char* Content) {
    uint32_t k = 0;
    if (cons && s_idx < cons_size) {
        for (; k < len && s_idx + k < cons_size && cons[s_idx + k]; ++k) Content[k] = cons[s_idx + k];
    }
    // A content cut short by a zero byte or the end of the segment keeps what it read.
    for (uint32_t z = k; z <= len; ++z) Content[z] = 0;
    return 1;
}

}  // namespace

// Plain walk from a slot the caller has worked out; the handling of the final consonant and the
// whole-text test are found only in SearchJosaDic.
int SearchJosaInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, JEDIC_RESULT* result, uint16_t* res_idx) {
    return JeSearch(JDic_Header, JDic_Roots, h_word, len, h_idx, result, res_idx);
}
int SearchEomiInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, JEDIC_RESULT* result, uint16_t* res_idx) {
    return JeSearch(EDic_Header, EDic_Roots, h_word, len, h_idx, result, res_idx);
}
int SearchBojoInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, JEDIC_RESULT* result, uint16_t* res_idx) {
    return JeSearch(BDic_Header, BDic_Roots, h_word, len, h_idx, result, res_idx);
}
int SearchJosaDic(HANGUL* h_word, uint16_t h_word_len, uint16_t fjo, JEDIC_RESULT* result, uint16_t* res_idx) {
    return JeWrapper(Family::kJosa, h_word, h_word_len, fjo, result, res_idx);
}
int SearchEomiDic(HANGUL* h_word, uint16_t h_word_len, uint16_t fjo, JEDIC_RESULT* result, uint16_t* res_idx) {
    return JeWrapper(Family::kEomi, h_word, h_word_len, fjo, result, res_idx);
}
int SearchBojoDic(HANGUL* h_word, uint16_t h_word_len, uint16_t fjo, JEDIC_RESULT* result, uint16_t* res_idx) {
    return JeWrapper(Family::kBojo, h_word, h_word_len, fjo, result, res_idx);
}

int SearchTAILDic(HANGUL* h_word, uint16_t h_word_len, int h_idx, TAILDIC_RESULT* result, uint16_t* res_idx,
                  uint16_t mode) {
    // Returns before *res_idx is reset, so after a 0 the count may be that of an earlier search.
    if (h_idx == -1) return 0;
    *res_idx = 0;
    const DIC_HEADER* header = mode == 1 ? NTAILDic_Header : mode == 2 ? PTAILDic_Header : BTAILDic_Header;
    TAILDIC_NODE* const* roots = mode == 1 ? NTAILDic_Roots : mode == 2 ? PTAILDic_Roots : BTAILDic_Roots;
    int ret = TailSearch(header, roots, h_word, h_word_len, h_idx, result, res_idx);
    // Mode 3 wants an entry as long as the word: for 4 codes, a longest result of 3 gives 0,
    // though the shorter results stay in the array.
    if (mode == 3 && ret && (*res_idx == 0 || result[*res_idx - 1].len < h_word_len)) return 0;
    return ret;
}

// An h_idx of kNoSlot is at least kDicSlots, so TailSearch rejects it and returns 0.
int SearchCNDic(HANGUL* h_word, uint16_t h_word_len, uint16_t h_idx, CNDIC_RESULT* result, uint16_t* res_idx) {
    *res_idx = 0;
    return TailSearch(CNDic_Header, CNDic_Roots, h_word, h_word_len, h_idx, result, res_idx);
}

int GetTAILContent(uint32_t s_idx, uint8_t len, char* Content, uint16_t mode) {
    // A mode outside 1 to 3 reuses the last valid one: after a call with mode 2, mode 0 reads the
    // PTAIL content again. The result thus depends on earlier calls.
    static uint16_t last_mode = 1;
    if (mode >= 1 && mode <= 3) last_mode = mode;
    if (last_mode == 1) return CopyContent(NTAILDic_Cons, NTAILDic_ConsSize, s_idx, len, Content);
    if (last_mode == 2) return CopyContent(PTAILDic_Cons, PTAILDic_ConsSize, s_idx, len, Content);
    return CopyContent(BTAILDic_Cons, BTAILDic_ConsSize, s_idx, len, Content);
}

int GetCNContent(uint32_t s_idx, uint8_t len, char* Content) {
    return CopyContent(CNDic_Cons, CNDic_ConsSize, s_idx, len, Content);
}

// Comparator in the form qsort and bsearch take. Only code[0] counts, so rules that share it
// compare equal.
int compare_code0(const void* code1, const void* code2) {
    return int(static_cast<const tCONST_RULE*>(code1)->code[0]) - int(static_cast<const tCONST_RULE*>(code2)->code[0]);
}
