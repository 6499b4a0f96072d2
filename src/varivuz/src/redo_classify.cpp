// Classification of a text against tables of categorised (knowledge)
// documents, and the two small rankers the person network and the topic
// information share with it.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <map>
#include <utility>

#include "redo_fields.h"
#include "reru/reru.h"
#include "section_indexes.h"
#include "share/console_text.h"
#include "stores/set_m.h"
#include "term_array.h"
#include "varivuz/Redo.h"
#include "varivuz/RedoPostInfo.h"  // QUARVEL_NULL_SECTION
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/index_type_names.h"
#include "share/diagnostics.h"

namespace {

// The kind number the indexer gives terms that take no part in a match.
constexpr std::uint32_t kIgnoredKind = 7777;

// Compares the double scores, since two of them may become equal once rounded to the float Weight
// of a hit.
bool byScore(const std::pair<set_post_t, double>& a, const std::pair<set_post_t, double>& b) {
    return a.second > b.second;
}

}  // namespace

// A tf-idf product of the query's and the document's term weights, damped by the root of the
// document length. With both frequencies 1, df 10, 90 documents and length 4, idf is ln(10) + 1 =
// 3.30 and the result is (0.693 * 3.30)^2 / 2, about 2.62. df and docLength must not be 0.
double Redo::ClassifyWeight(const std::uint32_t& queryTF, const std::uint32_t& docTF, const std::uint32_t& df,
                            const std::uint32_t& docLength, const std::uint32_t& docCount) {
    const double idf = std::log(static_cast<double>(docCount) / static_cast<double>(df) + 1.0) + 1.0;
    return (std::log(static_cast<double>(docTF) + 1.0) * idf) * (std::log(static_cast<double>(queryTF) + 1.0) * idf) /
           std::sqrt(static_cast<double>(docLength));
}

// Gives different term lists different texts, as the result becomes part of a set key. The terms
// "a-b" and "c" give `[2];a\-b-c-;`. Without the escape, the hyphen inside a term would look like
// the one that ends it.
std::string Redo::ClassifyTermText(const std::vector<std::string>& terms) {
    std::string text = "[" + std::to_string(terms.size()) + "];";
    for (const std::string& t : terms) {
        for (char c : t) {
            if (c == '-' || c == ';' || c == '\\') text += '\\';
            text += c;
        }
        text += '-';
    }
    return text + ";";
}

int Redo::ClassifyKey(const std::vector<std::string>& tables, const std::string& section, const std::uint32_t& maxDF,
                      const std::uint32_t& minDF, const std::string& termText, std::string& key) {
    key.clear();
    std::string names;
    for (const std::string& t : tables) names += t + " ";
    redo_fields::put(key, names);
    redo_fields::put(key, section);
    redo_fields::put(key, std::to_string(maxDF));
    redo_fields::put(key, std::to_string(minDF));
    // The term text escapes its own terms.
    key += termText + ";";
    return 0;
}

// Fewer than three entries give fewer names, and an empty map gives an empty text. The sort is not
// stable, so names that MaxSec_Quick ranks equal come in no fixed order.
std::string Redo::GetMaxTop3(const std::map<std::string, std::uint32_t>& counts) {
    std::vector<REDOMaxSec_t> ranked;
    for (const auto& [name, count] : counts) ranked.push_back({count, name});
    const std::size_t n = std::min<std::size_t>(3, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(n), ranked.end(), MaxSec_Quick);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += (i ? "," : "") + ranked[i].secName;
    return text;
}

