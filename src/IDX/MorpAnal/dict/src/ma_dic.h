// Dictionaries of the morphological analyser: file layout, loading into
// System V shared memory or private memory, and the prefix searches.
//
// Stored format of every ".DIC" file (little-endian):
//   offset 0: 2437 DIC_HEADER {size, start, items} (u32 each), one per slot;
//   then each slot's node group, `size` bytes at file offset `start`.
//   DIC_NODE (8 bytes; main, particle, ending, auxiliary, user):
//     u32 node_info: next bits 0-19 (distance to the first child, 0 none),
//     info bits 20-29 (class code ending here, 0 none), jong bit 30 (unused),
//     brk bit 31 (last node of its sibling group); u16 han; u16 padding.
//   TAILDIC_NODE / CNDIC_NODE (12 bytes; tails, compound nouns):
//     u32 node_info: next bits 0-30, brk bit 31; u32 InfoStart; u8 InfoLen;
//     u8 padding; u16 han. An entry ends where InfoStart or InfoLen is not 0;
//     its content is InfoLen bytes at InfoStart of the matching ".CON".
//   A slot's group is a trie: the first level starts at node 0, children of
//   a node are one contiguous group, a node with han 0 right after an entry
//   node adds one more class code to that entry. Tail tries hold the tails
//   reversed (last syllable first).
// ".CON": raw KS X 1001 bytes addressed by InfoStart/InfoLen.
//
// The main, tail and compound-noun node groups and the ".CON" files are
// held in shared segments that every process of the machine maps (the
// creator fills them, every other process attaches read-only); the
// particle, ending, auxiliary and user dictionaries are private copies.
// All state is process-global; the analyser is single-threaded.
#pragma once

#include <cstdint>

#include "ma_hangul.h"

struct DIC_HEADER {
    uint32_t size;
    uint32_t start;
    uint32_t items;
};
static_assert(sizeof(DIC_HEADER) == 12);

struct DIC_NODE {
    uint32_t node_info;
    HANGUL han;
    uint16_t pad;
};
static_assert(sizeof(DIC_NODE) == 8);

struct TAILDIC_NODE {
    uint32_t node_info;
    uint32_t InfoStart;
    uint8_t InfoLen;
    uint8_t pad;
    HANGUL han;
};
static_assert(sizeof(TAILDIC_NODE) == 12);
using CNDIC_NODE = TAILDIC_NODE;

inline uint32_t NodeNext(const DIC_NODE& n) { return n.node_info & 0xFFFFF; }
inline uint32_t NodeInfo(const DIC_NODE& n) { return (n.node_info >> 20) & 0x3FF; }
inline bool NodeBrk(const DIC_NODE& n) { return (n.node_info >> 31) != 0; }
inline void SetNodeNext(DIC_NODE& n, uint32_t v) { n.node_info = (n.node_info & ~0xFFFFFu) | (v & 0xFFFFF); }
inline void SetNodeInfo(DIC_NODE& n, uint32_t v) {
    n.node_info = (n.node_info & ~(0x3FFu << 20)) | ((v & 0x3FF) << 20);
}
inline void SetNodeBrk(DIC_NODE& n, bool b) { n.node_info = (n.node_info & 0x7FFFFFFFu) | (b ? 0x80000000u : 0); }
inline uint32_t NodeNext(const TAILDIC_NODE& n) { return n.node_info & 0x7FFFFFFF; }
inline bool NodeBrk(const TAILDIC_NODE& n) { return (n.node_info >> 31) != 0; }

constexpr int kDicHeaderBytes = kDicSlots * int(sizeof(DIC_HEADER));  // 29,244
constexpr uint32_t kPrivateSlotLimit = 1000;                          // particle, ending, auxiliary slot bytes

struct DIC_RESULT {
    uint16_t len;
    uint16_t jong;
    char info[20];
};
struct JEDIC_RESULT {
    uint16_t len;
    uint16_t jong;
    signed char info;
};
struct TAILDIC_RESULT {
    uint16_t len;
    uint32_t InfoStart;
    uint8_t InfoLen;
};
using CNDIC_RESULT = TAILDIC_RESULT;

// Result capacities of the searches (callers' arrays hold at least these).
constexpr int kMaxDicResults = 100;
constexpr int kMaxJeResults = 128;
constexpr int kMaxTailResults = 100;

