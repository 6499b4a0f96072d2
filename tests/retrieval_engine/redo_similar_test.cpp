// Similar-document retrieval: the choice of a section's query terms, the
// query of a stored document or of given sections, and the searches with
// their result-set cache, over morphologically indexed sections.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "common/shipped_dictionaries.h"
#include "support/query_nodes.h"
#include "support/redo_fixture.h"
#include "varivuz/similar_terms.h"
#include "varivuz/word_lists.h"

using engine_test::RedoTest;
using engine_test::ShippedDictionaryRedoTest;

namespace {

// Checks similar-document search from the bottom up. First come the counting and choosing of
// terms, then IndexingDocument, which turns a stored document or given sections into query nodes,
// and last SIR and USIR, which run such queries and keep the result sets for reuse. The keyword
// weights in reg are state shared between calls: building a query fills them, so the tests clear
// them between steps and read an empty map as a sign that no analysis took place. Tests that call
// IndexingDocument directly set m_totalTableSize beforehand.
TEST(SimilarTerms, CountingKeepsTheFirstPosition) {
    REDOPosting_t terms;
    similar_terms::count(terms, "TI", "apple", 7, 1, true);
    similar_terms::count(terms, "TI", "apple", 9, 1, true);
    // Kind 100 is the highest that is still counted, so "apple" reaches a frequency of 3 from
    // words 7, 9 and 12 while its position stays at 7.
    similar_terms::count(terms, "TI", "apple", 12, 100, true);
    similar_terms::count(terms, "TI", "odd", 3, 101, true);  // kinds beyond 1..100 do not enter
    similar_terms::count(terms, "TI", "none", 3, 0, true);
    // With false as the last argument the term is counted but gets no position entry.
    similar_terms::count(terms, "TI", "bare", 4, 5, false);
    ASSERT_EQ(terms.size(), 2u);
    const REDOPost_t& apple = terms.at("apple");
    EXPECT_EQ(apple.TermFreq, 3);
    EXPECT_EQ(apple.SectionName, "TI");
    ASSERT_EQ(apple.WordNumList.size(), 1u);
    EXPECT_EQ(apple.WordNumList[0].wordNum, 7);
    EXPECT_EQ(apple.WordNumList[0].psgNum, 1);
    EXPECT_TRUE(terms.at("bare").WordNumList.empty());
}

// n candidates t0..t(n-1) of weights n..1, far apart but for the two
// lightest, which stand at the given word numbers (kind `kind`).
struct Candidates {
    std::vector<REDOPostRank_t> list;
    REDOPosting_t terms;
    Candidates(int n, int wordA, int wordB, int kind = 1) {
        for (int i = 0; i < n; ++i) {
            const std::string t = "t" + std::to_string(i);
            // Weights fall from n for t0 to 1 for the last, so a candidate's number tells its rank
            // before any bonus.
            list.push_back({t, "TI", static_cast<double>(n - i)});
            // The other candidates stand ten words apart from 100 upwards (100, 110, 120 and so
            // on), so no two of them are neighbours and only wordA and wordB can bring a bonus.
            const int word = i == n - 2 ? wordA : i == n - 1 ? wordB : 100 + 10 * i;
            similar_terms::count(terms, "TI", t, word, i >= n - 2 ? kind : 1, true);
        }
    }
    // The weights are the numbers 1 to n, whose mean is (n + 1) / 2: 8.5 for 16 candidates.
    double mean() const { return (list.size() + 1) / 2.0; }
};

// Drops the order and keeps only which terms are among the leading 15 and with what weight, since
// the bonus shows itself in who enters and who falls out.
std::map<std::string, double> first15(const std::vector<REDOPostRank_t>& chosen) {
    std::map<std::string, double> out;
    for (std::size_t i = 0; i < 15 && i < chosen.size(); ++i) out[chosen[i].Key] = chosen[i].Weight;
    return out;
}

TEST(SimilarTerms, AdjacencyBonus) {
    // Exactly 15: no bonus, all in falling weight.
    Candidates fifteen(15, 7, 8);
    const std::vector<REDOPostRank_t> c15 = similar_terms::choose(fifteen.list, fifteen.terms);
    ASSERT_EQ(c15.size(), 15u);
    // t13 and t14 stand at words 7 and 8, so they are neighbours, yet they keep their weights 2
    // and 1. The bonus needs more than 15 candidates.
    for (std::size_t i = 0; i < c15.size(); ++i) {
        EXPECT_EQ(c15[i].Key, "t" + std::to_string(i));
        EXPECT_EQ(c15[i].Weight, 15.0 - i);
    }

    // Each case places the two lightest of 16 candidates, t14 with weight 2 and t15 with weight 1.
    // Without a bonus t15 is the one left out of the leading 15.
    struct Case {
        const char* what;
        int wordA, wordB, kind;
        bool bonus;
    } cases[] = {{"words 7 and 8", 7, 8, 1, true},
                 {"words 8 and 7, whichever stands first", 8, 7, 1, true},
                 {"words 7 and 9", 7, 9, 1, false},
                 {"kind 100 takes no part", 7, 8, 100, false}};
    for (const Case& c : cases) {
        Candidates sixteen(16, c.wordA, c.wordB, c.kind);
        std::vector<REDOPostRank_t> shuffled = sixteen.list;
        // The candidates are handed over lightest first, so the result cannot depend on the input
        // being sorted already.
        std::reverse(shuffled.begin(), shuffled.end());
        const std::map<std::string, double> top = first15(similar_terms::choose(shuffled, sixteen.terms));
        ASSERT_EQ(top.size(), 15u) << c.what;
        if (c.bonus) {
            // Both gain the mean (8.5) once and the weight-3 term drops out.
            EXPECT_EQ(top.at("t14"), 2.0 + sixteen.mean()) << c.what;
            // 1 + 8.5 = 9.5 for t15 and 10.5 for t14 lift both well above t13, which stays at 3
            // and becomes the sixteenth.
            EXPECT_EQ(top.at("t15"), 1.0 + sixteen.mean()) << c.what;
            EXPECT_EQ(top.count("t13"), 0u) << c.what;
        } else {
            EXPECT_EQ(top.count("t15"), 0u) << c.what;
            EXPECT_EQ(top.at("t14"), 2.0) << c.what;
        }
    }

    // No more than 70 candidates are kept.
    Candidates many(80, 1, 5);
    EXPECT_EQ(similar_terms::choose(many.list, many.terms).size(), 70u);
}

class SimilarDocuments : public ShippedDictionaryRedoTest<0x48000000> {
protected:
    // Document 1 is the model. In TI, document 2 shares "retrieval engine" with it and document 3
    // "database", while document 4 shares nothing and must stay out of its results. RAW is not
    // indexed and holds only very short words, for the cases without usable terms.
    void SetUp() override {
        RedoTest::SetUp();
        ASSERT_EQ(vol.apply("<CreateTableSchema name=\"sim\" use-aux-db=\"no\">"
                            "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_MA\"/>"
                            "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_MA\"/>"
                            "<BasicSection name=\"RAW\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
                            "</CreateTableSchema>"
                            "<CreateTable table-name=\"SIM\" with-schema=\"sim\"/>"),
                  0);
        add("SIM", {{"TI", "retrieval engine database"}, {"BODY", "korean morphology"}, {"RAW", "a of"}});
        add("SIM", {{"TI", "retrieval engine"}, {"BODY", "grammar"}});
        add("SIM", {{"TI", "database tuning"}, {"BODY", "korean"}});
        add("SIM", {{"TI", "gardening"}, {"BODY", "flowers"}});
        sim = tid("SIM");
    }
    // Keeps the document ids alone, without order or weight. That is enough here because every
    // search runs over the single table SIM.
    std::set<unsigned> hits(q_rec_t set) {
        unsigned estimated = 0;
        std::vector<set_post_t> read;
        EXPECT_EQ(sets->Set_read(set, estimated, read), 0);
        std::set<unsigned> dids;
        for (const set_post_t& h : read) dids.insert(h.DID);
        return dids;
    }
    short sim = 0;
    const std::vector<std::string> tables{"SIM"};
};

TEST_F(SimilarDocuments, QueryOfAStoredDocument) {
    // Starts with one leftover entry, so that a size of 2 after the call proves the list was
    // emptied before it was filled.
    std::vector<high_section_t> highs{high_section_t()};
    std::vector<RureDavar> nodes;
    // The number of documents in SIM, set by hand because the query builder is called directly
    // here.
    redo.m_totalTableSize = 4;
    ASSERT_EQ(redo.IndexingDocument(sim, 1, tables, {"TI", "BODY"}, highs, nodes), 0);
    ASSERT_EQ(nodes.size(), 2u);
    ASSERT_EQ(highs.size(), 2u);  // cleared first
    EXPECT_EQ(nodes[0].NodeType, QNODE_OPERAND);
    EXPECT_EQ(nodes[0].OperandType, QOPERAND_EQUAL);
    EXPECT_EQ(nodes[0].SectionName, "TI");
    // Compared as sets, because the order of the terms follows their weights, which this test does
    // not fix.
    EXPECT_EQ(std::set<std::string>(nodes[0].Terms.begin(), nodes[0].Terms.end()),
              (std::set<std::string>{"retrieval", "engine", "database"}));
    EXPECT_EQ(nodes[0].Stopword, std::vector<bool>(3, false));
    EXPECT_EQ(highs[0].secName, "TI");
    EXPECT_EQ(highs[0].idxType, IDX_DO_NOT_INDEX);
    std::string joined;
    for (const std::string& t : nodes[0].Terms) joined += t + " ";
    // Here the order does count: the highlight text is the node's terms in the node's own order,
    // each followed by a blank.
    EXPECT_EQ(highs[0].secVal, joined);
    // The leading terms became keyword weights.
    EXPECT_EQ(reg->m_userKeywordWeight.count("TIretrieval"), 1u);
    // The map key is the section name and the term joined without a separator.
    EXPECT_EQ(reg->m_userKeywordWeight.count("BODYkorean"), 1u);

    // Each case departs from a valid request in one point, so the return code can be traced to it:
    // document 0, a section without terms, no tables, no sections, an unknown section, an unknown
    // table id. In the second case TI would yield terms, but RAW still fails the whole query.
    struct Case {
        short tid;
        q_rec_t did;
        std::vector<std::string> tables, sections;
        int rc;
    } cases[] = {
        {sim, 0, tables, {"TI"}, -2404},   {sim, 1, tables, {"TI", "RAW"}, -2501},  // RAW's words are all too short
        {sim, 1, {}, {"TI"}, -2100},       {sim, 1, tables, {}, -2207},
        {sim, 1, tables, {"NOPE"}, -2206}, {99, 1, tables, {"TI"}, -2102}};
    for (const Case& c : cases) {
        std::vector<RureDavar> none;
        EXPECT_EQ(redo.IndexingDocument(c.tid, c.did, c.tables, c.sections, highs, none), c.rc) << c.did;
    }
}

TEST_F(SimilarDocuments, QueryOfGivenSections) {
    std::vector<high_section_t> highs;
    std::vector<RureDavar> nodes;
    redo.m_totalTableSize = 4;
    // An empty value is skipped; a section whose analysis yields no term
    // ends the query as it stands: the later sections are not analysed and
    // no keyword weights are handed on.
    reg->ClearUserKeywordWeight();
    // The empty string and the blank string are treated differently. The first is passed over and
    // TI is still analysed; the second stops the loop, so "korean" never becomes a node although
    // the call returns 0.
    ASSERT_EQ(redo.IndexingDocument({{"BODY", ""}, {"TI", "database engine"}, {"TI", "  "}, {"BODY", "korean"}}, tables,
                                    highs, nodes),
              0);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(std::set<std::string>(nodes[0].Terms.begin(), nodes[0].Terms.end()),
              (std::set<std::string>{"database", "engine"}));
    EXPECT_TRUE(reg->m_userKeywordWeight.empty());
    // Emptied by hand, so that the count below belongs to the next call alone.
    nodes.clear();
    ASSERT_EQ(redo.IndexingDocument({{"TI", "database engine"}, {"BODY", "korean"}}, tables, highs, nodes), 0);
    EXPECT_EQ(nodes.size(), 2u);
    EXPECT_EQ(reg->m_userKeywordWeight.count("BODYkorean"), 1u);
    // A first section without terms: 0, no node.
    std::vector<RureDavar> none;
    EXPECT_EQ(redo.IndexingDocument({{"TI", "  "}, {"TI", "database"}}, tables, highs, none), 0);
    EXPECT_TRUE(none.empty());
    // A section without an index fails every term's count: no node.
    nodes.clear();
    // Unlike a blank value, a section whose terms all fail to count does not stop the query: the
    // TI section after it still gives its node.
    ASSERT_EQ(redo.IndexingDocument({{"RAW", "unindexed phrases"}, {"TI", "database"}}, tables, highs, nodes), 0);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].SectionName, "TI");
    // Every term dropped (a verb and an adverb): -2501, as for a stored
    // document.
    EXPECT_EQ(redo.IndexingDocument({{"TI", "database"}, {"TI", "먹다 매우"}}, tables, highs, none), -2501);
    // A section without a name gives the same code as an empty section list.
    EXPECT_EQ(redo.IndexingDocument({{"TI", "x"}, {"", "engine"}}, tables, highs, none), -2207);
    EXPECT_EQ(redo.IndexingDocument({}, tables, highs, none), -2207);
    EXPECT_EQ(redo.IndexingDocument({{"TI", "engine"}}, {}, highs, none), -2100);
}

