// A change detector for the evaluation: the answers of the engine (codes,
// totals, estimated totals, groups, and every hit's table, id and weight
// bytes in order) over a table of queries, frequent and rare words mixed,
// under each ranking model, on a generated volume: 2,500 English documents
// in T and 500 in U (section B by tokens), and 300 Korean ones in K
// (section B by morphological analysis). The reads and the list operations
// may change how they work; these answers may not.
//
// A second table of queries runs over posting lists cut into short links,
// with documents deleted after the load (data/answer_golden_segments.txt).
//
// The expected files were written by this test itself with
// QUARVEL_WRITE_GOLDEN=1 (then it passes trivially) before the reads were
// narrowed; review the diff of a regenerated file before committing it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/golden_lines.h"
#include "support/query_nodes.h"
#include "support/redo_fixture.h"

using engine_test::ShippedDictionaryRedoTest;
using engine_test::word;

namespace {

const char* const kSchemas =
    "<CreateTableSchema name=\"en\" use-aux-db=\"no\">"
    "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "</CreateTableSchema>"
    "<CreateTableSchema name=\"ko\" use-aux-db=\"no\">"
    "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_MA\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"T\" with-schema=\"en\"/>"
    "<CreateTable table-name=\"U\" with-schema=\"en\"/>"
    "<CreateTable table-name=\"K\" with-schema=\"ko\"/>";

const char* const kKorean[] = {"학교", "학교에", "가다", "저장할", "수", "있습니다", "문서를", "파일", "열기",
                               "삽입", "표", "그림", "서식", "도구", "메뉴", "선택합니다", "셀", "페이지"};

// Posting lists cut into links of 8 documents: a term has many links, the
// frequent words hundreds. Some documents are deleted after the load, so
// links hold fewer documents than the cut, and some ids are gone.
const char* const kSegmentedSchemas =
    "<CreateTableSchema name=\"en\" use-aux-db=\"yes\" segment-size=\"8\">"
    "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "</CreateTableSchema>"
    "<CreateTableSchema name=\"ko\" use-aux-db=\"yes\" segment-size=\"8\">"
    "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"INDEX_BY_MA\"/>"
    "</CreateTableSchema>"
    "<CreateTable table-name=\"T\" with-schema=\"en\"/>"
    "<CreateTable table-name=\"U\" with-schema=\"en\"/>"
    "<CreateTable table-name=\"K\" with-schema=\"ko\"/>";

class AnswerGolden : public ShippedDictionaryRedoTest<0x4D000000> {
protected:
    void SetUp() override { load(kSchemas, 2500, 500, 300); }
    void load(const char* schemas, unsigned inT, unsigned inU, unsigned inK) {
        RedoTest::SetUp();
        ASSERT_EQ(vol.apply(schemas), 0);
        std::mt19937 rng(20261227);
        // Zipf-like word choice: a few frequent words, a long tail.
        std::vector<double> zipf;
        for (unsigned i = 1; i <= 400; ++i) zipf.push_back(1.0 / i);
        std::discrete_distribution<unsigned> pick(zipf.begin(), zipf.end());
        std::uniform_int_distribution<int> len(3, 40);
        fill("T", inT, rng, [&] { return word(pick(rng)); }, len);
        fill("U", inU, rng, [&] { return word(pick(rng)); }, len);
        std::vector<double> kz;
        for (unsigned i = 1; i <= std::size(kKorean); ++i) kz.push_back(1.0 / i);
        std::discrete_distribution<unsigned> kpick(kz.begin(), kz.end());
        std::uniform_int_distribution<int> klen(2, 12);
        fill("K", inK, rng, [&] { return std::string(kKorean[kpick(rng)]); }, klen);
        ASSERT_EQ(reg->Refresh(), 0);
    }
    // Deletes the documents of the table whose ids `gone` picks.
    template <class Gone>
    void drop(const std::string& table, unsigned n, Gone gone) {
        ASSERT_EQ(vol.dm().OpenTable(table, true), 0);
        for (q_rec_t did = 1; did <= n; ++did)
            if (gone(did)) {
                ASSERT_EQ(vol.dm().OnlineDeleteDocument(did), 0) << table << " " << did;
            }
        ASSERT_EQ(vol.dm().CloseTable(), 0);
    }
    template <class W>
    void fill(const std::string& table, unsigned n, std::mt19937& rng, W next, std::uniform_int_distribution<int>& len) {
        ASSERT_EQ(vol.dm().OpenTable(table, true), 0);
        for (unsigned i = 0; i < n; ++i) {
            std::string text;
            for (int k = len(rng); k > 0; --k) text += (text.empty() ? "" : " ") + next();
            q_rec_t did = 0;
            ASSERT_EQ(vol.dm().OnlineAppendDocument({section_t("B", text)}, did), 0);
        }
        ASSERT_EQ(vol.dm().CloseTable(), 0);
    }

