// The evaluation step of the retrieval: the query evaluated under one of the
// four ranking models into the result's per-table groups.
#include "varivuz/Boolean.h"
#include "varivuz/Redo.h"
#include "varivuz/RedoUserQuery.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/VectorAnd.h"
#include "varivuz/VectorBoolean.h"
#include "varivuz/VectorHash.h"
#include "varivuz/engine_state.h"

namespace {

// Runs the two steps each model shares. Result is asked for only after Evaluate returned 0, and it
// takes a different argument list per model, hence the forwarded pack.
template <class Model, class... Args>
int evaluate(Model& model, Args&&... resultArgs) {
    const int rc = model.Evaluate();
    return rc != 0 ? rc : model.Result(std::forward<Args>(resultArgs)...);
}

}  // namespace

int Redo::IR(const int& modelName, const std::vector<std::string>& tables, const std::vector<RureDavar>& nodes,
             const std::uint32_t& topN, const int& /*spaceOption*/, ZEZORerevoVuri_v& result, const bool& recent) {
    // The total is kept in the member as well as passed on to the vector models, and it is set
    // even when the size check below rejects the query.
    m_totalTableSize = tablesInfo->TotalTableSize(tables);
    int rc = CheckingLimitedQuerySize(nodes);
    if (rc != 0) return rc;
    const unsigned total = static_cast<unsigned>(m_totalTableSize);
    const double threshold = 0.0;
    const short noTable = 0;
    const unsigned noDocument = 0;
    // A model may throw a bare code; anything else it throws is unexpected.
    try {
        // Each model lives only inside its case, so whatever the caller needs must be in result
        // before the return. The returns sit inside the try, so throws from construction, Evaluate
        // and Result all end up as codes.
        switch (modelName) {
            case REDO_MODEL_BOOLEAN: {
                Boolean model(tables, nodes);
                return evaluate(model, topN, result, recent);
            }
            case REDO_MODEL_VECTOR: {
                VectorHash model(tables, nodes, total, true);
                return evaluate(model, result, threshold, noTable, noDocument);
            }
            case REDO_MODEL_VECTOR_AND: {
                VectorAnd model(tables, nodes, total, true);
                return evaluate(model, result, threshold, noTable, noDocument);
            }
            case REDO_MODEL_VECTOR_BOOLEAN: {
                VectorBoolean model(tables, nodes, total, false);
                return evaluate(model, result, threshold);
            }
            default: return -2902;
        }
    } catch (int code) {
        return code;
    } catch (...) {
        // Running out of memory inside a model also lands here unless the model turned it into an
        // int code itself.
        return -2999;
    }
}

// Every high term is counted as a query of its own, so a query with three terms makes three
// SetUserQuery calls. Nothing is recorded when the tables' setting is off or no recorder exists.
void Redo::recordUserQuery(const std::vector<high_section_t>& highTerms) {
    if (!tablesInfo->GetUserQueryBrowser() || userQuery == nullptr) return;
    for (const high_section_t& h : highTerms) userQuery->SetUserQuery(h.secVal);
}
