// Query term expansion.
#include "query/GrammerExpand.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <cstdio>

#include "query/Grammer.h"
#include "query/MetaReru.h"
#include "query/query_settings.h"
#include "share/Conversion.h"
#include "share/diagnostics.h"
#include "share/string_util.h"

int ProximityDistanceOffset = 0;

namespace {

NToken made(TY_TOKENTYPE type, ST_STRINGTYPE str, const std::string& value) {
    NToken t;
    t.tokenType = type;
    t.stringType = str;
    t.tokenValue = value;
    return t;
}

// The section's metadata and indexer options; a failed lookup goes on with
// cleared metadata.
struct SectionLookup {
    const MetaSection& meta;  // the MetaReru's own, or an empty one
    SectionIndexOptions opts;

    static const MetaSection* lookup(MetaReru* m, const std::string& name) {
        static const MetaSection none;
        const MetaSection* found = m == nullptr ? nullptr : m->FindMetaSection(name);
        if (found == nullptr) DiagnoseFormat(DiagStream::Out, "[GrammerExpand] GetMetaSection failed: %s\n", name.c_str());
        return found != nullptr ? found : &none;
    }
    SectionLookup(MetaReru* m, const std::string& name) : meta(*lookup(m, name)) { MakeSectionIndexOptions(meta, opts); }
    SectionLookup(const SectionLookup&) = delete;
    SectionLookup& operator=(const SectionLookup&) = delete;
};

bool isTruncated(const std::string& w) {
    if (w.find(' ') != std::string::npos) return false;
    const std::size_t star = w.find('*');
    return star != std::string::npos && star + 1 == w.size();
}

// Relations and ranges keep their values; only a value that indexes to one
// term is normalised to it.
void normaliseRelation(NToken& t, IndexTerm& it, const SectionLookup& sec) {
    if (t.sectionValues.empty()) return;
    std::vector<std::string> terms;
    it.IndexString(t.sectionValues[0].value, sec.opts.idxType, sec.opts.opt, terms, true);
    if (terms.size() == 1) t.sectionValues[0].value = terms[0];
}

// GrammerExpand::AddTerm for a word that writes this one term and is then
// done with: the term takes the word's names, qualifier and value list
// instead of copies of them.
void takeTerm(MetaReru* meta, NToken& word, std::vector<NToken>& out, const std::string& text, SW_SWORDTYPE sw,
              QT_QUOTETYPE qt) {
    NToken& t = out.emplace_back();
    t.tokenType = word.tokenType;
    t.stringType = word.stringType;
    t.swordType = word.swordType;
    t.quoteType = word.quoteType;
    t.qualifier = std::move(word.qualifier);
    t.sectionNameId = word.sectionNameId;
    t.sectionNames = std::move(word.sectionNames);
    t.tokenPos = word.tokenPos;
    SW_SWORDTYPE s = sw;
    GrammerExpand::CheckStopword(meta, t.sectionNames[0], text, sw, s);
    t.sectionValues = std::move(word.sectionValues);
    t.sectionValues.clear();
    t.sectionValues.emplace_back(text, s, qt);
}

bool isCharType(unsigned char t) {
    return t == IDX_INDEX_BY_CHAR || t == IDX_INDEX_BY_MIX_CHAR || t == IDX_INDEX_BY_MIX_MA;
}

// One word of a boolean-mode query as index terms: ( token W token ... ),
// each token ( ( group ) | ( group ) ), each group ( t W t ... ); a word of
// one index term t is t.
void expandWord(MetaReru* meta, NToken& term, const SectionLookup& sec, IndexTerm& it, int termExpansion,
                std::vector<NToken>& out) {
    const std::string& section = term.sectionNames[0];
    const unsigned char type = sec.opts.idxType;
    const NTokenValue& first = term.sectionValues[0];
    std::string w = first.value;
    const SW_SWORDTYPE sw = first.sw_type;
    const QT_QUOTETYPE qt = first.qt_type;

    if (isTruncated(w)) {
        std::string lw = StringUtil::LowerCased(w);
        const bool letter = !lw.empty() && ((lw[0] >= 'a' && lw[0] <= 'z') || (lw[0] >= 'A' && lw[0] <= 'Z'));
        if (!(type == IDX_INDEX_BY_MIX_CHAR && !letter)) {
            takeTerm(meta, term, out, lw, SW_NO, qt);
            return;
        }
    } else if (w.find('%') != std::string::npos) {
        takeTerm(meta, term, out, StringUtil::LowerCased(w), SW_NO, qt);
        return;
    }

    std::vector<index_token_t> tokens;
    if (type == IDX_INDEX_BY_TOKEN || type == IDX_INDEX_BY_MIX_CHAR) {
        tokens.emplace_back(0, w);
    } else {
        unsigned char t = type;
        IndexTerm::GetTokens(w, tokens, t);
    }
    if (tokens.empty()) {
        takeTerm(meta, term, out, StringUtil::LowerCased(w), SW_YES, qt);
        return;
    }
    // A quoted phrase of an as-is section is also looked up whole: w | ( ... ).
    // The alternative is bracketed as one operand, so that an operator that
    // binds tighter than | beside the phrase takes both halves, not the last.
    const bool wholeOrTokens = tokens.size() >= 2 && qt == QT_YES && type == IDX_INDEX_AS_IS_MA;
    if (wholeOrTokens) {
        GrammerExpand::AddLeftMost(out);
        GrammerExpand::AddTerm(meta, term, out, section, w, SW_NO, qt);
        GrammerExpand::AddOrOp(out);
    }

    const bool asIsForPhrase = qt == QT_YES && termExpansion == 1 &&
                               (type == IDX_INDEX_BY_MA || type == IDX_INDEX_BY_TOKEN || type == IDX_INDEX_AS_IS_MA);
    const unsigned char lookupType = asIsForPhrase ? static_cast<unsigned char>(IDX_INDEX_AS_IS) : type;
    // Word-pair groups are left out of a section that is not indexed by
    // characters.
    auto skipped = [&](const index_term_t& g) {
        return sec.meta.indexBigram && !isCharType(type) && !g.groupTerms.empty() &&
               g.groupTerms[0].find('^') != std::string::npos;
    };
    // The first token's lookup, made before the word is written: a word of
    // one token that gives one index term (most words) is that term alone.
    // The parentheses around it would change nothing in the postfix
    // notation, where they are dropped, and would cost six tokens.
    const int firstCount = it.IndexToken(tokens[0], lookupType, sec.opts.opt);
    if (tokens.size() == 1 && firstCount != 0) {
        const index_term_t* only = nullptr;
        int groups = 0;
        for (const index_term_t& g : it.termGroups)
            if (!skipped(g)) {
                only = &g;
                ++groups;
            }
        if (groups == 1 && only->groupTerms.size() == 1) {
            takeTerm(meta, term, out, only->groupTerms[0], sw, qt);
            return;
        }
    }
    bool previousHadPairs = false;
    // The word is written where it ends up; a token that leaves nothing, or
    // a word that leaves nothing, is cut off again.
    const std::size_t wordStart = out.size();
    GrammerExpand::AddLeftMost(out);
    bool any = false;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        std::string distance;
        if (k > 0) distance = get_within_distance(type, previousHadPairs, termExpansion, tokens[k - 1], tokens[k]);
        const std::size_t tokenStart = out.size();
        if (any) GrammerExpand::AddWithinOp(out, distance);
        const std::size_t termsStart = out.size();
        const int count = k == 0 ? firstCount : it.IndexToken(tokens[k], lookupType, sec.opts.opt);
        if (count == 0) {
            GrammerExpand::AddTerm(meta, term, out, section, StringUtil::LowerCased(tokens[k].tokenText), SW_YES, qt);
        } else {
            bool emitted = false;
            for (const index_term_t& g : it.termGroups) {
                if (skipped(g)) continue;
                if (emitted)
                    GrammerExpand::AddOrOp(out);
                else
                    GrammerExpand::AddLeftMost(out);
                GrammerExpand::AddLeftMost(out);
                for (std::size_t i = 0; i < g.groupTerms.size(); ++i) {
                    if (i > 0)
                        GrammerExpand::AddWithinOp(out, std::to_string(g.termPositions[i] - g.termPositions[i - 1]));
                    GrammerExpand::AddTerm(meta, term, out, section, g.groupTerms[i], sw, qt);
                }
                GrammerExpand::AddRightMost(out);
                emitted = true;
            }
            // (every term filtered out: the token leaves nothing)
            if (emitted) GrammerExpand::AddRightMost(out);
            previousHadPairs = it.hasWordPairs;
        }
        if (out.size() == termsStart) {
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(tokenStart), out.end());
            continue;
        }
        any = true;
    }
    if (!any) {
        // Nothing of the word is in the index: a stop-word term keeps its
        // place so that the optimiser drops it with its operator.
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(wordStart), out.end());
        GrammerExpand::AddTerm(meta, term, out, section, StringUtil::LowerCased(w), SW_YES, qt);
        if (wholeOrTokens) GrammerExpand::AddRightMost(out);
        return;
    }
    GrammerExpand::AddRightMost(out);
    if (wholeOrTokens) GrammerExpand::AddRightMost(out);
}

