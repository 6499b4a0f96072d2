// The retrieval handlers: a request's query parsed and evaluated by the
// engine, its hits stored as a result set whose number and counts are
// answered (grouped retrievals answer their first page of groups instead).
// Each handler makes its own engine object for the request.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "answer_highlight.h"
#include "handler_common.h"
#include "handlers.h"
#include "query_setup.h"
#include "server_state.h"
#include "varivuz/QRedo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/facade_records.h"

namespace {

// The configuration's MAX_RESULT_SIZE, as the engine reads it (0: 2000).
uint32_t result_limit() { return config->m_max_result_size > 0 ? static_cast<uint32_t>(config->m_max_result_size) : 0; }

// Callers run this before they check the engine's code, so the answer takes over whatever the
// result object holds even when the retrieval failed.
void copy_counts(const ZEZORerevoVuri_v& result, Cparameter_t& answer) {
    answer.set_id = result.m_setNum;
    answer.total_df = result.m_totalDF;
    answer.estimated_total_df = result.m_guessingTotalDF;
}

// One result set as a document group of the answer, its counts added to
// the answer's.
void add_group(Cparameter_t& answer, uint32_t set_id, uint32_t total, uint32_t estimated) {
    // The group carries only the set's number and counts, no documents.
    Cdocument_group_t g;
    g.set_id = set_id;
    g.df_per_group = total;
    g.estimated_df_per_group = estimated;
    answer.document_groups.push_back(std::move(g));
    // The totals are running sums: groups of 30 and 12 hits make total_df 42. A document found in
    // two sets counts twice.
    answer.total_df += total;
    answer.estimated_total_df += estimated;
}

// User keyword weights apply to the one request that carries them.
void set_keyword_weights(const Cparameter_t& request) {
    // The weights live in tablesInfo, not in the engine object, so this must run before the engine
    // call that should use them.
    if (!request.user_keyword_weight_list.empty()) {
        say("User Profile Keyword setting...");
        tablesInfo->SetUserKeywordWeight(request.user_keyword_weight_list, false);
    } else {
        // tablesInfo outlives the request. Without this call, the weights of an earlier request
        // would still apply to this one.
        tablesInfo->ClearUserKeywordWeight();
    }
}

// The first page of a grouped retrieval. The documents shown per group
// are bounded like every document list.
int first_page(const Cintegrate_retrieve_t& g, REDOFirstPage_t& page) {
    // This engine object only lends its limit check; no retrieval runs on it. On failure the page
    // is left untouched.
    Redo limits;
    if (int rc = limits.CheckingLimitedDocListSize(g.counter); rc != 0) return rc;
    page.m_bGroupByOption = g.group_type;
    page.m_secList = g.section_namelist;
    page.m_limitedTableSize = g.counter;
    // The page field is a signed int. Without the cap a limit such as 3000000000 would turn
    // negative; with it, the value becomes 2147483647.
    page.m_limitedGroupSize = static_cast<int>(std::min<uint32_t>(g.limited_group_counter, INT32_MAX));
    page.m_bSortingByOrder = g.order;
    page.m_bSortingByKey = g.sorting_key_type;
    page.m_displaySecList = g.display_section_namelist;
    return 0;
}

// What a grouped retrieval evaluates: the request's or the stored query.
struct GroupedQuery {
    int model;
    // The tables and the query are references into the caller's request or StoredQuery. Those must
    // outlive the call, so a GroupedQuery must not be kept beyond it.
    const std::vector<std::string>& tables;
    const std::string& query;
    int space_operator;
    int single_char;
    bool order;
};

// The grouped forms: the engine's groups answered as document groups,
// highlighted with the terms just parsed. Failures of the engine and of
// the first page are answered as errors.
int grouped_retrieval(const Cparameter_t& request, Cparameter_t& answer, const GroupedQuery& g, const ParsedQuery& q) {
    // The page limits are checked before the engine runs, so a request over the limit fails
    // without costing a retrieval.
    REDOFirstPage_t page;
    if (int rc = first_page(request.integrate, page); rc != 0) return answer_error(answer, rc);
    QRedo engine;
    ZEZORerevoVuri_v result;
    // The two flags before the page are false and true here, the reverse of the plain retrievals,
    // which pass an empty page. The term expansion comes from the request, not from GroupedQuery.
    const int rc =
        engine.IR(g.model, g.tables, q.nodes, g.query, q.extended_query, q.high_terms, q.stop_words, g.space_operator,
                  request.term_expansion, g.single_char, result_limit(), g.order, result, false, true, page, false);
    copy_counts(result, answer);
    answer.extended_query = q.extended_query;
    if (rc != 0) return answer_error(answer, rc);
    // IR leaves its groups in result.m_groupList; this step turns them into the answer's document
    // groups with the display sections asked for.
    if (int frc = engine.Q_FirstPage(result.m_groupList, page.m_displaySecList, answer.document_groups); frc != 0)
        return answer_error(answer, frc);
    Q_TABLE_SCHEMA schema;
    if (int trc = tablesInfo->CheckingTableList(g.tables, schema); trc != 0) return answer_error(answer, trc);
    // Only tables whose schema type is zero are highlighted; for the others the groups go out
    // unmarked.
    if (!schema.type) {
        Cparameter_t info;
        // The query text is the request's own, while the terms come from the parse. Within a
        // stored result these differ: g.query is the combined query, and the parsed terms come
        // from it.
        info.query = request.query;
        info.extended_query = q.extended_query;
        C_Section(q.stop_words, info.stopwords);
        C_HighTerm(q.high_terms, info.terms);
        processGroupPlainHighlight(request, answer, info);
    }
    return 0;
}

}  // namespace

