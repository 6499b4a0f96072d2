// The per-table posting reads: the postings of one query operand read from
// every table of a retrieval, one table after another in the caller's
// thread and in table order, each read under the process-wide mutex
// `r_lock`, and the records appended to the caller's list in table order.
//
// Ownership: the buffers the readers allocate belong to the thread records
// until Run appends them; from then on the caller's list owns them (also
// when Run returns a read's code: the caller releases them).
// Sharing: Run is entered by one thread of a process at a time; the reads
// use `rm` and `tablesInfo` under the lock.
#pragma once

#include <pthread.h>

#include <string>
#include <vector>

#include "qsm/rel_op_t.h"
#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"
#include "varivuz/post_records.h"

extern pthread_mutex_t r_lock;

// The work record of one table's read.
struct FIRETHREAD {
    Q_TABLEHandler m_qTable;
    const Q_TABLE_SCHEMA* m_qSchema = nullptr;  // the registry's, for the read
    std::string m_secName;
    std::string m_keyName;
    std::string m_keyName2;  // upper bound of a range, else empty
    int m_Op = 0;            // 0 exact, 1 right truncation, 2 relation or range
    REDOPostInfo_t m_termInfo;
    rel_op_t m_relop;
    bool m_bLocInfo = false;
    bool m_bPruning = false;
    int errStats = 0;
};

class RedoThread {
public:
    // 0, a table lookup code, or the code of the last failing read in table
    // order (the records are appended then as well). With no thread started
    // the thread codes -2300 and -2301 no longer occur.
    int Run(const std::vector<std::string>& tableList, const std::string& secName, const std::string& key, int op,
            bool bPruning, std::vector<REDOPostInfo_t>& oneTermList, bool& bLocation, bool bAutoCheckLoc,
            rel_op_t relop, const std::string& key2);
    // One table's read (a FIRETHREAD); returns null.
    static void* RunThread(void* arg);
    // 1 unless the section (first basic, then first virtual section of the
    // name) is indexed "INDEX_AS_IS" or "INDEX_AS_NUMERIC".
    static int IsLocationSection(const Q_TABLE_SCHEMA& schema, const std::string& secName);
};
