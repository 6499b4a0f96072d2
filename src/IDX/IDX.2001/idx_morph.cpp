// Morphological analysis of index values: dictionary loading and the terms
// of INDEX_BY_MA and INDEX_BY_MIX_MA (see idx_morph.h). Until the analyser
// is linked in, no dictionaries are loaded and these requests give no terms.
#include "idx_morph.h"

int IDX_MorphInit(const char* /*root*/) { return 0; }

void IDX_MorphClose() {}

int IDX_MorphTerms(const IDX_Request& /*rq*/, char* /*value*/,
                   POSTINFO* /*terms*/, int /*capacity*/) {
  return 0;
}
