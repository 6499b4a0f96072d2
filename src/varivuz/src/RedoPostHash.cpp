// The document-id hash of the multi-term merge.
#include "varivuz/RedoPostHash.h"
#include "varivuz/hash_chain.h"

#include <algorithm>
#include <new>

// Keeps document ids with their posting records in arrays sized once at construction. Insert fills
// the next free slot and hangs it in a bucket chain, which Find walks; Insert doesn't look for
// duplicates, so callers that want distinct ids must call Find first. Sort has to come last: it
// moves entries between slots without relinking the chains, so Find can't be relied on afterwards,
// while each entry's post pointer still reaches its own record.
RedoPostHash::RedoPostHash(std::uint32_t sectionCnt, std::uint32_t hashSize) {
    if (sectionCnt == 0) throw -2208;
    _didtable.reset(new (std::nothrow) DID_TABLE[hashSize ? hashSize : 1]);
    _htable.reset(new (std::nothrow) POST_HASH_TABLE[hashSize ? hashSize : 1]);
    _hbucket.reset(new (std::nothrow) HASH_BUCKET[hashSize ? hashSize : 1]);
    if (!_didtable || !_htable || !_hbucket) throw -2907;
    _hbucketsize = hashSize;
    _section_cnt = sectionCnt;
}

// With a section count of 4 and 10 buckets, ids 4 to 7 all give 2, so neighbouring ids share a
// chain.
std::uint32_t RedoPostHash::HashKey(std::uint32_t did) const {
    return ((did + _section_cnt) / _section_cnt) % _hbucketsize;
}

bool RedoPostHash::Find(std::uint32_t did) const {
    if (_hbucketsize == 0) return false;
    for (const DID_TABLE* e = _hbucket[HashKey(did)].ptr; e; e = e->next)
        if (e->did == did) return true;
    return false;
}

bool RedoPostHash::Insert(std::uint32_t did, std::uint32_t tf, std::uint32_t stf, std::uint32_t lpos) {
    if (_hashcnt >= _hbucketsize) return false;
    DID_TABLE& e = _didtable[_hashcnt];
    POST_HASH_TABLE& p = _htable[_hashcnt];
    p.tf = tf;
    p.stf = stf;
    p.lpos = lpos;
    p.next = nullptr;
    e.did = did;
    e.next = nullptr;
    e.post = &p;
    hangIntoBucket(_hbucket[HashKey(did)], e, _hbucketcnt, _hashlinkedcnt);
    ++_hashcnt;
    return true;
}

bool RedoPostHash::Sort() {
    std::sort(_didtable.get(), _didtable.get() + _hashcnt,
              [](const DID_TABLE& a, const DID_TABLE& b) { return a.did < b.did; });
    return true;
}
