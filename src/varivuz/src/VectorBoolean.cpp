// Ranking model 2: vector-boolean evaluation of a parsed query.
#include "varivuz/VectorBoolean.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <iostream>

#include "varivuz/RedoLike.h"
#include "varivuz/RedoMemoryFiltering.h"
#include "varivuz/RedoThread.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/model_common.h"
#include "varivuz/query_tree.h"
#include "share/diagnostics.h"

bool Sim_quick(const set_post_t& c1, const set_post_t& c2) { return c1.Weight > c2.Weight; }

VectorBoolean::VectorBoolean(const std::vector<std::string>& tableList, const std::vector<RureDavar>& info,
                             const unsigned int& TotalDBSize, const bool& bPruning)
    : Info(info), DBSize(TotalDBSize), m_tableList(tableList), m_bPruning(bPruning) {
    m_bMemoryFiltering = tablesInfo && tablesInfo->GetMemoryFiltering() && info.size() != 1;
    CheckingUserSim();
    // Term positions serve WITHIN and NEAR only: without either (user
    // keywords included) they are not read, nor copied through weighting
    // and merges. A pruned exact read keeps them requested, since without
    // positions the reader may answer from the summary store.
    CheckingWithinNear(Info, m_bWithinNear);
    m_bWithinNear = m_bWithinNear || m_bPruning;
}

VectorBoolean::~VectorBoolean() {
    DeleteMemoryPost(m_midVectorBooleanPostingInfo);
    DeleteMemoryPost(m_lastVectorBooleanPostingInfo);
}

int VectorBoolean::Evaluate() {
    return WalkBooleanQuery(
        Info, m_tableList, m_bMemoryFiltering, m_filteringQuery, [this](const RureDavar& node) { return push(node); },
        [this](int operation, const RureDavar& node) {
            // A user keyword's AND boosts the documents that hold the keyword.
            if (operation == OP_AND && node.bUserQuery) SetUserSimWeightMode(true, node.bUserWeight);
            const bool proximity = operation == OP_WITHIN || operation == OP_NEAR;
            return combine(operation, proximity ? node.Distance : 0, operation == OP_NEAR ? 1 : 2, proximity);
        });
}

int VectorBoolean::push(const RureDavar& node) {
    REDOVector_t oneTerm;
    int rc;
    if (node.OperandType == QOPERAND_RANGE) {
        rc = GetSectionInfoList(node.SectionName, node.Terms[0], node.Terms[1], node.OperandType, oneTerm);
    } else {
        if (node.bUserQuery) {
            oneTerm.m_userWeightSec = true;
            oneTerm.m_userWeight = node.bUserWeight;
        }
        rc = GetSectionInfoList(node.SectionName, node.Terms[0], node.OperandType, oneTerm);
    }
    if (rc != 0) return rc;
    m_midVectorBooleanPostingInfo.push_back(oneTerm);
    return EvaluateSimilarity(node.VectorOption);
}

void VectorBoolean::setIDF(REDOVector_t& oneTerm) const {
    const std::uint32_t df = VadeZuvido::TotalDocSize(oneTerm.m_postInfoList);
    if (oneTerm.m_postInfoList.empty() || df == 0) {
        oneTerm.m_IDF = 1.0;
        return;
    }
    const double x = std::log(static_cast<double>(DBSize) / df);
    oneTerm.m_IDF = x > 0 ? x : 1.0;
}

int VectorBoolean::GetSectionInfoList(const std::string& secName, const std::string& Key, const QOPERAND_TYPE& op,
                                      REDOVector_t& oneTerm) {
    if (ShortTruncation(Key)) return -2910;
    const short sid = SectionId(secName);
    int rc;
    bool loc = false;
    if (op == QOPERAND_LIKE) {
        // The pattern is scanned in the memory store, as the boolean model does.
        RedoLike like(m_tableList);
        rc = like.Evaluate(secName, Key, oneTerm.m_postInfoList);
    } else {
        const OperandRead how = HowToRead(op, Key);
        const bool pruning = how.truncation ? TruncationPruning() : m_bPruning;
        RedoThread th;
        rc = th.Run(m_tableList, secName, how.key, how.mode, pruning, oneTerm.m_postInfoList, loc, m_bWithinNear,
                    how.rel, "");
    }
    rc = finish(rc, loc, sid, oneTerm);
    if (rc == 0) setIDF(oneTerm);
    return rc;
}

