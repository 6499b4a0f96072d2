// The posting reader over the storage manager's section-index reads.
#include "varivuz/RedoPostInfo.h"

#include <db.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "qsm/qsm.h"
#include "reru/reru.h"
#include "share/diagnostics.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

// A posting of nothing, carrying the table id.
void emptyPosting(REDOPostInfo_t& p, std::int16_t tid) {
    p.clear();
    p.m_TID = tid;
}

bool notFound(int rc) { return rc == DB_NOTFOUND; }

// Opens a section index for reading. A section's files are made by its
// first write, so a table that has never held a document has none, and the
// read-only open answers ENOENT: such an index holds no terms. `absent`
// tells that case apart (0 is answered and nothing is left open). The
// registry keeps the read-only indexes open across reads as far as its
// bound allows (`kept`: the handle is the registry's and is not closed
// here).
int openForReading(const Q_TABLEHandler& qTable, const Q_TABLE_SCHEMA& qSchema, const std::string& sectionName,
                   int cType, Q_IDXHandler& idx, bool& absent, bool& kept) {
    kept = false;
    if (tablesInfo != nullptr && cType >= 0 && cType <= 2)
        return tablesInfo->KeptIndex(qTable, qSchema, sectionName, cType, idx, absent, kept);
    int rc = rm->OpenIndex(qTable, qSchema, sectionName, bt_compare_t(cType), idx);
    absent = rc == ENOENT;
    return absent ? 0 : rc;
}

// The close that ends a read: a kept index stays open.
int closeAfterReading(Q_IDXHandler& idx, bool kept) { return kept ? 0 : rm->CloseIndex(idx); }

// A buffer of `records` records and one spare byte, not zeroed: the read
// fills it and zeroTail() zeroes what the read left.
char* allocate(std::uint64_t records, unsigned width) { return new (std::nothrow) char[records * width + 1]; }

// Zeroes the buffer past the first `written` of its `records` records (and
// the spare byte), so that a list shorter than its header's count (a read
// of a damaged or changing store) leaves no undefined bytes behind; the
// buffer reads as it did when it was zeroed whole before the read.
void zeroTail(char* buf, std::uint64_t records, std::uint64_t written, unsigned width) {
    const std::uint64_t from = std::min(written, records) * width;
    std::memset(buf + from, 0, static_cast<std::size_t>(records * width + 1 - from));
}

// The rank records (and positions) of one term: the first n of them when
// the list is cut, else all. `exact` picks the dictionary read or the
// cursor read of the storage manager (they read alike).
int readTerm(const Q_IDXHandler& idx, const std::string& key, const postsize_t& ps, std::uint32_t n, bool cut,
             bool bLocInfo, REDOPostInfo_t& out) {
    std::unique_ptr<char[]> rank(allocate(n, RedoPostRecord::RankRecordSize));
    if (!rank) return -2907;
    std::uint32_t ttf = ps.ttf;
    std::unique_ptr<char[]> loc;
    int rc;
    if (cut) {
        rc = rm->Exact_Result(idx, key, ps, n, rank.get());
        if (rc == 0 && bLocInfo) {
            ttf = RedoSort::ScanningTTF(n, rank.get());
            loc.reset(allocate(ttf, RedoPostRecord::LocationRecordSize));
            if (!loc) return -2907;
            rc = rm->Exact_Result(idx, ps, ttf, loc.get());
        }
    } else if (bLocInfo) {
        loc.reset(allocate(ttf, RedoPostRecord::LocationRecordSize));
        if (!loc) return -2907;
        rc = rm->Exact_Result(idx, key, ps, rank.get(), loc.get());
    } else {
        rc = rm->Exact_Result(idx, key, ps, rank.get());
    }
    if (rc != 0) return rc;
    std::uint64_t ranks, locs;
    ps.linkTotals(ranks, locs);
    zeroTail(rank.get(), n, ranks, RedoPostRecord::RankRecordSize);
    if (loc) zeroTail(loc.get(), ttf, locs, RedoPostRecord::LocationRecordSize);
    out.m_totalDF = n;
    out.m_totalTF = ttf;
    out.m_postInfo = rank.release();
    out.m_locInfo = loc.release();
    return 0;
}

}  // namespace

