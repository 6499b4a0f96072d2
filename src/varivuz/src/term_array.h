// The term array of the engine's text analyses (classification, similar-
// document search, the person network's titles and abstracts): room for
// one term more than an analysis may give, so that a full array tells that
// the text held too many terms.
//
// Ownership: the array owns its pages (reserved untouched, released by the
// destructor); terms read from it are copies. One array serves one call on
// one thread.
#pragma once

#include <string>

#include "idx/IDX_user.h"
#include "varivuz/Redo.h"

namespace redo_terms {

// Terms an analysis may give; one more fills the array.
constexpr int kMaxTerms = REDO_MAX_TERMS;

class TermArray {
public:
    TermArray();
    ~TermArray();
    TermArray(const TermArray&) = delete;
    TermArray& operator=(const TermArray&) = delete;

    // False when the pages could not be reserved (-2907 for the caller).
    bool ok() const { return terms_ != nullptr; }
    // Analyses the text with the indexer: the number of terms (0 for none),
    // -2502 for more than kMaxTerms, -2500 when the indexer fails.
    int extract(unsigned char code, const std::string& text, const STRUCT_OPTION_IDX& opt);
    const POSTINFO& operator[](int i) const { return terms_[i]; }
    // The text of term i.
    std::string key(int i) const;

private:
    POSTINFO* terms_ = nullptr;
};

// Indexer options with only stemming, Hanja variants and word pairs set.
STRUCT_OPTION_IDX options(bool stem, bool hanja, bool bigram);

}  // namespace redo_terms