TEST_F(SimilarDocuments, StoredDocumentSearchAndItsCache) {
    q_rec_t set = 0;
    std::uint32_t total = 0, estimated = 0;
    // SIM is named twice here and once in the repeated request below, and both must reach the same
    // set, so a repeated table makes no difference to the stored key.
    ASSERT_EQ(redo.SIR(sim, 1, {"SIM", "SIM"}, {"TI"}, 0.0, set, total, estimated, 0), 0);
    ASSERT_NE(set, 0u);
    // Document 2 shares two title terms with the model and document 3 one; document 4 shares none.
    EXPECT_EQ(hits(set), (std::set<unsigned>{2, 3}));  // the model itself left out
    EXPECT_EQ(total, 2u);

    // The same request: the stored set, without analysis.
    reg->ClearUserKeywordWeight();
    q_rec_t again = 0;
    ASSERT_EQ(redo.SIR(sim, 1, {"SIM"}, {"TI"}, 0.0, again, total, estimated, 0), 0);
    EXPECT_EQ(again, set);
    // An analysis would have filled the map that was cleared just before, as the query tests above
    // show, so an empty map means the answer came from the stored set.
    EXPECT_TRUE(reg->m_userKeywordWeight.empty());
    // Other sections, or an old set, make another set.
    reg->ClearUserKeywordWeight();
    q_rec_t other = 0;
    // The section list is part of the key, so adding BODY cannot be answered with the set made for
    // TI.
    ASSERT_EQ(redo.SIR(sim, 1, {"SIM"}, {"TI", "BODY"}, 0.0, other, total, estimated, 0), 0);
    EXPECT_NE(other, set);
    reg->ClearUserKeywordWeight();
    EXPECT_EQ(redo.SIR(sim, 1, {"SIM"}, {}, 0.0, other, total, estimated, 0), -2207);
    EXPECT_EQ(redo.SIR(sim, 1, {}, {"TI"}, 0.0, other, total, estimated, 0), -2100);
    EXPECT_EQ(redo.SIR(sim, 0, {"SIM"}, {"TI"}, 0.0, other, total, estimated, 0), -2404);
}

