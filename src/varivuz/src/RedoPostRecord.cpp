// The packed posting records and the term weight.
#include "varivuz/RedoPostRecord.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

// Appends packed location records to a caller's buffer and supplies parts of the term weight. Both
// writers advance the caller's byte offset past what they wrote and check no bounds, so the buffer
// must already have room; in the copying one, pStart is a byte offset but size counts records. The
// weight overload looks up the normalization mode in the shared table state and passes it on.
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

redo_post_record_detail::LogTfTable::LogTfTable() {
    // The added 1 keeps index 0 finite: it gives log(1) = 0, and index 9 gives log(10).
    for (unsigned i = 0; i < size; ++i) v[i] = std::log(static_cast<double>(i) + 1.0);
}

const redo_post_record_detail::LogTfTable redo_post_record_detail::kLogTf;

int RedoPostRecord::NormalizationMode() {
    return tablesInfo == nullptr ? 1 : tablesInfo->GetDocumentLengthNormalization();
}

double RedoPostRecord::VectorSim(const unsigned& tf, const double& idf, const unsigned& stf, const double& alpha) {
    return VectorSim(NormalizationMode(), tf, idf, stf, alpha);
}
