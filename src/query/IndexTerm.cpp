// Index tokens of query words.
#include "query/IndexTerm.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "query/MetaReru.h"

namespace {

constexpr int kWholeWordKind = 7777;
constexpr int kHanjaReadingKind = 1000;
constexpr int kLatinToken = 3;  // the Latin class of index_token_t

// A whole value handed over without its token class: only such a value can
// be a Latin word for the stemmer.
bool plainAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

POSTINFO* term_array() {
    static POSTINFO* terms = IDX_AllocPostInfo(IDX_MAX_TERMS);
    return terms;
}

// The analyses of one parse (see IndexTermParseScope). Only the
// morphological index types are kept: their output depends on the text,
// stemming and the Hanja options and word pairs alone, and a query word
// goes through the analyser once for its highlight terms and once more for
// its index terms.
struct Analysis {
    unsigned char code = 0;
    int stem = 0, hanja = 0, hjhg = 0, bigram = 0;
    std::string text;
    std::vector<POSTINFO> terms;
    int count = 0;
};
// A parse analyses a handful of words; a query of many words keeps the
// first ones.
constexpr std::size_t kKeptAnalyses = 32;
// The largest analysis kept (most words give a few terms).
constexpr int kKeptTerms = 16;

// The analyses of the open scope, entries [0, used); the entries past them
// keep their buffers for the next parse.
struct KeptAnalyses {
    std::vector<Analysis> entries;
    std::size_t used = 0;
    bool open = false;
};
thread_local KeptAnalyses t_kept;

bool keptType(unsigned char code) { return code == IDX_INDEX_BY_MA || code == IDX_INDEX_BY_MIX_MA; }

bool sameRequest(const Analysis& a, unsigned char code, const std::string& text, const STRUCT_OPTION_IDX& opt) {
    return a.code == code && a.stem == opt.stem && a.hanja == opt.hanja && a.hjhg == opt.hj_hg &&
           a.bigram == opt.idx_bigram && a.text == text;
}

// Runs the indexer on a private NUL-terminated copy (some index types trim
// in place). The number of terms, or a negative code; `terms` receives
// where they are: the process-wide term array, or an analysis kept by the
// parse, valid until the next call.
int run_indexer(unsigned char code, const std::string& text, const STRUCT_OPTION_IDX& opt, const POSTINFO*& terms) {
    POSTINFO* array = term_array();
    terms = array;
    if (array == nullptr) return -1;
    const bool keep = keptType(code) && t_kept.open;
    if (keep)
        for (std::size_t i = 0; i < t_kept.used; ++i) {
            const Analysis& a = t_kept.entries[i];
            if (sameRequest(a, code, text, opt)) {
                terms = a.terms.data();
                return a.count;
            }
        }
    // Kept from call to call, so that a lookup allocates nothing once the
    // longest word so far fits.
    thread_local std::vector<char> copy;
    copy.assign(text.begin(), text.end());
    copy.push_back('\0');
    const int n = IDX_MainProc(code, copy.data(), array, 1, opt);
    if (keep && n >= 0 && n <= kKeptTerms && t_kept.used < kKeptAnalyses) {
        if (t_kept.used == t_kept.entries.size()) t_kept.entries.emplace_back();
        Analysis& a = t_kept.entries[t_kept.used++];
        a.code = code;
        a.stem = opt.stem;
        a.hanja = opt.hanja;
        a.hjhg = opt.hj_hg;
        a.bigram = opt.idx_bigram;
        a.text.assign(text);
        a.terms.assign(array, array + n);
        a.count = n;
    }
    return n;
}

std::string key_of(const POSTINFO& t) { return std::string(t.key, strnlen(t.key, IDX_KEY_SIZE)); }
int kind_of(const POSTINFO& t) { return static_cast<int>(t.psgNum); }

bool single_char(const std::string& term) { return Utf8CharCount(term) == 1; }

void close_group(index_term_t& open, std::vector<index_term_t>& groups) {
    if (open.empty()) return;
    // Terms already in position order (one term, or the usual run) stay as
    // they are: the stable sort below would not move any of them.
    if (std::is_sorted(open.termPositions.begin(), open.termPositions.end())) {
        groups.push_back(std::move(open));
        open.clear();
        return;
    }
    std::vector<std::size_t> order(open.groupTerms.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return open.termPositions[a] < open.termPositions[b]; });
    index_term_t sorted;
    for (std::size_t i : order) sorted.add(open.groupTerms[i], open.termPositions[i]);
    groups.push_back(std::move(sorted));
    open.clear();
}

}  // namespace