// True when the tokens s..e group as one expression where they stand: no
// operator directly outside them binds tighter than the loosest inside.
bool isSubexpression(const std::vector<NToken>& v, std::size_t s, std::size_t e) {
    int loosest = 99;
    for (std::size_t j = s; j <= e; ++j)
        if (v[j].tokenType >= TY_AND && v[j].tokenType <= TY_NEAR)
            loosest = std::min(loosest, PrecedenceInExpression(v[j]));
    auto tighter = [&](std::size_t j) {
        return v[j].tokenType >= TY_AND && v[j].tokenType <= TY_NEAR && PrecedenceInExpression(v[j]) > loosest;
    };
    return !((s > 0 && tighter(s - 1)) || (e + 1 < v.size() && tighter(e + 1)));
}

}  // namespace

void GrammerExpand::AddLeftMost(std::vector<NToken>& out) { out.push_back(made(TY_LPAREN, ST_UNDEF, "(")); }
void GrammerExpand::AddRightMost(std::vector<NToken>& out) { out.push_back(made(TY_RPAREN, ST_UNDEF, ")")); }
void GrammerExpand::AddOrOp(std::vector<NToken>& out) { out.push_back(made(TY_OR, ST_BOPR, "|")); }

void GrammerExpand::AddSpaceOp(std::vector<NToken>& out, TY_TOKENTYPE type) {
    std::string v;
    switch (type) {
        case TY_AND: v = "&"; break;
        case TY_OR: v = "|"; break;
        case TY_NOT: v = "!"; break;
        case TY_WITHIN:
        case TY_NEAR: v = "1"; break;
        default: break;
    }
    out.push_back(made(type, ST_BOPR, v));
}

