// Prefix search over one 8-byte-node trie (main and user dictionaries).
#include <cstring>

#include "ma_dic.h"
#include "ma_limits.h"

namespace {
bool IsNounCode(unsigned c) { return (c >= 30 && c <= 41) || (c >= 90 && c <= 94); }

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
        if (nn < 19) nouns[nn++] = char(code);
        else MaCountCut(kLimNounCodes);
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

int LevelScan(const DIC_HEADER* header, DIC_NODE* const* roots, uint16_t one_char, uint16_t g, int* index) {
  const DIC_NODE* n = roots[g];
  uint32_t items = header[g].items;
  if (!n) return 0;
  for (uint32_t k = uint32_t(*index); k < items; ++k) {
    if (n[k].han.j_code == one_char) {
      *index = int(k);
      return 1;
    }
    if (NodeBrk(n[k])) {
      *index = int(k + 1);
      return 0;
    }
  }
  *index = int(items);
  return 0;
}

int MainTrieSearch(const DIC_HEADER* header, DIC_NODE* const* roots, const HANGUL* w, uint16_t len,
                   uint16_t h_idx, DIC_RESULT* result, uint16_t* res_idx) {
  Collector col{result, res_idx};
  if (len == 0 || h_idx >= kDicSlots) return 0;
  if (header[h_idx].size == 0 || !roots[h_idx]) {
    if (!IsHan(w[0].j_code)) return 0;
    if (h_idx <= 50) { *res_idx = 0; return 0; }
    uint16_t h = GetNoJongIndex(h_idx);
    if (header[h].size == 0 || !roots[h]) { *res_idx = 0; return 0; }
    int n = 0;
    if (!LevelScan(header, roots, NoJong(w[0].j_code), h, &n)) return 0;
    if (NodeInfo(roots[h][n])) col.Collect(header[h], roots[h], uint32_t(n), 1, 1);
    return 1;
  }
  int p = 0, i = 0, r = len;
  for (;;) {
    int q = p;
    int index = p;
    int found = LevelScan(header, roots, w[i].j_code, h_idx, &index);
    uint16_t c = w[i].j_code;
    if (IsHan(c) && HasJong(c)) {
      uint16_t h = h_idx;
      bool split = true;
      int start = q;
      if (i == 0) {
        uint16_t nh = GetNoJongIndex(h_idx);
        if (h_idx > 50 && header[nh].size != 0 && roots[nh]) { h = nh; start = 0; }
        else split = false;
      }
      if (split) {
        int n = start;
        if (LevelScan(header, roots, NoJong(c), h, &n) && NodeInfo(roots[h][n]))
          col.Collect(header[h], roots[h], uint32_t(n), uint16_t(i + 1), 1);
      }
    }
    if (!found) return *res_idx != 0 ? 1 : 0;
    p = index;
    const DIC_NODE* nodes = roots[h_idx];
    if (NodeInfo(nodes[p])) col.Collect(header[h_idx], nodes, uint32_t(p), uint16_t(i + 1), 0);
    --r;
    ++i;
    if (r == 0) return *res_idx != 0 ? 1 : 0;
    uint32_t next = NodeNext(nodes[p]);
    if (next == 0) return 1;
    p += int(next);
  }
}
