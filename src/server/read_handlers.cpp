// The result, document and information read handlers: pages and documents
// of stored results (highlighted as the request's display entries ask),
// documents by primary key, sorted results, largest values, sequences,
// the descriptions of a result and of the database, the keyword lists and
// the topic and person-network analyses. Each handler makes its own engine
// object for the request.
#include <string>
#include <vector>

#include "answer_highlight.h"
#include "handler_common.h"
#include "handlers.h"
#include "reru/reru.h"
#include "server_state.h"
#include "varivuz/QRedo.h"
#include "varivuz/engine_state.h"

// The sorted set's number comes back in answer.set_id. sort_passes in revo_handlers.cpp chains
// calls on it, feeding the number from one pass into the next, so it must be filled on every
// success. Any non-zero sorting_key_type becomes true; sort_passes sends 1 for numeric sections
// and 0 for the others.
int DO_SortBySection(const Cparameter_t& request, Cparameter_t& answer) {
    Redo engine;
    return answer_result(
        answer, engine.SortingSection(request.set_id, request.section_namelist, request.order, answer.set_id,
                                      answer.total_df, answer.estimated_total_df, request.sorting_key_type != 0));
}

namespace {

// Highlighting of the answered documents of a stored set.
int highlight_set_documents(const Cparameter_t& request, Cparameter_t& answer) {
    // info receives the terms of the stored query. The documents must already be in the answer,
    // because highlighting works on what is there. If the terms cannot be read, the whole request
    // is answered as an error, even though the documents were fetched.
    Cparameter_t info;
    if (int rc = read_set_terms_for(request, info); rc != 0) return answer_error(answer, rc);
    processPlainHighlight(request, answer, info);
    return 0;
}

}  // namespace

// Fetches one page of a stored set, then marks it with the set's own terms. A set number of 0
// skips the marking and returns the page as the engine gave it.
int DO_DocumentsFromResult(const Cparameter_t& request, Cparameter_t& answer) {
    QRedo engine;
    const int rc = engine.Q_DocumentList(request.set_id, request.start_position, request.counter,
                                         request.section_namelist, request.flag, answer.documents);
    // Set before the code is checked, so the set number is filled in before either outcome is
    // handled.
    answer.set_id = request.set_id;
    if (rc != 0) return answer_error(answer, rc);
    if (request.set_id != 0) return highlight_set_documents(request, answer);
    return 0;
}

// The documents are named by the request instead of by a position in a set. A non-zero set_id only
// supplies the terms to highlight with; with 0 the texts are still run through the highlighter,
// but with marking switched off.
int DO_DocumentsWithIDs(const Cparameter_t& request, Cparameter_t& answer) {
    for (const Cdocument_t& d : request.documents) say("document_id : " + std::to_string(d.document_id));
    QRedo engine;
    const int rc = engine.Q_SectionInfo(request.documents, request.section_namelist, request.flag, answer.documents);
    answer.set_id = request.set_id;
    if (rc != 0) return answer_error(answer, rc);
    if (request.set_id != 0) return highlight_set_documents(request, answer);
    // Without a query the sections are only summarised, never marked.
    Cparameter_t summaries_only = request;
    // The request is const, so marking is switched off in a copy. The other display settings stay
    // as the request gave them.
    for (Cdisplay_t& d : summaries_only.displays) d.highlight_method = 0;
    // The default-constructed last argument stands where the stored set's terms would go.
    processPlainHighlight(summaries_only, answer, Cparameter_t());
    return 0;
}

// Runs without a stored set: the engine gets the key, direction and count directly, and no
// highlighting pass follows.
int DO_DocumentsWithPrimaryKey(const Cparameter_t& request, Cparameter_t& answer) {
    QRedo engine;
    return answer_result(
        answer, engine.Q_PrimaryKeyList(request.direction, request.primary_key, request.counter, request.table_namelist,
                                        request.section_namelist, answer.documents));
}

// Both target_section and section_namelist are passed on. The documents are answered without
// highlighting.
int DO_MaxSectionValueList(const Cparameter_t& request, Cparameter_t& answer) {
    QRedo engine;
    return answer_result(answer, engine.Q_MaxSectionValueList(request.set_id, request.target_section, request.counter,
                                                              request.section_namelist, answer.documents));
}

// The groups of the const request stay as they are; the engine writes its groups to the answer's
// own list.
int DO_Sequence(const Cparameter_t& request, Cparameter_t& answer) {
    QRedo engine;
    return answer_result(answer, engine.Q_Sequence(request.sequence_type, request.sequence_groups, request.flag,
                                                   answer.sequence_groups));
}

// The stored query's settings come back in the same fields a request uses for them, such as method
// and space_operator. The arguments are positional, so their order must follow the engine's
// signature.
int DO_SetInfo(const Cparameter_t& request, Cparameter_t& answer) {
    QRedo engine;
    return answer_result(
        answer,
        engine.Q_MetaInfo(request.set_id, answer.method, answer.table_namelist, answer.query, answer.extended_query,
                          answer.stopwords, answer.terms, answer.space_operator, answer.term_expansion,
                          answer.remove_chars_word, answer.order, answer.total_df, answer.estimated_total_df));
}

// Gathers the user area, the configured name and description, and the engine's schemas. The
// engine's code is handled last, so the other fields are already filled when Q_DBInfo fails.
int DO_DataBaseInfo(const Cparameter_t& request, Cparameter_t& answer) {
    // The user area is optional: a database without one answers it empty.
    rm->FindKey_UserDB(nullptr, "USERKEY", answer.userarea_text);
    answer.db_name = config->m_db_name;
    answer.db_description = config->m_db_desc;
    QRedo engine;
    const int rc = engine.Q_DBInfo(answer.schemas, request.flag);
    // Every schema gets the one configured directory. This has to follow Q_DBInfo, which fills the
    // list; an empty list is simply passed over.
    for (Cschema_info_t& s : answer.schemas) s.volume_dir = config->m_db_dir;
    return answer_result(answer, rc);
}

int DO_RealTimeKeyWord(const Cparameter_t& request, Cparameter_t& answer) {
    QRedo engine;
    if (int rc = engine.Q_RealTimeKeyWord(request.counter, answer.return_values); rc != 0)
        return answer_error(answer, rc);
    return 0;
}

// The number of keywords asked for is the request's counter, whatever the engine method's name
// suggests.
int DO_TopKeyWord(const Cparameter_t& request, Cparameter_t& answer) {
    QRedo engine;
    if (int rc = engine.Q_Top10KeyWord(request.counter, answer.return_values); rc != 0) return answer_error(answer, rc);
    return 0;
}

// Shares the answer field knowledge_documents with DO_Category in retrieval_handlers.cpp.
int DO_GetTopicInfo(const Cparameter_t& request, Cparameter_t& answer) {
    say("method : " + std::to_string(request.method));
    QRedo engine;
    return answer_result(
        answer, engine.Q_GetTopicInfo(request.method, request.table_namelist, request.target_section, request.query,
                                      request.section_namelist, request.set_id, answer.knowledge_documents));
}

int DO_GetHumanNetInfo(const Cparameter_t& request, Cparameter_t& answer) {
    // The first two section names carry the author and the job, and they count only as a pair.
    // With a single entry both stay empty, and entries after the second are ignored.
    const bool named = request.section_namelist.size() >= 2;
    const std::string author = named ? request.section_namelist[0] : "";
    const std::string job = named ? request.section_namelist[1] : "";
    QRedo engine;
    if (int rc = engine.Q_GetHumanNetInfo(request.set_id, author, job, answer.documents); rc != 0)
        return answer_error(answer, rc);
    return 0;
}
