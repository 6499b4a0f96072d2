// The recorded answers of the change-detector tests: one line per answer in
// a file beside the test. With QUARVEL_WRITE_GOLDEN set, the lines are
// written to the file instead (the test then passes trivially); review the
// diff of a regenerated file before committing it. Header only; for test
// executables (GoogleTest).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline void ExpectRecordedLines(const std::string& path, const std::vector<std::string>& got) {
    if (std::getenv("QUARVEL_WRITE_GOLDEN")) {
        std::ofstream o(path);
        for (const std::string& l : got) o << l << "\n";
        return;
    }
    std::ifstream in(path);
    std::vector<std::string> want;
    for (std::string l; std::getline(in, l);) want.push_back(l);
    ASSERT_EQ(got.size(), want.size()) << path;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}
