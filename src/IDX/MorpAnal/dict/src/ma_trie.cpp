// Prefix search over one 8-byte-node trie (main and user dictionaries).
#include <cstring>

#include "ma_dic.h"
#include "ma_limits.h"

namespace {
bool IsNounCode(unsigned c) { return (c >= 30 && c <= 41) || (c >= 90 && c <= 94); }

// Turns the entries of one trie node into results. A non-noun code becomes a result of its own,
// while noun codes are gathered and added last as one string: entries 31, 5, 39 give {5}, then
// {31, 39}.
struct Collector {
    DIC_RESULT* result;
    uint16_t* count;
    void Collect(const DIC_HEADER& h, const DIC_NODE* nodes, uint32_t n, uint16_t len, uint16_t jong) {
        char nouns[20];
        int nn = 0;
        auto take = [&](uint32_t info) {
            if (!info) return;
            unsigned code = info & 0xFF;
            if (IsNounCode(code)) {
                // With the NUL that Add writes, 19 codes fill 20 bytes of the result's info.
                if (nn < 19)
                    nouns[nn++] = char(code);
                else
                    MaCountCut(kLimNounCodes);
                return;
            }
            Add(len, jong, reinterpret_cast<const char*>(&code), 1);
        };
        ForEachEntryCode(h, nodes, n, take);
        if (nn) Add(len, jong, nouns, nn);
    }
    void Add(uint16_t len, uint16_t jong, const char* codes, int n) {
        if (*count >= kMaxDicResults) {
            MaCountCut(kLimDicResults);
            return;
        }
        DIC_RESULT& r = result[(*count)++];
        r.len = len;
        r.jong = jong;
        memcpy(r.info, codes, size_t(n));
        r.info[n] = 0;
    }
};
}  // namespace

// On entry *index is the first node of a sibling group; on a hit it becomes the matching node.
int LevelScan(const DIC_HEADER* header, DIC_NODE* const* roots, uint16_t one_char, uint16_t g, int* index) {
    return ScanSiblings(header[g], roots[g], one_char, index);
}

// Results are appended at *res_idx, which the normal path does not clear; SearchUserDic zeroes it
// beforehand.
int MainTrieSearch(const DIC_HEADER* header, DIC_NODE* const* roots, const HANGUL* w, uint16_t len, uint16_t h_idx,
                   DIC_RESULT* result, uint16_t* res_idx) {
    Collector col{result, res_idx};
    if (len == 0 || h_idx >= kDicSlots) return 0;
    if (header[h_idx].size == 0 || !roots[h_idx]) {
        if (!IsHan(w[0].j_code)) return 0;
        if (h_idx <= 50) {
            *res_idx = 0;
            return 0;
        }
        // The split-off final consonant stands between the first syllable and the rest, so this
        // fallback can match just a one-syllable word, reported with jong 1.
        uint16_t h = GetNoJongIndex(h_idx);
        if (header[h].size == 0 || !roots[h]) {
            *res_idx = 0;
            return 0;
        }
        int n = 0;
        if (!LevelScan(header, roots, NoJong(w[0].j_code), h, &n)) return 0;
        // A node without info is merely a prefix of longer words: the call still returns 1 but
        // adds nothing.
        if (NodeInfo(roots[h][n])) col.Collect(header[h], roots[h], uint32_t(n), 1, 1);
        return 1;
    }
    // The first syllable without its final consonant lies in a slot of its own.
    int first_split = -1;
    if (h_idx > 50) {
        uint16_t nh = GetNoJongIndex(h_idx);
        if (header[nh].size != 0 && roots[nh]) first_split = nh;
    }
    return WalkTrie(
        header, roots, w, len, h_idx, first_split, res_idx,
        [&](uint16_t h, uint32_t n, uint16_t l, uint16_t jong) { col.Collect(header[h], roots[h], n, l, jong); });
}