int VectorBoolean::finish(int rc, bool loc, short sid, REDOVector_t& oneTerm) {
    if (rc != 0) {
        DeleteMemoryPost(oneTerm.m_postInfoList);
        return rc;
    }
    oneTerm.m_bLocInfo = loc;
    oneTerm.m_SID = sid;
    oneTerm.m_filteringMode = false;
    return 0;
}

int VectorBoolean::GetSectionInfoList(const std::string& SectionName, const std::string& fromKey,
                                      const std::string& toKey, const QOPERAND_TYPE& op, REDOVector_t& oneTerm) {
    if (ShortTruncation(fromKey) || ShortTruncation(toKey)) return -2910;
    const short sid = SectionId(SectionName);
    RedoThread th;
    bool loc = false;
    int rc = th.Run(m_tableList, SectionName, fromKey, 2, m_bPruning, oneTerm.m_postInfoList, loc, m_bWithinNear,
                    CnvtOp(op), toKey);
    return finish(rc, loc, sid, oneTerm);
}

int VectorBoolean::EvaluateSimilarity(const VECTOR_OPTION& /*vop*/) {
    if (m_midVectorBooleanPostingInfo.empty()) return 0;
    // The weights are made when they are needed: an AND, WITHIN or NEAR
    // first drops the documents that cannot be in its result.
    m_lastVectorBooleanPostingInfo.push_back(m_midVectorBooleanPostingInfo.back());
    m_unweighted.push_back(true);
    m_midVectorBooleanPostingInfo.clear();
    return 0;
}

int VectorBoolean::weigh(std::size_t i) {
    if (!m_unweighted[i]) return 0;
    REDOVector_t& entry = m_lastVectorBooleanPostingInfo[i];
    const short sid = entry.m_SID;
    const bool loc = entry.m_bLocInfo, userSec = entry.m_userWeightSec;
    const double userWeight = entry.m_userWeight;
    int rc = Operation(static_cast<unsigned>(m_tableList.size()), entry, entry.m_bLocInfo, 1);
    if (rc != 0) return rc;
    entry.m_SID = sid;
    entry.m_bLocInfo = loc;
    entry.m_userWeightSec = userSec;
    entry.m_userWeight = userWeight;
    m_unweighted[i] = false;
    return 0;
}

namespace {

// Stored-weight records of the summary store are weighed whole, and an
// empty list has nothing to narrow.
bool narrowable(const REDOPostInfo_t& P) { return P.m_postingType != 2 && P.m_totalDF != 0; }

}  // namespace

int VectorBoolean::narrow(std::size_t i, std::size_t j) {
    REDOVector_t& entry = m_lastVectorBooleanPostingInfo[i];
    const REDOVector_t& other = m_lastVectorBooleanPostingInfo[j];
    const std::size_t tables = std::min(entry.m_postInfoList.size(), other.m_postInfoList.size());
    for (std::size_t t = 0; t < tables; ++t) {
        REDOPostInfo_t& P = entry.m_postInfoList[t];
        if (!narrowable(P)) continue;
        if (int rc = KeepCommon(P, other.m_postInfoList[t], !m_unweighted[j]); rc != 0) return rc;
    }
    return 0;
}

int VectorBoolean::narrowBoth(std::size_t i, std::size_t j) {
    REDOVector_t& a = m_lastVectorBooleanPostingInfo[i];
    REDOVector_t& b = m_lastVectorBooleanPostingInfo[j];
    const std::size_t tables = std::min(a.m_postInfoList.size(), b.m_postInfoList.size());
    for (std::size_t t = 0; t < tables; ++t) {
        REDOPostInfo_t& P = a.m_postInfoList[t];
        REDOPostInfo_t& Q = b.m_postInfoList[t];
        const bool narrowP = narrowable(P), narrowQ = narrowable(Q);
        int rc;
        // One walk pays where both lists carry positions: a narrowing walk
        // adds up the frequencies of every record it passes. Without them
        // the second walk, over the few documents left, costs less than
        // keeping two lists in one.
        if (narrowP && narrowQ && P.m_locInfo != nullptr && Q.m_locInfo != nullptr) {
            rc = KeepCommonBoth(P, Q);
        } else {
            // Q narrowed against what is left of P, as narrow(j, i) does.
            rc = narrowP ? KeepCommon(P, Q, false) : 0;
            if (rc == 0 && narrowQ) rc = KeepCommon(Q, P, false);
        }
        if (rc != 0) return rc;
    }
    return 0;
}