void GrammerExpand::AddWithinOp(std::vector<NToken>& out, const std::string& distance) {
    out.push_back(made(TY_WITHIN, ST_BOPR, distance));
}

void GrammerExpand::AddTerm(MetaReru* meta, const NToken& term, std::vector<NToken>& out, const std::string& section,
                            const std::string& text, SW_SWORDTYPE sw, QT_QUOTETYPE qt) {
    // Everything of the word's token but its text and values, which the
    // term replaces: they are not copied only to be dropped.
    NToken& t = out.emplace_back();
    t.tokenType = term.tokenType;
    t.stringType = term.stringType;
    t.swordType = term.swordType;
    t.quoteType = term.quoteType;
    t.qualifier = term.qualifier;
    t.sectionNameId = term.sectionNameId;
    t.sectionNames = term.sectionNames;
    t.tokenPos = term.tokenPos;
    SW_SWORDTYPE s = sw;
    CheckStopword(meta, section, text, sw, s);
    t.sectionValues.emplace_back(text, s, qt);
}

int GrammerExpand::CheckStopword(MetaReru* meta, const std::string& section, const std::string& text, SW_SWORDTYPE in,
                                 SW_SWORDTYPE& out) {
    out = in;
    if (in == SW_UNDEF) out = (meta != nullptr && meta->IsStopword(section, text)) ? SW_YES : SW_NO;
    return 0;
}