extern DIC_HEADER Dic_Header[kDicSlots], JDic_Header[kDicSlots], EDic_Header[kDicSlots], BDic_Header[kDicSlots],
    NTAILDic_Header[kDicSlots], PTAILDic_Header[kDicSlots], BTAILDic_Header[kDicSlots], CNDic_Header[kDicSlots],
    UserDic_Header[kDicSlots];
extern DIC_NODE *Dic_Roots[kDicSlots], *JDic_Roots[kDicSlots], *EDic_Roots[kDicSlots], *BDic_Roots[kDicSlots],
    *UserDic_Roots[kDicSlots];
extern TAILDIC_NODE *NTAILDic_Roots[kDicSlots], *PTAILDic_Roots[kDicSlots], *BTAILDic_Roots[kDicSlots];
extern CNDIC_NODE* CNDic_Roots[kDicSlots];
extern const char *NTAILDic_Cons, *PTAILDic_Cons, *BTAILDic_Cons, *CNDic_Cons;
extern uint32_t NTAILDic_ConsSize, PTAILDic_ConsSize, BTAILDic_ConsSize, CNDic_ConsSize;
extern int isDicExist;

// Loading (ma_dicload.cpp). LoadDictionary: 1 loaded, 0 failed (a message
// says why). ClearDic detaches and releases; always 1.
void InitDicHeader();
void InitTAILDicHeader();
void InitCNDicHeader();
int LoadDictionary(const char* dic_dir);
int LoadTAILDic(const char* dic_dir);
int LoadCNDic(const char* dic_dir);
int ClearDic();
int ClearCNDic();
int ClearTAILDic();
// Changes whenever the loaded dictionaries may have changed (every load,
// clear and user-dictionary insertion): what is derived from them, such as
// the driver's memo of index words, holds only while it stays the same.
uint32_t DicGeneration();
void DicChanged();

// Shared segments (ma_shm.cpp). Keys are the dictionary's own number plus
// the key base (environment QUARVEL_SHM_KEY_BASE, default 0; decimal, octal
// with a leading 0 or hexadecimal with 0x, at most 0x7FFF0000). ShmKeyBase
// gives -1 for a value that does not parse, and GetShMem then refuses (-1,
// message printed).
// GetShMem: 1 created (caller fills it, then ShmMarkReady), 0 attached to a
// ready segment with the same size and fingerprint (read-only), -1 failure
// (message printed). `fingerprint` identifies the dictionary files.
int ShmKeyBase();
int GetShMem(int sh_key, uint32_t size, uint64_t fingerprint, void** ptr);
void ShmMarkReady(void* ptr);
int ClearShMem(void** ptr);
// A segment this process created but could not fill: marked invalid and removed.
void ShmDiscard(int sh_key, void** ptr);

// Searches (ma_dicsearch.cpp).
int SearchDic(HANGUL* h_word, uint16_t h_word_len, uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx);
int SearchWordInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx);
int SearchJosaDic(HANGUL* h_word, uint16_t h_word_len, uint16_t first_jong_only, JEDIC_RESULT* result,
                  uint16_t* res_idx);
int SearchEomiDic(HANGUL* h_word, uint16_t h_word_len, uint16_t first_jong_only, JEDIC_RESULT* result,
                  uint16_t* res_idx);
int SearchBojoDic(HANGUL* h_word, uint16_t h_word_len, uint16_t first_jong_only, JEDIC_RESULT* result,
                  uint16_t* res_idx);
int SearchJosaInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, JEDIC_RESULT* result, uint16_t* res_idx);
int SearchEomiInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, JEDIC_RESULT* result, uint16_t* res_idx);
int SearchBojoInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, JEDIC_RESULT* result, uint16_t* res_idx);
int SearchTAILDic(HANGUL* h_word, uint16_t h_word_len, int h_idx, TAILDIC_RESULT* result, uint16_t* res_idx,
                  uint16_t mode);
int SearchCNDic(HANGUL* h_word, uint16_t h_word_len, uint16_t h_idx, CNDIC_RESULT* result, uint16_t* res_idx);
int GetTAILContent(uint32_t s_idx, uint8_t len, char* Content, uint16_t mode);
int GetCNContent(uint32_t s_idx, uint8_t len, char* Content);
int SearchCharInCurrentLevel(uint16_t one_char, uint16_t g_idx, int* index);

