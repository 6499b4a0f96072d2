// Records of the similar-document hashes (varivuz/RedoHash.h): ordered maps
// keyed by document id whose entries name their table, so one document id
// may carry one entry per table.
//
// Plain value types that own their contents; nothing is shared.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

// One accumulated hit of a document in one table.
struct REDOHashInfo_t {
    std::int16_t TID = 0;
    double Weight = 0.0;
    std::int16_t SID = 0;
};

// Document id to its hits, one entry per table; ascending document id,
// entries of one id in insertion order.
typedef std::multimap<std::uint32_t, REDOHashInfo_t> REDOHash_t;

// One query term found in a document.
struct REDOSimilar_t {
    std::uint32_t m_TF = 0;
    double m_IDF = 0.0;
};

// The query terms found in one document of one table, in reading order.
struct REDOSimilarInfo_t {
    std::int16_t m_TID = 0;
    std::vector<REDOSimilar_t> m_SimInfo;
};

// Document id to its term lists, one entry per table.
typedef std::multimap<std::uint32_t, REDOSimilarInfo_t> REDOSimHash_t;
