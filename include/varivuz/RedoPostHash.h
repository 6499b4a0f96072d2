// A chained hash of document ids, built for one multi-term posting merge
// (RedoSort::MergeHashSort) and destroyed after it: one entry per distinct
// document with its term frequency, section term count and the offset of
// its positions in the merge's temporary location buffer.
//
// The object owns its three arrays, sized once at construction. Used by
// one thread; nothing is shared.
#pragma once

#include <cstdint>
#include <memory>

#include "varivuz/RedoPostRecord.h"

class RedoPostHash : public RedoPostRecord {
public:
    struct posthashtable {
        std::uint32_t tf = 0;
        std::uint32_t stf = 0;
        std::uint32_t lpos = 0;  // byte offset of the positions
        posthashtable* next = nullptr;
    };
    typedef posthashtable POST_HASH_TABLE;
    struct didtable {
        std::uint32_t did = 0;
        didtable* next = nullptr;
        POST_HASH_TABLE* post = nullptr;
    };
    typedef didtable DID_TABLE;
    struct hashbucket {
        DID_TABLE* ptr = nullptr;
    };
    typedef hashbucket HASH_BUCKET;

    // Throws the int -2208 for a section count of 0 and -2907 when an array
    // cannot be allocated.
    RedoPostHash(std::uint32_t sectionCnt, std::uint32_t hashSize);
    RedoPostHash(const RedoPostHash&) = delete;
    RedoPostHash& operator=(const RedoPostHash&) = delete;

    std::uint32_t HashKey(std::uint32_t did) const;
    bool Find(std::uint32_t did) const;
    // False when the hash is full; does not look for the id first.
    bool Insert(std::uint32_t did, std::uint32_t tf, std::uint32_t stf, std::uint32_t lpos);
    // Orders the entries by ascending id; Find and Insert are not used after.
    bool Sort();

    std::unique_ptr<DID_TABLE[]> _didtable;
    std::unique_ptr<POST_HASH_TABLE[]> _htable;
    std::uint32_t _hbucketsize = 0;
    std::uint32_t _hbucketcnt = 0;
    std::uint32_t _hashcnt = 0;
    std::uint32_t _hashlinkedcnt = 0;
    std::uint32_t _section_cnt = 1;
    std::unique_ptr<HASH_BUCKET[]> _hbucket;
};