int VectorBoolean::combine(int operation, int distance, short ranking, bool proximity) {
    if (m_lastVectorBooleanPostingInfo.size() < 2) return 0;
    const std::size_t li = m_lastVectorBooleanPostingInfo.size() - 2, ri = li + 1;
    {
        const bool bothLoc =
            m_lastVectorBooleanPostingInfo[li].m_bLocInfo && m_lastVectorBooleanPostingInfo[ri].m_bLocInfo;
        if (proximity && !bothLoc) return -2903;
    }
    // An AND (not a boosting one, which keeps every left document), WITHIN
    // or NEAR holds only documents of both operands.
    const bool both = proximity || (operation == OP_AND && !m_userSimWeightMode);
    if (operation == OP_OR) {
        const REDOVector_t& L = m_lastVectorBooleanPostingInfo[li];
        const REDOVector_t& R = m_lastVectorBooleanPostingInfo[ri];
        if (!(L.m_bLocInfo && R.m_bLocInfo) && weighable(li) && weighable(ri)) {
            // An operand not yet weighed is weighed as the merge reads it.
            REDOPostInfoList_t result;
            const int rc = OrWeighing(static_cast<unsigned>(m_tableList.size()), L.m_postInfoList,
                                      m_unweighted[li] ? &L.m_IDF : nullptr, R.m_postInfoList,
                                      m_unweighted[ri] ? &R.m_IDF : nullptr, result);
            if (rc != 0) {
                DeleteMemoryPost(result);
                return rc;
            }
            replaceTop(result, false);
            return 0;
        }
    }
    int rc = 0;
    if (both && m_unweighted[li] && m_unweighted[ri])
        rc = narrowBoth(li, ri);
    else {
        if (both && m_unweighted[li]) rc = narrow(li, ri);
        if (rc == 0 && both && m_unweighted[ri]) rc = narrow(ri, li);
    }
    if (rc == 0) rc = weigh(li);
    if (rc == 0) rc = weigh(ri);
    if (rc != 0) return rc;
    REDOVector_t& L = m_lastVectorBooleanPostingInfo[li];
    REDOVector_t& R = m_lastVectorBooleanPostingInfo[ri];
    const bool bothLoc = L.m_bLocInfo && R.m_bLocInfo;
    REDOPostInfoList_t result;
    rc = Operation(static_cast<unsigned>(m_tableList.size()), operation, distance, L.m_postInfoList,
                   R.m_postInfoList, result, ranking, proximity ? true : bothLoc);
    if (rc != 0) {
        DeleteMemoryPost(result);
        return rc;
    }
    replaceTop(result, proximity ? true : bothLoc);
    return 0;
}

bool VectorBoolean::weighable(std::size_t i) const {
    if (!m_unweighted[i]) return true;
    const REDOVector_t& entry = m_lastVectorBooleanPostingInfo[i];
    // The weighting keeps the table set's first lists only; a list of stored
    // weights is weighed apart.
    if (entry.m_postInfoList.size() != m_tableList.size()) return false;
    for (const REDOPostInfo_t& p : entry.m_postInfoList)
        if (p.m_postingType == 2) return false;
    return true;
}

void VectorBoolean::replaceTop(const REDOPostInfoList_t& result, bool loc) {
    REDOVector_t merged;
    merged.m_postInfoList = result;
    merged.m_SID = m_lastVectorBooleanPostingInfo.back().m_SID;
    merged.m_bLocInfo = loc;
    DeleteMemoryPost(m_lastVectorBooleanPostingInfo.back().m_postInfoList);
    m_lastVectorBooleanPostingInfo.pop_back();
    DeleteMemoryPost(m_lastVectorBooleanPostingInfo.back().m_postInfoList);
    m_lastVectorBooleanPostingInfo.pop_back();
    m_unweighted.pop_back();
    m_unweighted.pop_back();
    m_lastVectorBooleanPostingInfo.push_back(merged);
    m_unweighted.push_back(false);
}

namespace {

float pureWeight(double w) {
    const float f = static_cast<float>(w);
    const int c = static_cast<int>(f / 10000.0f);
    return (f - static_cast<float>(c) * 10000.0f) + static_cast<float>(c);
}

// The weight of weighted record i of p, and its document id when did is given.
double weightAt(const REDOPostInfo_t& p, std::uint32_t i, unsigned* did = nullptr) {
    unsigned pos = i * RedoPostRecord::WeightedRankRecordSize, id, tf, stf;
    double w;
    RedoPostRecord::ReadPostRecord(p.m_postInfo, pos, id, w, tf, stf);
    if (did) *did = id;
    return w;
}

}  // namespace

