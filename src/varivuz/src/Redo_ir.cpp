// The retrieval: equal retrievals of the server's processes are serialised
// through the result-set store's claims, answered from a stored set while
// it is clean, and otherwise evaluated, ranked, cut to the top N and stored
// (a dirty set keeps its set number).
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>

#include "hit_ranking.h"
#include "redo_test_seam.h"
#include "share/console_text.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace redo_test_seam {
std::function<void()> claim_pause;
}

namespace {

constexpr int kClaimWaits = 260;
constexpr auto kClaimPoll = std::chrono::milliseconds(500);
// Within one pause the claim is tried again after kClaimFirstStep, then at
// doubling intervals up to kClaimStepCap: the holder of an equal query
// usually evaluates and stores it within a few tenths of a millisecond, and
// a waiter that slept longer kept its client (and the worker) idle for the
// rest of it. Each try takes the store's exclusive lock once. A step ends
// early when the holder of a key like it stores its set or ends its claim
// with news (set_m::wait_claim), so a waiter mostly tries again as soon as
// the answer is stored; the steps bound the wait when no such news comes.
constexpr auto kClaimFirstStep = std::chrono::microseconds(200);
constexpr auto kClaimStepCap = std::chrono::milliseconds(64);

// Claims the key for this process, waiting while another one evaluates it.
// holding tells whether the claim was taken. A start step that fails with a
// lock failure leaves the state as it was: on the first try that is 0 and
// the retrieval goes on without a mark; on a later one it is the other
// process's mark, so the wait goes on and counts toward its limit. The wait
// is counted in pauses of kClaimPoll, each of which tries the claim again
// at growing steps, so the limit is the same time as ever.
int claim(const std::string& key, bool& holding) {
    using Clock = std::chrono::steady_clock;
    holding = false;
    int state = SET_STATE_FREE;
    Clock::time_point pauseEnd{};
    std::chrono::microseconds step = kClaimFirstStep;
    for (int waits = 0, tries = 0;; ++tries) {
        int found = 0;
        const int rc = sm->Set_start(key, found);
        if (rc == -8113) return rc;
        if (rc != 0 && tries == 0) return 0;
        if (rc == 0) state = found;
        if (rc == 0 && state == SET_STATE_FREE) {
            holding = true;
            return 0;
        }
        if (state == SET_STATE_OUT_OF_MEMORY) return -2406;
        if (state != SET_STATE_EVALUATING) continue;
        if (redo_test_seam::claim_pause) {
            if (waits++ == kClaimWaits) return -2405;
            redo_test_seam::claim_pause();
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (now >= pauseEnd) {
            if (waits++ == kClaimWaits) return -2405;
            pauseEnd = (waits == 1 ? now : pauseEnd) + kClaimPoll;
        }
        sm->wait_claim(std::min<Clock::duration>(step, pauseEnd - now));
        step = std::min<std::chrono::microseconds>(step * 2, kClaimStepCap);
    }
}

int release(const std::string& key, bool holding, int state) { return holding ? sm->Set_finish(key, state) : 0; }

}  // namespace

int Redo::IR(const int& modelName, const std::vector<std::string>& requested, const std::vector<RureDavar>& nodes,
             const std::string& query, const std::string& extendQuery, const std::vector<high_section_t>& highTerms,
             const std::vector<section_t>& stopWords, const int& spaceOption, const int& expansion,
             const int& singleChar, const std::uint32_t& topN, const bool& recent, ZEZORerevoVuri_v& result,
             const bool& useSetStore, const bool& firstPage, const REDOFirstPage_t& page, const bool& /*inResult*/) {
    if (requested.empty()) return -2100;
    std::vector<std::string> tables;
    CheckingDuplicateTableList(requested, tables);
    result.clear();
    std::string key;
    IRSetKey(modelName, tables, 0, 0, 0.0, extendQuery, spaceOption, expansion, singleChar, recent, key, 0, " ");
    DiagText(DiagStream::Out) << "key:" << ToConsole(key) << std::endl;
    recordUserQuery(highTerms);

    // Without the set store nothing is claimed, looked up or stored.
    const bool store = useSetStore && sm != nullptr;
    bool holding = false;
    int rc = 0;
    if (store && (rc = claim(key, holding)) != 0) return rc;
    if (store && !firstPage) {
        q_rec_t found = 0;
        unsigned total = 0, estimated = 0;
        rc = sm->Set_find(key, found, total, estimated);
        result.m_setNum = found;
        result.m_totalDF = total;
        result.m_guessingTotalDF = estimated;
        m_savedSetNum = found;
        DiagText(DiagStream::Out) << "finding set key:" << found << std::endl;
        if (rc == 0 && found != 0) return release(key, holding, 0);
        if (rc != 0 && rc != -8105) {
            release(key, holding, 0);
            return rc;
        }
        result.m_setNum = 0;
    }
    if (firstPage) result.m_limitedTableSize = page.m_limitedTableSize;

    rc = IR(modelName, tables, nodes, topN, spaceOption, result, recent);
    DiagText(DiagStream::Out) << "[" << modelName << "] df_guessing:" << result.m_guessingTotalDF << " df_set:" << result.m_totalDF
              << std::endl
              << std::string(47, '*') << std::endl;
    if (rc == -2907) {
        release(key, holding, SET_STATE_OUT_OF_MEMORY);
        return rc;
    }
    release(key, holding, 0);
    if (rc != 0) return rc;
    if (firstPage) return GroupByOption(page, recent, result);

    std::vector<set_post_t> hits;
    if ((rc = kept_hits(modelName, tables, recent, result, hits)) != 0) return rc;
    const std::uint32_t n = topN == 0 ? kDefaultTopN : topN;
    if (modelName == REDO_MODEL_VECTOR || modelName == REDO_MODEL_VECTOR_AND) {
        if (n < result.m_totalDF) result.m_totalDF = n;
        rank_best(hits, n);
        if (hits.size() > n) hits.resize(n);
    } else if (modelName == REDO_MODEL_VECTOR_BOOLEAN) {
        rank_best(hits, n);
    }

    if (store) {
        std::string stopText, termText;
        Serializer(stopWords, stopText);
        Serializer(highTerms, termText);
        q_rec_t setNum = 0;
        rc = sm->Set_insert(key, query, result.m_guessingTotalDF, hits, stopText, termText, setNum);
        result.m_setNum = setNum;
        m_savedSetNum = setNum;
        DiagText(DiagStream::Out) << "saved in SetDB:" << setNum << std::endl;
        return rc;
    }
    RUVEVezideViriv_e all;
    all.m_totalDF = result.m_totalDF;
    all.m_didList = std::move(hits);
    result.m_groupList.push_back(std::move(all));
    return 0;
}
