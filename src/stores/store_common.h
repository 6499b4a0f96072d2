// Private helpers of the auxiliary stores (Berkeley DB descriptors are
// qsm/bdb_dbt.h's): little-endian fields, the error texts of the stores and the path helpers
// they share. Nothing here is part of the library's interface; none of it
// keeps state.
#pragma once

#include <db.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qsm/bdb_dbt.h"
#include "share/byte_coding.h"

namespace stores {

// The stores' short names for the stored integer coding (share/byte_coding.h).
inline std::uint32_t le32(const void* p) { return coding::get_u32(p); }
inline void put_le32(void* p, std::uint32_t v) { coding::put_u32(p, v); }
inline std::uint64_t le64(const void* p) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    return std::uint64_t(le32(b)) | std::uint64_t(le32(b + 4)) << 32;
}
inline void put_le64(void* p, std::uint64_t v) {
    unsigned char* b = static_cast<unsigned char*>(p);
    put_le32(b, static_cast<std::uint32_t>(v));
    put_le32(b + 4, static_cast<std::uint32_t>(v >> 32));
}
inline void append_le32(std::string& out, std::uint32_t v) {
    char b[4];
    put_le32(b, v);
    out.append(b, 4);
}

// The text of a store code: "Successful return: 0", the error table's text
// for a negative code, strerror for a positive one.
std::string err_text(int code);

// The error codes of one store's path helpers.
struct PathCodes {
    int cwd;      // the working directory cannot be read
    int resolve;  // realpath failed
    int list;     // the directory cannot be opened
};

// One trailing "/" removed when the path has two or more characters.
std::string strip_one_slash(const std::string& path);
int get_cwd(std::string& dir, const PathCodes& codes);
// resolve: realpath (the path must exist); otherwise the path made absolute
// against the working directory ("." alone is the working directory).
int absolute_path(const std::string& path, std::string& result, bool resolve, const PathCodes& codes);
// The entries but "." and "..", in the order the system lists them.
int read_dir(const std::string& dir, std::vector<std::string>& names, const PathCodes& codes);

}  // namespace stores
