// The per-section accumulator of the vector-AND model.
#include "varivuz/DidiZorAndHash.h"
#include "varivuz/hash_chain.h"
#include "share/diagnostics.h"

#include <iostream>
#include <new>
#include <stdexcept>

// Sums weights and counts hits per document (tid and did together) in a chained hash whose arrays
// are allocated once, at construction. The MakeVectorAnd forms pass each posting or hit to Find
// and call Insert only on a miss, so a document has one entry. DidiZorHash::MakeHashSections later
// compares the hit count with a threshold, which is what makes this an AND. termContribution,
// which DidiZorHash uses too, reads one record and moves pos on to the next.
double termContribution(const REDOPostInfo_t& list, const REDOVector_t& term, unsigned& pos, unsigned& did) {
    // Type 2 lists hold a ready weight in a different record form, so the overload must match the
    // type. A stored 3.5 gives 10003.5.
    if (list.m_postingType == 2) {
        double stored = 0.0;
        RedoPostRecord::ReadPostRecord(list.m_postInfo, pos, did, stored);
        return 10000.0 + stored;
    }
    unsigned tf = 0, stf = 0;
    RedoPostRecord::ReadPostRecord(list.m_postInfo, pos, did, tf, stf);
    return RedoPostRecord::VectorSim(tf, term.m_IDF, stf, 10000.0);
}

// Callers may meet two kinds of exception: std::runtime_error for a bad size or lack of memory,
// and a plain int for a zero section count.
DidiZorAndHash::DidiZorAndHash(const unsigned& section_cnt, const int& hashSize) {
    if (hashSize <= 0) throw std::runtime_error("Hash size must be  more than 0 value");
    _hashbucketsize = static_cast<std::uint32_t>(hashSize);
    _hashbucket.reset(new (std::nothrow) HASH_BUCKET[_hashbucketsize]);
    _hashtable.reset(new (std::nothrow) HASH_TABLE[_hashbucketsize]);
    if (!_hashbucket || !_hashtable) {
        DiagText(DiagStream::Out) << __FILE__ << ":" << __LINE__ << '\n';
        throw std::runtime_error("Out of hash-memory");
    }
    // HashKey divides by this count, so zero must never get through.
    if (section_cnt == 0) throw -2208;
    _section_cnt = section_cnt;
}

// Neighbouring document ids share a bucket: with 3 sections, ids 0 to 2 give 1 and ids 3 to 5 give
// 2, before the modulo. The table id is not part of the key, so Find has to compare it.
unsigned DidiZorAndHash::HashKey(const unsigned& key) const {
    return ((key + _section_cnt) / _section_cnt) % _hashbucketsize;
}

// Each match counts one more hit and adds the section's user weight again. The entry's own sid is
// not compared.
bool DidiZorAndHash::Find(const short& tid, const unsigned& did, const double& weight, const short& sid) {
    for (HASH_TABLE* e = _hashbucket[HashKey(did)].ptr; e; e = e->next) {
        if (e->tid != tid || e->did != did) continue;
        e->hitting = addHits(e->hitting, 1);
        e->weight += weight + SectionUserWeight(sid);
        return true;
    }
    return false;
}

// Takes the next free slot and returns false once the slots are used up. Chains point into
// _hashtable, so that array must not be moved or resized.
bool DidiZorAndHash::Insert(const short& tid, const unsigned& did, const double& weight, const short& sid) {
    if (_hashcnt >= _hashbucketsize) return false;
    HASH_TABLE& e = _hashtable[_hashcnt];
    e.open(tid, did, sid, weight + SectionUserWeight(sid), 1);
    hangIntoBucket(_hashbucket[HashKey(did)], e, _hashbucketcnt, _hashlinkedcnt);
    ++_hashcnt;
    return true;
}

int DidiZorAndHash::MakeVectorAnd(const REDOVector_t& posting) {
    for (const REDOPostInfo_t& list : posting.m_postInfoList) {
        // Starts at 0 for each list; termContribution must then be called once per record, since
        // it alone advances pos.
        unsigned pos = 0;
        for (std::uint32_t i = 0; i < list.m_totalDF; ++i) {
            unsigned did = 0;
            const double w = termContribution(list, posting, pos, did);
            if (!Find(list.m_TID, did, w, posting.m_SID)) Insert(list.m_TID, did, w, posting.m_SID);
        }
    }
    return 0;
}

int DidiZorAndHash::MakeVectorAnd(const std::vector<REDOVector_t>& postingList) {
    for (const REDOVector_t& t : postingList) MakeVectorAnd(t);
    return 0;
}

int DidiZorAndHash::MakeVectorAnd(const short& SID, const std::vector<RUVEVezideViriv_e>& grpList) {
    for (const RUVEVezideViriv_e& g : grpList)
        for (const set_post_t& hit : g.m_didList) {
            const double w = hit.Weight;
            if (!Find(hit.TID, hit.DID, w, SID)) Insert(hit.TID, hit.DID, w, SID);
        }
    return 0;
}

int DidiZorAndHash::Print() {
    for (std::uint32_t i = 0; i < _hashcnt; ++i) {
        const HASH_TABLE& e = _hashtable[i];
        DiagText(DiagStream::Out) << "tid:" << e.tid << " did:" << e.did << " sid:" << e.sid << " weight:" << e.weight
                  << " hit:" << e.hitting << '\n';
    }
    return 0;
}
