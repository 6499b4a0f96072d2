// The bucket chains shared by the engine's hashes: a new entry goes to the
// head of an empty bucket or behind the last entry of its chain, counted in
// the one or the other counter. Header-only; no state.
#pragma once

#include <cstdint>

template <class Bucket, class Entry>
void hangIntoBucket(Bucket& bucket, Entry& entry, std::uint32_t& bucketCnt, std::uint32_t& linkedCnt) {
    if (!bucket.ptr) {
        bucket.ptr = &entry;
        ++bucketCnt;
        return;
    }
    Entry* last = bucket.ptr;
    while (last->next) last = last->next;
    last->next = &entry;
    ++linkedCnt;
}
