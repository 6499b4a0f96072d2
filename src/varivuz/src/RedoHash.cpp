// Hash accumulation of vector-model postings.
#include "varivuz/RedoHash.h"

#include <cmath>
#include <string>

#include "share/byte_coding.h"
#include "share/diagnostics.h"
#include "varivuz/RedoSort.h"

namespace {

// Scores documents by folding posting lists into hashes keyed by document id. Since tables number
// their documents independently, the table id inside the entry completes the identity, and lookups
// go through entry_of. Weighted hashes are built term by term and then filtered or combined by the
// AND and OR steps; the similarity path first collects term values per document and turns them
// into one score afterwards. kGrowthLimit restrains how many documents are taken in, while
// documents already present go on gaining weight.
const std::string kStars(47, '*');

void line(const std::string& text) { DiagnoseLine(DiagStream::Out, text); }

// The entry of the document in that table, or end.
template <typename Map, typename Info>
typename Map::iterator entry_of(Map& map, std::uint32_t did, std::int16_t tid, std::int16_t Info::*field) {
    // Several entries can share a document id, one per table, so the whole range is searched for
    // the table id.
    auto [first, last] = map.equal_range(did);
    for (auto it = first; it != last; ++it)
        if (it->second.*field == tid) return it;
    return map.end();
}

REDOHash_t::iterator hit_of(REDOHash_t& map, std::uint32_t did, std::int16_t tid) {
    return entry_of(map, did, tid, &REDOHashInfo_t::TID);
}

REDOHash_t::const_iterator hit_of(const REDOHash_t& map, std::uint32_t did, std::int16_t tid) {
    // The cast only lets both forms share one search; the lookup does not change the map.
    return hit_of(const_cast<REDOHash_t&>(map), did, tid);
}

// Accumulates one posting list of a term: rank records weighed with the
// term's IDF, stored-weight records (the summary store's) with their weight.
void accumulate(const REDOVector_t& term, const REDOPostInfo_t& list, REDOHash_t& hash) {
    // Carries the read position from record to record, so the records must be read in order, with
    // none skipped.
    unsigned pos = 0;
    for (std::uint32_t i = 0; i < list.m_totalDF; ++i) {
        unsigned did = 0;
        double w = 0.0;
        if (list.m_postingType == 2) {
            RedoPostRecord::ReadPostRecord(list.m_postInfo, pos, did, w);
            // Stored weights lack the bonus that VectorSim is given below; adding it here puts
            // both kinds of posting on the same scale, which MakeHash and MakeAndVectorHash count
            // on.
            w += RedoHash::kHitBonus;
        } else {
            unsigned tf = 0, stf = 0;
            RedoPostRecord::ReadPostRecord(list.m_postInfo, pos, did, tf, stf);
            w = RedoPostRecord::VectorSim(tf, term.m_IDF, stf, RedoHash::kHitBonus);
        }
        RedoHash::MakeHash(list.m_TID, did, term.m_SID, w, hash);
    }
}

// Merges `from` into `into` (OR): a document of `from` absent from `into`
// is copied while the test allows growth, a present one has its weights
// summed.
template <typename Growth>
void merge_into(REDOHash_t& into, const REDOHash_t& from, Growth may_grow) {
    for (const auto& [did, info] : from) {
        auto it = hit_of(into, did, info.TID);
        if (it != into.end())
            it->second.Weight += info.Weight;
        else if (may_grow())
            into.emplace(did, info);
    }
}

}  // namespace

// Cuts a long list to a tenth, but only if that tenth is still above the threshold. For 1009
// postings the tenth is 100: with a threshold under 100 the answer is 100, otherwise 1009.
unsigned RedoHash::Pruning(const unsigned& inSize) {
    const unsigned tenth = inSize / 10;
    return tenth > kPruningThreshold ? tenth : inSize;
}

// Writes the table id into bytes 0 and 1 and the document id into bytes 2 to 5, so key must have
// room for 6 bytes. DeHashKey reads the same layout.
int RedoHash::HashKey(const short& tid, const unsigned& did, char* key) {
    coding::put_u16(key, static_cast<std::uint16_t>(tid));
    coding::put_u32(key + 2, did);
    return 0;
}

int RedoHash::DeHashKey(const char* key, short& tid, unsigned& did) {
    tid = static_cast<short>(coding::get_u16(key));
    did = coding::get_u32(key + 2);
    return 0;
}

