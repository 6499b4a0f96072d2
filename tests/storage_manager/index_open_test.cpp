// Opening and closing section indexes: selectors, refusals and the key order
// a handle sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/descriptors_taken.h"
#include "share/quarvel_error.h"

#include "support/index_docs.h"
#include "support/index_volume.h"

namespace {

// Opens section indexes with each selector and with bad names, then checks the return code, the
// handle and the files on disk. Selector 3 creates missing stores and allows writes, while 0, 1
// and 2 give handles that refuse an append. Tests that need data therefore open with 3, append and
// close before they open again. After a refused open the handle's IDX_DB is null, and there is
// nothing to close.
bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

TEST(IndexOpen, RefusalsCreateNoFiles) {
    IndexVolume v(false);
    ASSERT_EQ(v.status(), 0);
    Q_IDXHandler idx;
    struct Case {
        const char* name;
        std::string table, sec;
        int selector;
        int rc;
    } cases[] = {
        {"do-not-index section", "T", "RAW", 3, -4117}, {"unknown section", "T", "NOPE", 3, -4118},
        {"selector 4", "T", "TEXT", 4, -4136},          {"selector -1", "T", "TEXT", -1, -4136},
        {"table ..", "..", "TEXT", 3, -4203},           {"table with /", "a/b", "TEXT", 3, -4203},
        {"empty table", "", "TEXT", 3, -4203},
    };
    for (const Case& c : cases) {
        // A copy, so that the bad names do not carry over to the next case through v.table.
        Q_TABLEHandler t = v.table;
        t.TBLName = c.table;
        // An arbitrary mark that shows, after the call, that the handle took its value from the
        // table even though the open was refused.
        t.df_in_segment = 77;
        EXPECT_EQ(v.q.OpenIndex(t, v.schema, c.sec, bt_compare_t(c.selector), idx), c.rc) << c.name;
        EXPECT_EQ(idx.secName, c.sec) << c.name;  // the handle is filled whatever happens
        EXPECT_EQ(idx.df_in_segment, 77u) << c.name;
        EXPECT_EQ(idx.IDX_DB, nullptr) << c.name;
    }
    const std::string data = v.dataDir();
    EXPECT_FALSE(exists(data + "/.T.RAW.IDX"));
    EXPECT_FALSE(exists(data + "/.T.TEXT.IDX"));
    // Table a/b would put its stores below a directory named .a, which must not appear either.
    EXPECT_FALSE(exists(data + "/.a"));
}

TEST(IndexOpen, SectionNamesThatArePathsAreRefused) {
    IndexVolume v(false);
    ASSERT_EQ(v.status(), 0);
    for (const char* bad : {".", "..", "x/y"}) {
        // Added to the schema first, so that the name itself causes the refusal; an unknown
        // section would answer -4118 instead.
        v.schema.BS.emplace_back(bad, "QSTRING", "INDEX_BY_TOKEN", "");
        Q_IDXHandler idx;
        EXPECT_EQ(v.q.OpenIndex(v.table, v.schema, bad, bt_compare_t(3), idx), -4203) << bad;
    }
}

TEST(IndexOpen, ReadOnlyOpenNeedsTheFilesAndCloseReleasesBoth) {
    IndexVolume v(true);
    ASSERT_EQ(v.status(), 0);
    Q_IDXHandler idx;
    // No store exists yet and selector 0 does not create one.
    EXPECT_NE(v.q.OpenIndex(v.table, v.schema, "TEXT", bt_compare_t(0), idx), 0);
    EXPECT_EQ(idx.IDX_DB, nullptr);
    ASSERT_EQ(v.q.OpenIndex(v.table, v.schema, "TEXT", bt_compare_t(3), idx), 0);
    EXPECT_TRUE(exists(v.dataDir() + "/.T.TEXT.IDX"));
    EXPECT_TRUE(exists(v.dataDir() + "/.T.TEXT.POST"));
    // Gives the read-only handles below a term to find, which proves that they opened the same
    // stores.
    ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(1, {{"a", 1}})), 0);
    EXPECT_EQ(v.q.CloseIndex(idx), 0);
    EXPECT_EQ(idx.IDX_DB, nullptr);
    EXPECT_EQ(idx.POST_DB, nullptr);
    for (int selector : {0, 1, 2}) {
        Q_IDXHandler ro;
        ASSERT_EQ(v.q.OpenIndex(v.table, v.schema, "TEXT", bt_compare_t(selector), ro), 0) << selector;
        postsize_t ps;
        EXPECT_EQ(v.q.Exact_ResultLength(ro, "a", ps), 0);
        EXPECT_EQ(ps.df, 1u);
        EXPECT_NE(v.q.AppendIndex(nullptr, ro, indexDoc(2, {{"b", 1}})), 0);  // read-only
        EXPECT_EQ(v.q.CloseIndex(ro), 0);
    }
}

