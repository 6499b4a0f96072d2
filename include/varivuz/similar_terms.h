// The choice of the query terms of one section of a model document in
// similar-document search: the section's distinct terms counted with their
// first position, weighted candidates cut to the heaviest, an adjacency
// bonus for terms that stand next to each other, and the terms of the
// section's query node.
//
// Plain functions over the caller's values; nothing is shared.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "varivuz/VadeZuvido.h"
#include "varivuz/work_records.h"

// The distinct terms of one section by text (byte order).
typedef std::map<std::string, REDOPost_t> REDOPosting_t;

namespace similar_terms {

constexpr std::size_t kCandidates = 70;  // weighted candidates kept
constexpr std::size_t kBonusFrom = 16;   // fewest kept candidates that get the bonus
constexpr std::size_t kNodeTerms = 15;   // terms of a section's node
constexpr std::size_t kKeywords = 3;     // terms handed on as keyword weights
constexpr int kNoBonusKind = 100;        // kind left out of the bonus

// Counts one analysed term: a term already held counts once more; a new
// term of kind 1..100 enters with TermFreq 1 and, when `position`, its
// word and kind number (terms of other kinds are not entered).
void count(REDOPosting_t& terms, const std::string& section, const std::string& term, int wordNum, int psgNum,
           bool position);

// The chosen terms of a section from its weighted candidates: the 70
// heaviest in falling weight; from 16 of them on, two terms of which one
// stands one word after the other (neither of kind 100) each gain the
// chosen terms' mean weight once per such pair of positions, and the 15
// heaviest then come first, in no order among themselves.
std::vector<REDOPostRank_t> choose(std::vector<REDOPostRank_t> candidates, const REDOPosting_t& terms);

}  // namespace similar_terms
