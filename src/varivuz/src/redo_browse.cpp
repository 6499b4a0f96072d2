// The set of all documents of some tables, in primary-key order.
#include <iostream>
#include <new>

#include "reru/reru.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

constexpr const char* kBrowseQuery = "_QUARVEL_BROWSE_ALL_DOCUMENTS_";
// The query, stop-word and highlight-term texts of a browse set.
constexpr const char* kBrowseText = "QUARVEL_BROWSE_ALL_DOCUMENTS";

}  // namespace

// Looks for a stored set under a key made from the tables and `recent`, and builds and stores one
// only when none is found. Tables follow each other in the order of the cleaned list; `recent`
// reverses the documents inside each table, not the tables. Each hit has weight 0, as nothing is
// ranked.
int Redo::BrowseAllDocuments(const std::vector<std::string>& requested, q_rec_t& setNum, std::uint32_t& total,
                             const bool& recent) {
    if (requested.empty()) return -2100;
    std::vector<std::string> tables;
    CheckingDuplicateTableList(requested, tables);
    std::string key;
    IRSetKey(REDO_MODEL_BOOLEAN, tables, 0, 0, 0.0, kBrowseQuery, 0, 0, 0, recent, key, 0, " ");
    unsigned found = 0, estimated = 0;
    int rc = sm->Set_find(key, setNum, found, estimated);
    total = found;
    if (rc == 0 && setNum != 0) return 0;
    // -8105 is taken as no set stored under this key, which leads on to building it; any other
    // code ends the call.
    if (rc != 0 && rc != -8105) return rc;
    total = 0;

    std::vector<REDOBrowseDoc_t> lists;
    for (const std::string& name : tables) {
        Q_TABLEHandler table;
        Q_TABLE_SCHEMA schema;
        std::uint64_t count = 0;
        if ((rc = tablesInfo->FindTable(name, table, schema, count)) != 0) return rc;
        REDOBrowseDoc_t list;
        list.m_TID = table.ID;
        try {
            // The registry's count just sizes the buffer. The total is taken from the documents
            // really listed, so a stale count does no harm to it.
            list.m_docList.reserve(count);
            rc = rm->DocListOrderByPK(table, list.m_docList);
        } catch (const std::bad_alloc&) {
            DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << "(out of memory)" << std::endl;
            return -2907;
        } catch (...) {
            DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << std::endl;
            return -2999;
        }
        if (rc != 0) return rc;
        total += static_cast<std::uint32_t>(list.m_docList.size());
        lists.push_back(std::move(list));
    }

    std::vector<set_post_t> hits;
    try {
        // The lists stay in memory while this second copy is filled, so allocation can still fail
        // here.
        hits.reserve(total);
    } catch (const std::bad_alloc&) {
        DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << "(out of memory)" << std::endl;
        return -2907;
    }
    for (const REDOBrowseDoc_t& list : lists) {
        if (recent)
            for (auto d = list.m_docList.rbegin(); d != list.m_docList.rend(); ++d)
                hits.emplace_back(list.m_TID, *d, 0.0f);
        else
            for (std::uint32_t d : list.m_docList) hits.emplace_back(list.m_TID, d, 0.0f);
    }
    // The same key as in the lookup above, so that the next identical request finds this set.
    if ((rc = sm->Set_insert(key, kBrowseText, total, hits, kBrowseText, kBrowseText, setNum)) != 0)
        DiagText(DiagStream::Out) << sm->err_msg(rc) << std::endl;
    return rc;
}
