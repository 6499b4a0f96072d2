// The score accumulator of the vector-space and vector-AND models: one
// entry per retrieved document (table id, document id) with its summed
// weight, the section of its latest contribution and its hit count, in two
// fixed process-wide arrays of 200,000 buckets and 200,000 entries.
//
// Weights: every contribution carries a base of 10000.0 per hit (see
// RedoPostRecord::VectorSim), so `weight` holds the hits in its multiples
// of 10000. A contribution of the entry's own section also brings that
// section's user weight (10000.0, 5000.0 or 1000.0 for the configured
// user-weighting sections) into `weight`; the models rank by the weight
// modulo 10000, so a user weight counts only by what it leaves there.
//
// Sharing: the arrays are process-wide and unlocked; one accumulator lives
// in a process at a time and only the evaluating thread touches it.
// Constructing one ends whatever the previous one held.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "varivuz/RedoPostRecord.h"
#include "varivuz/post_records.h"
#include "varivuz/result_records.h"

struct hashtable {
    std::int16_t tid = 0;
    std::uint32_t did = 0;
    std::int16_t sid = 0;
    double weight = 0.0;
    std::int16_t hitting = 0;
    hashtable* next = nullptr;

    // A fresh entry of the document.
    void open(std::int16_t t, std::uint32_t d, std::int16_t s, double w, std::int16_t hits) {
        *this = hashtable();
        tid = t;
        did = d;
        sid = s;
        weight = w;
        hitting = hits;
    }
};
typedef hashtable HASH_TABLE;

struct hashbucket {
    HASH_TABLE* ptr = nullptr;
};
typedef hashbucket HASH_BUCKET;

class DidiZorAndHash;

class DidiZorHash : public RedoPostRecord {
public:
    static constexpr std::uint32_t Capacity = 200000;

    // Throws the int -2208 for a section count of 0; `mode` has no effect.
    DidiZorHash(const unsigned& section_cnt, const int& mode);
    DidiZorHash(const DidiZorHash&) = delete;
    DidiZorHash& operator=(const DidiZorHash&) = delete;

    unsigned HashKey(const unsigned& key) const;
    // A contribution to the document's entry; false when it has none. A hit
    // count argument ht > 0 is added as it is; otherwise a contribution of
    // the entry's own section counts 1 and one of another section 0.
    bool Find(const short& tid, const unsigned& did, const double& weight, const short& sid, const short& ht);
    // A new entry; false when the table is full.
    bool Insert(const short& tid, const unsigned& did, const double& weight, const short& sid, const short& ht);
    int MakeVectorHash(const std::vector<REDOVector_t>& postingList, const bool& userWeightSec);
    int MakeVectorHash(const short& SID, const std::vector<RUVEVezideViriv_e>& grpList);
    // Moves every entry of the per-section hashes hit at least cnt times.
    int MakeHashSections(const std::map<short, DidiZorAndHash*>& hashList, const short& cnt);
    int Print();

    // The entries in use, in insertion order.
    const HASH_TABLE& entry(std::uint32_t i) const;

    std::uint32_t _hashbucketsize = Capacity;
    std::uint32_t _hashbucketcnt = 0;
    std::uint32_t _hashcnt = 0;
    std::uint32_t _hashlinkedcnt = 0;
    std::uint32_t _section_cnt = 1;
};

// The user weight of a section (0.0 without a table set).
double SectionUserWeight(short sid);

// Adds two hit counts without passing the 16-bit range.
std::int16_t addHits(std::int16_t a, int b);