IndexTermParseScope::IndexTermParseScope() : mOpened(!t_kept.open) {
    if (!mOpened) return;
    t_kept.open = true;
    t_kept.used = 0;
}

IndexTermParseScope::~IndexTermParseScope() {
    if (!mOpened) return;
    t_kept.open = false;
    t_kept.used = 0;
}

std::size_t Utf8CharCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

void MakeSectionIndexOptions(const MetaSection& meta, SectionIndexOptions& out) {
    out.opt = STRUCT_OPTION_IDX{};
    out.opt.stem = meta.stemming ? 1 : 0;
    out.opt.hj_hg = meta.hanja ? 1 : 0;
    out.opt.idx_bigram = meta.indexBigram ? 1 : 0;
    out.opt.dels = const_cast<char*>(meta.delimchars.c_str());
    out.opt.dCode = const_cast<char*>(meta.delchars.c_str());
    if (meta.idxStartPosition != -1) {
        out.opt.idx_offset[0].start = static_cast<std::uint16_t>(meta.idxStartPosition);
        out.opt.idx_offset[0].len = static_cast<std::uint16_t>(meta.idxEndPosition - meta.idxStartPosition + 1);
        out.opt.off_num = 1;
    }
    out.idxType = meta.idxType;
}

int IndexTerm::GetTokens(const std::string& word, std::vector<index_token_t>& tokens, unsigned char& idxType) {
    tokens.clear();
    switch (idxType) {
        case IDX_INDEX_BY_TOKEN:
        case IDX_INDEX_BY_CHAR:
        case IDX_INDEX_BY_MA:
        case IDX_INDEX_AS_IS_MA:
        case IDX_INDEX_BY_MIX_CHAR:
        case IDX_INDEX_BY_MIX_MA: break;
        default: tokens.emplace_back(0, word); return 1;
    }
    STRUCT_OPTION_IDX none{};
    const POSTINFO* terms = nullptr;
    const int n = run_indexer(IDX_INDEX_BY_TOKEN, word, none, terms);
    for (int i = 0; i < n; ++i) {
        int type = 0;
        switch (kind_of(terms[i])) {
            case 17: type = 1; break;
            case 39: type = 2; break;
            case 55: type = 3; break;
            case 71: type = 4; break;
            default: break;
        }
        tokens.emplace_back(type, key_of(terms[i]));
    }
    return n;
}

int IndexTerm::addIndexToken(const std::string& text, const int& tokenClass, unsigned char idxType,
                             const STRUCT_OPTION_IDX& opt) {
    const POSTINFO* terms = nullptr;
    const int n = run_indexer(idxType, text, opt, terms);
    if (n < 0) return 0;
    std::vector<int> kinds(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int k = kind_of(terms[i]);
        if (idxType == IDX_INDEX_BY_TOKEN) k = k < 0 ? -1 : 1;
        kinds[static_cast<std::size_t>(i)] = k;
    }
    std::set<unsigned> covered;
    bool pairsHere = false;
    for (int i = 0; i < n; ++i) {
        if (kinds[static_cast<std::size_t>(i)] >= 0) continue;
        hasWordPairs = pairsHere = true;
        covered.insert(terms[i].wordNum);
        covered.insert(terms[i].wordNum + 1);
    }
    const bool mixed = idxType == IDX_INDEX_BY_MIX_CHAR || idxType == IDX_INDEX_BY_MIX_MA;
    const bool pairCoverType = idxType == IDX_INDEX_BY_CHAR || idxType == IDX_INDEX_BY_MIX_CHAR ||
                               (idxType == IDX_INDEX_BY_MIX_MA && tokenClass == 1);
    int lastKind = 0;
    index_term_t open;
    for (int j = 0; j < n; ++j) {
        const int kind = kinds[static_cast<std::size_t>(j)];
        const std::string term = key_of(terms[j]);
        const bool ma = idxType == IDX_INDEX_BY_MA || idxType == IDX_INDEX_BY_MIX_MA;
        if (removeSingleCharWord && tokenClass == 2 && n > 1 && ma && single_char(term)) continue;
        if (idxType == IDX_INDEX_BY_MIX_MA && single_char(term)) continue;
        if (mixed && (kind == kHanjaReadingKind || kind == ~kHanjaReadingKind)) continue;
        if (idxType == IDX_INDEX_AS_IS_MA && kind == 0) continue;
        if (kind == kWholeWordKind && termExpansion == 3) continue;
        if (pairsHere && kind >= 0 && pairCoverType && covered.count(terms[j].wordNum)) continue;
        if (j > 0 && kind != lastKind && kind != ~lastKind) close_group(open, termGroups);
        open.add(term, static_cast<int>(terms[j].wordNum));
        lastKind = kind;
    }
    close_group(open, termGroups);
    return n;
}

