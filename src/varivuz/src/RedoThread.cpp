// The per-table posting reader threads.
#include "varivuz/RedoThread.h"

#include "share/diagnostics.h"
#include "varivuz/RedoPostInfo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

// Reads one key's postings from each table of a list and hands back one result per table, in list
// order. Run looks up a table, fills a FIRETHREAD record with the request and calls RunThread on
// it directly; RunThread reads through a RedoPostInfo and leaves the return code in the record.
// Holding r_lock for the whole read keeps concurrent callers from reading at the same time.
pthread_mutex_t r_lock = PTHREAD_MUTEX_INITIALIZER;

int RedoThread::IsLocationSection(const Q_TABLE_SCHEMA& schema, const std::string& secName) {
    auto positional = [](const std::string& idxType) {
        return idxType != "INDEX_AS_IS" && idxType != "INDEX_AS_NUMERIC" ? 1 : 0;
    };
    for (const Basic_Section& b : schema.BS)
        if (secName == b.secName) return positional(b.idxType);
    for (const Virtual_Section& v : schema.VS)
        if (secName == v.virsecName) return positional(v.idxType);
    // A name found in neither list counts as positional.
    return 1;
}

void* RedoThread::RunThread(void* arg) {
    FIRETHREAD* rec = static_cast<FIRETHREAD*>(arg);
    pthread_mutex_lock(&r_lock);
    {
        RedoPostInfo reader(rec->m_bPruning);
        // The second key matters only to a range read, which needs both m_Op 2 and relation 5;
        // other reads get an empty one.
        const std::string second = rec->m_Op == 2 && rec->m_relop.op == 5 ? rec->m_keyName2 : std::string();
        rec->errStats = reader.GetPostInfo(rec->m_qTable, *rec->m_qSchema, rec->m_Op, rec->m_secName, rec->m_keyName,
                                           rec->m_termInfo, rec->m_relop, rec->m_bLocInfo, second);
    }
    pthread_mutex_unlock(&r_lock);
    return nullptr;
}

int RedoThread::Run(const std::vector<std::string>& tableList, const std::string& secName, const std::string& key,
                    int op, bool bPruning, std::vector<REDOPostInfo_t>& oneTermList, bool& bLocation,
                    bool bAutoCheckLoc, rel_op_t relop, const std::string& key2) {
    const std::size_t n = tableList.size();
    if (n == 0) return 0;
    // The reads run one after another in this thread, in table order: a
    // thread per table gained nothing, as the reads were serialised by
    // r_lock, and cost a thread start per table and operand.
    std::vector<FIRETHREAD> recs(n);
    for (std::size_t i = 0; i < n; ++i) {
        FIRETHREAD& r = recs[i];
        int rc = tablesInfo ? tablesInfo->FindTable(tableList[i], r.m_qTable, r.m_qSchema) : -2102;
        if (rc != 0) {
            DiagnoseLine(DiagStream::Out, "Table name:" + tableList[i] + " not found!");
            // Nothing is appended: the buffers the earlier reads made go here.
            for (std::size_t k = 0; k < i; ++k) recs[k].m_termInfo.releaseBuffers();
            return rc;
        }
        const bool loc = bAutoCheckLoc && IsLocationSection(*r.m_qSchema, secName) != 0;
        // Overwritten for each table, so the caller ends up with the last table's answer.
        bLocation = loc;
        r.m_termInfo = REDOPostInfo_t();
        r.m_secName = secName;
        r.m_keyName = key;
        r.m_Op = op;
        r.m_relop = relop;
        r.m_keyName2 = relop.op == 5 ? key2 : std::string();
        r.m_bLocInfo = loc;
        r.m_bPruning = bPruning;
        RunThread(&r);
    }
    int result = 0;
    // A failed read doesn't stop the later tables; when several fail, the last nonzero code is
    // returned.
    for (const FIRETHREAD& r : recs)
        if (r.errStats != 0) result = r.errStats;
    // Runs even after a failed read, so a nonzero result can come with n new entries, whereas a
    // failed table lookup adds none.
    for (const FIRETHREAD& r : recs) oneTermList.push_back(r.m_termInfo);
    return result;
}