int find_group(const std::vector<NToken>& v, std::size_t pos, std::size_t& start, std::size_t& end) {
    const int id = v[pos].sectionNameId;
    if (id <= 0) return -1;
    start = end = pos;
    while (start > 0 && v[start - 1].sectionNameId == id) --start;
    while (end + 1 < v.size() && v[end + 1].sectionNameId == id) ++end;
    return 0;
}

int find_union_group(const std::vector<NToken>& v, std::size_t pos, std::size_t& lo, std::size_t& hi) {
    const std::string& name = v[pos].sectionNames[0];
    std::size_t start = pos, end = pos;
    // One rule for both directions: parentheses stop, operators are passed,
    // a term of the same section extends the run, any other term stops.
    auto extends = [&](const NToken& t, bool& stop) {
        stop = false;
        if (t.tokenType == TY_LPAREN || t.tokenType == TY_RPAREN) {
            stop = true;
            return false;
        }
        if (t.tokenType != TY_SECTION) return false;
        if (!t.sectionNames.empty() && t.sectionNames[0] == name) return true;
        stop = true;
        return false;
    };
    bool stop = false;
    for (std::size_t i = pos; i > lo;) {
        --i;
        if (extends(v[i], stop)) start = i;
        if (stop) break;
    }
    for (std::size_t i = pos + 1; i <= hi && i < v.size(); ++i) {
        if (extends(v[i], stop)) end = i;
        if (stop) break;
    }
    lo = start;
    hi = end;
    return start != end ? 1 : 0;
}

std::string get_within_distance(const unsigned char& idxType, const bool& previousHadPairs, const int& termExpansion,
                                const index_token_t& previous, const index_token_t& current) {
    if (previousHadPairs) {
        if (idxType == IDX_INDEX_BY_MIX_MA) return "2";
        if (idxType == IDX_INDEX_BY_CHAR || idxType == IDX_INDEX_BY_MIX_CHAR) {
            std::size_t len = current.tokenText.size();
            if (current.charClass == 1 || current.charClass == 2) len /= 3;
            return std::to_string(len + 1);
        }
        return "1";
    }
    if (isCharType(idxType)) return "2";
    if (idxType == IDX_INDEX_BY_MA || idxType == IDX_INDEX_AS_IS_MA) {
        // A one-syllable Hangul word (3 bytes) would give 0, the same word
        // number, and a phrase holding it would never match.
        if ((termExpansion == 0 || termExpansion == 1) && previous.charClass == 2)
            return std::to_string(std::max<std::size_t>(1, previous.tokenText.size() / 6));
        return "1";
    }
    return "1";
}

int GrammerExpand::ExpandMultipleSections(std::vector<NToken>& infix) {
    // Without a qualifier group every token would be moved as it stands.
    if (std::none_of(infix.begin(), infix.end(),
                     [](const NToken& t) { return t.tokenType == TY_SECTION && t.sectionNames.size() >= 2; }))
        return 0;
    std::vector<NToken> out;
    std::size_t next = 0;  // first token not yet consumed
    for (std::size_t i = 0; i < infix.size(); ++i) {
        const NToken& t = infix[i];
        if (t.tokenType != TY_SECTION || t.sectionNames.size() < 2) continue;
        std::size_t s = 0, e = 0;
        if (find_group(infix, i, s, e) != 0) return -3105;
        DiagnoseFormat(DiagStream::Out, "[GrammerExpand] sections of group %d: tokens %zu to %zu\n", t.sectionNameId, s, e);
        for (std::size_t j = next; j < s; ++j) out.push_back(infix[j]);
        const std::vector<std::string> names = t.sectionNames;
        AddLeftMost(out);
        // The names were collected right to left: expand in the written order.
        for (std::size_t n = names.size(); n-- > 0;) {
            if (n + 1 != names.size()) AddOrOp(out);
            for (std::size_t j = s; j <= e; ++j) {
                NToken c = infix[j];
                if (c.tokenType == TY_SECTION) c.sectionNames.assign(1, names[n]);
                out.push_back(std::move(c));
            }
        }
        AddRightMost(out);
        i = e;
        next = e + 1;
    }
    for (std::size_t j = next; j < infix.size(); ++j) out.push_back(std::move(infix[j]));
    infix.swap(out);
    return 0;
}

