// The packed posting records and the term weight.
#include "varivuz/RedoPostRecord.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {
// The records are packed: every field is copied byte-wise, never read
// through a cast pointer, so the weight at byte 4 may be unaligned.
template <class T>
void get(const char* buf, unsigned at, T& v) {
    std::memcpy(&v, buf + at, sizeof v);
}
template <class T>
void put(char* buf, unsigned at, const T& v) {
    std::memcpy(buf + at, &v, sizeof v);
}
}  // namespace

void RedoPostRecord::ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& docID, unsigned& tf, unsigned& stf) {
    get(postInfo, pos, docID);
    get(postInfo, pos + 4, tf);
    get(postInfo, pos + 8, stf);
    pos += RankRecordSize;
}

void RedoPostRecord::ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& docID, double& sim, unsigned& tf,
                                    unsigned& stf) {
    get(postInfo, pos, docID);
    get(postInfo, pos + 4, sim);
    get(postInfo, pos + 12, tf);
    get(postInfo, pos + 16, stf);
    pos += WeightedRankRecordSize;
}

void RedoPostRecord::ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& DID, double& Sim) {
    get(postInfo, pos, DID);
    get(postInfo, pos + 4, Sim);
    pos += StoredWeightRecordSize;
}

void RedoPostRecord::ReadPostRecord(const char* locInfo, unsigned& lpos, short& psgNum, short& wordNum) {
    get(locInfo, lpos, psgNum);
    get(locInfo, lpos + 2, wordNum);
    lpos += LocationRecordSize;
}

void RedoPostRecord::WritePostRecord(char*& postInfoContainer, unsigned& posContainer, const unsigned& docID,
                                     const unsigned& tf, const unsigned& stf) {
    put(postInfoContainer, posContainer, docID);
    put(postInfoContainer, posContainer + 4, tf);
    put(postInfoContainer, posContainer + 8, stf);
    posContainer += RankRecordSize;
}

// The weight and the two counts of a weighted rank record starting at `at`.
static void putWeighted(char* buf, unsigned at, double sim, unsigned tf, unsigned stf) {
    put(buf, at + 4, sim);
    put(buf, at + 12, tf);
    put(buf, at + 16, stf);
}

void RedoPostRecord::WritePostRecord(char*& postInfo, unsigned& pos, const unsigned& docID, const double& sim,
                                     const unsigned& tf, const unsigned& stf) {
    put(postInfo, pos, docID);
    putWeighted(postInfo, pos, sim, tf, stf);
    pos += WeightedRankRecordSize;
}

void RedoPostRecord::WriteAtPostRecord(char*& postInfo, const unsigned& i, const double& sim, const unsigned& tf,
                                       const unsigned& stf) {
    putWeighted(postInfo, WeightedRankRecordSize * i, sim, tf, stf);
}

void RedoPostRecord::WritePostRecord(char*& postInfoContainer, unsigned& posContainer, const char* postInfo,
                                     const unsigned& pStart, const unsigned& size) {
    const std::size_t bytes = std::size_t(LocationRecordSize) * size;
    if (bytes != 0) std::memcpy(postInfoContainer + posContainer, postInfo + pStart, bytes);
    posContainer += static_cast<unsigned>(bytes);
}

void RedoPostRecord::WritePostRecord(char*& postInfoContainer, unsigned& posContainer,
                                     const std::vector<REDOLastInfo_t>& subInfo) {
    for (const REDOLastInfo_t& l : subInfo) {
        put(postInfoContainer, posContainer, l.psgNum);
        put(postInfoContainer, posContainer + 2, l.wordNum);
        posContainer += LocationRecordSize;
    }
}

double RedoPostRecord::VectorSim(int mode, unsigned tf, double idf, unsigned stf, double alpha) {
    const double part = std::log(static_cast<double>(tf) + 1.0) * idf;
    const double len = static_cast<double>(stf);
    switch (mode) {
        case 0: return alpha + part / std::sqrt(len + 2000.0);
        case 2: return part / std::sqrt(len + 1.0);
        default: return alpha + part / std::sqrt(len + 200.0);
    }
}

double RedoPostRecord::VectorSim(const unsigned& tf, const double& idf, const unsigned& stf, const double& alpha) {
    const int mode = tablesInfo == nullptr ? 1 : tablesInfo->GetDocumentLengthNormalization();
    return VectorSim(mode, tf, idf, stf, alpha);
}
