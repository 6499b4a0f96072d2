#include "query_setup.h"

#include <exception>
#include <memory>

#include "query/QueryParser.h"
#include "reru/reru.h"
#include "server_state.h"
#include "share/diagnostics.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

TY_TOKENTYPE space_operator_of(int value) {
    switch (value) {
        case 1: return TY_OR;
        case 2: return TY_NOT;
        case 3: return TY_WITHIN;
        case 4: return TY_NEAR;
        default: return TY_AND;
    }
}

// The section metadata of the schemas this worker parses with, kept from
// request to request: a section's kind and index options are looked up
// once per schema, not once per parse. The schemas are the table set's own
// entries, which change only when the table set is refreshed; every refresh
// forgets this table first (RefreshTableSet).
struct KeptSections {
    const Q_TABLE_SCHEMA* schema;
    std::unique_ptr<MetaReru> meta;
};
std::vector<KeptSections> g_kept_sections;

MetaReru& sections_of(const Q_TABLE_SCHEMA& schema) {
    for (KeptSections& k : g_kept_sections)
        if (k.schema == &schema) return *k.meta;
    g_kept_sections.push_back({&schema, std::make_unique<MetaReru>(rm, schema, MetaReru::Borrowing{})});
    return *g_kept_sections.back().meta;
}

struct ParseOptions {
    int model;
    int space_operator;
    int term_expansion;
    int single_char;
    std::vector<int32_t> thesaurus_levels;
};

// `kept`: the schema is the table set's, and its sections are kept.
int parse(const Q_TABLE_SCHEMA& schema, bool kept, const ParseOptions& o, const std::string& query, bool trace,
          ParsedQuery& out) {
    QueryParser parser;
    // The schema outlives the parser: no copy per query.
    if (kept)
        parser.InitParserShared(sections_of(schema));
    else
        parser.InitParserBorrowing(rm, schema);
    // Models 0 and 2 are the Boolean ones.
    if (o.model != 0 && o.model != 2)
        parser.SetQueryModeByVector();
    else
        parser.SetQueryModeByBoolean();
    parser.SetOperatorForSpace(space_operator_of(o.space_operator));
    parser.SetUseTermExpansion(o.term_expansion);
    parser.SetRemoveSingleCharWord(o.single_char != 0);
    parser.thesaurus_levels.assign(o.thesaurus_levels.begin(), o.thesaurus_levels.end());
    parser.thesaurus_source_files = config->m_thesaurus_files;
    int rc;
    try {
        if (trace) say("Parsing query...");
        rc = parser.ParseQuery(query, true);
        if (trace && !DiagnosticsDiscarded(DiagStream::Out)) say("Parsed query (" + std::to_string(rc) + ")");
    } catch (const std::exception& e) {
        say(std::string("Query parser exception: ") + e.what());
        rc = -2400;
    } catch (...) {
        say("Query parser exception");
        rc = -2400;
    }
    if (rc != 0) return rc;
    out.nodes = std::move(parser.queryNotation);
    out.extended_query = std::move(parser.mExtendQuery);
    out.high_terms = std::move(parser.mHighTerms);
    out.stop_words = std::move(parser.mStopWords);
    return out.nodes.empty() ? -2401 : 0;
}

// The schema of an empty table list.
const Q_TABLE_SCHEMA kNoTable;

}  // namespace

int RefreshTableSet() {
    g_kept_sections.clear();
    return tablesInfo->Refresh();
}

int RefreshTableSet(short tid) {
    g_kept_sections.clear();
    return tablesInfo->Refresh(tid);
}

int SET_QueryParser(const Cparameter_t& request, ParsedQuery& out) {
    const Q_TABLE_SCHEMA* schema = nullptr;
    if (int rc = tablesInfo->CheckingTableList(request.table_namelist, schema); rc != 0) return rc;
    say("Query : ", request.query);
    return parse(schema != nullptr ? *schema : kNoTable, schema != nullptr,
                 {request.method, request.space_operator, request.term_expansion, request.remove_chars_word,
                  request.thesaurus_levels},
                 request.query, true, out);
}

int SET_ReQueryParser(const Cparameter_t& request, StoredQuery& stored, ParsedQuery& out) {
    Redo engine;
    std::string extended;
    std::vector<section_t> stop_words;
    std::vector<high_section_t> terms;
    uint32_t total = 0, estimated = 0;
    if (int rc = engine.MetaInfo(request.set_id, stored.model, stored.tables, stored.query, extended, stop_words, terms,
                                 stored.space_operator, stored.term_expansion, stored.single_char, stored.order, total,
                                 estimated);
        rc != 0)
        return rc;
    const Q_TABLE_SCHEMA* schema = nullptr;
    if (int rc = tablesInfo->CheckingTableList(stored.tables, schema); rc != 0) return rc;
    // The vector models join the two queries by a blank, the others by "&".
    if (stored.model == 1 || stored.model == 3)
        stored.query = "(" + stored.query + " " + request.query + ")";
    else
        stored.query = "(" + stored.query + ")&(" + request.query + ")";
    return parse(
        schema != nullptr ? *schema : kNoTable, schema != nullptr,
        {stored.model, stored.space_operator, request.term_expansion, stored.single_char, request.thesaurus_levels},
        stored.query, false, out);
}