// Berkeley DB, finding no descriptor, would wait 12 s before it fails with
// a bare system number; the open needs two, one for each store.
TEST(IndexOpen, AProcessShortOfDescriptorsGetsTheStorageManagersCode) {
    IndexVolume v(true);
    ASSERT_EQ(v.status(), 0);
    Q_IDXHandler idx;
    ASSERT_EQ(v.q.OpenIndex(v.table, v.schema, "TEXT", bt_compare_t(3), idx), 0);
    // With a stored term, the cases that open can show that they also read.
    ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(1, {{"a", 1}})), 0);
    ASSERT_EQ(v.q.CloseIndex(idx), 0);
    EXPECT_EQ(QuarvelError::GetErrorMsg(-4203), "QSM_INDEX: Cannot open index");

    struct Case {
        // Each store takes one descriptor, so one free fails just as none does, and two are
        // enough. Both a reading and a writing selector are tried.
        int free, selector, rc;
    } cases[] = {{0, 0, -4203}, {1, 0, -4203}, {0, 3, -4203}, {1, 3, -4203}, {2, 0, 0}, {2, 3, 0}};
    for (const Case& c : cases) {
        Q_IDXHandler h;
        // Declared outside the block so that the result is checked after the descriptors have been
        // given back.
        int rc;
        {
            DescriptorsTaken taken(c.free);
            rc = v.q.OpenIndex(v.table, v.schema, "TEXT", bt_compare_t(c.selector), h);
            if (rc == 0) {
                postsize_t ps;
                // Read while descriptors are still scarce: once open, the index needs no further
                // one for a lookup.
                EXPECT_EQ(v.q.Exact_ResultLength(h, "a", ps), 0);
                EXPECT_EQ(ps.df, 1u);
            }
        }
        EXPECT_EQ(rc, c.rc) << c.free << " free, selector " << c.selector;
        if (rc == 0)
            EXPECT_EQ(v.q.CloseIndex(h), 0);
        else
            EXPECT_EQ(h.IDX_DB, nullptr);
    }
}

TEST(IndexOpen, SelectorOneLooksUpByBytes) {
    IndexVolume v(false);
    ASSERT_EQ(v.status(), 0);
    Q_IDXHandler idx;
    ASSERT_EQ(v.q.OpenIndex(v.table, v.schema, "NUM", bt_compare_t(3), idx), 0);
    q_rec_t did = 0;
    // Appended in neither numeric nor byte order, so the order seen later comes from the tree and
    // not from the input.
    for (const char* k : {"20", "5", "10"}) ASSERT_EQ(v.q.AppendIndex(nullptr, idx, indexDoc(++did, {{k, 1}})), 0);
    ASSERT_EQ(v.q.CloseIndex(idx), 0);
    // The integer comparator makes 010 the key 10; byte order does not.
    struct Case {
        int selector;
        // Selectors 0 and 2 look up by the integer comparator and find 010 as 10; selector 1
        // compares bytes and finds nothing.
        std::uint32_t df;
    } cases[] = {{0, 1}, {2, 1}, {1, 0}};
    for (const Case& c : cases) {
        Q_IDXHandler ro;
        ASSERT_EQ(v.open("NUM", c.selector, 0, ro), 0);
        // The walk follows the tree as the integer comparator built it; byte order would give 10,
        // 20, 5. So selector 1 changes how a key is matched, not how the keys lie.
        EXPECT_EQ(v.keys(ro), (std::vector<std::string>{"5", "10", "20"})) << c.selector;  // as stored
        postsize_t ps;
        // A key that is not there is no error: the call answers 0 and df tells the cases apart.
        ASSERT_EQ(v.q.Exact_ResultLength(ro, "010", ps), 0);
        EXPECT_EQ(ps.df, c.df) << c.selector;
    }
}

}  // namespace
