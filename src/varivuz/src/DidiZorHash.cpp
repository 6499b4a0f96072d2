// The process-wide score accumulator.
#include "varivuz/DidiZorHash.h"
#include "varivuz/hash_chain.h"

#include <iostream>

#include "varivuz/DidiZorAndHash.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {
// Adds up document scores from all sections in arrays that belong to the process, not to the
// object. Constructing a DidiZorHash therefore wipes what the previous one held, and two must not
// be in use at once. The MakeVectorHash forms and MakeHashSections feed it, each trying Find first
// and Insert on a miss. The file-level counters record how much the last accumulator used, so that
// the next constructor clears only that much.
HASH_BUCKET _hashbucket[DidiZorHash::Capacity];
HASH_TABLE _hashtable[DidiZorHash::Capacity];
// Entries the previous accumulator used: only those (and their buckets)
// need clearing for the next one.
std::uint32_t s_used = DidiZorHash::Capacity;
// Starts true, so the first constructor sweeps every bucket; later ones take the shorter way.
bool s_bucketsDirty = true;
std::uint32_t s_sectionCnt = 1;  // the hash-key divisor those entries used
}  // namespace

// Adds in int and stops at the 16-bit maximum, so 32767 plus 1 stays 32767 instead of turning
// negative.
std::int16_t addHits(std::int16_t a, int b) {
    const int sum = int(a) + b;
    return static_cast<std::int16_t>(sum > INT16_MAX ? INT16_MAX : sum);
}

// The order matters: old buckets are found by rehashing the old entries, so those entries may be
// wiped only afterwards.
DidiZorHash::DidiZorHash(const unsigned& section_cnt, const int& /*mode*/) {
    if (s_bucketsDirty) {
        for (auto& b : _hashbucket) b.ptr = nullptr;
        s_bucketsDirty = false;
    } else {
        // The old entries were hashed with the previous divisor; with the new one the wrong
        // buckets would be emptied and stale chains would remain.
        _section_cnt = s_sectionCnt;
        for (std::uint32_t i = 0; i < s_used; ++i) _hashbucket[HashKey(_hashtable[i].did)].ptr = nullptr;
    }
    for (std::uint32_t i = 0; i < s_used; ++i) _hashtable[i] = HASH_TABLE();
    s_used = 0;
    // Thrown as a plain int, after the clearing, so the shared arrays are already empty for the
    // next constructor.
    if (section_cnt == 0) throw -2208;
    _section_cnt = section_cnt;
    s_sectionCnt = section_cnt;
}

// The result depends on _section_cnt, which must therefore not change while entries are held. With
// 2 sections, ids 4 and 5 both give 3 before the modulo.
unsigned DidiZorHash::HashKey(const unsigned& key) const {
    return ((key + _section_cnt) / _section_cnt) % _hashbucketsize;
}

const HASH_TABLE& DidiZorHash::entry(std::uint32_t i) const { return _hashtable[i]; }

// Without tablesInfo no section has a user weight, and the sum is unaffected.
double SectionUserWeight(short sid) { return tablesInfo ? tablesInfo->FindUserWeightingSection(sid) : 0.0; }

// A contribution from the entry's current section counts at least one hit and adds the section's
// user weight; with ht 0 another section adds its weight alone.
bool DidiZorHash::Find(const short& tid, const unsigned& did, const double& weight, const short& sid, const short& ht) {
    for (HASH_TABLE* e = _hashbucket[HashKey(did)].ptr; e; e = e->next) {
        if (e->tid != tid || e->did != did) continue;
        if (e->sid == sid) {
            e->hitting = addHits(e->hitting, ht > 0 ? ht : 1);
            e->weight += weight + SectionUserWeight(sid);
        } else {
            // another section's contribution: its weight alone
            e->weight += weight;
            // The entry now belongs to the new section. If section 2 contributes twice with ht 0
            // to an entry of section 1, the first call adds only the weight, the second also a hit
            // and the user weight.
            e->sid = sid;
            if (ht > 0) e->hitting = addHits(e->hitting, ht);
        }
        return true;
    }
    return false;
}

bool DidiZorHash::Insert(const short& tid, const unsigned& did, const double& weight, const short& sid,
                         const short& ht) {
    if (_hashcnt >= _hashbucketsize) return false;
    HASH_TABLE& e = _hashtable[_hashcnt];
    e.open(tid, did, sid, weight + SectionUserWeight(sid), static_cast<std::int16_t>(ht > 0 ? ht : 1));
    hangIntoBucket(_hashbucket[HashKey(did)], e, _hashbucketcnt, _hashlinkedcnt);
    ++_hashcnt;
    // Keeps the high-water mark the next constructor clears by; an entry not counted here would
    // survive into the next query.
    if (_hashcnt > s_used) s_used = _hashcnt;
    return true;
}

// A term with a user weight only raises documents already present and never inserts new ones, so
// its place in postingList affects the outcome.
int DidiZorHash::MakeVectorHash(const std::vector<REDOVector_t>& postingList, const bool& /*userWeightSec*/) {
    for (const REDOVector_t& term : postingList) {
        for (const REDOPostInfo_t& list : term.m_postInfoList) {
            unsigned pos = 0;
            for (std::uint32_t i = 0; i < list.m_totalDF; ++i) {
                unsigned did = 0;
                // Needed even when the weight is replaced below, because this call moves pos to
                // the next record.
                double w = termContribution(list, term, pos, did);
                const bool userTerm = term.m_userWeightSec && list.m_postingType != 2;
                if (userTerm) w = 10000.0 + term.m_userWeight;
                if (!Find(list.m_TID, did, w, term.m_SID, 0) && !userTerm) Insert(list.m_TID, did, w, term.m_SID, 0);
            }
        }
    }
    return 0;
}

int DidiZorHash::MakeVectorHash(const short& SID, const std::vector<RUVEVezideViriv_e>& grpList) {
    for (const RUVEVezideViriv_e& g : grpList)
        for (const set_post_t& hit : g.m_didList) {
            const double w = hit.Weight;
            if (!Find(hit.TID, hit.DID, w, SID, 0)) Insert(hit.TID, hit.DID, w, SID, 0);
        }
    return 0;
}

// Carries over entries with at least cnt hits, taking sections in ascending sid order and skipping
// null tables. With cnt 3, a document hit twice in a section gets nothing from that section.
int DidiZorHash::MakeHashSections(const std::map<short, DidiZorAndHash*>& hashList, const short& cnt) {
    for (const auto& [sid, hash] : hashList) {
        if (!hash) continue;
        for (std::uint32_t i = 0; i < hash->_hashcnt; ++i) {
            const HASH_TABLE& e = hash->_hashtable[i];
            if (e.hitting < cnt) continue;
            if (!Find(e.tid, e.did, e.weight, sid, e.hitting)) Insert(e.tid, e.did, e.weight, sid, e.hitting);
        }
    }
    return 0;
}

int DidiZorHash::Print() {
    for (std::uint32_t i = 0; i < _hashcnt; ++i) {
        const HASH_TABLE& e = _hashtable[i];
        DiagText(DiagStream::Out) << "tid:" << e.tid << " did:" << e.did << " sid:" << e.sid << " weight:" << e.weight
                  << " hit:" << e.hitting << '\n';
    }
    return 0;
}
