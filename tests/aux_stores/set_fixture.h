// A result-set store created and opened in a fresh volume directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "stores/set_m.h"

class SetStoreTest : public ::testing::Test {
protected:
    TempDir vol;
    set_m store{"db", vol.path(), 0, false};

    void SetUp() override {
        ASSERT_EQ(store.CreateSetDB(), 0);
        ASSERT_EQ(store.OpenSetDB(), 0);
    }
    void TearDown() override { EXPECT_EQ(store.CloseSetDB(), 0); }

    // Stores `n` hits of table 1 (document ids 1..n, weight id / 2) under the key.
    q_rec_t Store(const std::string& key, unsigned n, unsigned estimated = 0) {
        std::vector<set_post_t> hits;
        for (unsigned i = 1; i <= n; ++i) hits.emplace_back(1, i, i / 2.0f);
        q_rec_t s = 0;
        EXPECT_EQ(store.Set_insert(key, "q:" + key, estimated, hits, "stop", "terms", s), 0);
        return s;
    }
};
