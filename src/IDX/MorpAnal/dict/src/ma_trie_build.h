// Insertion of words into an 8-byte-node trie slot by in-place growth.
//
// Used by the user dictionary at load time and by the build-time dictionary
// writer, so that both build the same node layout. `header`/`roots` are one
// dictionary's 2437 slot headers and node blocks (blocks from MemoryCreate,
// owned by the caller). Not thread-safe.
#pragma once

#include "ma_dic.h"

// 1 inserted, 0 out of memory or a child distance beyond the 20-bit field.
int TrieInsertWord(DIC_HEADER* header, DIC_NODE** roots, const HANGUL* h_word, uint16_t len, uint16_t h_idx,
                   uint16_t info);
// Appends a chain for han_str[0..len-1]; position of its first node, -1 on failure.
int UD_InsertStrInTrieEnd(const HANGUL* han_str, uint16_t len, uint16_t g_idx, DIC_HEADER* header, DIC_NODE** roots,
                          uint16_t info);
// Inserts one node at `index`; `index`, or -1 on failure.
int UD_InsertCharInTrieMiddle(HANGUL h_char, uint16_t g_idx, DIC_HEADER* header, DIC_NODE** roots, int index);
