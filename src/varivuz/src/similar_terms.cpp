/*
 * Gathers a section's terms and picks the heaviest. count() builds the map of frequencies and
 * positions; once the caller has weighted the terms, choose() cuts the candidates to kCandidates
 * and uses those positions to favour terms that stand side by side.
 */
#include "varivuz/similar_terms.h"

#include <algorithm>

namespace similar_terms {

void count(REDOPosting_t& terms, const std::string& section, const std::string& term, int wordNum, int psgNum,
           bool position) {
    auto it = terms.find(term);
    // A repeat only raises the frequency, so the position kept is that of the first counted
    // occurrence. The range test below applies to new terms only: a term seen at psgNum 0 and then
    // at 5 enters with frequency 1.
    if (it != terms.end()) {
        ++it->second.TermFreq;
        return;
    }
    if (psgNum < 1 || psgNum > 100) return;
    REDOPost_t post;
    post.SectionName = section;
    post.TermFreq = 1;
    if (position) post.WordNumList.push_back({wordNum, psgNum});
    terms.emplace(term, std::move(post));
}

std::vector<REDOPostRank_t> choose(std::vector<REDOPostRank_t> candidates, const REDOPosting_t& terms) {
    if (candidates.size() > kCandidates) {
        std::partial_sort(candidates.begin(), candidates.begin() + kCandidates, candidates.end(), PostRank_Quick);
        candidates.resize(kCandidates);
    } else {
        std::sort(candidates.begin(), candidates.end(), PostRank_Quick);
    }
    if (candidates.size() < kBonusFrom) return candidates;

    double mean = 0.0;
    for (const REDOPostRank_t& c : candidates) mean += c.Weight;
    mean /= static_cast<double>(candidates.size());
    std::vector<const std::vector<REDOWordNum_t>*> positions;
    for (const REDOPostRank_t& c : candidates) {
        auto it = terms.find(c.Key);
        positions.push_back(it == terms.end() ? nullptr : &it->second.WordNumList);
    }
    std::vector<double> bonus(candidates.size(), 0.0);
    for (std::size_t x = 0; x < candidates.size(); ++x)
        for (std::size_t y = 0; y < candidates.size(); ++y) {
            // Both neighbours gain the mean: words 7 and 8 match once, as the reverse pair differs
            // by -1. Terms counted without positions have empty lists and gain nothing.
            if (x == y || positions[x] == nullptr || positions[y] == nullptr) continue;
            for (const REDOWordNum_t& p : *positions[x])
                for (const REDOWordNum_t& q : *positions[y])
                    if (p.psgNum != kNoBonusKind && q.psgNum != kNoBonusKind && q.wordNum - p.wordNum == 1) {
                        bonus[x] += mean;
                        bonus[y] += mean;
                    }
        }
    for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i].Weight += bonus[i];
    // Puts the kNodeTerms heaviest first, in no particular order among themselves. It needs at
    // least that many candidates, so kBonusFrom must not be lower than kNodeTerms.
    std::nth_element(candidates.begin(), candidates.begin() + kNodeTerms - 1, candidates.end(), PostRank_Quick);
    return candidates;
}

}  // namespace similar_terms
