// The engine's result and working records: construction, clearing, deep
// copies and the ordering functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "varivuz/RedoUtil.h"
#include "varivuz/high_section_t.h"
#include "varivuz/result_records.h"
#include "varivuz/work_records.h"

namespace {

// Checks the plain records that carry hits, groups, documents and highlight terms, and the
// comparison functions that sort them. All values are built by hand, so no volume or registry is
// involved. Records are filled with values other than their defaults, copied or assigned to
// themselves, then cleared; the comparisons are called directly on pairs whose order is known.
set_post_t hit(std::int16_t tid, std::uint32_t did, float w) { return set_post_t(tid, did, w); }

TEST(ResultRecords, RetrievalResultClearsToNothing) {
    ZEZORerevoVuri_v r;
    EXPECT_EQ(r.m_setNum, 0u);
    EXPECT_EQ(r.m_totalDF, 0u);
    EXPECT_TRUE(r.m_groupList.empty());
    r.m_setNum = 4, r.m_totalDF = 2, r.m_guessingTotalDF = 9, r.m_limitedTableSize = 3;
    RUVEVezideViriv_e g;
    g.m_SID = 2, g.m_totalDF = 2, g.m_group_by_key = "k";
    g.m_didList = {hit(1, 5, 0.5f), hit(1, 7, 0.25f)};
    r.m_groupList = {g, g};

    ZEZORerevoVuri_v copy = r;  // deep: changing the copy leaves the source
    copy.m_groupList[0].m_didList[0].DID = 99;
    EXPECT_EQ(r.m_groupList[0].m_didList[0].DID, 5u);
    // Self-assignment must keep both groups. An assignment that emptied its target before copying
    // would lose them.
    r = r;
    EXPECT_EQ(r.m_groupList.size(), 2u);

    r.clear();
    EXPECT_EQ(r.m_setNum, 0u);
    EXPECT_EQ(r.m_totalDF, 0u);
    EXPECT_EQ(r.m_guessingTotalDF, 0u);
    EXPECT_EQ(r.m_limitedTableSize, 0u);
    EXPECT_TRUE(r.m_groupList.empty());
}

TEST(ResultRecords, FirstPageOptions) {
    REDOFirstPage_t p;
    // Unset is -1 and not 0, because 0 is a value a caller can choose, as m_bSortingByKey does
    // below. Clearing has to bring the -1 back.
    EXPECT_EQ(p.m_bGroupByOption, -1);
    EXPECT_EQ(p.m_bSortingByKey, -1);
    EXPECT_EQ(p.m_limitedTableSize, 0u);
    EXPECT_EQ(p.m_limitedGroupSize, 0);
    EXPECT_FALSE(p.m_bSortingByOrder);
    EXPECT_TRUE(p.m_tableList.empty() && p.m_secList.empty() && p.m_displaySecList.empty());
    p.m_tableList = {"t"}, p.m_bGroupByOption = 2, p.m_limitedTableSize = 5, p.m_limitedGroupSize = 3;
    p.m_bSortingByOrder = true, p.m_bSortingByKey = 0, p.m_displaySecList = {"TI"};
    p.clear();
    EXPECT_EQ(p.m_bGroupByOption, -1);
    EXPECT_EQ(p.m_bSortingByKey, -1);
    EXPECT_EQ(p.m_limitedTableSize, 0u);
    EXPECT_FALSE(p.m_bSortingByOrder);
    EXPECT_TRUE(p.m_tableList.empty() && p.m_displaySecList.empty());
    EXPECT_EQ(p.m_limitedGroupSize, 3);  // clear leaves it
}

TEST(ResultRecords, DocumentsAndKnowledgeTexts) {
    const std::vector<section_t> secs{section_t("TI", "seoul")};
    Document_t d(3, 17, 0.5, "K1", secs);
    EXPECT_EQ(d.TID, 3);
    EXPECT_EQ(d.DID, 17u);
    EXPECT_EQ(d.Weight, 0.5);
    EXPECT_EQ(d.PK, "K1");
    ASSERT_EQ(d.sections.size(), 1u);
    EXPECT_EQ(d.sections[0].secVal, "seoul");
    Document_t noKey(3, 18, 0.25, secs);
    EXPECT_EQ(noKey.PK, "");

    std::vector<QDocument_t> docs{{"a", 0.2}, {"b", 0.9}, {"c", 0.5}};
    // Heaviest first: 0.2, 0.9, 0.5 become 0.9, 0.5, 0.2.
    std::sort(docs.begin(), docs.end(), QDoc_quick);
    EXPECT_EQ(docs[0].m_weight, 0.9);
    EXPECT_EQ(docs[1].m_weight, 0.5);
    EXPECT_EQ(docs[2].m_weight, 0.2);
}

TEST(ResultRecords, HighlightTermDefaults) {
    high_section_t h;
    EXPECT_EQ(h.idxType, 101);
    EXPECT_FALSE(h.useHanjaToHangul);
    EXPECT_TRUE(h.secName.empty() && h.secVal.empty());
    high_section_t t("TI", "seoul", 106, true);
    high_section_t copy = t;
    copy = copy;
    EXPECT_EQ(copy.secVal, "seoul");
    EXPECT_EQ(copy.idxType, 106);
    copy.clear();
    // Clearing returns the index type to its default of 101, not to 0.
    EXPECT_EQ(copy.idxType, 101);
    EXPECT_TRUE(copy.secName.empty());
}

TEST(ResultRecords, OrderingFunctions) {
    using Str = REDOSortSection_t<std::string>;
    // Builds a sort record from a value; the weight matters only to the uniqueSection checks.
    auto s = [](const std::string& v, double w = 0) {
        Str r;
        r.secValue = v;
        r.Weight = w;
        return r;
    };
    EXPECT_TRUE(qSortSection(s("ab"), s("abc")));
    EXPECT_FALSE(qSortSection(s("abc"), s("ab")));
    EXPECT_TRUE(qSortSection(s("B"), s("a")));  // bytes, not case-folded
    EXPECT_TRUE(qRevSortSection(s("a"), s("B")));
    // Two records count as equal by value alone, so differing weights do not keep duplicates
    // apart.
    EXPECT_TRUE(uniqueSection(s("x", 0.1), s("x", 0.9)));
    EXPECT_FALSE(uniqueSection(s("x"), s("X")));

    REDOSortSection_t<double> lo, hi;
    lo.secValue = -2.5, hi.secValue = 1.0;
    EXPECT_TRUE(qSortSection(lo, hi));
    EXPECT_TRUE(qRevSortSection(hi, lo));

    // Larger table ids come first, and the comparison is signed: 3 goes before -1. The two checks
    // below also put the larger number first.
    EXPECT_TRUE(TID_quick(hit(3, 1, 0), hit(-1, 1, 0)));
    REDOMaxSec_t a{5, "a"}, b{2, "b"};
    EXPECT_TRUE(MaxSec_Quick(a, b));
    RUVEVezideViriv_e g1, g2;
    g1.m_totalDF = 1, g2.m_totalDF = 4;
    EXPECT_TRUE(group_df_quick(g2, g1));

    // Only ASCII letters change. The three bytes of the Hangul syllable must pass through
    // untouched, or the text would no longer be valid UTF-8.
    EXPECT_EQ(RedoUtil::StrToLower("AbC\xEA\xB0\x80Z"), "abc\xEA\xB0\x80z");
}

}  // namespace