int GrammerExpand::ExpandSpace(MetaReru*, std::vector<NToken>& infix, TY_TOKENTYPE spaceOp) {
    auto spread = [](const NToken& t) {
        return t.tokenType == TY_SECTION && t.qualifier.empty() && t.sectionValues.size() >= 2;
    };
    if (std::none_of(infix.begin(), infix.end(), spread)) return 0;
    std::vector<NToken> out;
    out.reserve(infix.size());
    for (NToken& t : infix) {
        if (!spread(t)) {
            out.push_back(std::move(t));
            continue;
        }
        for (std::size_t v = 0; v < t.sectionValues.size(); ++v) {
            if (v > 0) AddSpaceOp(out, spaceOp);
            NToken c = t;
            c.sectionValues.assign(1, t.sectionValues[v]);
            out.push_back(std::move(c));
        }
    }
    infix.swap(out);
    return 0;
}

namespace {

// The union section a token names, or null.
const MetaSection* unionSectionOf(MetaReru* meta, const NToken& t) {
    const MetaSection* ms = t.tokenType != TY_SECTION || t.sectionNames.empty() || meta == nullptr
                                ? nullptr
                                : meta->FindMetaSection(t.sectionNames[0]);
    return ms != nullptr && ms->secType == QP_SEC_UNION ? ms : nullptr;
}

}  // namespace

int GrammerExpand::ExpandUnionSections(MetaReru* meta, std::vector<NToken>& infix) {
    if (infix.empty()) return 0;
    // Without a union section every token would be copied as it stands.
    if (std::none_of(infix.begin(), infix.end(), [&](const NToken& t) { return unionSectionOf(meta, t) != nullptr; }))
        return 0;
    std::vector<NToken> out;
    std::size_t lo = 0, hi = infix.size() - 1;
    std::size_t singleUntil = 0;  // terms up to here are spread singly (0: none)
    for (std::size_t i = 0; i < infix.size(); ++i) {
        const NToken& t = infix[i];
        const MetaSection* ms = unionSectionOf(meta, t);
        if (ms == nullptr) {
            out.push_back(t);
            continue;
        }
        std::size_t s = lo, e = hi;
        bool run = (singleUntil == 0 || i > singleUntil) && find_union_group(infix, i, s, e) != 0;
        if (run && !isSubexpression(infix, s, e)) {
            // Spreading the run as one unit would regroup it against an
            // operator outside that binds tighter: spread its terms singly.
            run = false;
            singleUntil = e;
            lo = e + 1;
        }
        AddLeftMost(out);
        if (run) {
            for (std::size_t m = 0; m < ms->incSecName.size(); ++m) {
                if (m > 0) AddOrOp(out);
                AddLeftMost(out);
                for (std::size_t j = s; j <= e; ++j) {
                    NToken c = infix[j];
                    if (c.tokenType == TY_SECTION) c.sectionNames.assign(1, ms->incSecName[m]);
                    out.push_back(std::move(c));
                }
                AddRightMost(out);
            }
            lo = e + 1;
            i = e;
        } else {
            for (std::size_t m = 0; m < ms->incSecName.size(); ++m) {
                if (m > 0) AddOrOp(out);
                NToken c = t;
                c.sectionNames.assign(1, ms->incSecName[m]);
                out.push_back(std::move(c));
            }
        }
        AddRightMost(out);
    }
    infix.swap(out);
    return 0;
}

