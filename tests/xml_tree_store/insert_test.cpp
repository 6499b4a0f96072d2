// Node insertion, the node-id sequence and the root list on a stored table.
#include <gtest/gtest.h>

#include <cstring>

#include "qsm/bdb_dbt.h"
#include "reru/root_list.h"
#include "support/tree_check.h"
#include "support/xml_fixture.h"

namespace {

// The expected link sections of one node, kept as text because they are compared with the stored
// section values, where "0" means no such neighbour.
struct Links {
    const char* level;
    const char* order;
    const char* type;
    const char* parent;
    const char* previous;
    const char* next;
    const char* firstchild;
};

}  // namespace

class InsertTest : public XmlTableTest {
protected:
    // SYS.RECID has no field in `Links`: it must equal the document id itself. The id is added to
    // each message to tell which node failed.
    void expect_links(q_rec_t id, const Links& l) {
        EXPECT_EQ(sec(id, "SYS.RECID"), std::to_string(id)) << id;
        EXPECT_EQ(sec(id, "SYS.LEVEL"), l.level) << id;
        EXPECT_EQ(sec(id, "SYS.ORDER"), l.order) << id;
        EXPECT_EQ(sec(id, "SYS.TYPE"), l.type) << id;
        EXPECT_EQ(sec(id, "SYS.PARENT"), l.parent) << id;
        EXPECT_EQ(sec(id, "SYS.PREVIOUS"), l.previous) << id;
        EXPECT_EQ(sec(id, "SYS.NEXT"), l.next) << id;
        EXPECT_EQ(sec(id, "SYS.FIRSTCHILD"), l.firstchild) << id;
    }
    // Reads the root list as raw bytes, past the code that decodes it, so the stored layout itself
    // is tested. The database allocates the buffer, so it is copied before being freed here.
    std::string stored_root_record() {
        DBT key = bdb::dbt(reru::ROOT_LIST_KEY), data = bdb::dbt_malloc();
        if (tbl.STATS_DB->get(tbl.STATS_DB, nullptr, &key, &data, 0) != 0) return "missing";
        std::string v(static_cast<char*>(data.data), data.size);
        free(data.data);
        return v;
    }
    // Reads the counter without advancing it: it holds the last id reserved, not the next one to
    // give out.
    unsigned sequence() {
        std::uint32_t v = 0;
        EXPECT_EQ(db.GetSequence(nullptr, tbl, "QUARVEL_SEQUENCE", v, false), 0);
        return v;
    }
};

TEST_F(InsertTest, RootChildSiblingAndGrandchild) {
    q_rec_t r = 0, a = 0, b = 0, a1 = 0;
    ASSERT_EQ(insert(0, pNONE, r, "R"), 0);
    ASSERT_EQ(insert(r, pDOWN, a, "A"), 0);
    ASSERT_EQ(insert(a, pRIGHT, b, "B"), 0);
    ASSERT_EQ(insert(a, pDOWN, a1, "A1"), 0);
    EXPECT_EQ(std::vector<q_rec_t>({r, a, b, a1}), std::vector<q_rec_t>({1, 2, 3, 4}));
    // Inserting a child also rewrites its parent: 1 and 2 were stored as leaves of type T and
    // became L, with a first child, when 2 and 4 arrived. Node 3 has no child and stays T.
    expect_links(1, {"1", "1", "L", "0", "0", "0", "2"});
    expect_links(2, {"2", "1", "L", "1", "0", "3", "4"});
    expect_links(3, {"2", "2", "T", "1", "2", "0", "0"});
    expect_links(4, {"3", "1", "T", "2", "0", "0", "0"});
    // The length is given because the record holds zero bytes, at which a plain C string would
    // end: a count of 1, then id 1.
    EXPECT_EQ(stored_root_record(), std::string("\x01\0\0\0\x01\0\0\0", 8));
    EXPECT_EQ(sequence(), 4u);
    EXPECT_EQ(check_xml_tree(db, tbl, schema), "");
}

TEST_F(InsertTest, NextIdOnAFreshTableLeavesTheSequenceUncreated) {
    q_rec_t next = 0;
    // Tells the id that the next insertion would get and stores nothing, so asking cannot use up a
    // number.
    ASSERT_EQ(db.XmlSequence(nullptr, tbl, next), 0);
    EXPECT_EQ(next, 1u);
    std::uint32_t v = 0;
    EXPECT_EQ(db.GetSequence(nullptr, tbl, "QUARVEL_SEQUENCE", v, false), -4400);
    // So the first insertion still gets document id 1.
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id), 0);
    EXPECT_EQ(id, 1u);
    ASSERT_EQ(db.XmlSequence(nullptr, tbl, next), 0);
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(sequence(), 1u);
}

