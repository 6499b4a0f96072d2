// libFuzzer target for the REVO front end and validation: every input is a
// statement; whatever it is, the result is an acceptance or a refusal with a
// message, never a crash or a leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "revo_case.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The validation's diagnostics would drown the fuzzer's own output.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        return 0;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int result = RunRevoCase(text);
    if (result != 0 && result != -1 && result != 1) {
        std::abort();
    }
    return 0;
}