// Works in two stages. The first scores the documents of the tables against the terms of the query
// and stores them as a set, or takes a set stored earlier under the same key. The second reads the
// category section of the set's first topDocs documents and adds up their weights per category.
// Both ways through the first stage must leave setNum and hitCount filled, as the second works
// from setNum alone.
int Redo::Classify(const std::vector<std::string>& tables, const std::string& section, const std::string& query,
                   const std::uint32_t& minDF, const std::uint32_t& maxDF, const std::string& categorySection,
                   const std::string& delimiter, const std::uint32_t& topDocs, q_rec_t& setNum, std::uint32_t& hitCount,
                   std::vector<QDocument_t>& categories) {
    const std::string stars(47, '*');
    DiagText(DiagStream::Out) << stars << std::endl << "Classify() just started" << std::endl << stars << std::endl;
    const std::string first = tables.empty() ? std::string() : tables.front();
    short firstTid = 0;
    int rc = tablesInfo->FindTable(first, firstTid);
    if (rc != 0) {
        DiagText(DiagStream::Out) << "Find Table Info error:" << first << "(" << rc << ")" << std::endl;
        return rc;
    }
    std::string idxType;
    bool stem = false, hanja = false, bigram = false;
    // The first table's index settings decide how the query is cut into terms for all the tables.
    if ((rc = FindTableInfo(firstTid, section, idxType, stem, hanja, bigram)) != 0) return rc;

    redo_terms::TermArray found;
    if (!found.ok()) return -2907;
    const int extracted = found.extract(Convert2IDXType(idxType), query, redo_terms::options(stem, hanja, bigram));
    // A negative value is an error code. 0 means the query has no terms: the call succeeds with
    // setNum, hitCount and categories left as they were passed in.
    if (extracted <= 0) return extracted;
    std::vector<std::string> terms;
    terms.reserve(static_cast<std::size_t>(extracted));
    for (int i = 0; i < extracted; ++i) terms.push_back(found.key(i));

    std::string key;
    // categorySection, delimiter and topDocs are not part of the key, since they affect just the
    // second stage; requests that differ in those alone share one set.
    ClassifyKey(tables, section, maxDF, minDF, ClassifyTermText(terms), key);
    unsigned total = 0, estimated = 0;
    rc = sm->Set_find(key, setNum, total, estimated);
    hitCount = total;
    if (rc != 0 && rc != -8105) return rc;

    if (rc != 0 || setNum == 0) {
        SectionIndexes knowledge;
        if ((rc = knowledge.find(tables, true)) != 0) {
            DiagText(DiagStream::Out) << "Find Table Info error:" << rc << std::endl;
            return rc;
        }
        std::uint64_t docCount = 0;
        for (const SectionIndexes::Table& k : knowledge.tables) docCount += k.docs;
        // The last table's schema supplies the stop words and the union sections for all the
        // tables.
        const Q_TABLE_SCHEMA& schema = knowledge.tables.back().schema;
        const std::uint32_t documents = static_cast<std::uint32_t>(std::min<std::uint64_t>(docCount, UINT32_MAX));

        // Ignored kinds and stop words are left out of the scoring, though `extracted`, used as
        // the query's length further down, still counts them.
        std::map<std::string, std::uint32_t> queryTF;
        for (int i = 0; i < extracted; ++i)
            if (found[i].psgNum != kIgnoredKind && schema.SW.count(terms[static_cast<std::size_t>(i)]) == 0)
                ++queryTF[terms[static_cast<std::size_t>(i)]];

        std::vector<std::string> sections;
        // When no union can be resolved, the section is searched under its own name.
        if (GetUnionSection(schema, section, sections) != 0) sections = {section};

        // Ascending document id, then table id: the order equal scores keep.
        std::map<std::pair<q_rec_t, short>, double> accumulator;
        double queryWeight = 0.0;
        for (const std::string& sec : sections) {
            if (sec == QUARVEL_NULL_SECTION) continue;
            // The term lookups below work on the section opened here, which is closed again before
            // the next one is opened.
            if ((rc = knowledge.open(sec)) != 0) return rc;
            for (const auto& [term, qtf] : queryTF) {
                if (std::isdigit(static_cast<unsigned char>(term[0]))) continue;
                std::vector<postsize_t> heads;
                std::uint64_t df = 0;
                if ((rc = knowledge.df(term, df, &heads)) != 0) return rc;
                // A maxDF of 0 lets no term through. The test also keeps the narrowing below
                // exact, since df cannot exceed the 32-bit maxDF here.
                if (df == 0 || df < minDF || df > maxDF) continue;
                const std::uint32_t termDocs = static_cast<std::uint32_t>(df);
                for (std::size_t i = 0; i < heads.size(); ++i) {
                    const SectionIndexes::Table& k = knowledge.tables[i];
                    const postsize_t& ps = heads[i];
                    if (ps.df == 0) continue;
                    // A header counting more documents than the table holds
                    // is damaged: it must not size the read.
                    if (ps.df > k.docs) {
                        DiagText(DiagStream::Out) << "WARNING: posting header of " << ToConsole(term) << " in " << k.table.TBLName
                                  << " counts " << ps.df << " of " << k.docs << " documents" << std::endl;
                        continue;
                    }
                    std::vector<rankinfo_t> postings;
                    if ((rc = knowledge.postings(i, term, ps, postings)) != 0) return rc;
                    for (const rankinfo_t& p : postings) {
                        // A document without terms in the section would
                        // divide by zero.
                        if (p.stf == 0) continue;
                        accumulator[{p.did, k.table.ID}] += ClassifyWeight(qtf, p.tf, termDocs, p.stf, documents);
                        // Grows with each posting scored, by the weight the query term has against
                        // the query itself. It is one divisor for all hits, so it scales the
                        // scores without changing their order.
                        queryWeight +=
                            ClassifyWeight(qtf, qtf, termDocs, static_cast<std::uint32_t>(extracted), documents);
                    }
                }
            }
            if ((rc = knowledge.close()) != 0) return rc;
        }

        std::vector<std::pair<set_post_t, double>> scored;
        scored.reserve(accumulator.size());
        for (const auto& [at, weight] : accumulator) {
            set_post_t hit;
            hit.TID = at.second;
            hit.DID = at.first;
            // Each entry of the accumulator also added a positive amount to queryWeight, so the
            // divisor is not 0 here.
            const double score = weight / queryWeight;
            hit.Weight = static_cast<float>(score);
            scored.emplace_back(hit, score);
        }
        std::stable_sort(scored.begin(), scored.end(), byScore);
        std::vector<set_post_t> hits;
        hits.reserve(scored.size());
        for (const auto& s : scored) hits.push_back(s.first);
        hitCount = static_cast<std::uint32_t>(hits.size());
        // The store's own code is replaced by -2601.
        if (sm->Set_insert(key, "", hitCount, hits, "", "", setNum) != 0) return -2601;
    }

    std::vector<Document_t> docs;
    if ((rc = DocumentList(setNum, 0, topDocs, {categorySection}, false, docs)) != 0) {
        DiagText(DiagStream::Out) << "error:" << rc << std::endl;
        return rc;
    }
    const std::string delim = delimiter.empty() ? std::string(";") : delimiter;
    double totalWeight = 0.0;
    std::map<std::string, double> scores;
    for (const Document_t& d : docs) {
        // Counted before the section test, so documents without a category still lower the
        // percentages of the others.
        totalWeight += d.Weight;
        if (d.sections.empty()) continue;
        for (const std::string& category : redo_fields::items(d.sections.front().secVal, delim))
            scores[category] += d.Weight;
    }
    std::vector<QDocument_t> ranked;
    for (const auto& [text, score] : scores) ranked.emplace_back(text, score / (totalWeight / 100.0));
    // Equal percentages stay in text order.
    std::stable_sort(ranked.begin(), ranked.end(), QDoc_quick);
    // Appended after whatever the caller's vector already holds; the sort above covers the new
    // entries alone.
    categories.insert(categories.end(), ranked.begin(), ranked.end());
    return 0;
}