int RedoPostInfo::GetPostInfo(const Q_TABLEHandler& qTable, const Q_TABLE_SCHEMA& qSchema, const int& cType,
                              const std::string& sectionName, const std::string& key, REDOPostInfo_t& postInfo,
                              const rel_op_t& relop, const bool& bLocInfo, const std::string& key2) {
    if (sectionName == QUARVEL_NULL_SECTION) {
        emptyPosting(postInfo, qTable.ID);
        return 0;
    }
    if (!rm) return -2999;
    Q_IDXHandler idx;
    bool absent = false, kept = false;
    int rc = openForReading(qTable, qSchema, sectionName, cType, idx, absent, kept);
    if (rc != 0) return rc;
    if (absent) {
        emptyPosting(postInfo, qTable.ID);
        return 0;
    }

    if (cType == 0) {
        bool done = false;
        if (m_bPruning && !bLocInfo && tablesInfo && tablesInfo->GetUsingSummaryDB() && sum_m) {
            REDOPostInfo_t fromSummary;
            if (ExactMatchSummaryDB(qTable, sectionName, key, fromSummary) == 0) {
                postInfo = fromSummary;
                done = true;
            }
        }
        if (!done) {
            rc = ExactMatch(idx, qTable, key, postInfo, bLocInfo);
            if (rc != 0) {
                closeAfterReading(idx, kept);
                return rc;
            }
        }
    } else if (cType == 1 || cType == 2) {
        DBC* cursor = nullptr;
        rc = rm->CreateCursor(idx, &cursor);
        if (rc != 0) {
            closeAfterReading(idx, kept);
            return rc;
        }
        if (cType == 1)
            rc = RightTrunc(cursor, idx, qTable, key, postInfo, bLocInfo);
        else
            rc = RangeMatch(cursor, idx, qTable, qSchema, sectionName, key, key2, relop, postInfo, bLocInfo);
        if (rc != 0) {
            rm->CloseCursor(cursor);
            closeAfterReading(idx, kept);
            return rc;
        }
        rc = rm->CloseCursor(cursor);
        if (rc != 0) {
            postInfo.releaseBuffers();
            closeAfterReading(idx, kept);
            return rc;
        }
    }
    rc = closeAfterReading(idx, kept);
    if (rc != 0) postInfo.releaseBuffers();
    return rc;
}

int RedoPostInfo::ExactMatch(const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const std::string& key,
                             REDOPostInfo_t& postInfo, const bool& bLocInfo) {
    postsize_t ps;
    int rc = rm->Exact_ResultLength(idx, key, ps);
    if (notFound(rc) || (rc == 0 && ps.df == 0)) {
        emptyPosting(postInfo, qTable.ID);
        return 0;
    }
    if (rc != 0) {
        DiagnoseLine(DiagStream::Out, rm->err_msg(rc));
        return rc;
    }
    std::uint32_t n = ps.df;
    bool cut = false;
    if (m_bPruning) cut = CheckingPruning(ps.df, n);
    REDOPostInfo_t got;
    rc = readTerm(idx, key, ps, n, cut, bLocInfo, got);
    if (rc != 0) return rc;
    got.m_TID = qTable.ID;
    got.m_unpruningTotalDF = m_bPruning ? ps.df : 0;
    postInfo = got;
    return 0;
}

int RedoPostInfo::FetchResult(const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const std::vector<result_t>& terms,
                              const bool& bLocInfo, std::vector<REDOPostInfo_t>& postList, std::uint32_t& unprunedDF) {
    std::uint64_t read = 0;
    for (const result_t& t : terms) {
        unprunedDF += t.ps.df;
        std::uint32_t n = t.ps.df;
        bool cut = false;
        if (m_bPruning) {
            if (read > FetchLimit) continue;
            cut = CheckingPruning(t.ps.df, n);
            read += n;
        }
        if (n == 0) continue;
        REDOPostInfo_t entry;
        int rc = readTerm(idx, t.key, t.ps, n, cut, bLocInfo, entry);
        if (rc != 0) {
            if (rc == -2907 && bLocInfo) DiagnoseLine(DiagStream::Out, std::string("Out of memory:") + __FILE__ + "(" + std::to_string(__LINE__) + ")");
            return rc;
        }
        entry.m_TID = qTable.ID;
        postList.push_back(entry);
    }
    return 0;
}

