// In-place trie growth for 8-byte-node dictionaries (user dictionary and
// the build-time dictionary writer).
#include "ma_trie_build.h"

#include "ma_util.h"

namespace {
// The largest distance that fits in 20 bits, 1048575 nodes.
constexpr uint32_t kMaxNext = 0xFFFFF;

// Makes room for more nodes but leaves items and size to the caller. roots[g] may change here, so
// node pointers taken earlier must be read again; on failure it keeps its old value.
bool Grow(DIC_HEADER* header, DIC_NODE** roots, uint16_t g, uint32_t nodes) {
    void* grown = roots[g] ? MemoryAppend(roots[g], nodes * sizeof(DIC_NODE))
                           : MemoryCreate(nodes * sizeof(DIC_NODE), MEM_RETURN_ON_FAIL);
    if (!grown) return false;
    roots[g] = static_cast<DIC_NODE*>(grown);
    (void)header;
    return true;
}

// After a node was inserted at x, child distances that cross x grow by one.
bool FixEarlier(DIC_HEADER* header, DIC_NODE** roots, uint16_t g, int x) {
    DIC_NODE* n = roots[g];
    (void)header;
    // Nodes behind x moved together with their children, so their distances still hold.
    for (int y = 0; y < x; ++y) {
        uint32_t next = NodeNext(n[y]);
        // Equality counts too, because a child group that began exactly at x now begins at x + 1.
        // With x = 4, a node at 2 with distance 5 pointed to 7 and now needs 6 to reach 8.
        if (next != 0 && uint32_t(y) + next >= uint32_t(x)) {
            if (next + 1 > kMaxNext) return false;
            SetNodeNext(n[y], next + 1);
        }
    }
    return true;
}
}  // namespace

// Each node of the chain is a sibling group of its own, hence the break bit, and its child is the
// next node. The caller links the parent to the returned position.
int UD_InsertStrInTrieEnd(const HANGUL* han_str, uint16_t len, uint16_t g_idx, DIC_HEADER* header, DIC_NODE** roots,
                          uint16_t info) {
    if (len == 0 || !Grow(header, roots, g_idx, len)) return -1;
    int start = int(header[g_idx].items);
    DIC_NODE* n = roots[g_idx];
    for (int k = 0; k < len; ++k) {
        DIC_NODE& d = n[start + k];
        d.node_info = 0;
        d.han = han_str[k];
        d.pad = 0;
        SetNodeBrk(d, true);
        if (k + 1 < len)
            SetNodeNext(d, 1);
        else
            SetNodeInfo(d, info);
    }
    header[g_idx].items += len;
    header[g_idx].size += uint32_t(len) * sizeof(DIC_NODE);
    return start;
}

// Shifts the nodes from `index` on, but repairs neither break bits nor child distances;
// TrieInsertWord does that afterwards.
int UD_InsertCharInTrieMiddle(HANGUL h_char, uint16_t g_idx, DIC_HEADER* header, DIC_NODE** roots, int index) {
    if (!Grow(header, roots, g_idx, 1)) return -1;
    DIC_NODE* n = roots[g_idx];
    int items = int(header[g_idx].items);
    if (index < items) MemoryMove(&n[index + 1], &n[index], uint32_t(items - index) * sizeof(DIC_NODE));
    n[index].node_info = 0;
    n[index].han = h_char;
    n[index].pad = 0;
    header[g_idx].items += 1;
    header[g_idx].size += sizeof(DIC_NODE);
    return index;
}

// Descends one sibling group per character: p is the first node of the group searched for
// h_word[i], and r counts the characters left from i on.
int TrieInsertWord(DIC_HEADER* header, DIC_NODE** roots, const HANGUL* h_word, uint16_t len, uint16_t h_idx,
                   uint16_t info) {
    if (len == 0 || h_idx >= kDicSlots) return 0;
    if (header[h_idx].items == 0) return UD_InsertStrInTrieEnd(h_word, len, h_idx, header, roots, info) >= 0;
    int p = 0, i = 0, r = len;
    for (;;) {
        int index = p;
        int found = LevelScan(header, roots, h_word[i].j_code, h_idx, &index);
        if (!found) {
            // The scan stopped one past the group's last node.
            int g = index - 1;
            if (g < p || uint32_t(index) > header[h_idx].items) return 0;
            if (UD_InsertCharInTrieMiddle(h_word[i], h_idx, header, roots, index) < 0) return 0;
            DIC_NODE* n = roots[h_idx];
            // The new node is now the last of its group, so the break bit moves to it.
            SetNodeBrk(n[g], false);
            SetNodeBrk(n[index], true);
            if (!FixEarlier(header, roots, h_idx, index)) return 0;
            if (r == 1) {
                SetNodeInfo(roots[h_idx][index], info);
                return 1;
            }
            int start = UD_InsertStrInTrieEnd(h_word + i + 1, uint16_t(r - 1), h_idx, header, roots, info);
            if (start < 0 || uint32_t(start - index) > kMaxNext) return 0;
            // Appending may have replaced the block, so the node is reached through roots again.
            SetNodeNext(roots[h_idx][index], uint32_t(start - index));
            return 1;
        }
        p = index;
        DIC_NODE* n = roots[h_idx];
        if (r == 1) {
            if (NodeInfo(n[p]) == 0) {
                SetNodeInfo(n[p], info);
                return 1;
            }
            // The word already has an entry, so the new one goes into a zero-character node right
            // behind it, and both must reach the same children. With p = 3 and distance 4 the
            // children move from 7 to 8: the new node at 4 keeps distance 4, and FixEarlier raises
            // node 3's to 5.
            uint32_t old_next = NodeNext(n[p]);
            bool had_brk = NodeBrk(n[p]);
            HANGUL zero;
            zero.j_code = 0;
            if (UD_InsertCharInTrieMiddle(zero, h_idx, header, roots, p + 1) < 0) return 0;
            n = roots[h_idx];
            SetNodeInfo(n[p + 1], info);
            SetNodeNext(n[p + 1], old_next);
            if (had_brk) {
                SetNodeBrk(n[p], false);
                SetNodeBrk(n[p + 1], true);
            }
            return FixEarlier(header, roots, h_idx, p + 1) ? 1 : 0;
        }
        if (NodeNext(n[p]) == 0) {
            int start = UD_InsertStrInTrieEnd(h_word + i + 1, uint16_t(r - 1), h_idx, header, roots, info);
            if (start < 0 || uint32_t(start - p) > kMaxNext) return 0;
            SetNodeNext(roots[h_idx][p], uint32_t(start - p));
            return 1;
        }
        p += int(NodeNext(n[p]));
        ++i;
        --r;
    }
}
