// The retrieval handlers: a request's query parsed and evaluated by the
// engine, its hits stored as a result set whose number and counts are
// answered. Each handler makes its own engine object for the request.
#include <string>
#include <vector>

#include "handler_common.h"
#include "handlers.h"
#include "query_setup.h"
#include "server_state.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

// The configuration's MAX_RESULT_SIZE, as the engine reads it (0: 2000).
uint32_t result_limit()
{
    return config->m_max_result_size > 0 ? static_cast<uint32_t>(config->m_max_result_size) : 0;
}

void copy_counts(const ZEZORerevoVuri_v& result, Cparameter_t& answer)
{
    answer.set_id = result.m_setNum;
    answer.total_df = result.m_totalDF;
    answer.estimated_total_df = result.m_guessingTotalDF;
}

// User keyword weights apply to the one request that carries them.
void set_keyword_weights(const Cparameter_t& request)
{
    if (!request.user_keyword_weight_list.empty()) {
        say("User Profile Keyword setting...");
        tablesInfo->SetUserKeywordWeight(request.user_keyword_weight_list, false);
    } else {
        tablesInfo->ClearUserKeywordWeight();
    }
}

} // namespace

int DO_Retrieve(const Cparameter_t& request, Cparameter_t& answer)
{
    if (request.integrate.is_used) return handler_pending(answer);
    ParsedQuery q;
    if (int rc = SET_QueryParser(request, q); rc != 0) return answer_error(answer, rc);
    set_keyword_weights(request);
    Redo engine;
    ZEZORerevoVuri_v result;
    const int rc = engine.IR(request.method, request.table_namelist, q.nodes, request.query, q.extended_query,
                             q.high_terms, q.stop_words, request.space_operator, request.term_expansion,
                             request.remove_chars_word, result_limit(), request.order, result, true, false,
                             REDOFirstPage_t(), false);
    copy_counts(result, answer);
    answer.extended_query = q.extended_query;
    if (rc != 0) return answer_error(answer, rc);
    return 0;
}

int DO_RetrieveInResult(const Cparameter_t& request, Cparameter_t& answer)
{
    if (request.integrate.is_used || request.method == 10) return handler_pending(answer);
    StoredQuery stored;
    ParsedQuery q;
    if (int rc = SET_ReQueryParser(request, stored, q); rc != 0) return answer_error(answer, rc);
    // A set of the vector model is narrowed with the vector-AND model.
    const int model = stored.model == 1 ? 3 : stored.model;
    Redo engine;
    ZEZORerevoVuri_v result;
    const int rc = engine.IR(model, stored.tables, q.nodes, stored.query, q.extended_query, q.high_terms,
                             q.stop_words, stored.space_operator, request.term_expansion, stored.single_char,
                             result_limit(), stored.order, result, true, false, REDOFirstPage_t(), false);
    copy_counts(result, answer);
    answer.extended_query = q.extended_query;
    if (rc != 0) return answer_error(answer, rc);
    return 0;
}

int DO_MultipleTableRetrieveInResult(const Cparameter_t& request, Cparameter_t& answer)
{
    for (uint32_t set_id : request.set_id_lists) {
        Cparameter_t one;
        one.set_id = set_id;
        one.query = request.query;
        Cparameter_t part;
        if (int rc = DO_RetrieveInResult(one, part); rc != 0) return answer_error(answer, rc);
        Cdocument_group_t g;
        g.set_id = part.set_id;
        g.df_per_group = part.total_df;
        g.estimated_df_per_group = part.estimated_total_df;
        answer.document_groups.push_back(std::move(g));
        answer.total_df += part.total_df;
        answer.estimated_total_df += part.estimated_total_df;
    }
    return 0;
}
