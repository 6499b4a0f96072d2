// The packed posting records and the term weight.
#include "varivuz/RedoPostRecord.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

void RedoPostRecord::WritePostRecord(char*& postInfoContainer, unsigned& posContainer, const char* postInfo,
                                     const unsigned& pStart, const unsigned& size) {
    const std::size_t bytes = std::size_t(LocationRecordSize) * size;
    if (bytes != 0) std::memcpy(postInfoContainer + posContainer, postInfo + pStart, bytes);
    posContainer += static_cast<unsigned>(bytes);
}

void RedoPostRecord::WritePostRecord(char*& postInfoContainer, unsigned& posContainer,
                                     const std::vector<REDOLastInfo_t>& subInfo) {
    for (const REDOLastInfo_t& l : subInfo) {
        storeField(postInfoContainer, posContainer, l.psgNum);
        storeField(postInfoContainer, posContainer + 2, l.wordNum);
        posContainer += LocationRecordSize;
    }
}

namespace {

// ln(tf + 1) of the small term frequencies that nearly every posting has,
// computed once by the same call as the others, so a weight has the same
// bits whichever way its logarithm came.
constexpr unsigned kLogTable = 256;
struct LogTable {
    double v[kLogTable];
    LogTable() {
        for (unsigned i = 0; i < kLogTable; ++i) v[i] = std::log(static_cast<double>(i) + 1.0);
    }
};
const LogTable kLogs;

double logTfPlusOne(unsigned tf) { return tf < kLogTable ? kLogs.v[tf] : std::log(static_cast<double>(tf) + 1.0); }

}  // namespace

int RedoPostRecord::NormalizationMode() {
    return tablesInfo == nullptr ? 1 : tablesInfo->GetDocumentLengthNormalization();
}

double RedoPostRecord::VectorSim(int mode, unsigned tf, double idf, unsigned stf, double alpha) {
    const double part = logTfPlusOne(tf) * idf;
    const double len = static_cast<double>(stf);
    switch (mode) {
        case 0: return alpha + part / std::sqrt(len + 2000.0);
        case 2: return part / std::sqrt(len + 1.0);
        default: return alpha + part / std::sqrt(len + 200.0);
    }
}

double RedoPostRecord::VectorSim(const unsigned& tf, const double& idf, const unsigned& stf, const double& alpha) {
    return VectorSim(NormalizationMode(), tf, idf, stf, alpha);
}
