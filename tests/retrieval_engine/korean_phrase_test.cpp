// Korean quoted phrases over a morphologically indexed section, through the
// parser and the Boolean retrieval: a phrase whose words are one, two or
// three syllables long finds the documents that hold it in that order.
#include <gtest/gtest.h>

#include <set>

#include "support/redo_fixture.h"

using engine_test::ShippedDictionaryRedoTest;

namespace {

class KoreanPhrases : public ShippedDictionaryRedoTest<0x4C000000> {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        ASSERT_EQ(vol.apply("<CreateTableSchema name=\"help\" use-aux-db=\"no\">"
                            "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_MA\"/>"
                            "</CreateTableSchema>"
                            "<CreateTable table-name=\"HELP\" with-schema=\"help\"/>"),
                  0);
        for (const char* body : {"수 있습니다", "저장할 수 있습니다", "있습니다 수", "학교 가다", "학교에 가다",
                                 "학교 옆에 가다", "우리 학교에 가다"})
            add("HELP", {{"BODY", body}});
    }
    std::set<unsigned> found(const std::string& query, int expansion) {
        std::vector<RureDavar> nodes;
        std::string extended;
        std::vector<high_section_t> highTerms;
        std::vector<section_t> stops;
        EXPECT_EQ(redo.MakeQuery(0, {"HELP"}, 0, expansion, 0, query, nodes, extended, highTerms, stops), 0) << query;
        ZEZORerevoVuri_v r;
        EXPECT_EQ(redo.IR(0, {"HELP"}, nodes, query, extended, highTerms, stops, 0, expansion, 0, 0, false, r, false,
                          false, REDOFirstPage_t(), false),
                  0)
            << query;
        std::set<unsigned> dids;
        if (!r.m_groupList.empty())
            for (const set_post_t& h : r.m_groupList.back().m_didList) dids.insert(h.DID);
        return dids;
    }
};

TEST_F(KoreanPhrases, OneTwoAndThreeSyllableWords) {
    using S = std::set<unsigned>;
    struct Case {
        const char* query;
        S dids;
    } cases[] = {
        {"BODY:\"수 있습니다\"", S{1, 2}},  // one syllable first; not 3, where the words stand the other way
        {"BODY:\"저장할 수 있습니다\"", S{2}},
        {"BODY:\"학교 가다\"", S{4, 5, 7}},  // two; 학교에 holds 학교 at its own word
        {"BODY:\"학교에 가다\"", S{5, 7}},  // three
    };
    for (const Case& c : cases)
        for (int expansion : {0, 1}) EXPECT_EQ(found(c.query, expansion), c.dids) << c.query << " level " << expansion;
}

}  // namespace
