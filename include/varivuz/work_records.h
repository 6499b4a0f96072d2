// Working records of the engine's sorting, grouping, browsing, similar-
// document search, human network and sequence answers, with the ordering
// functions its sorts use (none of the sorts needs to be stable).
//
// Plain value types with deep copies; the caller owns every list. Nothing
// is shared between threads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qsm/qsm_define.h"

// One named sequence value, and the sequences of one table.
struct RedoSequence_t {
    std::string m_sequenceName;
    std::uint32_t m_sequenceValue = 0;
};
struct RedoSequenceGroup_t {
    std::string m_tableName;
    std::vector<RedoSequence_t> m_sequenceList;
};

// A hit with the value of the section it is sorted on: V is double for
// numeric sections, std::string for the others.
template <class V>
struct REDOSortSection_t {
    std::int16_t TID = 0;
    q_rec_t DID = 0;
    double Weight = 0.0;
    V secValue{};
};

// Smaller value first (strings byte by byte, a proper prefix first).
inline bool qSortSection(const REDOSortSection_t<double>& a, const REDOSortSection_t<double>& b) {
    return a.secValue < b.secValue;
}
inline bool qSortSection(const REDOSortSection_t<std::string>& a, const REDOSortSection_t<std::string>& b) {
    return a.secValue < b.secValue;
}
// Larger value first.
inline bool qRevSortSection(const REDOSortSection_t<double>& a, const REDOSortSection_t<double>& b) {
    return a.secValue > b.secValue;
}
inline bool qRevSortSection(const REDOSortSection_t<std::string>& a, const REDOSortSection_t<std::string>& b) {
    return a.secValue > b.secValue;
}
// Equal values: the duplicate test of the text sort.
inline bool uniqueSection(const REDOSortSection_t<std::string>& a, const REDOSortSection_t<std::string>& b) {
    return a.secValue == b.secValue;
}

// A counted name.
struct REDOMaxSec_t {
    std::uint32_t secSize = 0;
    std::string secName;
};
// Larger count first.
inline bool MaxSec_Quick(const REDOMaxSec_t& a, const REDOMaxSec_t& b) { return a.secSize > b.secSize; }

// The parts of a group-by section written as
// NAME.substr(START,SIZE,DELIMITER).
struct RedoSpecialGrp_t {
    std::string m_section;
    std::uint32_t m_codeStartPos = 0;
    std::uint32_t m_codeSize = 0;
    std::string m_delimiter;
};

// A group key with its tables.
struct REDOGroupByTable {
    std::string m_strKey;
    std::vector<std::string> m_tableList;
};

// The documents of one table when all documents are browsed.
struct REDOBrowseDoc_t {
    std::int16_t m_TID = 0;
    std::vector<std::uint32_t> m_docList;
};

// One position of a term in a document indexed for similar-document search.
struct REDOWordNum_t {
    std::int32_t wordNum = 0;
    std::int32_t psgNum = 0;
};
// One term of such a document.
struct REDOPost_t {
    std::string SectionName;
    std::int32_t TermFreq = 0;
    std::vector<REDOWordNum_t> WordNumList;
    double Weight = 0.0;
};

// One person of the human network.
struct RedoMan_t {
    std::uint32_t m_paper = 0;
    std::string m_job;
    std::string m_code;
    std::map<std::string, std::uint32_t> m_topic;
};