// Calls take(info) for the class codes of the entry that ends at node n:
// the node's own and those of the code-0 nodes right after it in its group.
template <typename Take>
void ForEachEntryCode(const DIC_HEADER& h, const DIC_NODE* nodes, uint32_t n, Take take) {
    take(NodeInfo(nodes[n]));
    if (NodeBrk(nodes[n])) return;
    for (uint32_t k = n + 1; k < h.items && nodes[k].han.j_code == 0; ++k) {
        take(NodeInfo(nodes[k]));
        if (NodeBrk(nodes[k])) break;
    }
}

// The main-dictionary search over any 8-byte-node trie (main and user).
int MainTrieSearch(const DIC_HEADER* header, DIC_NODE* const* roots, const HANGUL* h_word, uint16_t len, uint16_t h_idx,
                   DIC_RESULT* result, uint16_t* res_idx);
int LevelScan(const DIC_HEADER* header, DIC_NODE* const* roots, uint16_t one_char, uint16_t g, int* index);

// Looks for one_char among the siblings from *index on (the group `h` of
// any trie). Found: 1, *index at its node. Not found: 0, *index past the
// last node scanned.
template <typename Node>
int ScanSiblings(const DIC_HEADER& h, const Node* nodes, uint16_t one_char, int* index) {
    if (!nodes) return 0;
    for (uint32_t k = uint32_t(*index); k < h.items; ++k) {
        if (nodes[k].han.j_code == one_char) {
            *index = int(k);
            return 1;
        }
        if (NodeBrk(nodes[k])) {
            *index = int(k + 1);
            return 0;
        }
    }
    *index = int(h.items);
    return 0;
}

// The prefix walk of the 8-byte-node tries (main, user, particle, ending
// and auxiliary dictionaries) along w through slot h_idx. collect(slot,
// node, length, jong) is called for the entry ending at each prefix
// (jong 0) and, where the prefix's last syllable has a final consonant, for
// the entry ending at that syllable without it (jong 1). For the first
// syllable that second look-up goes to the start of slot first_split, or
// is skipped when first_split is negative. 1 at the end of a branch, else
// whether *res_idx counts anything.
template <typename Collect>
int WalkTrie(const DIC_HEADER* header, DIC_NODE* const* roots, const HANGUL* w, uint16_t len, uint16_t h_idx,
             int first_split, const uint16_t* res_idx, Collect collect) {
    int p = 0, i = 0, r = len;
    for (;;) {
        int index = p;
        int found = LevelScan(header, roots, w[i].j_code, h_idx, &index);
        uint16_t c = w[i].j_code;
        if (IsHan(c) && HasJong(c) && (i > 0 || first_split >= 0)) {
            uint16_t h = i > 0 ? h_idx : uint16_t(first_split);
            int n = i > 0 ? p : 0;
            if (LevelScan(header, roots, NoJong(c), h, &n) && NodeInfo(roots[h][n]))
                collect(h, uint32_t(n), uint16_t(i + 1), uint16_t(1));
        }
        if (!found) return *res_idx != 0 ? 1 : 0;
        p = index;
        const DIC_NODE* nodes = roots[h_idx];
        if (NodeInfo(nodes[p])) collect(h_idx, uint32_t(p), uint16_t(i + 1), uint16_t(0));
        --r;
        ++i;
        if (r == 0) return *res_idx != 0 ? 1 : 0;
        uint32_t next = NodeNext(nodes[p]);
        if (next == 0) return 1;
        p += int(next);
    }
}

struct tCONST_RULE {
    uint8_t c_num;
    uint8_t center;
    uint16_t code[3];
    uint16_t rule;
};
int compare_code0(const void* code1, const void* code2);

// User dictionary (ma_userdic.cpp).
void InitUserDicHeader();
int LoadUserDic(const char* dic_dir);
int UD_InsertWord(const char* word, uint16_t info);
int UD_InsertWordInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, uint16_t info);
int SearchUserDic(HANGUL* h_word, uint16_t h_word_len, uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx);
int UD_SearchWordInTrieDic(HANGUL* h_word, uint16_t len, uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx);
int UD_SearchCharInCurrentLevel(uint16_t one_char, uint16_t g_idx, int* index);