TEST_F(InsertTest, BatchReservesIdsPastItsLastNode) {
    q_rec_t id = 0;
    // Forty ids are taken, so the top node of the batch gets 41 and numbers inside the batch are
    // shifted by 40.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(insert(0, pNONE, id), 0);
    ASSERT_EQ(sequence(), 40u);
    // SYS.FIRSTCHILD is given as a number within the batch, where the top node is 1. Number 2 is
    // stored as 40 + 2 = 42.
    std::vector<section_t> top{section_t("DOCUMENT", "top"), section_t("SYS.FIRSTCHILD", "2")};
    DB_TXN* txn = begin();
    int idsize = 0;
    q_rec_t first = 0;
    // The 2 after `id` is the number of nodes still to follow. Their ids are reserved at once,
    // which takes the sequence to 41 + 2 = 43 although one node is stored so far.
    ASSERT_EQ(db.InsertXmlDocument(txn, tbl, schema, top, 0, pNONE, id, 2, idsize, first), 0);
    commit(txn);
    EXPECT_EQ(id, 41u);
    EXPECT_EQ(first, 41u);
    EXPECT_EQ(idsize, 1);
    EXPECT_EQ(sec(41, "SYS.FIRSTCHILD"), "42");
    // The type follows from the first-child link, although node 42 is not stored yet.
    EXPECT_EQ(sec(41, "SYS.TYPE"), "L");
    EXPECT_EQ(sequence(), 43u);
    q_rec_t next = 0;
    ASSERT_EQ(db.XmlSequence(nullptr, tbl, next), 0);
    EXPECT_EQ(next, 44u);
    EXPECT_EQ(sequence(), 43u);
}

TEST_F(InsertTest, BatchWithAFirstChildOutsideTheBatchIsRefusedBeforeTheSequenceMoves) {
    q_rec_t id = 0;
    ASSERT_EQ(insert(0, pNONE, id), 0);
    // With two nodes to follow, the batch numbers run from 1 to 3. So 0 names no child, 1 is the
    // top node itself, 4 lies past the end, and the last two are no valid numbers.
    for (const char* fc : {"0", "1", "4", "-2", "x"}) {
        std::vector<section_t> top{section_t("SYS.FIRSTCHILD", fc)};
        int idsize = 0;
        q_rec_t first = 0, did = 0;
        DB_TXN* txn = begin();
        EXPECT_EQ(db.InsertXmlDocument(txn, tbl, schema, top, 0, pNONE, did, 2, idsize, first), -4800) << fc;
        // Committed on purpose after the refusal: an unchanged sequence then shows that it was
        // never advanced, not that a rollback restored it.
        commit(txn);
        EXPECT_EQ(sequence(), 1u) << fc;
    }
}

TEST_F(InsertTest, SiblingOrdersAreRenumberedUpToTheFirstGap) {
    q_rec_t r = 0, c[4];
    ASSERT_EQ(insert(0, pNONE, r), 0);
    // Insertion with pDOWN appends after the last child, so the chain runs in the order of the
    // array.
    for (q_rec_t& id : c) ASSERT_EQ(insert(r, pDOWN, id), 0);
    // Orders 3, 4, 5, 9 along the chain.
    const char* orders[] = {"3", "4", "5", "9"};
    DB_TXN* txn = begin();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(db.updateLink(txn, tbl, schema, c[i], "SYS.ORDER", orders[i]), 0);
    commit(txn);
    q_rec_t n = 0;
    // The new node takes 3 + 1 = 4, which pushes 4 to 5 and 5 to 6. The last sibling's 9 is
    // already above 6, so renumbering stops and leaves it alone.
    ASSERT_EQ(insert(c[0], pRIGHT, n), 0);
    EXPECT_EQ(sec(n, "SYS.ORDER"), "4");
    EXPECT_EQ(sec(c[1], "SYS.ORDER"), "5");
    EXPECT_EQ(sec(c[2], "SYS.ORDER"), "6");
    EXPECT_EQ(sec(c[3], "SYS.ORDER"), "9");

    // Left of the first child: the new node takes its place and order 1.
    txn = begin();
    // The chain now has the orders 1, 2, 5, 6, 9. A new first child pushes 1 to 2 and 2 to 3, and
    // the gap before 5 ends the renumbering.
    ASSERT_EQ(db.updateLink(txn, tbl, schema, c[0], "SYS.ORDER", "1"), 0);
    ASSERT_EQ(db.updateLink(txn, tbl, schema, n, "SYS.ORDER", "2"), 0);
    commit(txn);
    q_rec_t l = 0;
    ASSERT_EQ(insert(c[0], pLEFT, l), 0);
    EXPECT_EQ(sec(r, "SYS.FIRSTCHILD"), std::to_string(l));
    EXPECT_EQ(sec(l, "SYS.ORDER"), "1");
    EXPECT_EQ(sec(c[0], "SYS.ORDER"), "2");
    EXPECT_EQ(sec(n, "SYS.ORDER"), "3");
    EXPECT_EQ(check_xml_tree(db, tbl, schema), "");
}

