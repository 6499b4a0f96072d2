// A small corpus for the model tests: tables t1 and t2 of one schema with a
// token section B, an as-is section K, numeric sections N and Y, and
// (when asked) a memory store holding Y and K of both tables.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/test_files.h"
#include "stores/mem_m.h"
#include "support/postings.h"
#include "support/query_nodes.h"
#include "varivuz/result_records.h"

namespace engine_test {

class ModelTest : public ::testing::Test {
protected:
    static const char* schema();
    void SetUp() override;
    void TearDown() override;
    // Loads the memory store with Y and K of both tables.
    void loadMemory();
    // (table id, document id) of every hit of a result.
    static std::set<std::pair<short, unsigned>> hits(const ZEZORerevoVuri_v& r);
    std::pair<short, unsigned> doc(const std::string& table, unsigned did) { return {tid[table], did}; }
    std::vector<std::string> tables{"t1", "t2"};

    EngineGlobals g{schema()};
    std::map<std::string, short> tid;
    TempDir memDir;
    std::unique_ptr<memory_db> mem;
};

}  // namespace engine_test
