// Reading, advancing, listing and setting table sequences.
#include <gtest/gtest.h>

#include "support/redo_fixture.h"
#include "varivuz/engine_state.h"

using engine_test::RedoTest;

namespace {

class RedoSequence : public RedoTest {};

using Groups = std::vector<RedoSequenceGroup_t>;

// Flattens a group into name and value pairs so that names, values and order are checked in one
// comparison.
std::vector<std::pair<std::string, std::uint32_t>> list(const RedoSequenceGroup_t& g) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    for (const RedoSequence_t& s : g.m_sequenceList) out.emplace_back(s.m_sequenceName, s.m_sequenceValue);
    return out;
}

TEST_F(RedoSequence, SequenceReadWithIncrementAnswersTheOldValue) {
    ASSERT_EQ(redo.SetSequence("BOOK", "S", 41), 0);
    Groups g;
    // Answers 41 and stores 42. The two plain reads after it both give 42, so reading without the
    // increment changes nothing.
    ASSERT_EQ(redo.GetSequence("BOOK", "S", true, g), 0);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].m_tableName, "BOOK");
    EXPECT_EQ(list(g[0]), (std::vector<std::pair<std::string, std::uint32_t>>{{"S", 41}}));
    ASSERT_EQ(redo.GetSequence("BOOK", "S", false, g), 0);
    ASSERT_EQ(redo.GetSequence("BOOK", "S", false, g), 0);
    ASSERT_EQ(g.size(), 3u);  // every call appends its own group
    EXPECT_EQ(g[1].m_sequenceList.at(0).m_sequenceValue, 42u);
    EXPECT_EQ(g[2].m_sequenceList.at(0).m_sequenceValue, 42u);

    ASSERT_EQ(redo.SetSequence("BOOK", "A", 7), 0);
    ASSERT_EQ(redo.SetSequence("BOOK", "S", 3), 0);  // overwritten
    // Needed because calls append: the old groups would otherwise stay in front of the new one.
    g.clear();
    // An empty name lists all sequences of the table in name order: A comes before S although S
    // was set first.
    ASSERT_EQ(redo.GetSequence("BOOK", "", false, g), 0);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(list(g[0]), (std::vector<std::pair<std::string, std::uint32_t>>{{"A", 7}, {"S", 3}}));
}

TEST_F(RedoSequence, SequenceRefusals) {
    ASSERT_EQ(redo.SetSequence("BOOK", "S", 5), 0);
    EXPECT_EQ(redo.SetSequence("BOOK", "T", 0), -4035);
    Groups g;
    EXPECT_EQ(redo.GetSequence("BOOK", "T", false, g), -4400);  // nothing was stored
    // An increment needs one table and one named sequence; an empty name or the all-tables name is
    // refused with -2510.
    EXPECT_EQ(redo.GetSequence("BOOK", "", true, g), -2510);
    EXPECT_EQ(redo.GetSequence("_QUARVEL_ALL_TABLES_", "", true, g), -2510);
    EXPECT_EQ(redo.GetSequence("_QUARVEL_ALL_TABLES_", "S", true, g), -2510);
    EXPECT_EQ(redo.GetSequence("NONE", "S", false, g), -2102);
    EXPECT_EQ(redo.SetSequence("NONE", "S", 1), -2102);
    // None of the refused calls appended a group, not even an empty one.
    EXPECT_TRUE(g.empty());

    // The tree store's node-id counter is neither set nor advanced.
    EXPECT_EQ(redo.SetSequence("BOOK", "QUARVEL_SEQUENCE", 9), -4035);
    EXPECT_EQ(redo.GetSequence("BOOK", "QUARVEL_SEQUENCE", true, g), -4036);
    // A plain read answers as for a sequence that does not exist.
    EXPECT_EQ(redo.GetSequence("BOOK", "QUARVEL_SEQUENCE", false, g), -4400);
}

TEST_F(RedoSequence, AllTablesGiveOneGroupPerTableEmptyOnesToo) {
    ASSERT_EQ(redo.SetSequence("PAPER", "P", 2), 0);
    ASSERT_EQ(redo.SetSequence("PAPER", "Q", 3), 0);
    Groups g;
    ASSERT_EQ(redo.GetSequence("_QUARVEL_ALL_TABLES_", "", false, g), 0);
    // One group for each table, in the order BOOK, PAPER, NOTE, so a caller can tell an empty
    // table from a missing one.
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].m_tableName, "BOOK");
    EXPECT_TRUE(g[0].m_sequenceList.empty());
    EXPECT_EQ(g[1].m_tableName, "PAPER");
    EXPECT_EQ(list(g[1]), (std::vector<std::pair<std::string, std::uint32_t>>{{"P", 2}, {"Q", 3}}));
    EXPECT_EQ(g[2].m_tableName, "NOTE");
    EXPECT_TRUE(g[2].m_sequenceList.empty());
}

// The server's volume runs with transactions: a set commits its own, a
// refused one is aborted and leaves the stored value.
TEST(RedoSequenceLogging, SetsCommitOrAbortTheirTransaction) {
    engine_test::EngineVolume vol(engine_test::kRedoSchemas, true);
    ASSERT_EQ(vol.status(), 0);
    ASSERT_TRUE(vol.rm().QDBH.logging);
    VadeZuvido reg(vol.rm());
    // Sets the engine's global pointers for this test and clears them even when an ASSERT returns
    // early. It is declared after the objects it points to and before redo, so the pointers
    // outlive redo but are cleared before the registry and volume are destroyed.
    struct Globals {
        Globals(VadeZuvido& r, Reru& t) { tablesInfo = &r, rm = &t; }
        ~Globals() { tablesInfo = nullptr, rm = nullptr; }
    } globals(reg, vol.rm());
    Redo redo;
    ASSERT_EQ(redo.SetSequence("BOOK", "S", 5), 0);
    EXPECT_EQ(redo.SetSequence("BOOK", "S", 0), -4035);
    Groups g;
    // Reads 5, so the refused 0 left no trace. The increment made here is kept too, as the next
    // read gives 6.
    ASSERT_EQ(redo.GetSequence("BOOK", "S", true, g), 0);
    ASSERT_EQ(redo.GetSequence("BOOK", "S", false, g), 0);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].m_sequenceList.at(0).m_sequenceValue, 5u);
    EXPECT_EQ(g[1].m_sequenceList.at(0).m_sequenceValue, 6u);
}

}  // namespace
