// Term files: writing, sorting and reading back per term.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "dm/document_map.h"
#include "dm/term_extraction.h"
#include "share/line_sort.h"
#include "support/dm_test_support.h"

namespace {

// Builds a zeroed record whose key is cut to IDX_KEY_SIZE - 1 bytes, so it stays terminated;
// keyLen is the length of the key after the cut.
POSTINFO rec(const char* key, std::uint32_t psg, std::uint32_t word) {
    POSTINFO p{};
    std::strncpy(p.key, key, IDX_KEY_SIZE - 1);
    p.keyLen = static_cast<std::uint32_t>(std::strlen(p.key));
    p.psgNum = psg;
    p.wordNum = word;
    return p;
}

TEST(DocumentMap, SortedFileGivesEachTermWithItsDocumentsInIdOrder) {
    dm_test::TempDir dir;
    // This setting belongs to no object and outlives the map, so the last line of the test resets
    // it.
    sort_set_temp_dir(dir.path().c_str());
    document_map m(dir.path() + "/terms");
    ASSERT_EQ(m.initWrite(), 0);
    // Documents 11, 9, 10 share "common"; 9 holds it twice; "two words"
    // keeps its blank; document 12 has no term and writes no line.
    for (std::uint32_t did : {11u, 9u, 10u}) {
        m.clear();
        std::vector<POSTINFO> recs{rec("common", 1, 1), rec("two words", 0, 2)};
        if (did == 9) recs.push_back(rec("common", 2, 5));
        ASSERT_EQ(m.add(recs.data(), static_cast<int>(recs.size())), 0);
        ASSERT_EQ(m.storeToFile(did), 0);
    }
    m.clear();
    ASSERT_EQ(m.storeToFile(12), 0);
    ASSERT_EQ(m.closeWrite(), 0);
    ASSERT_EQ(m.sort(), 0);
    EXPECT_EQ(m.m_filename, dir.path() + "/terms.out");

    ASSERT_EQ(m.initRead(), 0);
    std::string term;
    std::vector<one_term_info_t> infos;
    ASSERT_EQ(m.readFromFile(term, infos), 0);
    EXPECT_EQ(term, "common");
    ASSERT_EQ(infos.size(), 3u);
    // Written as 11, 9, 10 and read back by number: sorted as text, 9 would come after 10 and 11.
    EXPECT_EQ(infos[0].docid, 9u);
    EXPECT_EQ(infos[1].docid, 10u);
    EXPECT_EQ(infos[2].docid, 11u);
    // tf counts this term in document 9 (two records), stf all its terms: two "common" and one
    // "two words" make 3.
    EXPECT_EQ(infos[0].tf, 2);
    EXPECT_EQ(infos[0].stf, 3);
    EXPECT_EQ(infos[0].loc, (std::vector<locinfo_t>{{1, 1}, {2, 5}}));
    ASSERT_EQ(m.readFromFile(term, infos), 0);
    EXPECT_EQ(term, "two words");
    EXPECT_EQ(infos.size(), 3u);
    // -1 marks the end of the file, and the infos of the previous term are cleared.
    EXPECT_EQ(m.readFromFile(term, infos), -1);
    EXPECT_TRUE(infos.empty());
    m.closeRead();
    sort_set_temp_dir(nullptr);
}

TEST(DocumentMap, ErrorsAreReportedNotFatal) {
    dm_test::TempDir dir;
    document_map missing(dir.path() + "/no/such/dir/file");
    EXPECT_EQ(missing.initWrite(), -1);
    EXPECT_EQ(missing.storeToFile(1), -1);
    EXPECT_EQ(missing.initRead(), -1);

    const std::string path = dir.path() + "/cut";
    std::ofstream(path) << "term 1 2 2 0 1\n";  // the second location is missing
    document_map cut(path);
    ASSERT_EQ(cut.initRead(), 0);
    std::string term;
    std::vector<one_term_info_t> infos;
    // A broken line gives -2, distinct from -1 at the end, and hands out no partial entry.
    EXPECT_EQ(cut.readFromFile(term, infos), -2);
    EXPECT_TRUE(infos.empty());

    // Blanks separate the fields of a line, so an escaped term may hold none. The last case is a
    // backslash followed by "s": it survives only if the backslash itself is escaped.
    for (const char* t : {"a b", "back\\slash", "tab\tand\nline", "\\s"}) {
        std::string back;
        ASSERT_TRUE(document_map::unescapeTerm(document_map::escapeTerm(t), back)) << t;
        EXPECT_EQ(back, t);
        EXPECT_EQ(document_map::escapeTerm(t).find_first_of(" \t\n"), std::string::npos) << t;
    }
}

TEST(DocumentMap, TermFileFormOfTheExtraction) {
    document_map m("unused");
    STRUCT_OPTION_IDX opt{};
    ASSERT_EQ(IndexSection(section_t("B", "one two one"), 0x68, opt, m), 0);
    EXPECT_EQ(m.m_one_doc_stf, 3);
    EXPECT_EQ(m.m_one_doc["one"].size(), 2u);
    // The map is not cleared in between, so the count staying at 3 shows that this section added
    // nothing despite its text.
    ASSERT_EQ(IndexSection(section_t("B", 0, "ignored"), 0x68, opt, m), 0);
    EXPECT_EQ(m.m_one_doc_stf, 3);
}

}  // namespace
