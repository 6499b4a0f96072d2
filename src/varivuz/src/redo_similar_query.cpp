// The query of a model document in similar-document search: each section
// analysed morphologically, its distinct terms weighted by their counts and
// document frequencies, and its heaviest terms made into one node.
#include <cmath>
#include <iostream>
#include <set>

#include "share/console_text.h"
#include "section_indexes.h"
#include "term_array.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/similar_terms.h"
#include "varivuz/word_lists.h"
#include "share/diagnostics.h"

namespace {

// How one variant treats a section's terms.
struct SectionRules {
    const std::set<std::string>* stopWords;
    std::size_t minLength;
    bool positions;
    bool storedDocument;
    int unreadable;  // a table of the list could not be looked up
};

bool dropped(const std::string& term, const SectionRules& rules) {
    return rules.stopWords->count(term) != 0 || is_verb(term.c_str()) || is_adverb(term.c_str()) ||
           term.size() < rules.minLength;
}

// The node, highlight entry and keyword weights of one section's chosen
// terms; false when the section gives no term.
bool addSection(const std::string& section, const std::vector<REDOPostRank_t>& chosen, bool storedDocument,
                std::vector<RureDavar>& nodes, std::vector<high_section_t>& highs,
                std::vector<Ckeyword_weight_t>& keywords) {
    RureDavar node;
    node.NodeType = QNODE_OPERAND;
    node.OperandType = QOPERAND_EQUAL;
    node.SectionName = section;
    high_section_t high;
    high.secName = section;
    std::string printed;
    for (std::size_t i = 0; i < chosen.size() && i < similar_terms::kNodeTerms; ++i) {
        const REDOPostRank_t& c = chosen[i];
        if (i < similar_terms::kKeywords) keywords.push_back({section, c.Key, c.Weight});
        node.Terms.push_back(c.Key);
        node.Stopword.push_back(false);
        high.secVal += c.Key + " ";
        if (storedDocument)
            printed += ToConsole(c.Key) + " ";
        else
            DiagText(DiagStream::Out) << "sec:" << section << " " << ToConsole(c.Key) << std::endl;
    }
    if (storedDocument) DiagText(DiagStream::Out) << "[" << printed << "]" << std::endl;
    if (node.Terms.empty()) return false;
    nodes.push_back(std::move(node));
    highs.push_back(std::move(high));
    return true;
}

// What indexSection answers for a section whose analysis yields no term.
constexpr int kNoTerm = 1;

// One section of a model document: 0 with the section's node added (or
// nothing when no term survives the document-frequency reads), kNoTerm
// when the analysis yields no term, else the code that ends the query
// (-2501 when every term is dropped).
int indexSection(Redo& redo, const std::vector<std::string>& tables, const section_t& sec, const SectionRules& rules,
                 bool stem, bool hanja, bool bigram, redo_terms::TermArray& found, SectionIndexes& indexes,
                 std::vector<RureDavar>& nodes, std::vector<high_section_t>& highs,
                 std::vector<Ckeyword_weight_t>& keywords) {
    const int extracted = found.extract(IDX_INDEX_BY_MA, sec.secVal, redo_terms::options(stem, hanja, bigram));
    if (extracted < 0) return extracted;
    if (extracted == 0) return kNoTerm;
    REDOPosting_t terms;
    for (int i = 0; i < extracted; ++i) {
        const std::string term = found.key(i);
        if (dropped(term, rules)) continue;
        similar_terms::count(terms, sec.secName, term, static_cast<int>(found[i].wordNum),
                             static_cast<int>(found[i].psgNum), rules.positions);
    }
    if (terms.empty()) return -2501;

    const std::uint64_t documents = redo.m_totalTableSize;
    // A table or index that cannot be read fails every term's count.
    const int failed = rules.unreadable != 0 ? rules.unreadable : indexes.open(sec.secName);
    std::vector<REDOPostRank_t> candidates;
    for (auto& [term, post] : terms) {
        std::uint64_t df = 0;
        const int rc = failed != 0 ? failed : indexes.df(term, df);
        if (rc != 0) {
            if (rules.storedDocument)
                DiagText(DiagStream::Out) << "WARNING: " << rc << " TBL:" << (tables.empty() ? "" : tables.front())
                          << " SEC:" << sec.secName << " " << ToConsole(term) << std::endl;
            else
                DiagText(DiagStream::Out) << "Get Term Df error:" << rc << std::endl;
            continue;
        }
        const double w = df == 0 ? 0.0 : post.TermFreq * std::log(static_cast<double>(documents / df) + 1.0);
        post.Weight += w;
        candidates.push_back({term, sec.secName, post.Weight});
    }
    indexes.close();
    addSection(sec.secName, similar_terms::choose(std::move(candidates), terms), rules.storedDocument, nodes, highs,
               keywords);
    return 0;
}

}  // namespace