TEST_F(SimilarDocuments, GivenSectionsAndUserProfileSearches) {
    q_rec_t set = 0;
    std::uint32_t total = 0, estimated = 0;
    const std::vector<section_t> model{{"TI", "database engine"}};
    ASSERT_EQ(redo.SIR(model, tables, 0.0, set, total, estimated, 0), 0);
    // Given sections belong to no stored document, so nothing is left out and document 1 is found
    // as well, unlike in the search by stored document.
    EXPECT_EQ(hits(set), (std::set<unsigned>{1, 2, 3}));
    reg->ClearUserKeywordWeight();
    q_rec_t again = 0;
    ASSERT_EQ(redo.SIR(model, tables, 0.0, again, total, estimated, 0), 0);
    EXPECT_EQ(again, set);
    // Sections and tables are both missing, and the code differs from the -2100 of missing tables
    // alone, so the sections are checked first. It is also not the -2207 that IndexingDocument
    // gives for an empty list.
    EXPECT_EQ(redo.SIR(std::vector<section_t>{}, {}, 0.0, again, total, estimated, 0), -2201);
    EXPECT_EQ(redo.SIR(model, {}, 0.0, again, total, estimated, 0), -2100);

    reg->ClearUserKeywordWeight();
    const std::vector<RureDavar> profile{engine_test::term("TI", "gardening")};
    q_rec_t user = 0;
    // A user profile arrives as finished nodes together with its text; repeating both below
    // returns the same set.
    ASSERT_EQ(redo.USIR(profile, "TI:gardening", tables, 0.0, user, total, estimated, 0), 0);
    EXPECT_EQ(hits(user), (std::set<unsigned>{4}));
    q_rec_t userAgain = 0;
    ASSERT_EQ(redo.USIR(profile, "TI:gardening", tables, 0.0, userAgain, total, estimated, 0), 0);
    EXPECT_EQ(userAgain, user);
    EXPECT_EQ(redo.USIR(profile, "TI:gardening", {}, 0.0, userAgain, total, estimated, 0), -2100);
}

