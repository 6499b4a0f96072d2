// The posting reader's summary-store path. Until the summary store is part
// of the build every exact term is read from its section index.
#include "varivuz/RedoPostInfo.h"

int RedoPostInfo::ExactMatchSummaryDB(const Q_TABLEHandler&, const std::string&, const std::string&,
                                      REDOPostInfo_t&) {
    return -6203;
}
