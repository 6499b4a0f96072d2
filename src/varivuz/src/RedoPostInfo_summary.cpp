// The posting reader's summary-store path: pre-pruned weighted postings of
// an exact term, read in pruning mode when no positions are asked for.
#include <memory>
#include <new>

#include "stores/summary_m.h"
#include "varivuz/RedoPostInfo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

int RedoPostInfo::ExactMatchSummaryDB(const Q_TABLEHandler& qTable, const std::string& sectionName,
                                      const std::string& key, REDOPostInfo_t& postInfo) {
    postInfo.clear();
    postInfo.m_TID = qTable.ID;
    // The store is built with the same key order: a basic section's data
    // type, "QSTRING" for any other section.
    std::string dataType;
    std::uint64_t count = 0;
    tablesInfo->FindTable(qTable.TBLName, sectionName, dataType, count);
    summary_section_t handle;
    int rc = sum_m->OpenSummaryIndex(qTable.TBLName, sectionName, dataType, SUMMARY_READ_MODE, handle);
    if (rc != 0) return rc;
    unsigned limit = tablesInfo->GetTablePruningSize();
    if (limit == 0) {
        rc = sum_m->summarySize(handle, key, limit);
        if (rc != 0) {
            sum_m->CloseSummaryIndex(handle);
            return rc;
        }
    } else if (unsigned stored = 0; sum_m->summarySize(handle, key, stored) == 0 && stored < limit) {
        // A buffer of the whole limit for every term would be megabytes
        // allocated and zeroed for a term of a few entries: the term's
        // entries are at most what the store holds for it.
        limit = stored;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[std::uint64_t(limit) * StoredWeightRecordSize + 1]());
    if (!buffer) {
        sum_m->CloseSummaryIndex(handle);
        return -2907;
    }
    unsigned n = 0, df = 0;
    rc = sum_m->summaryFind(handle, key, limit, n, df, buffer.get());
    if (rc != 0) {
        sum_m->CloseSummaryIndex(handle);
        return rc;
    }
    rc = sum_m->CloseSummaryIndex(handle);
    if (rc != 0) return rc;
    postInfo.m_totalDF = n > limit ? limit : n;
    postInfo.m_unpruningTotalDF = df;
    postInfo.m_postingType = 2;
    postInfo.m_postInfo = buffer.release();
    return 0;
}