int GrammerExpand::ExpandInfixByBoolean(MetaReru* meta, std::vector<NToken>& infix, const TY_TOKENTYPE&,
                                        const bool& removeSingleCharWord, const int& termExpansion,
                                        const bool& useThesaurusExpansion) {
    if (useThesaurusExpansion) return 0;  // the terms already are index terms
    IndexTerm it(removeSingleCharWord, termExpansion);
    // Each token is moved into the new list once it is done with: later
    // tokens look only at the ones after them.
    std::vector<NToken> out;
    // A word of one index term is seven tokens: ( ( ( t ) ) ).
    out.reserve(infix.size() * 8);
    for (std::size_t i = 0; i < infix.size(); ++i) {
        NToken& t = infix[i];
        if (t.tokenType == TY_WITHIN || t.tokenType == TY_NEAR) {
            std::size_t j = i + 1;
            while (j < infix.size() && infix[j].tokenType != TY_SECTION) ++j;
            if (j == infix.size()) return -3202;
            const NToken& target = infix[j];
            const MetaSection* ms =
                meta != nullptr && !target.sectionNames.empty() ? meta->FindMetaSection(target.sectionNames[0]) : nullptr;
            if (ms != nullptr && isCharType(ms->idxType) && i + 1 < infix.size()) {
                const NToken& after = infix[i + 1];
                const std::size_t bytes = (after.tokenType == TY_SECTION && !after.sectionValues.empty())
                                              ? after.sectionValues[0].value.size()
                                              : after.tokenValue.size();
                // Summed wide and held to the int range: a distance written
                // past it reads as INT_MAX, and one more would overflow.
                const long long distance = static_cast<long long>(Conversion::StrToInt(t.tokenValue)) +
                                           static_cast<long long>(bytes / 3) + ProximityDistanceOffset;
                t.tokenValue = std::to_string(std::clamp<long long>(distance, INT_MIN, INT_MAX));
            }
            out.push_back(std::move(t));
            continue;
        }
        if (t.tokenType != TY_SECTION || t.sectionNames.empty() || t.sectionValues.empty()) {
            out.push_back(std::move(t));
            continue;
        }
        SectionLookup sec(meta, t.sectionNames[0]);
        if (!t.qualifier.empty() && t.qualifier != "=") {
            normaliseRelation(t, it, sec);
            out.push_back(std::move(t));
            continue;
        }
        t.qualifier.clear();
        expandWord(meta, t, sec, it, termExpansion, out);
    }
    infix.swap(out);
    return 0;
}

int GrammerExpand::ExpandInfixByVector(MetaReru* meta, std::vector<NToken>& infix, const bool& removeSingleCharWord,
                                       const int& termExpansion, const bool&) {
    IndexTerm it(removeSingleCharWord, termExpansion);
    for (NToken& t : infix) {
        if (t.tokenType != TY_SECTION || t.sectionNames.empty()) continue;
        SectionLookup sec(meta, t.sectionNames[0]);
        if (!t.qualifier.empty() && t.qualifier != "=") {
            normaliseRelation(t, it, sec);
            continue;
        }
        t.qualifier.clear();
        const std::string& section = t.sectionNames[0];
        const unsigned char type = sec.opts.idxType;
        std::vector<NTokenValue> values;
        for (std::size_t j = 0; j < t.sectionValues.size(); ++j) {
            const NTokenValue& v = t.sectionValues[j];
            if (isTruncated(v.value)) {
                values.emplace_back(StringUtil::LowerCased(v.value), SW_NO, v.qt_type);
                continue;
            }
            const bool tokenForPhrase =
                v.qt_type == QT_YES && termExpansion == 1 && (type == IDX_INDEX_BY_MA || type == IDX_INDEX_BY_TOKEN);
            const unsigned char lookup = tokenForPhrase ? static_cast<unsigned char>(IDX_INDEX_BY_TOKEN) : type;
            if (it.IndexToken(index_token_t(0, v.value), lookup, sec.opts.opt) == 0) {
                values.emplace_back(StringUtil::LowerCased(v.value), SW_YES, v.qt_type);
                continue;
            }
            for (std::size_t k = 0; k < it.termGroups.size(); ++k) {
                for (const std::string& term : it.termGroups[k].groupTerms) {
                    if (removeSingleCharWord && (j > 0 || k > 0) && Utf8CharCount(term) == 1) continue;
                    SW_SWORDTYPE sw = v.sw_type;
                    CheckStopword(meta, section, term, v.sw_type, sw);
                    values.emplace_back(term, sw, v.qt_type);
                }
            }
        }
        if (!values.empty()) t.sectionValues.swap(values);
    }
    return 0;
}
