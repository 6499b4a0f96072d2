// The character-set names that a tagged-text load map may give as its
// ENCODING: iconv names in upper case. Constant data.
#pragma once

#include <cstddef>

namespace loader_schema_detail {

extern const char* const kIconvEncodingNames[];
extern const std::size_t kIconvEncodingCount;

}  // namespace loader_schema_detail
