// Replays the REVO fuzzer's corpus: every seed is accepted or refused with a
// message, without a crash or a leak (the suite runs under the sanitizers).
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/revo_case.h"
#include "common/test_files.h"

namespace {

TEST(RevoCorpusReplay, EverySeedIsAcceptedOrRefused) {
    const std::vector<std::string> files = ListFiles(std::string(QUARVEL_SOURCE_DIR) + "/fuzz/corpus/revo");
    ASSERT_GE(files.size(), 20u);
    std::set<int> seen;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        testing::internal::CaptureStdout();
        const int result = RunRevoCase(ReadFileBytes(file));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(result == 0 || result == -1 || result == 1) << result;
        seen.insert(result);
    }
    // The seeds cover acceptance and both kinds of refusal.
    EXPECT_EQ(seen, (std::set<int>{-1, 0, 1}));
}

}  // namespace
