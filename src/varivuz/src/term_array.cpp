/*
 * Holds the indexer's term records for one analysis at a time: extract() fills the array, and
 * key() copies a term's text out. Each extract() reuses the same array, so terms must be read
 * before the next one.
 */
#include "term_array.h"

#include <cstring>
#include <vector>

namespace redo_terms {

namespace {
constexpr int kCapacity = kMaxTerms + 1;
}

TermArray::TermArray() : terms_(IDX_AllocPostInfo(kCapacity)) {}

TermArray::~TermArray() { IDX_FreePostInfo(terms_, kCapacity); }

int TermArray::extract(unsigned char code, const std::string& text, const STRUCT_OPTION_IDX& opt) {
    // The indexer may trim its input in place: it gets a copy.
    std::vector<char> data(text.begin(), text.end());
    data.push_back('\0');
    int count = 0;
    try {
        count = IDX_MainProcN(code, data.data(), terms_, kCapacity, 1, opt);
    } catch (...) {
        return -2500;
    }
    if (count < 0) return -2500;
    // Exactly kMaxTerms terms are accepted; only the spare slot being filled gives -2502.
    return count > kMaxTerms ? -2502 : count;
}

// The length is bounded because a key may fill its field without a terminator.
std::string TermArray::key(int i) const { return std::string(terms_[i].key, strnlen(terms_[i].key, IDX_KEY_SIZE)); }

STRUCT_OPTION_IDX options(bool stem, bool hanja, bool bigram) {
    STRUCT_OPTION_IDX opt;
    std::memset(&opt, 0, sizeof opt);
    opt.stem = stem ? 1 : 0;
    opt.hanja = hanja ? 1 : 0;
    opt.idx_bigram = bigram ? 1 : 0;
    return opt;
}

}  // namespace redo_terms
