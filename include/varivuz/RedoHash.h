// Hash accumulation of vector-model postings: the postings of query terms
// summed per document (and table) into ordered maps, per-document term lists
// for similar-document scoring, their cosine weights, and the AND and OR of
// two accumulated maps. The working layer of SimilarHash.
//
// Weights follow the engine's term weight (RedoPostRecord::VectorSim, under
// the table set's normalisation setting) with the match bonus kHitBonus per
// posting. A map that already holds kGrowthLimit entries takes no new
// document; its entries keep accumulating.
//
// Entries are matched by document id and table id throughout, so equal
// document ids of two tables stay apart.
//
// No state: every operation works on its arguments, which stay the
// caller's. The posting buffers inside a REDOVector_t belong to it until
// DeleteMemoryPost frees them. Progress lines go to the diagnostics sink.
// Safe to use from any thread on maps no other thread touches.
#pragma once

#include <cstdint>
#include <vector>

#include "qsm/rel_op_t.h"
#include "query/RureDavar.h"
#include "varivuz/RedoPostRecord.h"
#include "varivuz/post_records.h"
#include "varivuz/redo_hash_records.h"

class RedoHash : public RedoPostRecord {
public:
    static constexpr double kHitBonus = 10000.0;
    static constexpr std::size_t kGrowthLimit = 2000;
    // Lists whose tenth is above this are pruned to their tenth.
    static constexpr unsigned kPruningThreshold = 200000;
    // Bytes of a HashKey.
    static constexpr unsigned kHashKeySize = 6;

    static unsigned Pruning(const unsigned& inSize);

    // 6 bytes: table id (2) then document id (4), little-endian.
    static int HashKey(const short& tid, const unsigned& did, char* key);
    static int DeHashKey(const char* key, short& tid, unsigned& did);

    // One hit of a document: added, or summed into its entry of the table
    // (without the bonus when the section differs from the entry's).
    static int MakeHash(const short& TID, const unsigned& DID, const short& SID, const double& Weight,
                        REDOHash_t& hash);
    // Every posting of one term, or of every term.
    static int MakeVectorHash(const REDOVector_t& term, REDOHash_t& hash);
    static int MakeVectorHash(const std::vector<REDOVector_t>& terms, REDOHash_t& hash);
    // The entries of hashInfo that hold at least vectorSize bonuses.
    static int MakeAndVectorHash(const unsigned& vectorSize, const REDOHash_t& hashInfo, REDOHash_t& redoHash);

    static int MakeSimHash(const short& TID, const unsigned& DID, const REDOSimilar_t& oneValue,
                           REDOSimHash_t& simHash);
    // The term lists of every document from the rank postings of the terms
    // (stored-weight lists carry no term frequency and are passed over).
    static int MakeSimilarHash(const unsigned& tblSize, const std::vector<REDOVector_t>& terms, REDOSimHash_t& simHash,
                               const bool& bPruning);
    // Cosine of each document's log(tf + 1) * idf vector with a query of
    // querySize equal components; 0.0 where it is undefined.
    static int VectorSimilarity(const unsigned& querySize, const REDOSimHash_t& simHash, REDOHash_t& out);

    // The last two maps of the list intersected (AND) or united (OR) into
    // redoHash, weights of a document found in both summed. With fewer than
    // two maps redoHash stays as it is.
    static int AndHash(const std::vector<REDOHash_t>& lastHashInfo, REDOHash_t& redoHash);
    static int OrHash(const std::vector<REDOHash_t>& lastHashInfo, REDOHash_t& redoHash);

    // The relation selector of a comparison operand; EQ for any other.
    static rel_op_t CnvtOp(const QOPERAND_TYPE& op);

    // Frees the posting buffers and resets the term (its user weight stays).
    static void DeleteMemoryPost(REDOVector_t& term);
    static void DeleteMemoryPost(std::vector<REDOVector_t>& terms);
};
