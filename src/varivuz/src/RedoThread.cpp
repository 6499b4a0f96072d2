// The per-table posting reader threads.
#include "varivuz/RedoThread.h"

#include <iostream>
#include <memory>

#include "varivuz/RedoPostInfo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

pthread_mutex_t r_lock;

int RedoThread::IsLocationSection(const Q_TABLE_SCHEMA& schema, const std::string& secName) {
    auto positional = [](const std::string& idxType) {
        return idxType != "INDEX_AS_IS" && idxType != "INDEX_AS_NUMERIC" ? 1 : 0;
    };
    for (const Basic_Section& b : schema.BS)
        if (secName == b.secName) return positional(b.idxType);
    for (const Virtual_Section& v : schema.VS)
        if (secName == v.virsecName) return positional(v.idxType);
    return 1;
}

void* RedoThread::RunThread(void* arg) {
    FIRETHREAD* rec = static_cast<FIRETHREAD*>(arg);
    pthread_mutex_lock(&r_lock);
    {
        RedoPostInfo reader(rec->m_bPruning);
        const std::string second = rec->m_Op == 2 && rec->m_relop.op == 5 ? rec->m_keyName2 : std::string();
        rec->errStats = reader.GetPostInfo(rec->m_qTable, rec->m_qSchema, rec->m_Op, rec->m_secName, rec->m_keyName,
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
    std::vector<pthread_t> threads(n);
    std::vector<FIRETHREAD> recs(n);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return -2300;
    pthread_mutex_init(&r_lock, nullptr);

    int startRc = 0;
    std::size_t started = 0;
    for (std::size_t i = 0; i < n; ++i) {
        FIRETHREAD& r = recs[i];
        int rc = tablesInfo ? tablesInfo->FindTable(tableList[i], r.m_qTable, r.m_qSchema) : -2102;
        if (rc != 0) {
            std::cout << "Table name:" << tableList[i] << " not found!\n";
            startRc = rc;
            break;
        }
        const bool loc = bAutoCheckLoc && IsLocationSection(r.m_qSchema, secName) != 0;
        bLocation = loc;
        r.m_termInfo = REDOPostInfo_t();
        r.m_secName = secName;
        r.m_keyName = key;
        r.m_Op = op;
        r.m_relop = relop;
        r.m_keyName2 = relop.op == 5 ? key2 : std::string();
        r.m_bLocInfo = loc;
        r.m_bPruning = bPruning;
        if (pthread_create(&threads[i], &attr, RunThread, &r) != 0) {
            std::cout << "WARNING: PThread Create Error:" << i << '\n';
            startRc = -2300;
            break;
        }
        ++started;
    }

    bool joinFailed = false;
    for (std::size_t i = 0; i < started; ++i) {
        void* value = nullptr;
        if (pthread_join(threads[i], &value) != 0 || value != nullptr) joinFailed = true;
    }
    pthread_attr_destroy(&attr);
    pthread_mutex_destroy(&r_lock);

    if (joinFailed || startRc != 0) {
        // Nothing is appended: the buffers the started readers made go here.
        for (std::size_t i = 0; i < started; ++i) recs[i].m_termInfo.releaseBuffers();
        if (joinFailed) {
            std::cout << "Pthread join error\n";
            return -2301;
        }
        return startRc;
    }
    int result = 0;
    for (const FIRETHREAD& r : recs)
        if (r.errStats != 0) result = r.errStats;
    for (const FIRETHREAD& r : recs) oneTermList.push_back(r.m_termInfo);
    return result;
}