// Parses first and gives up on a parse error before any engine work. A grouped request then leaves
// through grouped_retrieval; the plain path stores a result set and answers its number and counts.
int DO_Retrieve(const Cparameter_t& request, Cparameter_t& answer) {
    ParsedQuery q;
    if (int rc = SET_QueryParser(request, q); rc != 0) return answer_error(answer, rc);
    if (request.integrate.is_used)
        return grouped_retrieval(request, answer,
                                 {request.method, request.table_namelist, request.query, request.space_operator,
                                  request.remove_chars_word, request.order},
                                 q);
    set_keyword_weights(request);
    Redo engine;
    ZEZORerevoVuri_v result;
    const int rc =
        engine.IR(request.method, request.table_namelist, q.nodes, request.query, q.extended_query, q.high_terms,
                  q.stop_words, request.space_operator, request.term_expansion, request.remove_chars_word,
                  result_limit(), request.order, result, true, false, REDOFirstPage_t(), false);
    copy_counts(result, answer);
    answer.extended_query = q.extended_query;
    return answer_result(answer, rc);
}

// Similar documents of the request's first document (stored, or its
// sections as the example text) under method 0, or of its query read as
// an OR of its words under method 1.
int DO_RetrieveSimilarDocuments(Cparameter_t request, Cparameter_t& answer) {
    // The request is taken by value because method 1 rewrites two of its fields below before
    // parsing.
    say("Similar retrieval method : " + std::to_string(request.method));
    set_keyword_weights(request);
    const double similarity = request.similarity_value;
    int rc = 0;
    if (request.method == 0) {
        if (request.documents.empty()) {
            // This refusal sets its own message instead of going through answer_error. The check
            // also protects the front() call that follows.
            answer.errcode = -2100;
            answer.errmsg = "warning : empty document...";
            return -2100;
        }
        const Cdocument_t& example = request.documents.front();
        QRedo engine;
        // A stored example needs both a positive table_id and a non-zero document_id. With table 3
        // and document 0, for instance, the section texts sent in the request serve as the example
        // instead.
        if (example.table_id > 0 && example.document_id != 0)
            rc = engine.Q_SIR(example.table_id, example.document_id, request.table_namelist, request.section_namelist,
                              similarity, answer.set_id, answer.total_df, answer.estimated_total_df, request.set_id);
        else
            rc = engine.Q_SIR(example.sections, request.table_namelist, similarity, answer.set_id, answer.total_df,
                              answer.estimated_total_df, request.set_id);
    } else if (request.method == 1) {
        // Method 2 makes the parser use its Boolean mode, and space operator 1 maps to TY_OR. A
        // query "red car" is therefore read as red OR car, whatever operator the request asked
        // for.
        request.method = 2;
        request.space_operator = 1;
        ParsedQuery q;
        if (rc = SET_QueryParser(request, q); rc != 0) return answer_error(answer, rc);
        Redo engine;
        // The threshold goes to the engine, which writes the set number and both counts straight
        // into the answer, so copy_counts is not needed.
        rc = engine.USIR(q.nodes, request.query, request.table_namelist, similarity, answer.set_id, answer.total_df,
                         answer.estimated_total_df, request.set_id);
    } else {
        say("ERROR : unknown similar retrieval method " + std::to_string(request.method));
        return answer_error(answer, -2905);
    }
    return answer_result(answer, rc);
}

int DO_RetrieveInResult(const Cparameter_t& request, Cparameter_t& answer) {
    // Method 10 without grouping hands the raw query text to the engine together with the set
    // number. The query parser and the stored query are not used on this path.
    if (!request.integrate.is_used && request.method == 10) {
        Redo engine;
        ZEZORerevoVuri_v result;
        const int rc = engine.IRInResult(request.set_id, request.query, result, result_limit(), true);
        copy_counts(result, answer);
        return answer_result(answer, rc);
    }
    StoredQuery stored;
    ParsedQuery q;
    // Afterwards stored.query holds the combined text. A stored "red" and a new "car" become
    // "(red)&(car)", or "(red car)" for models 1 and 3. The combined query is then evaluated anew
    // over the stored tables.
    if (int rc = SET_ReQueryParser(request, stored, q); rc != 0) return answer_error(answer, rc);
    // The grouped form takes model and order from the request, whereas the plain form below takes
    // them from the stored query. Tables, space operator and single-character setting come from
    // the stored query in both.
    if (request.integrate.is_used)
        return grouped_retrieval(
            request, answer,
            {request.method, stored.tables, stored.query, stored.space_operator, stored.single_char, request.order}, q);
    // A set of the vector model is narrowed with the vector-AND model.
    const int model = stored.model == 1 ? 3 : stored.model;
    Redo engine;
    ZEZORerevoVuri_v result;
    // Term expansion is the one query setting taken from the request here. SET_ReQueryParser
    // parses with the same choice, so parse and evaluation agree.
    const int rc = engine.IR(model, stored.tables, q.nodes, stored.query, q.extended_query, q.high_terms, q.stop_words,
                             stored.space_operator, request.term_expansion, stored.single_char, result_limit(),
                             stored.order, result, true, false, REDOFirstPage_t(), false);
    copy_counts(result, answer);
    answer.extended_query = q.extended_query;
    return answer_result(answer, rc);
}

