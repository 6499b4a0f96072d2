// The node record, the emitted nodes, the section metadata and the term
// and highlight lists of a parse.
#include <gtest/gtest.h>

#include "query/MetaReru.h"
#include "support/query_fixture.h"

namespace {

using qp_test::Schema;

// The copy is taken before clear(), so its checks show that a node owns its strings and vectors:
// wiping n must leave the copy untouched. Terms and Stopword run in step, one flag for each term,
// so their order matters.
TEST(RureDavar, ClearedEqualsDefaultAndCopiesKeepTermOrder) {
    RureDavar n;
    n.NodeType = QNODE_OPERAND;
    n.OperandType = QOPERAND_RANGE;
    n.Distance = 4;
    n.SectionName = "s";
    n.Terms = {"a", "b", "c"};
    n.Stopword = {true, false, true};
    n.SetNum = 3;
    n.bUserQuery = true;
    n.bUserWeight = 2.5;
    n.VectorOption = VECTOR_OR;
    const RureDavar copy = n;
    EXPECT_EQ(copy.Terms, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(copy.Stopword, (std::vector<bool>{true, false, true}));
    n.clear();
    EXPECT_EQ(n, RureDavar());
    EXPECT_EQ(copy.SectionName, "s");
}

TEST(Emission, NodeFieldsByTokenAndMode) {
    QueryParser p;
    p.InitParser(nullptr, Schema());
    ASSERT_EQ(p.ParseQuery("title:apple pie", false), 0);
    ASSERT_EQ(p.queryNotation.size(), 3u);
    // Postfix order puts the two operands at 0 and 1 and their operator at 2. The second word
    // names no section, yet becomes an operand of its own, and the space turns into QOPERATOR_AND.
    for (int i : {0, 1}) {
        const RureDavar& n = p.queryNotation[static_cast<std::size_t>(i)];
        EXPECT_EQ(n.NodeType, QNODE_OPERAND);
        EXPECT_EQ(n.OperandType, QOPERAND_EQUAL);
        EXPECT_EQ(n.VectorOption, VECTOR_AND);
        EXPECT_EQ(n.Stopword, std::vector<bool>{false});
        EXPECT_FALSE(n.bUserQuery);
        EXPECT_EQ(n.bUserWeight, 0.0);
        EXPECT_EQ(n.OperatorType, QOPERATOR_UNDEF);
    }
    EXPECT_EQ(p.queryNotation[2].NodeType, QNODE_OPERATOR);
    EXPECT_EQ(p.queryNotation[2].OperatorType, QOPERATOR_AND);
    EXPECT_EQ(p.queryNotation[2].VectorOption, VECTOR_UNDEF);
    EXPECT_FALSE(p.mNeedLocationInfo);

    // One parser runs all the parses of this test and the checks index from the front, so
    // ParseQuery must replace the earlier notation. /W3 depends on word distance, so
    // mNeedLocationInfo turns true.
    ASSERT_EQ(p.ParseQuery("title:a /W3 title:b", false), 0);
    EXPECT_EQ(p.queryNotation[2].OperatorType, QOPERATOR_WITHIN);
    EXPECT_EQ(p.queryNotation[2].Distance, 3);
    EXPECT_TRUE(p.mNeedLocationInfo);

    ASSERT_EQ(p.ParseQuery("title:app* a%b", false), 0);
    EXPECT_EQ(p.queryNotation[0].OperandType, QOPERAND_CONTAIN);
    EXPECT_EQ(p.queryNotation[1].OperandType, QOPERAND_LIKE);
    ASSERT_EQ(p.ParseQuery("year:2000~2010", false), 0);
    EXPECT_EQ(p.queryNotation[0].OperandType, QOPERAND_RANGE);
    // A range is one operand with two bounds, hence two flags.
    EXPECT_EQ(p.queryNotation[0].Stopword, (std::vector<bool>{false, false}));
    ASSERT_EQ(p.ParseQuery("price<=100", false), 0);
    EXPECT_EQ(p.queryNotation[0].OperandType, QOPERAND_LESSEQUAL);

    // vector mode: one operand, every value a term, the stop word marked
    p.SetQueryModeByVector();
    p.SetOperatorForSpace(TY_OR);
    // One wildcard sets the type of the whole node: only app* has a star, yet the operand holding
    // all three terms is QOPERAND_CONTAIN.
    ASSERT_EQ(p.ParseQuery("title:the app* pie", false), 0);
    ASSERT_EQ(p.queryNotation.size(), 1u);
    EXPECT_EQ(p.queryNotation[0].Terms, (std::vector<std::string>{"the", "app*", "pie"}));
    EXPECT_EQ(p.queryNotation[0].Stopword, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(p.queryNotation[0].OperandType, QOPERAND_CONTAIN);
    EXPECT_EQ(p.queryNotation[0].VectorOption, VECTOR_OR);
    EXPECT_TRUE(p.mNeedLocationInfo);
    // Of the space operators tried here, TY_OR alone gives VECTOR_OR; these four end as
    // VECTOR_AND.
    for (TY_TOKENTYPE t : {TY_AND, TY_NOT, TY_WITHIN, TY_NEAR}) {
        p.SetOperatorForSpace(t);
        ASSERT_EQ(p.ParseQuery("title:pie", false), 0);
        EXPECT_EQ(p.queryNotation[0].VectorOption, VECTOR_AND);
    }
}

TEST(MetaReru, LookupsAndIndexTypeCodes) {
    Q_TABLE_SCHEMA s = Schema();
    // A virtual section that reuses a basic section's name must not hide it: title still gives
    // QP_SEC_BASIC and 104, not the 105 of INDEX_BY_CHAR.
    s.VS.push_back(
        Virtual_Section("title", "", "INDEX_BY_CHAR", "", "", false, false, false, false, false, -1, -1, {"body"}));
    MetaReru m(nullptr, s);
    MetaSection ms;
    ASSERT_EQ(m.GetMetaSection("title", ms), 0);
    EXPECT_EQ(ms.secType, QP_SEC_BASIC);
    EXPECT_EQ(ms.idxType, 104);
    ASSERT_EQ(m.GetMetaSection("all", ms), 0);
    EXPECT_EQ(ms.secType, QP_SEC_VIRTUAL);
    EXPECT_EQ(ms.idxType, 112);
    EXPECT_EQ(ms.srcSecName, (std::vector<std::string>{"title", "body"}));
    ASSERT_EQ(m.GetMetaSection("U", ms), 0);
    EXPECT_EQ(ms.secType, QP_SEC_UNION);
    EXPECT_EQ(ms.idxType, 0);
    // Names are case sensitive. ms still holds the union from the lookup above, so QP_SEC_UNDEF
    // shows that a failed lookup resets the type.
    EXPECT_EQ(m.GetMetaSection("Title", ms), -1);
    EXPECT_EQ(ms.secType, QP_SEC_UNDEF);
    ASSERT_EQ(m.GetMetaSection("counted", ms), 0);
    EXPECT_EQ(ms.idxType, 120);

    const std::pair<const char*, int> codes[] = {
        {"DO_NOT_INDEX", 101},   {"INDEX_AS_IS", 102},       {"INDEX_AS_NUMERIC", 103},
        {"INDEX_BY_TOKEN", 104}, {"INDEX_BY_CHAR", 105},     {"INDEX_BY_MA", 106},
        {"INDEX_AS_IS_MA", 107}, {"INDEX_BY_MIX_CHAR", 112}, {"INDEX_BY_MIX_MA", 113},
        {"INDEX_DNA", 116},      {"INDEX_TRDNA", 117},       {"INDEX_PROTEIN", 118},
        {"INDEX_AS_COUNT", 120}, {"index_by_ma", 120},       {"", 120}};
    // A name that matches nothing, such as lower-case index_by_ma, also returns 0 and gives 120,
    // the code of INDEX_AS_COUNT, so the return value does not tell known names from unknown ones.
    for (const auto& [text, code] : codes) {
        unsigned char c = 0;
        EXPECT_EQ(MetaReru::str2IndexerType(text, c), 0);
        EXPECT_EQ(c, code) << text;
    }

    EXPECT_TRUE(m.IsStopword("title", "the"));
    EXPECT_FALSE(m.IsStopword("title", "them"));
    EXPECT_FALSE(m.IsStopword("body", "the"));  // stop-word removal off
    // An unknown section answers true, so true alone does not prove that the word is on a stop
    // list.
    EXPECT_TRUE(m.IsStopword("nosuch", "x"));
    int f = 0;
    EXPECT_EQ(m.GetTermFrequency("title", "x", f), 0);
    EXPECT_EQ(f, 1);
}

std::vector<std::string> Entries(const std::vector<section_t>& list) {
    std::vector<std::string> out;
    for (const section_t& s : list) out.push_back(s.secName + ":" + s.secVal);
    return out;
}

std::vector<std::string> Highlights(const std::vector<high_section_t>& list) {
    std::vector<std::string> out;
    for (const high_section_t& h : list)
        out.push_back(h.secName + ":" + h.secVal + "/" + std::to_string(h.idxType) + (h.useHanjaToHangul ? "h" : ""));
    return out;
}

TEST(TermLists, AllPureStopAndHighlightTerms) {
    using V = std::vector<std::string>;
    QueryParser p;
    p.InitParser(nullptr, Schema());
    // Values reach the lists in lower case and without their stars, so App* becomes app, and the
    // repeated apple is listed once. mAllTerms keeps the stop word, mStopWords and mPureTerms
    // divide it between them, and highlights follow the pure terms.
    ASSERT_EQ(p.ParseQuery("title:the & title:App* & title:\"*x*\" & chars:abc & title:apple & title:apple", true), 0);
    EXPECT_EQ(Entries(p.mAllTerms), (V{"title:the", "title:app", "title:x", "chars:abc", "title:apple"}));
    EXPECT_EQ(Entries(p.mStopWords), (V{"title:the"}));
    EXPECT_EQ(Entries(p.mPureTerms), (V{"title:app", "title:x", "chars:abc", "title:apple"}));
    EXPECT_EQ(Highlights(p.mHighTerms), (V{"title:app/104", "title:x/104", "chars:abc/105", "title:apple/104"}));

    // a virtual section highlights its sources; a mixed index type wins
    p.InitParser(nullptr, Schema());
    // On its own title has type 104, but all has 112 and title among its sources, so the shared
    // entry ends as 112. The reversed query below must give the same list.
    ASSERT_EQ(p.ParseQuery("title:x | all:x", true), 0);
    EXPECT_EQ(Highlights(p.mHighTerms), (V{"title:x/112", "body:x/112"}));
    p.InitParser(nullptr, Schema());
    ASSERT_EQ(p.ParseQuery("all:x | title:x", true), 0);
    EXPECT_EQ(Highlights(p.mHighTerms), (V{"title:x/112", "body:x/112"}));
    // a union section is spread before the lists are made
    p.InitParser(nullptr, Schema());
    // The copies of a union keep the type of their own section, 104, unlike the sources of a
    // virtual section, which take 112.
    ASSERT_EQ(p.ParseQuery("U:w", true), 0);
    EXPECT_EQ(Highlights(p.mHighTerms), (V{"title:w/104", "body:w/104"}));
}

}  // namespace
