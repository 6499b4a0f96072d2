/*
 * Marks or summarizes the sections of an answer in place, guided by the request's display entries
 * and by the terms stored with the result set. The caller first fills the term record through one
 * of the read functions, then passes it to the process function that fits the answer's shape. Each
 * of those walks its documents or nodes, pairs every section with a display entry by name, and
 * hands it to treat. There the highlight method decides which terms are used and whether tags or
 * positions result, while the summary method decides whether the text is cut. One Highlight object
 * is reused through the walk, so its index type is set again before each marking call.
 */
#include "answer_highlight.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "query/Highlight.h"
#include "varivuz/QRedo.h"

namespace {

// Answers never mark the beginnings of longer words.
constexpr bool kPrefixMatch = false;

// Keeps the first occurrence, so terms stay in the order they were met. The search is linear.
void pushTerm(std::vector<std::string>& terms, const std::string& term) {
    if (std::find(terms.begin(), terms.end(), term) == terms.end()) terms.push_back(term);
}

// An index type containing "MIX", once taken, stays for the rest of a walk.
void takeIndexType(std::string& index_type, bool& hanja, const Csection_t& term) {
    // With types "A", "MIXB", "C" in turn, the result is "MIXB". The Hanja flag is taken from the
    // same term as the type, so the two stay in step.
    if (index_type.find("MIX") != std::string::npos) return;
    index_type = term.index_type;
    hanja = term.hanja;
}

// Takes the terms of one section. Unlike the two functions below, the last matching term sets the
// index type and flag, even after a "MIX" type. Without a match both keep the caller's values.
std::vector<std::string> findTerm(const Cparameter_t& info, const std::string& section, std::string& index_type,
                                  bool& hanja) {
    std::vector<std::string> terms;
    for (const Csection_t& t : info.terms) {
        if (t.section_name != section) continue;
        index_type = t.index_type;
        hanja = t.hanja;
        pushTerm(terms, t.section_value);
    }
    return terms;
}

std::vector<std::string> mergeTerm(const Cparameter_t& info, std::string& index_type, bool& hanja) {
    std::vector<std::string> terms;
    for (const Csection_t& t : info.terms) {
        takeIndexType(index_type, hanja, t);
        pushTerm(terms, t.section_value);
    }
    return terms;
}

// The outer loop runs over the terms, so the result follows their order and not that of
// `sections`. A section named twice adds nothing, because pushTerm drops repeats.
std::vector<std::string> gatherTerm(const Cparameter_t& info, const std::vector<std::string>& sections,
                                    std::string& index_type, bool& hanja) {
    std::vector<std::string> terms;
    for (const Csection_t& t : info.terms)
        for (const std::string& name : sections)
            if (t.section_name == name) {
                takeIndexType(index_type, hanja, t);
                pushTerm(terms, t.section_value);
            }
    return terms;
}

// The two lists are parallel: entry i of each describes the same hit. Positions are appended to
// whatever the section already holds.
void makeInsertPos(const std::vector<_Position>& positions, Csection_t& section) {
    for (const _Position& p : positions) {
        section.offset_list.push_back(static_cast<uint32_t>(p.offset));
        section.length_list.push_back(static_cast<uint32_t>(p.length));
    }
}

// Lengths from the wire, bounded before they size a window.
int32_t bounded(uint32_t length) {
    // The minimum is taken while the value is still unsigned. A length of 4000000000 therefore
    // becomes HL_MAX_WINDOW_CHARS instead of turning negative in the cast.
    return static_cast<int32_t>(std::min<uint32_t>(length, static_cast<uint32_t>(HL_MAX_WINDOW_CHARS)));
}

// For signed fields, where a negative count becomes 0.
int32_t bounded(int32_t count) { return std::clamp<int32_t>(count, 0, HL_MAX_WINDOW_CHARS); }

// The statement count and length of the entry's summary method; false for
// no summary.
bool summary_of(const Cdisplay_t& d, int32_t& count, int32_t& length) {
    // Method 1 is a single window of summary_length; method 2 takes both the number of windows and
    // their length from the entry.
    if (d.summary_method == 1) {
        count = 1;
        length = bounded(d.summary_length);
        return true;
    }
    if (d.summary_method == 2) {
        count = bounded(d.statement_no);
        length = bounded(d.statement_length);
        return true;
    }
    return false;
}

// Methods 1 and 2 use the terms of the section itself, 3 those of all sections, and 4 those of the
// listed sections, or of all when the list is empty. Methods 2 and 4 put tags around hits, while 1
// and 3 record positions. Other values mark nothing.
void treat(Highlight& hl, const Cdisplay_t& d, const Cparameter_t& info, Csection_t& s) {
    // The kind matters for highlighting whole sections; the summary calls don't take it.
    const std::string kind = s.section_name == "DOCUMENT" ? HL_XML_TYPE : HL_PLAIN_TYPE;
    std::string index_type;
    bool hanja = false;
    std::vector<std::string> terms;
    int32_t count = 0, length = 0;
    const bool summary = summary_of(d, count, length);
    switch (d.highlight_method) {
        case 2:
        case 4:
            if (d.highlight_method == 2)
                terms = findTerm(info, s.section_name, index_type, hanja);
            else if (d.query_section_list.empty())
                terms = mergeTerm(info, index_type, hanja);
            else
                terms = gatherTerm(info, d.query_section_list, index_type, hanja);
            // Has to follow the gathering of terms, which fills index_type and hanja, and precede
            // the marking call that depends on them.
            hl.setIndexType(index_type, hanja, kPrefixMatch);
            if (summary)
                hl.summarizeByTag(s.section_value, terms, d.start_tag, d.end_tag, count, length);
            else
                s.section_value = hl.highlightByTag(std::move(s.section_value), kind, terms, d.start_tag, d.end_tag);
            return;
        case 1:
        case 3:
            terms = d.highlight_method == 1 ? findTerm(info, s.section_name, index_type, hanja)
                                            : mergeTerm(info, index_type, hanja);
            hl.setIndexType(index_type, hanja, kPrefixMatch);
            makeInsertPos(summary ? hl.summarizeByPos(s.section_value, terms, count, length)
                                  : hl.highlightByPos(s.section_value, kind, terms),
                          s);
            return;
        default:
            // No terms are passed, so the summary doesn't depend on the query. Without a summary
            // method the section stays as it was.
            if (summary) s.section_value = hl.summarizeDocument(s.section_value, {}, count, length);
            return;
    }
}

void treat_sections(Highlight& hl, const Cparameter_t& request, const Cparameter_t& info,
                    std::vector<Csection_t>& sections) {
    for (Csection_t& stored : sections) {
        // The first display entry with the section's name applies, and later ones of that name are
        // ignored. A section without an entry is left untouched.
        const auto d = std::find_if(request.displays.begin(), request.displays.end(),
                                    [&](const Cdisplay_t& e) { return e.section_name == stored.section_name; });
        if (d != request.displays.end()) treat(hl, *d, info, stored);
    }
}

}  // namespace

