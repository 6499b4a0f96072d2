// Heap blocks with a size header, grown in place by the dictionary builders.
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "ma_util.h"

namespace {
// Keeps the size of a heap block in a header directly before the address handed out, and steps
// back from that address to find it. This holds only for addresses that MemoryCreate or
// MemoryAppend returned, not for one inside a block.
tMEMORY_HEADER* Header(const tMEMORY* block) {
    return reinterpret_cast<tMEMORY_HEADER*>(const_cast<char*>(static_cast<const char*>(block)) -
                                             sizeof(tMEMORY_HEADER));
}
}  // namespace

tMEMORY* MemoryCreate(uint32_t bytes, int mode) {
    if (bytes == 0) return nullptr;
    auto* h = static_cast<tMEMORY_HEADER*>(malloc(sizeof(tMEMORY_HEADER) + bytes));
    if (!h) {
        if (mode == MEM_EXIT_ON_FAIL) Diagnose(DiagStream::Err, "In MemoryCreate : allocation failure...\n");
        return nullptr;
    }
    h->size = bytes;
    h->item_num = 0;
    return h + 1;
}

void MemoryDestroy(tMEMORY* block) {
    if (!block) return;
    tMEMORY_HEADER* h = Header(block);
    h->size = 0;
    free(h);
}

tMEMORY* MemoryMove(void* dest, const void* src, uint32_t bytes) {
    assert(dest && src);
    memmove(dest, src, bytes);
    return dest;
}

tMEMORY* MemoryAppend(tMEMORY* block, uint32_t bytes) {
    if (!block) return MemoryCreate(bytes, MEM_EXIT_ON_FAIL);
    if (bytes == 0) return block;
    tMEMORY_HEADER* h = Header(block);
    // The 64-bit sum cannot wrap: 0xFFFFFFF0 + 0x20 gives 0x100000010 and is refused, where 32
    // bits would give 0x10.
    uint64_t grown = uint64_t(h->size) + bytes;
    if (grown > 0xFFFFFFFFull - sizeof(tMEMORY_HEADER)) {
        Diagnose(DiagStream::Out, "Memory Realloc Fail...\n");
        return nullptr;
    }
    // realloc may move the block, so after success the caller must use the returned address.
    auto* n = static_cast<tMEMORY_HEADER*>(realloc(h, sizeof(tMEMORY_HEADER) + size_t(grown)));
    if (!n) {
        Diagnose(DiagStream::Out, "Memory Realloc Fail...\n");
        return nullptr;
    }
    n->size = uint32_t(grown);
    return n + 1;
}
