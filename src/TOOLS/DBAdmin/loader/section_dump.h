// The console dump of a document's sections that both bulk load readers
// print for a rejected document (values in EUC-KR).
#pragma once

#include <vector>

#include "qsm/section_t.h"

namespace loader_detail {
void DumpSections(const std::vector<section_t>& sections);
}