// Adds one hit to its document. In a full hash a new document is dropped, but a known one still
// gains weight. With bonus B, hits of B+2 and B+1 in one section add up to 2B+3; a further B+4
// from another section brings it to 2B+7. The comparison is with the section last recorded, not
// with all those seen before.
int RedoHash::MakeHash(const short& TID, const unsigned& DID, const short& SID, const double& Weight,
                       REDOHash_t& hash) {
    const bool full = hash.size() >= kGrowthLimit;
    auto it = hit_of(hash, DID, TID);
    if (it == hash.end()) {
        if (!full) hash.emplace(DID, REDOHashInfo_t{TID, Weight, SID});
        return 0;
    }
    REDOHashInfo_t& e = it->second;
    if (e.SID == SID) {
        e.Weight += Weight;
    } else {
        // a second section counts the weight without its bonus
        e.Weight += Weight - kHitBonus;
        if (!full) e.SID = SID;
    }
    return 0;
}

int RedoHash::MakeVectorHash(const REDOVector_t& term, REDOHash_t& hash) {
    for (const REDOPostInfo_t& list : term.m_postInfoList) accumulate(term, list, hash);
    return 0;
}

int RedoHash::MakeVectorHash(const std::vector<REDOVector_t>& terms, REDOHash_t& hash) {
    line(kStars);
    line("building vector hash");
    for (const REDOVector_t& term : terms) MakeVectorHash(term, hash);
    line("Hash Size:" + std::to_string(hash.size()));
    line(kStars);
    return 0;
}

// Reads the number of matched terms from the bonuses in the weight: with 3 terms, a document needs
// at least three bonuses' worth to be kept. This works only on weights that MakeHash built.
int RedoHash::MakeAndVectorHash(const unsigned& vectorSize, const REDOHash_t& hashInfo, REDOHash_t& redoHash) {
    const double least = vectorSize * kHitBonus;
    for (const auto& [did, info] : hashInfo)
        if (info.Weight >= least) redoHash.emplace(did, info);
    return 0;
}

int RedoHash::MakeSimHash(const short& TID, const unsigned& DID, const REDOSimilar_t& oneValue,
                          REDOSimHash_t& simHash) {
    auto it = entry_of(simHash, DID, TID, &REDOSimilarInfo_t::m_TID);
    if (it != simHash.end()) {
        it->second.m_SimInfo.push_back(oneValue);
    } else if (simHash.size() < kGrowthLimit) {
        simHash.emplace(DID, REDOSimilarInfo_t{TID, {oneValue}});
    }
    return 0;
}

int RedoHash::MakeSimilarHash(const unsigned&, const std::vector<REDOVector_t>& terms, REDOSimHash_t& simHash,
                              const bool& bPruning) {
    line(kStars);
    line("Making Similar Hash");
    for (const REDOVector_t& term : terms) {
        for (const REDOPostInfo_t& list : term.m_postInfoList) {
            // Stored-weight lists hold no term frequency, which the similarity formula needs, so
            // they are left out.
            if (list.m_postingType == 2) continue;
            // Pruning keeps the first n records of the list as stored; nothing here picks the best
            // ones.
            const unsigned n = bPruning ? Pruning(list.m_totalDF) : list.m_totalDF;
            unsigned pos = 0;
            for (unsigned i = 0; i < n; ++i) {
                unsigned did = 0, tf = 0, stf = 0;
                ReadPostRecord(list.m_postInfo, pos, did, tf, stf);
                MakeSimHash(list.m_TID, did, REDOSimilar_t{tf, term.m_IDF}, simHash);
            }
        }
    }
    line("hash size:" + std::to_string(simHash.size()));
    line(kStars);
    return 0;
}

// Computes a cosine against a query whose terms all weigh 1. For a query of 4 terms and matches
// with x = 3 and x = 4, up is 7, the denominator is 5 * 2 = 10 and the score is 0.7. A zero
// denominator gives 0.0, and the document is still entered. Documents already in out keep their
// score.
int RedoHash::VectorSimilarity(const unsigned& querySize, const REDOSimHash_t& simHash, REDOHash_t& out) {
    for (const auto& [did, info] : simHash) {
        if (hit_of(out, did, info.m_TID) != out.end()) continue;
        double up = 0.0, down = 0.0;
        for (const REDOSimilar_t& e : info.m_SimInfo) {
            const double x = std::log(e.m_TF + 1.0) * e.m_IDF;
            up += x;
            down += x * x;
        }
        const double denominator = std::sqrt(down) * std::sqrt(static_cast<double>(querySize));
        const double sim = (denominator > 0.0 && std::isfinite(up / denominator)) ? up / denominator : 0.0;
        out.emplace(did, REDOHashInfo_t{info.m_TID, sim, 0});
    }
    return 0;
}

