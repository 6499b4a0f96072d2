// The per-section accumulator of the vector-AND model: while one operand
// node is accumulated, one hash per section id among its terms, created by
// the section's rarest term and sized by its postings, so that the
// further terms of the section only add hits and weight to its documents.
// DidiZorHash::MakeHashSections then moves the documents hit often enough
// into the global accumulator. Every contribution brings its section's
// user weight (see DidiZorHash), here and again in the move.
//
// The object owns its two arrays; used by the evaluating thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "varivuz/DidiZorHash.h"

class DidiZorAndHash : public RedoPostRecord {
public:
    // Throws std::runtime_error "Hash size must be  more than 0 value" or
    // "Out of hash-memory", and the int -2208 for a section count of 0.
    DidiZorAndHash(const unsigned& section_cnt, const int& hashSize);
    DidiZorAndHash(const DidiZorAndHash&) = delete;
    DidiZorAndHash& operator=(const DidiZorAndHash&) = delete;

    unsigned HashKey(const unsigned& key) const;
    bool Find(const short& tid, const unsigned& did, const double& weight, const short& sid);
    bool Insert(const short& tid, const unsigned& did, const double& weight, const short& sid);
    int MakeVectorAnd(const REDOVector_t& posting);
    int MakeVectorAnd(const std::vector<REDOVector_t>& postingList);
    int MakeVectorAnd(const short& SID, const std::vector<RUVEVezideViriv_e>& grpList);
    int Print();

    std::unique_ptr<HASH_TABLE[]> _hashtable;
    std::uint32_t _hashbucketsize = 0;
    std::uint32_t _hashbucketcnt = 0;
    std::uint32_t _hashcnt = 0;
    std::uint32_t _hashlinkedcnt = 0;
    std::uint32_t _section_cnt = 1;
    std::unique_ptr<HASH_BUCKET[]> _hashbucket;
};

// The contribution of one posting of a term: 10000.0 plus the stored weight
// for a summary-store list (posting type 2), else the term weight.
double termContribution(const REDOPostInfo_t& list, const REDOVector_t& term, unsigned& pos, unsigned& did);
