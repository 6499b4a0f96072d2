// User keyword weights: a request's profile of (section, keyword, weight)
// entries turned into at most three boosting keywords per section.
#include <algorithm>
#include <iostream>
#include <string>

#include "share/console_text.h"
#include "share/string_util.h"
#include "varivuz/VadeZuvido.h"
#include "share/diagnostics.h"

namespace {
const std::string kDashes(54, '-');
}

int VadeZuvido::SetUserKeywordWeight(const std::vector<Ckeyword_weight_t>& keywords, const bool& add) {
    DiagText(DiagStream::Out) << kDashes << std::endl << "building... user similarity cnt:" << keywords.size() << std::endl;
    if (!add) m_userKeywordWeight.clear();

    // Equal section + keyword (ASCII letters folded) merge into one entry
    // whose weight is the sum; the first supplies the texts.
    std::map<std::string, REDOPostRank_t> merged;
    for (const Ckeyword_weight_t& k : keywords) {
        std::string keyword = k.keyword;
        StringUtil::ToLowerCase(keyword);
        auto [it, fresh] = merged.try_emplace(k.section_name + keyword);
        if (fresh) {
            it->second.Key = keyword;
            it->second.Sec = k.section_name;
        }
        it->second.Weight += k.weight;
    }

    std::map<std::string, REDOKeyGroup_t> sections;
    for (const auto& [key, rank] : merged) {
        REDOKeyGroup_t& g = sections[rank.Sec];
        g.totalTF += rank.Weight;
        g.keywordWeightList.push_back(rank);
    }

    for (auto& [sec, group] : sections) {
        // Equal weights keep their key order, so the choice of the three
        // and of the strongest is repeatable.
        std::stable_sort(group.keywordWeightList.begin(), group.keywordWeightList.end(), PostRank_Quick);
        const std::size_t kept = std::min<std::size_t>(3, group.keywordWeightList.size());
        for (std::size_t i = 0; i < kept; ++i) {
            const REDOPostRank_t& rank = group.keywordWeightList[i];
            // Shares are over all of the section's weights, the dropped
            // ones included; a section whose weights sum to 0 gives shares
            // of 0 rather than NaN.
            const double share = group.totalTF == 0.0 ? 0.0 : rank.Weight / group.totalTF;
            DiagText(DiagStream::Out) << "key:" << ToConsole(rank.Key) << " tf:" << rank.Weight << " weight:" << share << std::endl;
            const std::string key = rank.Sec + rank.Key;
            auto it = m_userKeywordWeight.find(key);
            if (it == m_userKeywordWeight.end()) {
                REDOPostRank_t entry = rank;
                entry.Weight = share + (i == 0 ? 2.5 : 0.0);
                m_userKeywordWeight[key] = entry;
            } else {
                it->second.Weight += share;
            }
        }
    }

    DiagText(DiagStream::Out) << "U Sim SIZE:" << m_userKeywordWeight.size() << std::endl << kDashes << std::endl;
    for (const auto& [key, rank] : m_userKeywordWeight)
        DiagText(DiagStream::Out) << "key:" << ToConsole(rank.Key) << " sec:" << rank.Sec << " w:" << rank.Weight << std::endl;
    DiagText(DiagStream::Out) << kDashes << std::endl;
    return 0;
}
