// Replays the query-parser fuzzer's corpus through its own check.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/query_fuzz_check.h"
#include "common/test_files.h"

namespace {

TEST(QueryCorpusReplay, EverySeedPassesTheFuzzCheck) {
    const std::vector<std::string> files = ListFiles(std::string(QUARVEL_SOURCE_DIR) + "/fuzz/corpus/query");
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        query_fuzz::CheckQuery(ReadFileBytes(file));
    }
}

}  // namespace
