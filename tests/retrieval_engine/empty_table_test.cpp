// Retrieval over a table that has never held a document: its section
// indexes have no files yet and read as holding no terms, through the
// posting reader and through the plain, multiple and foreign-key retrievals.
#include <gtest/gtest.h>

#include "support/query_nodes.h"
#include "support/redo_fixture.h"
#include "varivuz/RedoPostInfo.h"

using engine_test::RedoTest;

namespace {

// BOOK holds one document; PAPER (same schema) and NOTE never held one.
class EmptyTable : public RedoTest {
protected:
    // The base SetUp has to run first, because it prepares the engine that add() writes to. Only
    // BOOK gets a document, so PAPER and NOTE stay without index files, and every expected count
    // of 1 below comes from this one "apple".
    void SetUp() override {
        RedoTest::SetUp();
        add("BOOK", {{"ID", "1"}, {"TI", "apple"}, {"N", "5"}});
    }
};

// Each row is run with and without locations. BOOK holds "apple" and N = 5, but the reader is
// given PAPER's handle, so a hit would mean that postings of another table had been read.
TEST_F(EmptyTable, ReaderAnswersNoTermsForEveryOperand) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    ASSERT_EQ(reg->FindTable("PAPER", table, schema), 0);
    struct Case {
        int cType;
        const char* section;
        const char* key;
        rel_op_t rel;
        const char* key2;
    } cases[] = {{0, "TI", "apple", rel_op_t(9), ""},
                 {1, "TI", "app", rel_op_t(9), ""},
                 {2, "N", "3", rel_op_t(2), ""},
                 {2, "N", "1", rel_op_t(5), "9"}};
    for (const Case& c : cases) {
        for (bool loc : {false, true}) {
            REDOPostInfo_t p;
            // Starting at 7 makes the later check for 0 prove that the reader wrote the count, not
            // that it was left untouched.
            p.m_totalDF = 7;
            RedoPostInfo reader(false);
            EXPECT_EQ(reader.GetPostInfo(table, schema, c.cType, c.section, c.key, p, c.rel, loc, c.key2), 0)
                << c.cType << ' ' << c.section;
            EXPECT_EQ(p.m_totalDF, 0u);
            EXPECT_EQ(p.m_TID, table.ID);
            // The buffers are released by hand at the end of each pass, since the next pass
            // declares a new p.
            p.releaseBuffers();
        }
    }
    RedoPostInfo reader(false);
    unsigned df = 9;
    EXPECT_EQ(reader.GetTermDF(table, schema, 0, "TI", "apple", df), 0);
    EXPECT_EQ(df, 0u);
    // Over several tables the count is a sum: 1 from BOOK plus 0 from each empty table. An empty
    // table must neither fail the call nor reset the sum.
    EXPECT_EQ(reader.GetTermDF({"BOOK", "PAPER", "NOTE"}, 0, "TI", "apple", df), 0);
    EXPECT_EQ(df, 1u);
    // A section that is not indexed still fails.
    REDOPostInfo_t p;
    EXPECT_NE(reader.GetPostInfo(table, schema, 0, "V", "apple", p, rel_op_t(9), false, ""), 0);
}

TEST_F(EmptyTable, RetrievalsGiveNoHitsNotAnError) {
    const std::vector<RureDavar> nodes{engine_test::term("TI", "apple")};
    // Each model runs over one empty table and then over two, so joining two empty results is
    // covered as well as reading one.
    for (int model : {0, 1, 2, 3}) {
        for (const std::vector<std::string>& tables :
             {std::vector<std::string>{"PAPER"}, std::vector<std::string>{"NOTE", "PAPER"}}) {
            ZEZORerevoVuri_v r;
            EXPECT_EQ(redo.IR(model, tables, nodes, "apple", "apple", {}, {}, 0, 0, 0, 0, false, r, false, false,
                              REDOFirstPage_t(), false),
                      0)
                << model;
            EXPECT_EQ(r.m_totalDF, 0u) << model;
        }
        ZEZORerevoVuri_v mixed;
        ASSERT_EQ(redo.IR(model, {"BOOK", "PAPER", "NOTE"}, nodes, "apple", "apple", {}, {}, 0, 0, 0, 0, false, mixed,
                          false, false, REDOFirstPage_t(), false),
                  0)
            << model;
        EXPECT_EQ(mixed.m_totalDF, 1u) << model;
    }

    // The counts {1, 2} divide the three tables in order: BOOK alone, then PAPER with NOTE. The
    // groups therefore hold 1 and 0 hits, and the empty group still has its place in the result.
    std::vector<ZEZORerevoVuri_v> groups;
    ASSERT_EQ(
        redo.MIR(0, {"BOOK", "PAPER", "NOTE"}, {1, 2}, nodes, "apple", "apple", {}, {}, 0, 0, 0, 0, false, groups), 0);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].m_totalDF, 1u);
    EXPECT_EQ(groups[1].m_totalDF, 0u);

    // The ID of BOOK's document 1 is looked up among PAPER's IDs. There are none, so the call
    // succeeds with a total of 0.
    ZEZORerevoVuri_v byKey;
    EXPECT_EQ(redo.MultiSchemaRetrieval(tid("BOOK"), 1, "ID", {"PAPER"}, "ID", 0, false, byKey), 0);
    EXPECT_EQ(byKey.m_totalDF, 0u);
}

}  // namespace
