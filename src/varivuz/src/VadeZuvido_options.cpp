// The registry's retrieval options and limits and the user weighting
// sections, with the rules the server configuration goes through.
#include "varivuz/VadeZuvido.h"

// Normalises the configured limits as they are set: a value out of range is replaced by a fallback
// or ignored, so readers can use the stored one as it is. User weighting sections are resolved to
// SIDs through FindSID, so the section maps must be filled first.
void VadeZuvido::SetTablePruningSize(const unsigned& size) { m_pruningTableSize = size == 0 ? 200000u : size; }

// -1 is a setting of its own and is kept; 0 and anything below -1 become 100000.
void VadeZuvido::SetMaxSortingSize(const int& size) { m_maxSortingSize = size == -1 || size > 0 ? size : 100000; }

void VadeZuvido::SetMaxQuerySize(const int& size) { m_maxQuerySize = size <= 0 ? -1 : size; }

void VadeZuvido::SetMaxAsteriskQuerySize(const int& size) { m_maxAsteriskQuerySize = size <= 0 ? 20 : size; }

void VadeZuvido::SetMaxAsteriskQueryLength(const int& length) {
    if (length >= 0) m_maxAsteriskQueryLength = length;
}

// Measures the term without its final asterisk, and the limit itself is excluded: with a limit of
// 4, abc* passes and abcd* does not.
bool VadeZuvido::GetMaxAsteriskQueryLength(const std::string& term) const {
    if (term.empty() || term.back() != '*') return false;
    return static_cast<long long>(term.size()) - 1 < m_maxAsteriskQueryLength;
}

void VadeZuvido::SetMaxDocListSize(const unsigned& size) { m_maxDocListSize = size == 0 ? 1000u : size; }

void VadeZuvido::SetMaxGroupBySize(const int& size) { m_maxGroupBySize = size <= 0 ? 4000 : size; }

void VadeZuvido::SetDocumentLengthNormalization(const std::string& mode) {
    if (mode == "long" || mode == "LONG" || mode == "high" || mode == "HIGH")
        m_documentLengthNormalization = 0;
    else if (mode == "short" || mode == "SHORT" || mode == "low" || mode == "LOW")
        m_documentLengthNormalization = 2;
    else
        m_documentLengthNormalization = 1;
}

// Weights go by position: if only the second of three new names has no SID, the first gets 10000
// and the third 1000. A fourth name stays in the list but gets no weight.
void VadeZuvido::SetUserWeightingSection(const std::vector<std::string>& names) {
    static const double kWeights[3] = {10000.0, 5000.0, 1000.0};
    m_userdefinedSecList = names;
    // A name without a SID, or whose SID is entered already, still uses up
    // its position.
    for (std::size_t i = 0; i < names.size() && i < 3; ++i) {
        short sid = 0;
        if (FindSID(names[i], sid) != 0 || m_userSectionIDMap.count(sid) != 0) continue;
        m_userSectionIDMap[sid] = kWeights[i];
        m_bUserWeightingSection = true;
    }
}

double VadeZuvido::FindUserWeightingSection(const short& sid) const {
    if (!m_bUserWeightingSection) return 0.0;
    auto it = m_userSectionIDMap.find(sid);
    return it == m_userSectionIDMap.end() ? 0.0 : it->second;
}
