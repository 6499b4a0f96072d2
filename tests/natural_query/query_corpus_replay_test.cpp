// Replays the query-parser fuzzer's corpus through its own check.
#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../fuzz/query_fuzz_check.h"

namespace {

TEST(QueryCorpusReplay, EverySeedPassesTheFuzzCheck) {
    const std::string dir = std::string(QUARVEL_SOURCE_DIR) + "/fuzz/corpus/query";
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') files.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    ASSERT_GE(files.size(), 10u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        query_fuzz::CheckQuery(text.str());
    }
}

}  // namespace
