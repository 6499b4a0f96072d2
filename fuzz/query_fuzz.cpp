// libFuzzer target for the natural query parser: every input is a query
// text, checked by query_fuzz::CheckQuery (fuzz/query_fuzz_check.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "query_fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    query_fuzz::CheckQuery(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