int Redo::IndexingDocument(const short& tid, const q_rec_t& did, const std::vector<std::string>& tables,
                           const std::vector<std::string>& sections, std::vector<high_section_t>& highs,
                           std::vector<RureDavar>& nodes) {
    highs.clear();
    if (tables.empty()) return -2100;
    if (sections.empty()) return -2207;
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    int rc = tablesInfo->FindTable(tid, table, schema);
    if (rc != 0) return rc;
    // Document id 0 names no document: no section of it is analysed.
    std::vector<section_t> doc;
    std::string pk;
    if (did != 0 && (rc = CR(table, schema, did, sections, doc, pk, false)) != 0) return rc;

    redo_terms::TermArray found;
    if (!found.ok()) return -2907;
    SectionIndexes indexes;
    const int unreadable = indexes.find(tables, false);
    const SectionRules rules{&schema.SW, 4, true, true, unreadable};
    std::vector<Ckeyword_weight_t> keywords;
    const std::size_t before = nodes.size();
    for (const section_t& sec : doc) {
        std::string idxType;
        bool stem = false, hanja = false, bigram = false;
        if ((rc = FindTableInfo(tid, sec.secName, idxType, stem, hanja, bigram)) != 0) {
            DiagText(DiagStream::Out) << "Find Table Info error:" << rc << std::endl;
            return rc;
        }
        // A section without terms is skipped.
        rc = indexSection(*this, tables, sec, rules, stem, hanja, bigram, found, indexes, nodes, highs, keywords);
        if (rc != 0 && rc != kNoTerm) return rc;
    }
    tablesInfo->SetUserKeywordWeight(keywords, true);
    return nodes.size() == before ? -2404 : 0;
}

int Redo::IndexingDocument(const std::vector<section_t>& sections, const std::vector<std::string>& tables,
                           std::vector<high_section_t>& highs, std::vector<RureDavar>& nodes) {
    highs.clear();
    if (tables.empty()) return -2100;
    if (sections.empty()) return -2207;
    redo_terms::TermArray found;
    if (!found.ok()) return -2907;
    SectionIndexes indexes;
    const int unreadable = indexes.find(tables, false);
    const std::set<std::string> noStopWords;
    const SectionRules rules{&noStopWords, 0, false, false, unreadable};
    std::vector<Ckeyword_weight_t> keywords;
    const std::size_t before = nodes.size();
    for (const section_t& sec : sections) {
        if (sec.secName.empty()) return -2207;
        if (sec.secVal.empty()) continue;
        // A section without terms ends the query as it stands: its nodes
        // so far, no keyword weights.
        const int rc =
            indexSection(*this, tables, sec, rules, false, false, false, found, indexes, nodes, highs, keywords);
        if (rc == kNoTerm) return 0;
        if (rc != 0) return rc;
    }
    tablesInfo->SetUserKeywordWeight(keywords, true);
    return nodes.size() == before ? -2404 : 0;
}