// A Korean model document in a token-indexed section: the analyser reads
// some verb forms as compound nouns (열면 as 열 + 면, 구할 as 구 + 할), which
// the verb list keeps out of the query.
class KoreanSimilarDocuments : public ShippedDictionaryRedoTest<0x4C000000> {
protected:
    // Document 1 is the model and mixes nouns with the verb forms in question. Document 2 holds
    // just the three nouns that the test expects in the query.
    void SetUp() override {
        RedoTest::SetUp();
        ASSERT_EQ(vol.apply("<CreateTableSchema name=\"ko\" use-aux-db=\"no\">"
                            "<BasicSection name=\"TK\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
                            "</CreateTableSchema>"
                            "<CreateTable table-name=\"KO\" with-schema=\"ko\"/>"),
                  0);
        add("KO", {{"TK", "파일을 열면 문서가 열려 있습니다. 표를 두면 값을 구할 수 있다. "
                          "데이터베이스를 다시 설치했습니다."}});
        add("KO", {{"TK", "문서 파일 데이터베이스"}});
    }
};

TEST_F(KoreanSimilarDocuments, NoVerbOrAdverbFormAmongTheTerms) {
    std::vector<high_section_t> highs;
    std::vector<RureDavar> nodes;
    // The number of documents in KO.
    redo.m_totalTableSize = 2;
    ASSERT_EQ(redo.IndexingDocument(tid("KO"), 1, {"KO"}, {"TK"}, highs, nodes), 0);
    ASSERT_EQ(nodes.size(), 1u);
    const std::set<std::string> terms(nodes[0].Terms.begin(), nodes[0].Terms.end());
    for (const std::string& t : terms) EXPECT_FALSE(is_verb(t.c_str()) || is_adverb(t.c_str())) << t;
    // The nouns must still be there; without this check an empty or overly filtered term list
    // would pass the loop above.
    for (const char* noun : {"파일", "문서", "데이터베이스"}) EXPECT_EQ(terms.count(noun), 1u) << noun;
    for (const char* verb : {"열면", "두면", "구할"}) EXPECT_EQ(terms.count(verb), 0u) << verb;
}

TEST(SimilarKeys, Texts) {
    // Building a key text needs no volume or tables, so a bare Redo is enough.
    Redo redo;
    std::string key;
    EXPECT_EQ(redo.SimilarKey(42u, {"A", "B"}, {"TI"}, 0.25, 7, key), 0);
    // Every table and section name is followed by a blank, and every field by a semicolon.
    EXPECT_EQ(key, "42;A B ;TI ;0.25;7;");
    EXPECT_EQ(redo.SimilarKey(std::string(2000, 'x'), {"A"}, {}, 1000000.0, 0, key), 0);
    // A model given as text enters the key with its first 1024 characters only, here out of 2000.
    // An empty section list leaves an empty field, and the number is written with six significant
    // digits, so 1000000.0 becomes 1e+06.
    EXPECT_EQ(key, std::string(1024, 'x') + ";A ;;1e+06;0;");
}

}  // namespace