// The call also fills `space`, which isn't passed on to the caller.
int read_set_terms(uint32_t set_id, Cparameter_t& info) {
    QRedo engine;
    int space = 0;
    return engine.Q_MetaInfo(set_id, info.query, info.extended_query, info.stopwords, info.terms, space);
}

// One marking entry is enough to read the terms for all. When nothing is read, `info` keeps what
// the caller put there.
int read_set_terms_for(const Cparameter_t& request, Cparameter_t& info) {
    const bool marks = std::any_of(request.displays.begin(), request.displays.end(), [](const Cdisplay_t& d) {
        return d.highlight_method >= 1 && d.highlight_method <= 4;
    });
    return marks ? read_set_terms(request.set_id, info) : 0;
}

void processPlainHighlight(const Cparameter_t& request, Cparameter_t& answer, const Cparameter_t& info) {
    if (request.displays.empty()) return;
    Highlight hl;
    for (Cdocument_t& doc : answer.documents) treat_sections(hl, request, info, doc.sections);
}

void processGroupPlainHighlight(const Cparameter_t& request, Cparameter_t& answer, const Cparameter_t& info) {
    if (request.displays.empty()) return;
    Highlight hl;
    for (Cdocument_group_t& g : answer.document_groups)
        for (Cdocument_t& doc : g.documents) treat_sections(hl, request, info, doc.sections);
}

// Nodes without search_flag remain in the answer with their sections unchanged.
void processXMLHighlight(const Cparameter_t& request, Cparameter_t& answer, const Cparameter_t& info) {
    if (request.displays.empty()) return;
    Highlight hl;
    for (CXML_node_t& node : answer.nodes)
        if (node.search_flag) treat_sections(hl, request, info, node.sections);
}
