// The records in which the retrieval engine hands results to its callers:
// the result of one retrieval with its groups of hits, the options of a
// grouped first page, a retrieved document and a weighted knowledge text.
//
// Plain value types: copies are deep (texts and lists are copied) and
// belong to whoever holds them. Nothing is shared between threads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qsm/section_t.h"
#include "stores/set_post_t.h"

// One group of hits of a retrieval result.
struct RUVEVezideViriv_e {
    // Section id of the grouping section (a group-by group); 0 otherwise.
    std::int16_t m_SID = 0;
    std::uint32_t m_totalDF = 0;
    // How many of the group's hits the first page shows (0: no limit).
    std::uint32_t m_limitedTableSize = 0;
    std::string m_group_by_key;
    std::vector<set_post_t> m_didList;
};

// The result of one retrieval. The models leave one group per table id, at
// position id - 1, for every id up to the largest registered one.
struct ZEZORerevoVuri_v {
    std::uint32_t m_setNum = 0;  // the stored result set; 0 when none
    std::uint32_t m_totalDF = 0;
    std::uint32_t m_guessingTotalDF = 0;   // estimated matches before any cut
    std::uint32_t m_limitedTableSize = 0;  // per-group limit of a grouped first page
    std::vector<RUVEVezideViriv_e> m_groupList;

    void clear() { *this = ZEZORerevoVuri_v(); }
};

// Ordering of groups: the larger m_totalDF first.
inline bool group_df_quick(const RUVEVezideViriv_e& a, const RUVEVezideViriv_e& b) { return a.m_totalDF > b.m_totalDF; }
// Ordering of hits read in table order: the larger table id first.
inline bool TID_quick(const set_post_t& a, const set_post_t& b) { return a.TID > b.TID; }

// The options of a grouped first page.
struct REDOFirstPage_t {
    std::vector<std::string> m_tableList;
    int m_bGroupByOption = -1;  // -1 none, 0 by schema, 1 by table, 2 by section values
    std::vector<std::string> m_secList;
    std::uint32_t m_limitedTableSize = 0;
    // When greater than 0, only that many groups, largest first, remain.
    // clear() leaves it as it is.
    int m_limitedGroupSize = 0;
    bool m_bSortingByOrder = false;
    int m_bSortingByKey = -1;  // -1 none, 1 numeric, 0 text
    std::vector<std::string> m_displaySecList;

    void clear() {
        m_tableList.clear();
        m_bGroupByOption = -1;
        m_secList.clear();
        m_limitedTableSize = 0;
        m_bSortingByOrder = false;
        m_bSortingByKey = -1;
        m_displaySecList.clear();
    }
};

// One retrieved document with the requested sections.
struct Document_t {
    std::uint32_t DID = 0;
    std::int16_t TID = 0;
    double Weight = 0.0;  // the stored 32-bit weight, widened
    std::string PK;
    std::vector<section_t> sections;

    Document_t() = default;
    Document_t(std::int16_t tid, std::uint32_t did, double weight, const std::string& pk,
               const std::vector<section_t>& secs)
        : DID(did), TID(tid), Weight(weight), PK(pk), sections(secs) {}
    Document_t(std::int16_t tid, std::uint32_t did, double weight, const std::vector<section_t>& secs)
        : DID(did), TID(tid), Weight(weight), sections(secs) {}
};

// One weighted category or topic text of a classification or topic result.
struct QDocument_t {
    std::string m_knowledgeData;
    double m_weight = 0.0;

    QDocument_t() = default;
    QDocument_t(const std::string& text, double weight) : m_knowledgeData(text), m_weight(weight) {}
};

// Ordering of knowledge texts: the larger weight first.
inline bool QDoc_quick(const QDocument_t& a, const QDocument_t& b) { return a.m_weight > b.m_weight; }
