// Destroying a section index: both store files go, the catalog stays, and
// the next write creates the stores again.
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/index_volume.h"

namespace {

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(IndexDestroy, RemovesBothFilesAndTheStoresComeBack) {
    for (bool logging : {false, true}) {
        IndexVolume v(logging);
        ASSERT_EQ(v.status(), 0);
        Q_IDXHandler idx;
        ASSERT_EQ(v.q.OpenIndex(v.table, v.schema, "NUM", bt_compare_t(3), idx), 0);
        ASSERT_EQ(v.q.CloseIndex(idx), 0);
        const std::string base = v.dataDir() + "/.T.NUM";
        ASSERT_TRUE(exists(base + ".IDX") && exists(base + ".POST"));

        EXPECT_EQ(v.q.DestroyIndex("T", v.schema, "NUM"), 0) << logging;
        EXPECT_FALSE(exists(base + ".IDX")) << logging;
        EXPECT_FALSE(exists(base + ".POST")) << logging;
        // Destroyed already: no files, nothing to do.
        EXPECT_EQ(v.q.DestroyIndex("T", v.schema, "NUM"), -4313) << logging;
        // The section keeps its index type: a write opens it anew.
        ASSERT_EQ(v.q.OpenIndex(v.table, v.schema, "NUM", bt_compare_t(3), idx), 0) << logging;
        EXPECT_EQ(v.q.CloseIndex(idx), 0);
        EXPECT_TRUE(exists(base + ".IDX")) << logging;
    }
}

TEST(IndexDestroy, RefusalsRemoveNothing) {
    IndexVolume v(false);
    ASSERT_EQ(v.status(), 0);
    Q_IDXHandler idx;
    ASSERT_EQ(v.q.OpenIndex(v.table, v.schema, "TEXT", bt_compare_t(3), idx), 0);
    ASSERT_EQ(v.q.CloseIndex(idx), 0);
    const std::string base = v.dataDir() + "/.T.TEXT";

    EXPECT_EQ(v.q.DestroyIndex("T", v.schema, "RAW"), 0);       // DO_NOT_INDEX: no store
    EXPECT_EQ(v.q.DestroyIndex("T", v.schema, "NOPE"), -4205);  // not in the schema
    EXPECT_EQ(v.q.DestroyIndex("../T", v.schema, "TEXT"), -4205);
    // A missing posting file leaves the dictionary file in place.
    ASSERT_EQ(::unlink((base + ".POST").c_str()), 0);
    EXPECT_EQ(v.q.DestroyIndex("T", v.schema, "TEXT"), -4313);
    EXPECT_TRUE(exists(base + ".IDX"));
}

}  // namespace

namespace {

TEST(IndexDestroy, RemoveIndexFilesTakesWhicheverFileExists) {
    IndexVolume v(false);
    ASSERT_EQ(v.status(), 0);
    Q_IDXHandler idx;
    for (const char* sec : {"TEXT", "NUM"}) {
        ASSERT_EQ(v.q.OpenIndex(v.table, v.schema, sec, bt_compare_t(3), idx), 0);
        ASSERT_EQ(v.q.CloseIndex(idx), 0);
    }
    const std::string text = v.dataDir() + "/.T.TEXT", num = v.dataDir() + "/.T.NUM";
    ASSERT_EQ(::unlink((text + ".IDX").c_str()), 0);
    int removed = -1;
    EXPECT_EQ(v.q.remove_index_files("T", "TEXT", removed), 0);
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(exists(text + ".POST"));
    EXPECT_EQ(v.q.remove_index_files("T", "TEXT", removed), 0);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(v.q.remove_index_files("T", "NUM", removed), 0);
    EXPECT_EQ(removed, 2);
    EXPECT_FALSE(exists(num + ".IDX") || exists(num + ".POST"));
    EXPECT_EQ(v.q.remove_index_files("T", "..", removed), -4205);
}

}  // namespace
