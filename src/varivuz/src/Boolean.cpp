// Ranking model 0: boolean evaluation of a parsed query.
#include "varivuz/Boolean.h"

#include <iostream>

#include "varivuz/RedoLike.h"
#include "varivuz/RedoMemoryFiltering.h"
#include "varivuz/RedoThread.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/query_tree.h"
#include "share/diagnostics.h"

// Evaluates the query on a stack of posting lists: each operand is read and pushed, and each
// operator replaces the two topmost entries with their merge. Evaluate must run before Result,
// which turns the bottom entry into the hit list, giving every document the weight 1.0. The stack
// owns the posting memory, which is released by hand through DeleteMemoryPost wherever an entry is
// dropped or a read fails.
Boolean::Boolean(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info)
    : Info(info), m_tableList(tableList) {
    CheckingWithinNear(info, m_bWithinNear);
    // The null test on tablesInfo must stay first. A query of a single node is never filtered in
    // memory, whatever the table setting says.
    m_bMemoryFiltering = tablesInfo && tablesInfo->GetMemoryFiltering() && info.size() != 1;
}

// Releases whatever is still stacked: the final result, or the operands left behind when an
// evaluation stopped on an error.
Boolean::~Boolean() {
    for (REDOBool_t& e : boolPostInfoList) DeleteMemoryPost(e.m_postInfoList);
}

// The walker drives the evaluation through two callbacks, one for operands and one for operators.
// AND has its own path because it treats a lone entry differently from the other operators.
int Boolean::Evaluate() {
    return WalkBooleanQuery(
        Info, m_tableList, m_bMemoryFiltering, m_filteringQuery, [this](const RureDavar& node) { return push(node); },
        [this](int operation, const RureDavar& node) {
            if (operation == OP_AND) return AndMidMergeHash();
            // Only WITHIN and NEAR carry a distance; the others pass 0.
            const bool proximity = operation == OP_WITHIN || operation == OP_NEAR;
            return combine(operation, proximity ? node.Distance : 0);
        });
}

// Picks the reader by operand type and stacks the term only when the read returned 0, so a failed
// operand never reaches an operator.
int Boolean::push(const RureDavar& node) {
    REDOBool_t oneTerm;
    int rc;
    if (node.OperandType == QOPERAND_LIKE) {
        RedoLike like(m_tableList);
        rc = like.GetSectionInfo(node.SectionName, node.Terms[0], oneTerm);
        // The LIKE path does not go through read, which frees a partial list itself, so the
        // release is done here.
        if (rc != 0) DeleteMemoryPost(oneTerm.m_postInfoList);
    } else if (node.OperandType == QOPERAND_RANGE) {
        rc = GetSectionInfo(node.SectionName, node.Terms[0], node.Terms[1], node.OperandType, oneTerm);
    } else {
        rc = GetSectionInfo(node.SectionName, node.Terms[0], node.OperandType, oneTerm);
    }
    if (rc != 0) return rc;
    boolPostInfoList.push_back(oneTerm);
    return 0;
}

// Refuses a key that ShortTruncation reports with -2910 before any store is read. HowToRead then
// turns operator and key into the key, mode and relation that read passes on.
int Boolean::GetSectionInfo(const std::string& SectionName, const std::string& Key, const QOPERAND_TYPE& op,
                            REDOBool_t& oneTerm) {
    if (ShortTruncation(Key)) return -2910;
    const OperandRead how = HowToRead(op, Key);
    // Every operand is read whole, a right truncation too: a pruned merge
    // would drop the documents of the terms read after its cap, and the
    // model answers every matching document.
    return read(SectionName, how.key, how.mode, false, how.rel, "", oneTerm);
}

// The reader behind both GetSectionInfo forms. On failure it frees what was collected so far, so
// callers only pass the code on.
int Boolean::read(const std::string& SectionName, const std::string& key, int mode, bool pruning, rel_op_t rel,
                  const std::string& key2, REDOBool_t& oneTerm) {
    RedoThread th;
    bool loc = false;
    int rc =
        th.Run(m_tableList, SectionName, key, mode, pruning, oneTerm.m_postInfoList, loc, m_bWithinNear, rel, key2);
    if (rc != 0) {
        DeleteMemoryPost(oneTerm.m_postInfoList);
        return rc;
    }
    // combine relies on this flag to decide whether a proximity operator can be worked out.
    oneTerm.m_bLocInfo = loc;
    oneTerm.m_secName = SectionName;
    oneTerm.m_filteringMode = false;
    return 0;
}

// Both ends of the range must pass the truncation check; either one failing refuses the whole
// operand.
int Boolean::GetSectionInfo(const std::string& SectionName, const std::string& fromKey, const std::string& toKey,
                            const QOPERAND_TYPE& op, REDOBool_t& oneTerm) {
    if (ShortTruncation(fromKey) || ShortTruncation(toKey)) return -2910;
    return read(SectionName, fromKey, 2, false, CnvtOp(op), toKey, oneTerm);
}