int DO_MultipleTableRetrieveInResult(const Cparameter_t& request, Cparameter_t& answer) {
    for (uint32_t set_id : request.set_id_lists) {
        // Only the set number and the query are handed on; the request's other options do not
        // reach the single retrievals. Each round uses fresh objects, so nothing carries over from
        // one set to the next.
        Cparameter_t one;
        one.set_id = set_id;
        one.query = request.query;
        Cparameter_t part;
        // The first failing set ends the loop and its code is answered; later sets are not tried.
        // An empty list of sets gives 0 and no groups.
        if (int rc = DO_RetrieveInResult(one, part); rc != 0) return answer_error(answer, rc);
        add_group(answer, part.set_id, part.total_df, part.estimated_total_df);
    }
    return 0;
}

int DO_MultipleTableRetrieve(const Cparameter_t& request, Cparameter_t& answer) {
    // The query is parsed once for all tables, under the schema of the last table named, and the
    // same nodes serve the whole call.
    ParsedQuery q;
    if (int rc = SET_QueryParser(request, q); rc != 0) return answer_error(answer, rc);
    Redo engine;
    std::vector<ZEZORerevoVuri_v> results;
    const int rc =
        engine.MIR(request.method, request.table_namelist, request.group_counts, q.nodes, request.query,
                   q.extended_query, q.high_terms, q.stop_words, request.space_operator, request.term_expansion,
                   request.remove_chars_word, result_limit(), request.order, results);
    if (rc != 0) return answer_error(answer, rc);
    // Each result becomes one group, in the engine's order, and its counts are added to the
    // answer's totals.
    for (const ZEZORerevoVuri_v& r : results) add_group(answer, r.m_setNum, r.m_totalDF, r.m_guessingTotalDF);
    return 0;
}

int DO_Category(const Cparameter_t& request, Cparameter_t& answer) {
    // The second check protects the front() call below, which is undefined on an empty list. Only
    // the first section name is used; further ones are ignored.
    if (request.table_namelist.empty()) return answer_error(answer, -2100);
    if (request.section_namelist.empty()) return answer_error(answer, -2206);
    QRedo engine;
    return answer_result(
        answer, engine.Q_Classify(request.table_namelist, request.section_namelist.front(), request.query,
                                  request.minDF, request.maxDF, request.target_section, request.delimiter,
                                  request.top_document_no, answer.set_id, answer.total_df, answer.knowledge_documents));
}

int DO_BrowseAllDocuments(const Cparameter_t& request, Cparameter_t& answer) {
    Redo engine;
    const int rc = engine.BrowseAllDocuments(request.table_namelist, answer.set_id, answer.total_df, request.order);
    // Browsing gives a single count, so the estimate is set equal to it. DO_REVORetrieve uses this
    // handler for statements without a where clause and reads total_df afterwards.
    answer.estimated_total_df = answer.total_df;
    return answer_result(answer, rc);
}

int DO_StatisticalSectionManager(const Cparameter_t& request, Cparameter_t& answer) {
    Redo engine;
    // The query text goes to the engine unparsed, and the results are plain values in
    // return_values; no set number is taken from the call.
    return answer_result(answer, engine.StatisticalSectionManager(request.table_namelist, request.section_namelist,
                                                                  request.query, answer.return_values));
}

// A request without a document or a section name is refused before the
// engine would read their first entries.
int DO_RetrieveDocumentsWithForeignKey(const Cparameter_t& request, Cparameter_t& answer) {
    if (request.documents.empty()) return answer_error(answer, -2100);
    if (request.section_namelist.empty()) return answer_error(answer, -2206);
    // Only the first document and the first section name take part; further entries are ignored.
    const Cdocument_t& doc = request.documents.front();
    Redo engine;
    ZEZORerevoVuri_v result;
    // The hits are stored as a new set under the same configured limit as the query retrievals,
    // and its number and counts are then copied to the answer.
    const int rc = engine.MultiSchemaRetrieval(doc.table_id, doc.document_id, request.section_namelist.front(),
                                               request.table_namelist, request.target_section, result_limit(),
                                               request.order, result);
    copy_counts(result, answer);
    return answer_result(answer, rc);
}