int VectorBoolean::Result(ZEZORerevoVuri_v& resultIR, const double& simValue) {
    if (m_lastVectorBooleanPostingInfo.empty()) return 0;
    const REDOVector_t& bottom = m_lastVectorBooleanPostingInfo.front();
    // An operand that no operator weighed (a query of one term) is weighed
    // here as the records are read: the weights are needed once, so no
    // weighted copy of the list is made. The weighting would keep the
    // table set's first lists only.
    const bool unweighted = m_unweighted[0];
    const std::size_t tables =
        unweighted ? std::min(m_tableList.size(), bottom.m_postInfoList.size()) : bottom.m_postInfoList.size();
    std::uint32_t totalDF = 0;
    for (std::size_t t = 0; t < tables; ++t) totalDF += bottom.m_postInfoList[t].m_totalDF;
    if (totalDF == 0) return 0;

    const std::uint32_t limit = resultIR.m_limitedTableSize;
    short maxTid = 0;
    int rc = MakeTableGroups(resultIR, maxTid);
    if (rc != 0) return rc;

    // Each record is read once: its hit goes into its table's group with
    // the pure weight (the score part plus the number of matched operands,
    // from the weight in single precision), and the best pure weight is
    // known once every record has been read. The groups' hits are then
    // normalised and thinned in place, in the order the records came.
    struct Segment {
        RUVEVezideViriv_e* group;
        std::size_t from;
    };
    std::vector<Segment> segments(tables);
    float maxP = 0.0f;
    const int mode = NormalizationMode();
    try {
        for (std::size_t t = 0; t < tables; ++t) {
            const REDOPostInfo_t& p = bottom.m_postInfoList[t];
            RUVEVezideViriv_e* g = GroupOf(resultIR, p.m_TID);
            segments[t] = {g, g ? g->m_didList.size() : 0};
            if (g) g->m_didList.reserve(g->m_didList.size() + p.m_totalDF);
            const auto keep = [&](unsigned did, double w) {
                const float v = pureWeight(w);
                if (v > maxP) maxP = v;
                if (g) g->m_didList.emplace_back(p.m_TID, did, v);
            };
            if (unweighted) {
                EachWeighted(p, bottom.m_IDF, mode, [&](unsigned did, double w, unsigned, unsigned) { keep(did, w); });
            } else {
                for (std::uint32_t i = 0; i < p.m_totalDF; ++i) {
                    unsigned did = 0;
                    const double w = weightAt(p, i, &did);
                    keep(did, w);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        DiagText(DiagStream::Err) << __FILE__ << ":" << __LINE__ << "(out of memory)\n";
        return -2907;
    }

    // Where each group's kept hits end; a table id met twice goes on
    // filling its group after the hits kept for its first list.
    std::vector<std::size_t> kept(resultIR.m_groupList.size(), std::size_t(-1));
    std::uint32_t k = 0;
    for (std::size_t t = 0; t < tables; ++t) {
        const REDOPostInfo_t& p = bottom.m_postInfoList[t];
        RUVEVezideViriv_e* g = segments[t].group;
        if (!g) continue;
        g->m_limitedTableSize = 0;
        g->m_totalDF = p.m_totalDF;
        std::size_t& out = kept[static_cast<std::size_t>(g - resultIR.m_groupList.data())];
        if (out == std::size_t(-1)) out = segments[t].from;
        set_post_t* hits = g->m_didList.data();
        for (std::uint32_t i = 0; i < p.m_totalDF; ++i) {
            if (limit != 0 && k >= limit) break;
            // No best weight (all scores 0): every hit weighs 0.
            set_post_t h = hits[segments[t].from + i];
            const float norm = maxP > 0.0f ? h.Weight / maxP : 0.0f;
            if (simValue > norm) continue;
            h.Weight = norm;
            hits[out++] = h;
            ++k;
        }
    }
    // Under a hit limit the groups give back the room the unkept records
    // took (a few hits out of a long list), when the system can.
    for (std::size_t gi = 0; gi < kept.size(); ++gi) {
        if (kept[gi] == std::size_t(-1)) continue;
        std::vector<set_post_t>& hits = resultIR.m_groupList[gi].m_didList;
        hits.resize(kept[gi]);
        if (limit == 0) continue;
        try {
            hits.shrink_to_fit();
        } catch (const std::bad_alloc&) {
        }
    }
    resultIR.m_totalDF = resultIR.m_guessingTotalDF = k;
    if (m_bMemoryFiltering && !m_filteringQuery.empty()) {
        rc = ApplyFilterConditions(m_filteringQuery, resultIR, totalDF);
        if (rc != 0) return rc;
        resultIR.m_totalDF = resultIR.m_guessingTotalDF = totalDF;
    }
    return 0;
}