// Combines only the last two hashes; with fewer than two, redoHash is left alone. A document must
// be in both, its weights are summed and its section becomes 0.
int RedoHash::AndHash(const std::vector<REDOHash_t>& lastHashInfo, REDOHash_t& redoHash) {
    line(kStars);
    line("AND Hash Operation");
    line("last hash info size:" + std::to_string(lastHashInfo.size()));
    if (lastHashInfo.size() < 2) return 0;
    const REDOHash_t& f = lastHashInfo[lastHashInfo.size() - 2];
    const REDOHash_t& s = lastHashInfo.back();
    line("f:" + std::to_string(f.size()) + " s:" + std::to_string(s.size()));
    const REDOHash_t& walked = f.size() >= s.size() ? f : s;
    const REDOHash_t& probed = f.size() >= s.size() ? s : f;
    for (const auto& [did, info] : walked) {
        if (redoHash.size() > kGrowthLimit) break;
        auto other = hit_of(probed, did, info.TID);
        if (other == probed.end()) continue;
        redoHash.emplace(did, REDOHashInfo_t{info.TID, info.Weight + other->second.Weight, 0});
    }
    line("And Hash Size:" + std::to_string(redoHash.size()));
    line("Finished AND Hash operation");
    line(kStars);
    return 0;
}

int RedoHash::OrHash(const std::vector<REDOHash_t>& lastHashInfo, REDOHash_t& redoHash) {
    line(kStars);
    line(" OR Hash Operation");
    if (lastHashInfo.size() < 2) return 0;
    // Both sides are copied because the merge changes one of them and the swap gives it away,
    // while the caller's list stays intact.
    REDOHash_t f = lastHashInfo[lastHashInfo.size() - 2];
    REDOHash_t s = lastHashInfo.back();
    line("f:" + std::to_string(f.size()) + " s:" + std::to_string(s.size()));
    if (f.size() >= s.size()) {
        // This side is only read during the merge, so its size is tested once. If it is over the
        // limit, shared documents still have their weights summed but no new ones are added.
        const bool small = s.size() <= kGrowthLimit;
        merge_into(f, s, [small] { return small; });
        redoHash.swap(f);
    } else {
        // Here s is the side that grows, so it is captured by reference and its size is read again
        // for each absent document.
        merge_into(s, f, [&s] { return s.size() <= kGrowthLimit; });
        redoHash.swap(s);
    }
    line(" =  " + std::to_string(redoHash.size()));
    line("Finished OR Hash operation");
    line(kStars);
    return 0;
}

// An operand that is no comparison is logged and treated as equality, so callers get no error for
// it.
rel_op_t RedoHash::CnvtOp(const QOPERAND_TYPE& op) {
    switch (op) {
        case QOPERAND_LESSTHAN: return rel_op_t::LT;
        case QOPERAND_LESSEQUAL: return rel_op_t::LE;
        case QOPERAND_GREATERTHAN: return rel_op_t::GT;
        case QOPERAND_GREATEREQUAL: return rel_op_t::GE;
        case QOPERAND_EQUAL: return rel_op_t::EQ;
        default:
            line("Unknown SEARCHOP");
            line("EQ");
            return rel_op_t::EQ;
    }
}

// The posting buffers are released while the list still refers to them, before clear(). The user's
// weight is carried over so that the term can be filled again with it.
void RedoHash::DeleteMemoryPost(REDOVector_t& term) {
    RedoSort::DeleteMemoryPost(term.m_postInfoList);
    const double userWeight = term.m_userWeight;
    term.clear();
    term.m_userWeight = userWeight;
}

void RedoHash::DeleteMemoryPost(std::vector<REDOVector_t>& terms) {
    for (REDOVector_t& term : terms) DeleteMemoryPost(term);
    terms.clear();
}