// Merges the two topmost entries into one, the deeper being the left operand. With fewer than two
// entries it returns 0 and leaves the stack as it is.
int Boolean::combine(int operation, int distance) {
    if (boolPostInfoList.size() < 2) return 0;
    REDOBool_t& L = boolPostInfoList[boolPostInfoList.size() - 2];
    REDOBool_t& R = boolPostInfoList.back();
    const bool proximity = operation == OP_WITHIN || operation == OP_NEAR;
    const bool bothLoc = L.m_bLocInfo && R.m_bLocInfo;
    const unsigned tables = static_cast<unsigned>(m_tableList.size());
    REDOPostInfoList_t result;
    int rc;
    // WITHIN and NEAR need location data on both sides. When either lacks it, NullOperation
    // supplies the result instead.
    if (proximity && !bothLoc)
        rc = NullOperation(tables, L.m_postInfoList, R.m_postInfoList, result);
    else
        rc = Operation(tables, operation, distance, L.m_postInfoList, R.m_postInfoList, result, 0,
                       proximity ? true : bothLoc);
    // Only the partial result is freed; both operands stay stacked and the destructor releases
    // them.
    if (rc != 0) {
        DeleteMemoryPost(result);
        return rc;
    }
    // Must be built before the pops, since L and R refer into the vector and end with their
    // elements. The merged entry takes the left operand's section name.
    REDOBool_t merged(L.m_secName, result);
    merged.m_bLocInfo = proximity ? true : bothLoc;
    DeleteMemoryPost(R.m_postInfoList);
    boolPostInfoList.pop_back();
    DeleteMemoryPost(boolPostInfoList.back().m_postInfoList);
    boolPostInfoList.pop_back();
    boolPostInfoList.push_back(merged);
    return 0;
}

// combine would leave a lone entry standing as the answer, so that case is handled here first. An
// empty stack still goes to combine, which returns 0.
int Boolean::AndMidMergeHash() {
    // A lone entry under an AND yields no hits.
    if (boolPostInfoList.size() == 1) {
        DeleteMemoryPost(boolPostInfoList.back().m_postInfoList);
        boolPostInfoList.pop_back();
        return 0;
    }
    return combine(OP_AND, 0);
}

// A limitedSetSize of 0 means no limit; otherwise n counts across all tables. With a limit of 10
// and tables of 8 and 6 documents, the first gives 8 and the second 2.
int Boolean::Result(const unsigned int& limitedSetSize, ZEZORerevoVuri_v& resultIR, const bool& recentlyDID) {
    std::uint32_t totalDF = 0, n = 0;
    if (!boolPostInfoList.empty()) {
        const REDOBool_t& bottom = boolPostInfoList.front();
        totalDF = VadeZuvido::TotalDocSize(bottom.m_postInfoList);
        short maxTid = 0;
        int rc = MakeTableGroups(resultIR, maxTid);
        if (rc != 0) return rc;
        const std::size_t tables = bottom.m_postInfoList.size();
        for (std::size_t k = 0; k < tables; ++k) {
            // recentlyDID reverses the order of the tables here and of the records within each
            // table below, so a limit keeps the documents from the end.
            const REDOPostInfo_t& p = bottom.m_postInfoList[recentlyDID ? tables - 1 - k : k];
            RUVEVezideViriv_e* g = GroupOf(resultIR, p.m_TID);
            if (!g) continue;
            g->m_totalDF = p.m_totalDF;
            try {
                g->m_didList.reserve(p.m_totalDF);
            } catch (...) {
                DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << "(out of memory)\n";
                return -2907;
            }
            for (std::uint32_t i = 0; i < p.m_totalDF && (limitedSetSize == 0 || n < limitedSetSize); ++i) {
                const std::uint32_t r = recentlyDID ? p.m_totalDF - 1 - i : i;
                // Records have a fixed size, so any one can be reached directly. With 5 documents
                // and recentlyDID, r runs 4, 3, 2, 1, 0.
                unsigned pos = r * RankRecordSize, did, tf, stf;
                ReadPostRecord(p.m_postInfo, pos, did, tf, stf);
                g->m_didList.emplace_back(p.m_TID, did, 1.0f);
                ++n;
            }
        }
    }
    // Before filtering, the first count is the number of hits listed and the second the total
    // before the limit.
    resultIR.m_totalDF = n;
    resultIR.m_guessingTotalDF = totalDF;
    if (m_bMemoryFiltering && !m_filteringQuery.empty()) {
        int rc = ApplyFilterConditions(m_filteringQuery, resultIR, totalDF);
        if (rc != 0) return rc;
        // After filtering both counts take totalDF as it stands after the call.
        resultIR.m_totalDF = resultIR.m_guessingTotalDF = totalDF;
    }
    return 0;
}
