// The root list of an XML table: which nodes are roots, in tree order.
//
// Stored format (one record of the table's statistics store, replaced whole
// on every change):
//   key   the 22 bytes "QUARVEL_XML_ROOT_NODES", no NUL
//   value u32 count N, then N u32 node ids; host byte order (little-endian
//         on x86-64), no padding: 4 + 4 N bytes.
// A table that never had a root has no record; one whose roots were all
// deleted keeps a record with N = 0.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "qsm/qsm.h"

namespace reru {

inline constexpr const char* ROOT_LIST_KEY = "QUARVEL_XML_ROOT_NODES";

// The record value of a list of root ids.
std::string encode_root_list(const std::vector<q_rec_t>& ids);
// Appends the ids of a record value; false (nothing appended) when the
// length is not 4 + 4 N for the stored count N.
bool decode_root_list(const void* data, std::size_t size, std::vector<q_rec_t>& ids);

}  // namespace reru
