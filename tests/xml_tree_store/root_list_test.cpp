// The root list record of a stored table.
#include <gtest/gtest.h>

#include <functional>

#include "support/xml_fixture.h"

// Checks the order of the root list under insertion and deletion, and how a missing record differs
// from an empty one. Each edit runs in its own transaction, which is committed whatever the code,
// so a refused operation must itself have left the list unchanged. The list is read back after the
// commit.
class RootListTest : public XmlTableTest {
protected:
    int run(const std::function<int(DB_TXN*)>& op) {
        DB_TXN* txn = begin();
        const int rc = op(txn);
        commit(txn);
        return rc;
    }
    void make(const std::vector<q_rec_t>& ids) {
        for (q_rec_t id : ids) ASSERT_EQ(run([&](DB_TXN* t) { return db.insertRootNode(t, tbl, id); }), 0);
    }
};

TEST_F(RootListTest, InsertBesideAPivotAndDelete) {
    std::vector<q_rec_t> given{8};
    ASSERT_EQ(db.getRoot(nullptr, tbl, given), 0);
    EXPECT_TRUE(given.empty());  // no record: the list is emptied

    make({3, 5, 9});
    EXPECT_EQ(run([&](DB_TXN* t) { return db.insertRootNode(t, tbl, 5, pLEFT, 12); }), 0);
    EXPECT_EQ(roots(), std::vector<q_rec_t>({3, 12, 5, 9}));
    EXPECT_EQ(run([&](DB_TXN* t) { return db.insertRootNode(t, tbl, 5, pRIGHT, 13); }), 0);
    EXPECT_EQ(roots(), std::vector<q_rec_t>({3, 12, 5, 13, 9}));
    // A pivot that is not listed, or a position that is not beside it, returns 0 but adds nothing,
    // so 0 is no proof of insertion.
    EXPECT_EQ(run([&](DB_TXN* t) { return db.insertRootNode(t, tbl, 4, pRIGHT, 14); }), 0);
    EXPECT_EQ(run([&](DB_TXN* t) { return db.insertRootNode(t, tbl, 5, pDOWN, 15); }), 0);
    EXPECT_EQ(roots(), std::vector<q_rec_t>({3, 12, 5, 13, 9}));

    EXPECT_EQ(run([&](DB_TXN* t) { return db.deleteRootNode(t, tbl, 6); }), -4840);
    EXPECT_EQ(roots(), std::vector<q_rec_t>({3, 12, 5, 13, 9}));
    EXPECT_EQ(run([&](DB_TXN* t) { return db.deleteRootNode(t, tbl, 5); }), 0);
    EXPECT_EQ(roots(), std::vector<q_rec_t>({3, 12, 13, 9}));

    // Once a record exists, its ids are appended to the caller's list, so the 1 stays in front.
    std::vector<q_rec_t> appended{1};
    ASSERT_EQ(db.getRoot(nullptr, tbl, appended), 0);
    EXPECT_EQ(appended, std::vector<q_rec_t>({1, 3, 12, 13, 9}));
}

TEST_F(RootListTest, LastRootLeavesAnEmptyRecord) {
    make({7});
    EXPECT_EQ(run([&](DB_TXN* t) { return db.deleteRootNode(t, tbl, 7); }), 0);
    EXPECT_EQ(run([&](DB_TXN* t) { return db.deleteRootNode(t, tbl, 7); }), -4840);
    std::vector<q_rec_t> given{8};
    ASSERT_EQ(db.getRoot(nullptr, tbl, given), 0);
    EXPECT_EQ(given, std::vector<q_rec_t>({8}));  // a record with N = 0 appends nothing
    // The empty record left by the last deletion still accepts new roots.
    make({4});
    EXPECT_EQ(roots(), std::vector<q_rec_t>({4}));
}
