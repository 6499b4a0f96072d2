// One document's terms of one section, as the index maintenance takes them:
// the document id, the section's term count (stf), whether the index keeps
// locations, and each distinct term with its occurrences (the list's length
// is the term frequency, also when locations are not kept).
//
// Plain value type owned by the caller; the index operations only read it.
// Terms are kept in unsigned byte order, the order the operations visit them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qsm/locinfo_t.h"
#include "qsm/rankinfo_t.h"

class mapContainer {
public:
    typedef std::map<std::string, std::vector<locinfo_t>> LocMap;

    q_rec_t did = 0;
    std::uint32_t stf = 0;
    bool loc_flag = true;
    LocMap locMap;

    mapContainer() = default;
    mapContainer(q_rec_t d, std::uint32_t s, bool loc, const LocMap& m) : did(d), stf(s), loc_flag(loc), locMap(m) {}

    // Resets the document and its terms; the location flag stays.
    void clear() {
        did = 0;
        stf = 0;
        locMap.clear();
    }
    // The terms in map order (the list is emptied first).
    void getTerms(std::vector<std::string>& terms) const {
        terms.clear();
        terms.reserve(locMap.size());
        for (const auto& kv : locMap) terms.push_back(kv.first);
    }
    // The section's term count (not the number of distinct terms); a section
    // whose size is 0 is not indexed.
    std::uint32_t size() const { return stf; }
};
