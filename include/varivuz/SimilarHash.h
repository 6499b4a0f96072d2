// Similar-document query evaluation over RedoHash maps: each term node (a
// bag of words of one section) becomes a map of documents weighted by the
// cosine of their log(tf + 1) * IDF vectors with an even query vector, each
// operator node intersects the two latest maps, and Result delivers the
// documents of the first map as result-set hits, best first, cut at a
// similarity threshold and a size limit.
//
// Calling order: construct, Evaluate, Result. Postings are read through
// RedoThread from every table named, exactly and unpruned (so the summary
// store's stored weights never stand in for term frequencies).
//
// The object owns the posting buffers it reads until it frees them, on every
// path and at the latest in its destructor. It uses the process's table set
// and tree store (varivuz/engine_state.h) and belongs to one thread. Progress
// lines go to the diagnostics sink.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "query/RureDavar.h"
#include "stores/set_post_t.h"
#include "varivuz/RedoHash.h"

class SimilarHash : public RedoHash {
public:
    // A userSim above 0.0 is the threshold a hit's similarity must reach.
    SimilarHash(const std::vector<std::string>& tables, const std::vector<RureDavar>& nodes, unsigned DBSize,
                double userSim);
    ~SimilarHash();
    SimilarHash(const SimilarHash&) = delete;
    SimilarHash& operator=(const SimilarHash&) = delete;

    // 0, or the first failing lookup's code (-2910, a posting read's code).
    int Evaluate();
    // The postings of one word in every table, with its IDF over DBSize; 0,
    // -2910 for a too-short right-truncated word, or the read's code (the
    // vector is then empty). `op` is not used: the match is always exact.
    int GetSectionSimilarHashInfoList(const std::string& secName, const std::string& Key, QOPERAND_TYPE op,
                                      REDOVector_t& oneTerm);
    // The collected postings into one similarity map on m_lastInfo; 0.
    int EvaluateSimilarity(VECTOR_OPTION vop);
    // Appends the hits of the first map (at most limitedSetSize unless it is
    // 0), best first; totalDF = the hits that reach the threshold. 0 or
    // -2907. TID and DID are not used.
    int Result(short TID, unsigned DID, std::vector<set_post_t>& ResultSet, unsigned& totalDF, unsigned limitedSetSize);

    std::vector<RureDavar> Info;
    std::vector<REDOVector_t> m_midVectorPostingInfo;
    std::vector<REDOHash_t> m_lastInfo;
    std::uint32_t DBSize = 0;
    std::vector<std::string> m_secList;
    std::vector<std::string> m_tableList;
    double UserDefineSim = 0.0;
    bool bUserDefine = false;
    std::uint32_t m_TotalDocSize = 0;
    std::uint32_t m_QuerySize = 0;

    // Hits sorted in full; beyond it only the best this many are ordered.
    static constexpr std::size_t kSortedHits = 2000;
};