    // One line: the model, the query, the codes, the totals, the groups and
    // the hits (table, id, weight bytes) in order; the first hits shown
    // whole, all of them folded into a 64-bit FNV-1a sum.
    std::string answer(int model, const std::vector<std::string>& tables, const std::string& query) {
        std::vector<RureDavar> nodes;
        std::string extended;
        std::vector<high_section_t> highTerms;
        std::vector<section_t> stops;
        const int parsed = redo.MakeQuery(model, tables, 0, 0, 0, query, nodes, extended, highTerms, stops);
        std::string line = std::to_string(model) + "|" + query + "|parse " + std::to_string(parsed);
        if (parsed != 0) return line;
        ZEZORerevoVuri_v r;
        const int rc = redo.IR(model, tables, nodes, query, extended, highTerms, stops, 0, 0, 0, 0, false, r, false,
                               false, REDOFirstPage_t(), false);
        line += "|rc " + std::to_string(rc) + "|total " + std::to_string(r.m_totalDF) + "|guess " +
                std::to_string(r.m_guessingTotalDF) + "|groups";
        std::uint64_t h = 1469598103934665603ull;
        auto fold = [&](const void* p, std::size_t n) {
            for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
        };
        std::string first;
        unsigned hits = 0;
        for (const RUVEVezideViriv_e& g : r.m_groupList) {
            line += " " + std::to_string(g.m_SID) + "/" + std::to_string(g.m_totalDF) + "/" +
                    std::to_string(g.m_didList.size());
            for (const set_post_t& p : g.m_didList) {
                std::uint32_t bits;
                static_assert(sizeof(p.Weight) == sizeof(bits));
                std::memcpy(&bits, &p.Weight, sizeof bits);
                fold(&p.TID, sizeof p.TID);
                fold(&p.DID, sizeof p.DID);
                fold(&bits, sizeof bits);
                if (hits++ < 6) {
                    char b[48];
                    std::snprintf(b, sizeof b, " %d:%u:%08x", int(p.TID), unsigned(p.DID), unsigned(bits));
                    first += b;
                }
            }
        }
        char sum[24];
        std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
        return line + "|hits " + std::to_string(hits) + first + "|sum " + sum;
    }
};

// The answers as recorded in `file` of the test data.
void ExpectRecorded(const std::vector<std::string>& got, const std::string& file) {
    ExpectRecordedLines(std::string(QUARVEL_TEST_DATA) + "/" + file, got);
}

TEST_F(AnswerGolden, EveryModelAnswersAsRecorded) {
    // wa wb wc are the most frequent words, wz wk rarer, wkc wqk in the tail.
    const std::vector<std::string> english = {
        "B:wa", "B:wkc", "B:wnoword",
        "B:wa AND B:wb", "B:wa AND B:wkc", "B:wkc AND B:wqk", "B:wa AND B:wb AND B:wc",
        "B:wa OR B:wkc", "B:wz OR B:wk", "B:wa OR B:wb", "B:wkc OR B:wqk", "B:wa OR B:wnoword",
        "B:wnoword OR B:wkc", "B:wa OR B:wb OR B:wc", "B:wkc OR B:wa OR B:wqk", "(B:wa OR B:wkc) AND B:wb",
        "B:wkc OR (B:wa AND B:wb)", "(B:wa AND B:wb) OR (B:wc AND B:wz)",
        "B:wa NOT B:wb", "B:wkc NOT B:wa",
        "B:wa /W1 B:wb", "B:wb /W1 B:wa", "B:wa /W1 B:wkc", "B:wa /W1 B:wb /W1 B:wc", "B:\"wa wb\"",
        "B:wa /W3 B:wc", "B:wz /W0 B:wz",
        "B:wa /N5 B:wb", "B:wc /N5 B:wkc", "B:wa /N1 B:wa",
        "(B:wa /W1 B:wb) AND B:wc", "(B:wa /N2 B:wb) OR (B:wkc /N3 B:wc)", "(B:wa AND B:wb) /N2 B:wc",
        "(B:wa OR B:wkc) /W2 B:wb", "(B:wa NOT B:wb) /N3 B:wc",
        "B:wa*", "B:wk*", "B:wk* AND B:wa", "B:wk* /W1 B:wa", "B:w*",
        "B:wa AND", "C:wa"};
    const std::vector<std::string> korean = {"B:학교", "B:가다", "B:학교 AND B:가다", "B:학교 OR B:파일",
                                             "B:학교 OR B:가다 OR B:수", "B:페이지 OR B:셀",
                                             "B:학교 NOT B:가다", "B:\"학교 가다\"", "B:\"수 있습니다\"",
                                             "B:학교 /N3 B:가다", "B:파* AND B:수", "B:학*"};
    std::vector<std::string> got;
    for (int model : {0, 1, 2, 3}) {
        for (const std::string& q : english) got.push_back(answer(model, {"T", "U"}, q));
        for (const std::string& q : korean) got.push_back(answer(model, {"K"}, q));
    }
    ExpectRecorded(got, "answer_golden.txt");
}

class SegmentedAnswerGolden : public AnswerGolden {
protected:
    void SetUp() override {
        load(kSegmentedSchemas, 1200, 300, 200);
        // Every 5th document, a run at the start and one in the middle of
        // T: whole links of some terms go, others lose their first or last
        // document.
        drop("T", 1200, [](q_rec_t d) { return d % 5 == 0 || d <= 12 || (d >= 600 && d < 640); });
        drop("U", 300, [](q_rec_t d) { return d % 7 == 3; });
        drop("K", 200, [](q_rec_t d) { return d % 4 == 1; });
        ASSERT_EQ(reg->Refresh(), 0);
    }
};

TEST_F(SegmentedAnswerGolden, EveryModelAnswersAsRecordedOverLinkedLists) {
    // wa wb wc frequent (links of 8 in their hundreds), wk wz mid, wkc wqk
    // wyo rare: a frequent and a rare operand meet in few links.
    const std::vector<std::string> english = {
        "B:wa", "B:wqk",
        "B:wa AND B:wb", "B:wa AND B:wkc", "B:wkc AND B:wa", "B:wkc AND B:wqk", "B:wa AND B:wb AND B:wyo",
        "B:wa /W1 B:wb", "B:wb /W1 B:wa", "B:wa /W1 B:wkc", "B:wkc /W1 B:wa", "B:wqk /W2 B:wb",
        "B:wa /W1 B:wb /W1 B:wc", "B:\"wa wb wc\"", "B:wz /W0 B:wz", "B:wa /W3 B:wk",
        "B:wa /N5 B:wb", "B:wc /N5 B:wkc", "B:wkc /N2 B:wc", "B:wa /N1 B:wa", "B:wyo /N8 B:wa",
        "(B:wa /W1 B:wb) AND B:wkc", "B:wkc AND (B:wa /W1 B:wb)", "(B:wa AND B:wb) /N2 B:wqk",
        "(B:wa OR B:wkc) /W2 B:wb", "(B:wa NOT B:wb) /N3 B:wc", "(B:wa /N2 B:wb) OR (B:wkc /N3 B:wc)",
        "B:wk* AND B:wa", "B:wk* /W1 B:wa", "B:wa AND B:wnoword", "B:wnoword /N3 B:wa",
        "B:wa OR B:wb", "B:wa NOT B:wkc", "B:wa OR B:wqk", "B:wqk OR B:wyo", "B:wa OR B:wb OR B:wc",
        "B:wkc OR B:wnoword", "B:wqk OR (B:wa AND B:wb)"};
    const std::vector<std::string> korean = {"B:학교 AND B:가다", "B:학교 OR B:가다", "B:\"학교 가다\"", "B:\"수 있습니다\"",
                                             "B:학교 /N3 B:가다", "B:파* AND B:수"};
    std::vector<std::string> got;
    for (int model : {0, 1, 2, 3}) {
        for (const std::string& q : english) got.push_back(answer(model, {"T", "U"}, q));
        for (const std::string& q : korean) got.push_back(answer(model, {"K"}, q));
    }
    ExpectRecorded(got, "answer_golden_segments.txt");
}

}  // namespace
