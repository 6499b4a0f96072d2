// The result, document and information read handlers: pages and documents
// of stored results, sorted results, sequences and the descriptions of
// results and of the database. Each handler makes its own engine object.
#include <string>
#include <vector>

#include "handler_common.h"
#include "handlers.h"
#include "server_state.h"
#include "varivuz/Redo.h"

int DO_SortBySection(const Cparameter_t& request, Cparameter_t& answer)
{
    Redo engine;
    const int rc = engine.SortingSection(request.set_id, request.section_namelist, request.order, answer.set_id,
                                         answer.total_df, answer.estimated_total_df, request.sorting_key_type != 0);
    if (rc != 0) return answer_error(answer, rc);
    return 0;
}
