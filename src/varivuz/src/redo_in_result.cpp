// A new query evaluated and intersected with a stored result set.
//
// The new set's key carries the source set's number in its set-number
// field, so it never equals the key of a plain retrieval of the combined
// query text (whose hits are not narrowed to the source set).
#include <algorithm>
#include <iostream>

#include "hit_ranking.h"
#include "reru/reru.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/RedoOperation.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

// Evaluates just the added query, under the model, tables and options decoded from the source
// set's key, and keeps the hits that the source set also holds, table by table. The outcome is
// stored as a new set. When the store already has that set, its number and totals are returned
// without evaluating anything.
int Redo::IRInResult(const q_rec_t& setNum, const std::string& added, ZEZORerevoVuri_v& result,
                     const std::uint32_t& topN, const bool& /*useSetStore*/) {
    unsigned srcTotal = 0, srcEstimated = 0;
    std::string srcKey, query, stopText, termText;
    int rc = sm->Set_meta(setNum, srcTotal, srcEstimated, srcKey, query, stopText, termText);
    if (rc != 0) {
        DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
        return rc;
    }
    int model = 0, space = 0, expansion = 0, single = 0;
    bool recent = false;
    std::vector<std::string> tables;
    std::string extendQuery;
    if ((rc = DeIRSetKey(srcKey, model, tables, space, expansion, single, recent, extendQuery)) != 0) return rc;
    // The source's own query text would not narrow it, so the source set itself is the answer and
    // no new set is stored.
    if (added == query) {
        result.m_setNum = setNum;
        result.m_totalDF = srcTotal;
        result.m_guessingTotalDF = srcEstimated;
        return 0;
    }
    const bool blank = model == REDO_MODEL_VECTOR || model == REDO_MODEL_VECTOR_AND;
    const std::string combined = query + (blank ? " " : " & ") + added;
    std::string key;
    IRSetKey(model, tables, 0, 0, 0.0, combined, space, expansion, single, recent, key, setNum, " ");
    unsigned total = 0, estimated = 0;
    rc = sm->Set_find(key, result.m_setNum, total, estimated);
    result.m_totalDF = total;
    result.m_guessingTotalDF = estimated;
    if (rc == 0 && result.m_setNum != 0) return 0;
    // A failed lookup is treated like a miss. The totals have to be back at 0 because the loop
    // over the tables adds to them.
    result.m_setNum = result.m_totalDF = result.m_guessingTotalDF = 0;

    std::vector<set_post_t> stored;
    if ((rc = sm->Set_read(setNum, estimated, stored)) != 0) {
        DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
        return rc;
    }
    std::vector<RureDavar> nodes;
    std::string newExtend;
    std::vector<high_section_t> newTerms;
    std::vector<section_t> newStops;
    if ((rc = MakeQuery(model, tables, space, expansion, single, added, nodes, newExtend, newTerms, newStops)) != 0)
        return rc;
    ZEZORerevoVuri_v evaluated;
    if ((rc = IR(model, tables, nodes, topN, space, evaluated, false)) != 0) return rc;

    short maxTid = 0;
    if ((rc = tablesInfo->GetMaxTableID(maxTid)) != 0) return rc;
    // Slot i belongs to table id i + 1, and the groups of the evaluated query are read by the same
    // index.
    std::vector<std::vector<set_post_t>> byTable(static_cast<std::size_t>(maxTid > 0 ? maxTid : 0));
    for (const set_post_t& h : stored)
        if (h.TID >= 1 && h.TID <= maxTid) byTable[static_cast<std::size_t>(h.TID - 1)].push_back(h);
    for (std::size_t i = 0; i < byTable.size() && i < evaluated.m_groupList.size(); ++i) {
        std::vector<set_post_t>& old = byTable[i];
        std::vector<set_post_t>& found = evaluated.m_groupList[i].m_didList;
        DiagText(DiagStream::Out) << " o s:" << old.size() << " rg s:" << found.size() << std::endl;
        if (old.empty() || found.empty()) continue;
        // Both lists enter the intersection in ascending DID order, and the backward walk for
        // recent sets further down relies on it to put the greatest DID first.
        const auto byDid = [](const set_post_t& a, const set_post_t& b) { return a.DID < b.DID; };
        std::sort(old.begin(), old.end(), byDid);
        std::sort(found.begin(), found.end(), byDid);
        RUVEVezideViriv_e group;
        RedoOperation::Intersection(old, found, group.m_didList);
        // The common hits are counted, so the total and the estimate grow by the same number.
        group.m_totalDF = static_cast<std::uint32_t>(group.m_didList.size());
        result.m_totalDF += group.m_totalDF;
        result.m_guessingTotalDF += group.m_totalDF;
        result.m_groupList.push_back(std::move(group));
    }

    // The new set has to describe both queries, so the source's stop words and highlight terms are
    // read back, the added query's are put behind them, and the joined lists are written out
    // again.
    std::vector<section_t> stopWords;
    std::vector<high_section_t> highTerms;
    Deserializer(stopText, stopWords);
    Deserializer(termText, highTerms);
    stopWords.insert(stopWords.end(), newStops.begin(), newStops.end());
    highTerms.insert(highTerms.end(), newTerms.begin(), newTerms.end());
    Serializer(stopWords, stopText);
    Serializer(highTerms, termText);

    std::vector<set_post_t> hits;
    for (const RUVEVezideViriv_e& g : result.m_groupList) {
        if (recent)
            hits.insert(hits.end(), g.m_didList.rbegin(), g.m_didList.rend());
        else
            hits.insert(hits.end(), g.m_didList.begin(), g.m_didList.end());
    }
    // Boolean hits stay grouped by table in the order built above, while hits of the other models
    // are ranked by weight across all tables.
    if (model != REDO_MODEL_BOOLEAN) rank_best(hits, topN == 0 ? kDefaultTopN : topN);
    // The combined text becomes the new set's query, so narrowing that set again extends the
    // chain: "a" narrowed by "b" and then by "c" is stored as "a & b & c" under the Boolean model.
    return sm->Set_insert(key, combined, result.m_guessingTotalDF, hits, stopText, termText, result.m_setNum);
}
