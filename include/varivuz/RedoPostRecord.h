// Readers and writers of the packed posting records (layouts in
// varivuz/post_records.h) and the term weight `VectorSim`. The engine classes
// that walk posting buffers derive from it.
//
// Every reader and writer works at a byte position the caller keeps; the
// sequential ones advance it by the record's size. The fixed-size ones are
// defined here, inline: the list walks call them once per record. They check no bounds:
// the caller sizes every buffer (from counts it has validated). No state:
// any thread may call them. VectorSim reads the normalisation mode of the
// process's table set (`tablesInfo`) at every call.
#pragma once

#include <cmath>
#include <cstring>
#include <vector>

#include "varivuz/post_records.h"

class RedoPostRecord {
public:
    static constexpr unsigned RankRecordSize = 12;
    static constexpr unsigned WeightedRankRecordSize = 20;
    static constexpr unsigned StoredWeightRecordSize = 12;
    static constexpr unsigned LocationRecordSize = 4;

    // rank record
    static void ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& docID, unsigned& tf, unsigned& stf);
    // weighted rank record
    static void ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& docID, double& sim, unsigned& tf,
                               unsigned& stf);
    // stored-weight record
    static void ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& DID, double& Sim);
    // location record
    static void ReadPostRecord(const char* locInfo, unsigned& lpos, short& psgNum, short& wordNum);

    // rank record
    static void WritePostRecord(char*& postInfoContainer, unsigned& posContainer, const unsigned& docID,
                                const unsigned& tf, const unsigned& stf);
    // weighted rank record
    static void WritePostRecord(char*& postInfo, unsigned& pos, const unsigned& docID, const double& sim,
                                const unsigned& tf, const unsigned& stf);
    // Overwrites weight, tf and stf of the i-th weighted rank record (bytes
    // 20i+4 to 20i+19); its document id stays.
    static void WriteAtPostRecord(char*& postInfo, const unsigned& i, const double& sim, const unsigned& tf,
                                  const unsigned& stf);
    // Copies `size` location records from byte pStart of postInfo.
    static void WritePostRecord(char*& postInfoContainer, unsigned& posContainer, const char* postInfo,
                                const unsigned& pStart, const unsigned& size);
    // One location record per element, in list order.
    static void WritePostRecord(char*& postInfoContainer, unsigned& posContainer,
                                const std::vector<REDOLastInfo_t>& subInfo);

    // The term weight under the table set's document-length normalisation:
    //   mode 0: alpha + ln(tf+1) * idf / sqrt(stf + 2000)
    //   mode 2: ln(tf+1) * idf / sqrt(stf + 1)         (alpha not added)
    //   else:   alpha + ln(tf+1) * idf / sqrt(stf + 200)
    // Without a table set the mode is 1.
    static double VectorSim(const unsigned& tf, const double& idf, const unsigned& stf, const double& alpha);
    // The same formula under a given mode; inline, since the list walks
    // weigh every record with it.
    static double VectorSim(int mode, unsigned tf, double idf, unsigned stf, double alpha);
    // The normalisation mode VectorSim reads (1 without a table set): a list
    // walk reads it once and weighs every record under it.
    static int NormalizationMode();

private:
    // The records are packed: every field is copied byte-wise, never read
    // through a cast pointer, so the weight at byte 4 may be unaligned.
    template <class T>
    static void loadField(const char* buf, unsigned at, T& v) {
        std::memcpy(&v, buf + at, sizeof v);
    }
    template <class T>
    static void storeField(char* buf, unsigned at, const T& v) {
        std::memcpy(buf + at, &v, sizeof v);
    }
};

inline void RedoPostRecord::ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& docID, unsigned& tf,
                                           unsigned& stf) {
    loadField(postInfo, pos, docID);
    loadField(postInfo, pos + 4, tf);
    loadField(postInfo, pos + 8, stf);
    pos += RankRecordSize;
}

inline void RedoPostRecord::ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& docID, double& sim,
                                           unsigned& tf, unsigned& stf) {
    loadField(postInfo, pos, docID);
    loadField(postInfo, pos + 4, sim);
    loadField(postInfo, pos + 12, tf);
    loadField(postInfo, pos + 16, stf);
    pos += WeightedRankRecordSize;
}

inline void RedoPostRecord::ReadPostRecord(const char* postInfo, unsigned& pos, unsigned& DID, double& Sim) {
    loadField(postInfo, pos, DID);
    loadField(postInfo, pos + 4, Sim);
    pos += StoredWeightRecordSize;
}

inline void RedoPostRecord::ReadPostRecord(const char* locInfo, unsigned& lpos, short& psgNum, short& wordNum) {
    loadField(locInfo, lpos, psgNum);
    loadField(locInfo, lpos + 2, wordNum);
    lpos += LocationRecordSize;
}

inline void RedoPostRecord::WritePostRecord(char*& postInfoContainer, unsigned& posContainer, const unsigned& docID,
                                            const unsigned& tf, const unsigned& stf) {
    storeField(postInfoContainer, posContainer, docID);
    storeField(postInfoContainer, posContainer + 4, tf);
    storeField(postInfoContainer, posContainer + 8, stf);
    posContainer += RankRecordSize;
}

inline void RedoPostRecord::WritePostRecord(char*& postInfo, unsigned& pos, const unsigned& docID, const double& sim,
                                            const unsigned& tf, const unsigned& stf) {
    storeField(postInfo, pos, docID);
    storeField(postInfo, pos + 4, sim);
    storeField(postInfo, pos + 12, tf);
    storeField(postInfo, pos + 16, stf);
    pos += WeightedRankRecordSize;
}

inline void RedoPostRecord::WriteAtPostRecord(char*& postInfo, const unsigned& i, const double& sim, const unsigned& tf,
                                              const unsigned& stf) {
    const unsigned at = WeightedRankRecordSize * i;
    storeField(postInfo, at + 4, sim);
    storeField(postInfo, at + 12, tf);
    storeField(postInfo, at + 16, stf);
}

namespace redo_post_record_detail {
// ln(tf + 1) of the small term frequencies that nearly every posting has,
// computed once at start-up by the same call as the larger ones, so a
// weight has the same bits whichever way its logarithm came. Read-only
// after static initialisation.
struct LogTfTable {
    static constexpr unsigned size = 256;
    double v[size];
    LogTfTable();
};
extern const LogTfTable kLogTf;
}  // namespace redo_post_record_detail

inline double RedoPostRecord::VectorSim(int mode, unsigned tf, double idf, unsigned stf, double alpha) {
    using redo_post_record_detail::kLogTf;
    const double logTf = tf < kLogTf.size ? kLogTf.v[tf] : std::log(static_cast<double>(tf) + 1.0);
    const double part = logTf * idf;
    const double len = static_cast<double>(stf);
    switch (mode) {
        case 0: return alpha + part / std::sqrt(len + 2000.0);
        case 2: return part / std::sqrt(len + 1.0);
        default: return alpha + part / std::sqrt(len + 200.0);
    }
}
