// A long seeded sequence of insertions, moves and deletions keeps every
// link of the table consistent and every row reachable from the root list.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <random>

#include "qsm/bdb_dbt.h"
#include "support/tree_check.h"
#include "support/xml_fixture.h"

namespace {

// Runs 160 pseudo-random steps per case against one table and checks the whole tree after each, so
// the first step that breaks a link is the one reported. The list of live ids mirrors the table:
// inserts append to it, deletions strike the node and its descendants, and nodes and pivots are
// drawn from it. The seed fixes the draws. The flag turns on the type and level indexes, whose
// posting counts are compared with the stored sections after the last step.
struct RandomEditCase {
    unsigned seed;
    bool indexes;
};

void PrintTo(const RandomEditCase& c, std::ostream* os) {
    *os << "seed " << c.seed << (c.indexes ? " with type and level indexes" : "");
}

class RandomEditTest : public XmlTableTest, public ::testing::WithParamInterface<RandomEditCase> {};

}  // namespace

TEST_P(RandomEditTest, LinksStayConsistent) {
    XmlTableOptions o;
    o.typeIndex = GetParam().indexes;
    o.levelIndex = GetParam().indexes;
    open_table(o);
    std::mt19937 rng(GetParam().seed);
    std::vector<q_rec_t> live;
    // Needs a non-empty list, since the modulus would otherwise be zero.
    auto pick = [&]() { return live[rng() % live.size()]; };
    const position_t positions[] = {pLEFT, pRIGHT, pDOWN, pNONE};
    int inserts = 0, moves = 0, deletes = 0;
    for (int step = 0; step < 160; ++step) {
        // Below three live nodes the step is an insertion and no number is drawn. Otherwise 0 to 4
        // inserts, 5 to 7 moves and 8 or 9 deletes, so the table tends to grow.
        const unsigned what = live.size() < 3 ? 0 : rng() % 10;
        if (what < 5) {
            const position_t pos = positions[rng() % 4];
            // An empty table gets pivot 0 with whatever position was drawn, and the insertion must
            // still succeed.
            const q_rec_t pivot = live.empty() || pos == pNONE ? 0 : pick();
            q_rec_t id = 0;
            const int rc = insert(pivot, pos, id);
            ASSERT_EQ(rc, 0) << "step " << step;
            live.push_back(id);
            ++inserts;
        } else if (what < 8) {
            // The two draws may give the same node, or a pivot inside the node's own subtree. Such
            // moves are refused with one of the two codes accepted below, and the tree check still
            // runs after them.
            const q_rec_t node = pick(), pivot = pick();
            const int rc = move(node, pivot, positions[rng() % 3]);
            if (rc == 0) {
                ++moves;
            } else {
                ASSERT_TRUE(rc == -4810 || rc == -4803) << "step " << step << " code " << rc;
            }
        } else {
            const q_rec_t node = pick();
            std::vector<q_rec_t> gone{node};
            // The descendants are collected before the removal, while the links to them still
            // exist. Gathering starts at the first child, so the node itself is put in the other
            // list.
            std::vector<q_rec_t> below;
            q_rec_t fc = 0;
            ASSERT_EQ(db.getChild(nullptr, tbl, schema, node, fc), 0);
            if (fc != 0) {
                ASSERT_EQ(db.GatherDescendant(nullptr, tbl, schema, fc, below), 0);
            }
            ASSERT_EQ(remove(node), 0) << "step " << step;
            gone.insert(gone.end(), below.begin(), below.end());
            for (q_rec_t g : gone) std::erase(live, g);
            ++deletes;
        }
        const std::string fault = check_xml_tree(db, tbl, schema);
        ASSERT_EQ(fault, "") << "after step " << step;
    }
    if (GetParam().indexes) {
        // The type and level indexes hold one term per node, the stored one.
        std::map<std::string, unsigned> types, levels;
        for (q_rec_t id : live) {
            std::string t = sec(id, "SYS.TYPE");
            // Index terms are in lower case while the section holds a capital: stored "L" is
            // looked up as "l".
            t[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
            ++types[t];
            ++levels[sec(id, "SYS.LEVEL")];
        }
        auto check = [&](const char* index, const std::map<std::string, unsigned>& want) {
            Q_IDXHandler idx;
            ASSERT_EQ(db.OpenIndex(tbl, schema, index, bt_compare_t(3), idx), 0);
            for (const auto& [term, n] : want) {
                postsize_t ps;
                bool exist = false;
                ASSERT_EQ(db.getPostSize(nullptr, idx, term, ps, exist), 0);
                EXPECT_EQ(exist ? ps.df : 0u, n) << index << " " << term;
            }
            // No stale postings of deleted or moved nodes under other terms.
            DBC* cursor = nullptr;
            ASSERT_EQ(db.CreateCursor(idx, &cursor), 0);
            DBT key = bdb::dbt_out(), data = bdb::dbt_out();
            std::size_t total = 0;
            // A fresh cursor starts at the first entry with DB_NEXT. The document count is in the
            // first four bytes of the data. A leftover posting under a level that no live node has
            // is missed by the lookups above, but raises this sum over the number of live nodes.
            while (cursor->get(cursor, &key, &data, DB_NEXT) == 0) {
                std::uint32_t df = 0;
                std::memcpy(&df, data.data, 4);
                total += df;
            }
            ASSERT_EQ(db.CloseCursor(cursor), 0);
            EXPECT_EQ(total, live.size()) << index;
            ASSERT_EQ(db.CloseIndex(idx), 0);
        };
        check("XTYPE", types);
        check("XLEVEL", levels);
    }
    // A seed that never reached one of the three kinds of edit would prove little, so each must
    // have succeeded at least once.
    EXPECT_GT(inserts, 0);
    EXPECT_GT(moves, 0);
    EXPECT_GT(deletes, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomEditTest,
                         ::testing::Values(RandomEditCase{1, false}, RandomEditCase{7, false},
                                           RandomEditCase{42, true}),
                         [](const ::testing::TestParamInfo<RandomEditCase>& i) {
                             return "Seed" + std::to_string(i.param.seed) + (i.param.indexes ? "Indexed" : "");
                         });