int IndexTerm::IndexToken(const index_token_t& token, const unsigned char& idxType, const STRUCT_OPTION_IDX& opt) {
    clear();
    STRUCT_OPTION_IDX o = opt;
    const int cls = token.charClass;
    const std::string& text = token.tokenText;
    switch (idxType) {
        case IDX_INDEX_BY_MA:
        case IDX_INDEX_AS_IS_MA: {
            // An INDEX_BY_MA section that stems stores only the stems of its
            // Latin words, so a Latin word is stemmed at every level; looked
            // up as it is, an inflected word would find nothing. (An
            // INDEX_AS_IS_MA value is also stored whole, as it is.)
            const bool stemmed = idxType == IDX_INDEX_BY_MA && o.stem != 0 &&
                                 (cls == kLatinToken || (cls == 0 && plainAscii(text)));
            return addIndexToken(
                text, cls, termExpansion == 0 && !stemmed ? static_cast<unsigned char>(IDX_INDEX_AS_IS) : idxType, o);
        }
        case IDX_INDEX_BY_MIX_CHAR:
            o.stem = o.hanja = o.hj_hg = 0;
            return addIndexToken(text, cls, IDX_INDEX_BY_MIX_CHAR, o);
        case IDX_INDEX_BY_MIX_MA:
            // Latin words (and whole values, which reach the last case) keep
            // the section's stemming, as they are stored.
            if (cls == 1 || cls == 2 || cls == 4) o.stem = 0;
            o.hanja = 0;
            switch (cls) {
                case 2:
                    addIndexToken(text, cls, IDX_INDEX_BY_MIX_CHAR, o);
                    addIndexToken(text, cls, termExpansion != 0 ? IDX_INDEX_BY_MA : IDX_INDEX_AS_IS, o);
                    break;
                case 1:
                    o.hj_hg = 0;
                    addIndexToken(text, cls, IDX_INDEX_BY_CHAR, o);
                    break;
                case 4:
                    o.hj_hg = 0;
                    addIndexToken(text, cls, IDX_INDEX_BY_MIX_CHAR, o);
                    break;
                default: addIndexToken(text, cls, IDX_INDEX_BY_MIX_MA, o);
            }
            return 1;
        default: return addIndexToken(text, cls, idxType, o);
    }
}

int IndexTerm::IndexString(const std::string& text, unsigned char idxType, const STRUCT_OPTION_IDX& opt,
                           std::vector<std::string>& out, bool clearFirst) {
    const POSTINFO* terms = nullptr;
    const int n = run_indexer(idxType, text, opt, terms);
    if (clearFirst) out.clear();
    if (n < 0) return n;
    const bool ma = idxType == IDX_INDEX_BY_MA || idxType == IDX_INDEX_AS_IS_MA;
    for (int i = 0; i < n; ++i) {
        const std::string term = key_of(terms[i]);
        if (removeSingleCharWord && n > 1 && ma && single_char(term)) continue;
        if (kind_of(terms[i]) == kWholeWordKind && termExpansion == 3) continue;
        out.push_back(term);
    }
    return n;
}

int IndexTerm::IndexHighlightString(const std::string& text, unsigned char idxType, const STRUCT_OPTION_IDX& opt,
                                    std::vector<std::string>& out) {
    out.clear();
    STRUCT_OPTION_IDX o = opt;
    switch (idxType) {
        case IDX_INDEX_BY_CHAR:
        case IDX_INDEX_BY_MIX_CHAR:
            o.stem = o.hanja = o.hj_hg = 0;
            return IndexString(text, IDX_INDEX_AS_IS, o, out, true);
        case IDX_INDEX_BY_MA:
        case IDX_INDEX_AS_IS_MA:
            return IndexString(text, termExpansion == 0 ? static_cast<unsigned char>(IDX_INDEX_AS_IS) : idxType, o, out,
                               true);
        case IDX_INDEX_BY_MIX_MA:
            o.stem = o.hanja = o.hj_hg = 0;
            IndexString(text, IDX_INDEX_AS_IS, o, out, true);
            if (termExpansion != 0) IndexString(text, IDX_INDEX_BY_MA, o, out, false);
            return 1;
        default: return IndexString(text, idxType, o, out, true);
    }
}
