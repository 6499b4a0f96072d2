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
