// One Boolean query evaluated separately over groups of tables, one result
// set per group.
//
// The tables are split by the group sizes as requested, and repeated tables
// are removed within each group only, so groups may share a table. A
// group's set has the key of a plain retrieval over its tables and holds
// the same hits in the same order (the model already walks newest first
// under the recent-document flag), so either request may answer the other.
#include "hit_ranking.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

int Redo::MIR(const int& modelName, const std::vector<std::string>& tables, const std::vector<std::uint32_t>& sizes,
              const std::vector<RureDavar>& nodes, const std::string& query, const std::string& extendQuery,
              const std::vector<high_section_t>& highTerms, const std::vector<section_t>& stopWords,
              const int& spaceOption, const int& expansion, const int& singleChar, const std::uint32_t& topN,
              const bool& recent, std::vector<ZEZORerevoVuri_v>& results) {
    if (modelName != REDO_MODEL_BOOLEAN) return -2106;
    if (tables.empty()) return -2100;
    // The all-tables name stands for every table, in table-id order.
    std::vector<std::string> requested;
    int rc = tablesInfo->CheckingOption(tables, requested);
    if (rc < 0) return rc;
    std::vector<REDOGroupByTable> groups;
    rc = SeparateByTables(requested, sizes, groups);
    if (rc != 0) return rc;
    std::string stopText, termText;
    Serializer(stopWords, stopText);
    Serializer(highTerms, termText);
    for (REDOGroupByTable& group : groups) {
        std::vector<std::string> own;
        CheckingDuplicateTableList(group.m_tableList, own);
        group.m_tableList = own;
        IRSetKey(modelName, own, 0, 0, 0.0, extendQuery, spaceOption, expansion, singleChar, recent, group.m_strKey, 0,
                 " ");
        ZEZORerevoVuri_v r;
        unsigned total = 0, estimated = 0;
        rc = sm->Set_find(group.m_strKey, r.m_setNum, total, estimated);
        r.m_totalDF = total;
        r.m_guessingTotalDF = estimated;
        if (rc != 0 && rc != -8105) return rc;
        if (rc != 0 || r.m_setNum == 0) {
            r.clear();
            if ((rc = IR(modelName, own, nodes, topN, spaceOption, r, recent)) != 0) return rc;
            std::vector<set_post_t> hits;
            if ((rc = kept_hits(modelName, own, recent, r, hits)) != 0) return rc;
            if ((rc = sm->Set_insert(group.m_strKey, query, r.m_guessingTotalDF, hits, stopText, termText,
                                     r.m_setNum)) != 0)
                return rc;
        }
        results.push_back(r);
    }
    return 0;
}
