// Query term expansion: rewrites the grammar's infix tokens between the
// syntax check and the conversion to postfix. A term over several sections
// becomes an OR of one term per section; several words after one qualifier
// become terms joined by the space operator; a union-section term becomes
// an OR over the union's members; every word becomes the index terms its
// section produced when the documents were indexed, joined by proximity
// operators so that a multi-term word still matches as a unit.
//
// A word whose terms the index filters out entirely becomes a stop-word
// term in its place, so the expression stays balanced and the optimiser
// drops the word together with the operator that joined it.
//
// Stateless; each operation replaces the given vector only on success.
#pragma once

#include <string>
#include <vector>

#include "query/IndexTerm.h"
#include "query/NToken.h"

class MetaReru;

class GrammerExpand {
public:
    int ExpandMultipleSections(std::vector<NToken>& infix);
    int ExpandSpace(MetaReru* meta, std::vector<NToken>& infix, TY_TOKENTYPE spaceOp);
    int ExpandUnionSections(MetaReru* meta, std::vector<NToken>& infix);
    int ExpandInfixByBoolean(MetaReru* meta, std::vector<NToken>& infix, const TY_TOKENTYPE& spaceOp,
                             const bool& removeSingleCharWord, const int& termExpansion,
                             const bool& useThesaurusExpansion);
    int ExpandInfixByVector(MetaReru* meta, std::vector<NToken>& infix, const bool& removeSingleCharWord,
                            const int& termExpansion, const bool& useThesaurusExpansion);

    // Token makers; each appends its token to the vector.
    static void AddLeftMost(std::vector<NToken>& out);
    static void AddRightMost(std::vector<NToken>& out);
    static void AddOrOp(std::vector<NToken>& out);
    static void AddSpaceOp(std::vector<NToken>& out, TY_TOKENTYPE type);
    static void AddWithinOp(std::vector<NToken>& out, const std::string& distance = "1");
    // A copy of the term token holding the one value `text`.
    static void AddTerm(MetaReru* meta, const NToken& term, std::vector<NToken>& out, const std::string& section,
                        const std::string& text, SW_SWORDTYPE sw, QT_QUOTETYPE qt);
    static int CheckStopword(MetaReru* meta, const std::string& section, const std::string& text, SW_SWORDTYPE in,
                             SW_SWORDTYPE& out);
};

int find_group(const std::vector<NToken>& v, std::size_t pos, std::size_t& start, std::size_t& end);
int find_union_group(const std::vector<NToken>& v, std::size_t pos, std::size_t& lo, std::size_t& hi);
std::string get_within_distance(const unsigned char& idxType, const bool& previousHadPairs, const int& termExpansion,
                                const index_token_t& previous, const index_token_t& current);