int RedoPostInfo::MergeTerms(const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const std::vector<result_t>& terms,
                             REDOPostInfo_t& postInfo, const bool& bLocInfo) {
    std::vector<REDOPostInfo_t> postList;
    try {
        postList.reserve(terms.size());
    } catch (...) {
        DiagnoseLine(DiagStream::Err, std::string("file:") + __FILE__ + ":line " + std::to_string(__LINE__) + "(out of memory)");
        return -2907;
    }
    std::uint32_t unpruned = 0;
    int rc = FetchResult(idx, qTable, terms, bLocInfo, postList, unpruned);
    if (rc != 0) {
        DeleteMemoryPost(postList);
        return rc;
    }
    postInfo.m_TID = qTable.ID;
    if (m_bPruning) postInfo.m_unpruningTotalDF = unpruned;
    rc = MergeHashSort(postList, bLocInfo, postInfo, m_bPruning);
    DeleteMemoryPost(postList);
    if (rc != 0) postInfo.releaseBuffers();
    return rc;
}

int RedoPostInfo::RightTrunc(DBC* cursor, const Q_IDXHandler& idx, const Q_TABLEHandler& qTable, const std::string& key,
                             REDOPostInfo_t& postInfo, const bool& bLocInfo) {
    std::vector<result_t> terms;
    int rc = rm->Rtrunc_Result(cursor, key, terms);
    if (notFound(rc) || (rc == 0 && terms.empty())) {
        emptyPosting(postInfo, qTable.ID);
        return 0;
    }
    if (rc != 0) return rc;
    return MergeTerms(idx, qTable, terms, postInfo, bLocInfo);
}

int RedoPostInfo::RangeMatch(DBC* cursor, const Q_IDXHandler& idx, const Q_TABLEHandler& qTable,
                             const Q_TABLE_SCHEMA& qSchema, const std::string& sectionName, const std::string& key,
                             const std::string& key2, const rel_op_t& relop, REDOPostInfo_t& postInfo,
                             const bool& bLocInfo) {
    int type = 0;
    int rc = rm->get_secType(qSchema, sectionName, type);
    if (rc != 0) return rc;
    const bool numeric = type == 1 || type == 2 || type == 3;
    std::vector<result_t> terms;
    rc = relop.op == 5 ? rm->Range_Result(cursor, key, key2, numeric, terms)
                       : rm->Relation_Result(cursor, key, relop, numeric, terms);
    if (notFound(rc) || (rc == 0 && terms.empty())) {
        emptyPosting(postInfo, qTable.ID);
        return 0;
    }
    if (rc != 0) {
        DiagnoseLine(DiagStream::Out, rm->err_msg(rc));
        return rc;
    }
    return MergeTerms(idx, qTable, terms, postInfo, bLocInfo);
}

int RedoPostInfo::GetTermDF(const Q_TABLEHandler& qTable, const Q_TABLE_SCHEMA& qSchema, const int& cType,
                            const std::string& sectionName, const std::string& key, unsigned& docFreq) {
    if (!rm) return -2999;
    Q_IDXHandler idx;
    bool absent = false, kept = false;
    int rc = openForReading(qTable, qSchema, sectionName, cType, idx, absent, kept);
    if (rc != 0) return rc;
    if (absent) {
        docFreq = 0;
        return 0;
    }
    postsize_t ps;
    rc = rm->Exact_ResultLength(idx, key, ps);
    if (rc == 0 || notFound(rc)) {
        docFreq = rc == 0 ? ps.df : 0;
        return closeAfterReading(idx, kept);
    }
    DiagnoseLine(DiagStream::Out, rm->err_msg(rc));
    closeAfterReading(idx, kept);
    return rc;
}

int RedoPostInfo::GetTermDF(const std::vector<std::string>& tblList, const int& cType, const std::string& secName,
                            const std::string& key, unsigned& df) {
    df = 0;
    for (const std::string& name : tblList) {
        Q_TABLEHandler table;
        Q_TABLE_SCHEMA schema;
        int rc = tablesInfo ? tablesInfo->FindTable(name, table, schema) : -2102;
        if (rc != 0) return rc;
        unsigned one = 0;
        rc = GetTermDF(table, schema, cType, secName, key, one);
        if (rc != 0) return rc;
        df += one;
    }
    return 0;
}
