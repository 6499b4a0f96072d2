// A change detector for the page fetch: the GET_DOCUMENTS_FROM_RESULT
// answers (name, code, message, and of every answered document its id,
// table, weight bits, primary key and every section's name, value, offsets
// and lengths, in order) of ranked results over a generated table, with
// highlighting off and on, with summaries, system sections, pages past the
// end and a page above the list limit. How the page is read and encoded may
// change; these answers may not.
//
// The expected file data/page_golden.txt was written by this test itself
// with QUARVEL_WRITE_GOLDEN=1 (then it passes trivially) before the page
// reads were changed; review the diff of a regenerated file before
// committing it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/golden_lines.h"
#include "support/requests.h"

using namespace server_test;

namespace {

Cdisplay_t PageDisplay(const std::string& section, int method, int summary = 0, uint32_t length = 0,
                       std::vector<std::string> sections = {}) {
    Cdisplay_t d = Display(section, method, "<em>", "</em>", summary, length);
    d.statement_no = 2;
    d.statement_length = 30;
    d.query_section_list = std::move(sections);
    return d;
}

struct Page {
    uint32_t start, counter;
    std::vector<std::string> sections;
    bool flag;
    std::vector<Cdisplay_t> displays;
};

std::string Line(const std::string& query, std::size_t page, const Answer& a) {
    std::string message;  // one line of the file
    for (char c : a.record.errmsg) message += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::string line = query + "|" + std::to_string(page) + "|" + a.process + " " + std::to_string(a.record.errcode) +
                       " " + message + "|set " + std::to_string(a.record.set_id != 0) + "|docs " +
                       std::to_string(a.record.documents.size());
    std::uint64_t h = 1469598103934665603ull;
    auto fold = [&](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    auto foldText = [&](const std::string& s) {
        const std::uint64_t n = s.size();
        fold(&n, sizeof n);
        fold(s.data(), s.size());
    };
    for (const Cdocument_t& d : a.record.documents) {
        std::uint32_t bits;
        static_assert(sizeof(d.weight) == sizeof(bits));
        std::memcpy(&bits, &d.weight, sizeof bits);
        char b[64];
        std::snprintf(b, sizeof b, " %d:%u:%08x", int(d.table_id), unsigned(d.document_id), unsigned(bits));
        line += b;
        fold(&d.table_id, sizeof d.table_id);
        fold(&d.document_id, sizeof d.document_id);
        fold(&bits, sizeof bits);
        foldText(d.primary_key);
        for (const Csection_t& s : d.sections) {
            foldText(s.section_name);
            foldText(s.section_value);
            for (uint32_t o : s.offset_list) fold(&o, sizeof o);
            fold("|", 1);
            for (uint32_t l : s.length_list) fold(&l, sizeof l);
            fold("|", 1);
        }
    }
    char sum[24];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(h));
    return line + "|sum " + sum;
}

}  // namespace

TEST(PageGolden, RankedPagesAnswerAsRecorded) {
    Volume v(2);
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"
                                             "<CreateTable table-name=\"U\" with-schema=\"S\"/>"),
              0);
    // Zipf-like words, some Hangul, punctuation and long bodies so that
    // summaries cut and tags land inside multi-byte text.
    std::mt19937 rng(20261227);
    std::vector<std::string> words;
    for (const char* w : {"wa", "wb", "wc", "wd", "we", "wf", "wg", "wh", "wk", "wkc", "wz", "학교", "파일",
                          "열기", "grün", "naïve", "x-ray", "a.b"})
        words.push_back(w);
    std::vector<double> zipf;
    for (std::size_t i = 1; i <= words.size(); ++i) zipf.push_back(1.0 / double(i));
    std::discrete_distribution<std::size_t> pick(zipf.begin(), zipf.end());
    std::vector<std::pair<std::string, std::vector<Pairs>>> tables = {{"T", {}}, {"U", {}}};
    for (int i = 0; i < 260; ++i) {
        std::string body;
        const int n = 2 + (i * 7) % 23 + (i % 17 == 0 ? 120 : 0);
        for (int k = 0; k < n; ++k) {
            body += (k == 0 ? "" : (k % 11 == 0 ? ". " : " ")) + words[pick(rng)];
        }
        tables[i % 5 == 4 ? 1 : 0].second.push_back({{"ID", "k" + std::to_string(i)}, {"BODY", body}});
    }
    ASSERT_EQ(AppendDocuments(v, tables), 0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();

    const std::vector<Page> pages = {
        {0, 10, {"BODY"}, false, {}},
        {0, 10, {"ID", "BODY"}, false, {}},
        {4, 7, {}, false, {}},
        {0, 3, {"ID", "BODY"}, true, {}},
        {0, 10, {"BODY", "ID"}, false, {PageDisplay("BODY", 2)}},
        {2, 10, {"ID", "BODY"}, false, {PageDisplay("BODY", 1)}},
        {0, 10, {"BODY"}, false, {PageDisplay("BODY", 3, 1, 40)}},
        {0, 10, {"BODY"}, false, {PageDisplay("BODY", 4, 2, 0, {"BODY"})}},
        {0, 10, {"BODY"}, false, {PageDisplay("BODY", 0, 1, 25), PageDisplay("BODY", 2)}},
        {0, 10, {"BODY"}, false, {PageDisplay("BODY", 1, 2)}},
        {100000, 10, {"BODY"}, false, {}},
        {0, 2001, {"BODY"}, false, {}},
    };
    const std::vector<std::string> queries = {"BODY:wa",          "BODY:wkc",       "BODY:wa AND BODY:wb",
                                              "BODY:wz OR BODY:wk", "BODY:wa /W1 BODY:wb", "BODY:wc /N3 BODY:wd",
                                              "BODY:wk*",          "BODY:학교",      "BODY:grün OR BODY:naïve"};
    std::vector<std::string> got;
    for (const std::string& q : queries) {
        const Answer r = Retrieve(v, {"T", "U"}, q, 2);
        ASSERT_EQ(r.process, "RETRIEVE_RESPONSE") << q << ": " << r.record.errmsg;
        ASSERT_GT(r.record.total_df, 0u) << q;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            Cparameter_t page;
            page.set_id = r.record.set_id;
            page.start_position = pages[p].start;
            page.counter = pages[p].counter;
            page.section_namelist = pages[p].sections;
            page.flag = pages[p].flag;
            page.displays = pages[p].displays;
            got.push_back(Line(q + " " + std::to_string(r.record.total_df), p,
                               Send(v, "GET_DOCUMENTS_FROM_RESULT", page)));
        }
    }
    s.Stop(SIGTERM);
    ExpectRecordedLines(std::string(QUARVEL_TEST_DATA) + "/page_golden.txt", got);
}
