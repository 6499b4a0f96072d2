// The evaluation step of the retrieval.
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

int Redo::IR(const int& /*modelName*/, const std::vector<std::string>& tables, const std::vector<RureDavar>& nodes,
             const std::uint32_t& /*topN*/, const int& /*spaceOption*/, ZEZORerevoVuri_v& /*result*/,
             const bool& /*recent*/) {
    m_totalTableSize = tablesInfo->TotalTableSize(tables);
    const int rc = CheckingLimitedQuerySize(nodes);
    if (rc != 0) return rc;
    // The ranking models are not part of this library yet.
    return -2902;
}

void Redo::recordUserQuery(const std::vector<high_section_t>& /*highTerms*/) {}
