// A result-set store created and opened in a fresh volume directory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_files.h"
#include "qsm/bdb_dbt.h"
#include "stores/set_m.h"

// The raw record of a table under a key ("<none>" when there is none).
inline std::string Record(DB* db, const void* key, std::size_t size) {
    DBT k = bdb::dbt(key, size);
    bdb::MallocDbt rec;
    if (db->get(db, nullptr, &k, &rec.d, 0) != 0) return "<none>";
    return std::string(reinterpret_cast<const char*>(rec.bytes()), rec.size());
}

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