TEST_F(InsertTest, NewRootBesideARootEntersTheListInPlace) {
    q_rec_t a = 0, b = 0, l = 0, rr = 0;
    ASSERT_EQ(insert(0, pNONE, a), 0);
    ASSERT_EQ(insert(0, pNONE, b), 0);
    ASSERT_EQ(insert(b, pLEFT, l), 0);
    ASSERT_EQ(insert(a, pRIGHT, rr), 0);
    // First l goes before b, giving a, l, b; then rr goes after a.
    EXPECT_EQ(roots(), std::vector<q_rec_t>({a, rr, l, b}));
    EXPECT_EQ(sec(l, "SYS.LEVEL"), "1");
    EXPECT_EQ(sec(l, "SYS.ORDER"), "1");
    // Roots are not linked as siblings: their order lives in the root list alone, so b keeps 0
    // here and l has order 1 like any root.
    EXPECT_EQ(sec(b, "SYS.PREVIOUS"), "0");
    EXPECT_EQ(check_xml_tree(db, tbl, schema), "");
}

TEST_F(InsertTest, RefusedPivotsAndPositions) {
    q_rec_t r = 0, id = 0;
    ASSERT_EQ(insert(0, pNONE, r), 0);
    EXPECT_EQ(insert(77, pDOWN, id), -4800);                      // no such pivot
    EXPECT_EQ(insert(r, static_cast<position_t>(9), id), -4810);  // no such position
    // A pivot at level 99 can take no child: the level field has two digits.
    DB_TXN* txn = begin();
    ASSERT_EQ(db.updateLink(txn, tbl, schema, r, "SYS.LEVEL", "99"), 0);
    commit(txn);
    EXPECT_EQ(insert(r, pDOWN, id), -4800);
    std::uint32_t v = 0;
    ASSERT_EQ(db.GetSequence(nullptr, tbl, "QUARVEL_SEQUENCE", v, false), 0);
    // Still 1, the id of r: none of the refused insertions used up a number.
    EXPECT_EQ(v, 1u);
}

TEST_F(InsertTest, ReplacementChecksTheLinksItBrings) {
    q_rec_t r = 0, a = 0, b = 0;
    ASSERT_EQ(insert(0, pNONE, r), 0);
    ASSERT_EQ(insert(r, pDOWN, a), 0);
    ASSERT_EQ(insert(a, pRIGHT, b), 0);
    // Builds a replacement record that brings its own links, unlike a normal insertion, which
    // derives them from the pivot. The order of the sections matters: the loop below changes
    // SYS.NEXT by its index 2.
    auto node = [](const char* recid, const char* parent, const char* prev, const char* next, const char* fc,
                   const char* level, const char* type) {
        std::vector<section_t> d{section_t("SYS.PARENT", parent), section_t("SYS.PREVIOUS", prev),
                                 section_t("SYS.NEXT", next),     section_t("SYS.FIRSTCHILD", fc),
                                 section_t("SYS.LEVEL", level),   section_t("SYS.TYPE", type),
                                 section_t("SYS.ORDER", "5"),     section_t("DOCUMENT", "x")};
        if (recid != nullptr) d.emplace_back("SYS.RECID", recid);
        return d;
    };
    // Each row departs from a valid record between A (2) and B (3) under R (1). For example,
    // previous 2 with next 0 fails because A is followed by B, and level 3 fails because a child
    // of R must be at level 2.
    struct Case {
        const char* what;
        std::vector<section_t> doc;
    } refused[] = {
        {"no SYS.RECID", node(nullptr, "1", "2", "3", "0", "2", "T")},
        {"neighbours not adjacent", node("0", "1", "2", "0", "0", "2", "T")},
        {"previous under another parent", node("0", "2", "3", "0", "0", "3", "T")},
        {"wrong level", node("0", "1", "2", "3", "0", "3", "T")},
        {"negative link", node("0", "1", "2", "-3", "0", "2", "T")},
        {"missing neighbour", node("0", "1", "2", "3", "0", "2", "T")},  // made missing below
        {"children of a living node", node("0", "1", "2", "3", "3", "2", "L")},
    };
    for (auto& c : refused) {
        if (std::string(c.what) == "missing neighbour") c.doc[2].secVal = "50";
        q_rec_t did = 0, first = 0;
        int idsize = 0;
        DB_TXN* txn = begin();
        EXPECT_EQ(db.InsertXmlDocument(txn, tbl, schema, c.doc, 0, pREPLACE, did, 0, idsize, first), -4800) << c.what;
        // Rolled back each time, so every case meets the same tree and the accepted record below
        // still gets id 4.
        abort(txn);
    }
    // Between A and B under R: accepted and wired in.
    auto doc = node("0", "1", "2", "3", "0", "2", "T");
    q_rec_t did = 0, first = 0;
    int idsize = 0;
    DB_TXN* txn = begin();
    ASSERT_EQ(db.InsertXmlDocument(txn, tbl, schema, doc, 0, pREPLACE, did, 0, idsize, first), 0);
    commit(txn);
    EXPECT_EQ(did, 4u);
    // The caller's sections are changed too: the "0" given as SYS.RECID is replaced by the new id.
    EXPECT_EQ(Reru::getSecVal(doc, "SYS.RECID"), "4");
    // Both neighbours must be rewritten to point at the new node, or the chain would still run
    // from A straight to B.
    EXPECT_EQ(sec(a, "SYS.NEXT"), "4");
    EXPECT_EQ(sec(b, "SYS.PREVIOUS"), "4");
}
