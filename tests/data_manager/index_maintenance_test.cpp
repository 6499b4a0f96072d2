// Index upkeep across writes: virtual sections, change detection, stop
// words, and a randomized run checked for consistency in both modes.
#include <gtest/gtest.h>

#include <random>

#include "schema/database_schema.h"
#include "support/dm_test_support.h"
#include "../../src/libdata-manager/dm_test_seam.h"

using dm_test::make_doc;
using dm_test::term_stats;
using dm_test::Volume;

namespace {

// A term without postings must still make term_stats return true with a count of 0, because the
// tests below ask for absent terms and expect 0. A false result marks the test as failed, but the
// helper still returns and the test goes on.
std::uint32_t df_of(DataManager& dm, const std::string& sec, const std::string& term) {
    std::uint32_t df = 0, ttf = 0;
    EXPECT_TRUE(term_stats(dm, sec, term, df, ttf)) << sec;
    return df;
}

// A and B are not indexed themselves, so V's postings are the sole trace of their text. N is not a
// source of V, which lets the test change a section that must not affect it.
const char* const kVirtual =
    "<BasicSection name=\"A\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"B\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<BasicSection name=\"N\" data-type=\"QSTRING\" index-type=\"DO_NOT_INDEX\"/>"
    "<VirtualSection name=\"V\" source-section=\"A,B\" index-type=\"INDEX_AS_IS\"/>";

// The joined form "a|" + "b" and "a" + "|b" are the same text; compared one
// by one the values differ, so the virtual section is indexed anew.
TEST(IndexMaintenance, VirtualSectionFollowsEverySourceChange) {
    Volume v(kVirtual, true);
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t did = 0;
    // The sources are joined with a blank and indexed as one whole term, so "x|" and "y" become
    // "x| y".
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"A", "x|"}, {"B", "y"}}), did), 0) << dm.m_errmsg;
    EXPECT_EQ(df_of(dm, "V", "x| y"), 1u);
    ASSERT_EQ(dm.OnlineUpdateDocument(did, make_doc({{"A", "x"}, {"B", "|y"}})), 0) << dm.m_errmsg;
    // The old term has to disappear as well as the new one arrive; a count of 1 here would mean
    // the update left a stale posting behind.
    EXPECT_EQ(df_of(dm, "V", "x| y"), 0u);
    EXPECT_EQ(df_of(dm, "V", "x |y"), 1u);
    // A change of an unindexed section leaves the postings as they are.
    ASSERT_EQ(dm.OnlineUpdateDocument(did, make_doc({{"N", "other"}})), 0);
    EXPECT_EQ(df_of(dm, "V", "x |y"), 1u);
    EXPECT_EQ(dm_test::check_consistency(dm), "");

    EXPECT_FALSE(
        dm_test_seam::Access::is_same_section(std::vector<section_t>{section_t("A", "x|"), section_t("B", "y")},
                                              std::vector<section_t>{section_t("A", "x"), section_t("B", "|y")}));
    EXPECT_FALSE(
        dm_test_seam::Access::is_same_section(std::vector<section_t>{section_t("A", "x")}, std::vector<section_t>{}));
    // Names play no part: A and Z holding the same value count as equal. The answer therefore
    // means something only when both lists name their sections in the same order.
    EXPECT_TRUE(dm_test_seam::Access::is_same_section(std::vector<section_t>{section_t("A", "x")},
                                                      std::vector<section_t>{section_t("Z", "x")}));
}

// Stop words apply only to flagged sections, and a table created again
// under the same name in the same process gets its new words.
TEST(IndexMaintenance, StopWordsFollowTheFlagAndTheRecreatedTable) {
    // Declared before the data manager, so the directory is destroyed after it.
    dm_test::TempDir dir;
    DataManager dm(dir.path(), true);
    ASSERT_EQ(dm.CreateDatabase("db"), 0);
    ASSERT_EQ(dm.OpenDatabase("db"), 0);
    const std::string children =
        "<BasicSection name=\"S\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" remove-stopword=\"yes\"/>"
        "<BasicSection name=\"P\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>";
    // The ASSERT macros need a function returning void, and on failure they leave only this
    // lambda, not the test that called it.
    auto make_table = [&](const std::set<std::string>& words) {
        Q_TABLE_SCHEMA schema;
        std::string detail;
        ASSERT_EQ(ParseTableSchemaText(dm_test::schema_text(children), schema, &detail), 0) << detail;
        // The words are set after parsing, which fills the schema from the text, and before
        // CreateTableSchema, which takes them along with it.
        schema.SW = words;
        ASSERT_EQ(dm.CreateTableSchema("s", schema), 0);
        ASSERT_EQ(dm.CreateTable("t", "s", ""), 0);
        ASSERT_EQ(dm.OpenTable("t", true), 0);
    };
    make_table({"the"});
    q_rec_t did = 0;
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"S", "the cat"}, {"P", "the cat"}}), did), 0) << dm.m_errmsg;
    EXPECT_EQ(df_of(dm, "S", "the"), 0u);
    EXPECT_EQ(df_of(dm, "S", "cat"), 1u);
    EXPECT_EQ(df_of(dm, "P", "the"), 1u);

    // The table is closed, then deleted, and its schema goes last, which frees both names for the
    // second make_table call.
    ASSERT_EQ(dm.CloseTable(), 0);
    ASSERT_EQ(dm.DeleteTable("", "t"), 0);
    ASSERT_EQ(dm.DeleteTableSchema("s"), 0);
    make_table({"cat"});
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"S", "the cat"}, {"P", "the cat"}}), did), 0) << dm.m_errmsg;
    // With the words swapped, the counts for S swap too. If the first set had lingered, "the"
    // would still give 0 and "cat" 1. A count of 1 rather than 2 for "cat" in P also shows that
    // the first table's postings are gone.
    EXPECT_EQ(df_of(dm, "S", "the"), 1u);
    EXPECT_EQ(df_of(dm, "S", "cat"), 0u);
    EXPECT_EQ(df_of(dm, "P", "cat"), 1u);
    EXPECT_EQ(dm.DeleteTable("", "nope"), -5123);
    EXPECT_EQ(dm.m_errmsg, "table name does not exist : nope");
    EXPECT_EQ(dm.DeleteTableSchema("nope"), -5120);
    EXPECT_EQ(dm.m_errmsg, "schema name does not exist : nope");
}

// A stop-word set that can no longer be switched on (the indexer forgot it,
// as it does when another data manager of the process closes it) fails the
// write instead of indexing the stop words.
TEST(IndexMaintenance, StopWordSetThatCannotBeSwitchedOnFailsTheWrite) {
    Volume v(
        "<BasicSection name=\"S\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\" "
        "remove-stopword=\"yes\"/>",
        true);
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    q_rec_t did = 0;
    ASSERT_EQ(dm.OnlineAppendDocument(make_doc({{"S", "the cat"}}), did), 0) << dm.m_errmsg;
    IDX_CloseIDX();
    // A separate variable takes the id of the refused append, so did still names the first
    // document for the update and delete below.
    q_rec_t refused = 0;
    EXPECT_EQ(dm.OnlineAppendDocument(make_doc({{"S", "a dog"}}), refused), -5307);
    EXPECT_EQ(dm.OnlineUpdateDocument(did, make_doc({{"S", "a bird"}})), -5307);
    EXPECT_EQ(dm.OnlineDeleteDocument(did), -5307);
    // None of the three refused writes may leave a trace: "dog" and "bird" were never posted, and
    // "cat" still counts 1 because the delete was refused as well.
    EXPECT_EQ(df_of(dm, "S", "dog"), 0u);
    EXPECT_EQ(df_of(dm, "S", "bird"), 0u);
    EXPECT_EQ(df_of(dm, "S", "cat"), 1u);
    EXPECT_EQ(dm_test::check_consistency(dm), "");
}

// The schema mixes whole-value, token and numeric indexing. ALL draws on BODY and TAG, so an
// update that passes only BODY must rebuild ALL from the new body and the stored tag.
const char* const kMixed =
    "<PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"TAG\" data-type=\"QSTRING\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"NUM\" data-type=\"QINT\" index-type=\"INDEX_AS_NUMERIC\"/>"
    "<VirtualSection name=\"ALL\" source-section=\"BODY,TAG\" index-type=\"INDEX_BY_TOKEN\"/>";

// A few hundred appends, updates and deletes drawn at random over a small
// vocabulary, then the volume is checked against the stored documents and
// against what the run should have left.
class RandomizedRun : public ::testing::TestWithParam<bool> {};

TEST_P(RandomizedRun, VolumeStaysConsistent) {
    Volume v(kMixed, GetParam());
    ASSERT_EQ(v.status(), 0);
    DataManager& dm = v.dm();
    // The seeds are fixed, one for each mode, so a failing run draws the same operations when
    // repeated.
    std::mt19937 rng(GetParam() ? 11 : 12);
    const char* words[] = {"apple", "pear", "plum", "fig", "kiwi", "lime", "date", "melon"};
    auto text = [&](int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += std::string(i ? " " : "") + words[rng() % 8];
        return t;
    };
    std::map<std::string, q_rec_t> model;  // key -> document id
    // Kept in step with model: both gain a key after a successful append and lose it after a
    // successful delete.
    std::map<std::string, std::string> bodies;
    int next_key = 0;
    for (int op = 0; op < 300; ++op) {
        // Values 0 to 4 append, 5 to 7 update, and 8 and 9 delete. An empty model forces an append
        // whatever was drawn, which also keeps the modulo by model.size() below from dividing by
        // zero.
        unsigned r = rng() % 10;
        if (r < 5 || model.empty()) {
            // The counter only grows, so the key of a deleted document is not used again.
            std::string key = "K" + std::to_string(next_key++);
            std::string body = text(1 + rng() % 6);
            q_rec_t did = 0;
            ASSERT_EQ(
                dm.OnlineAppendDocument(
                    make_doc(
                        {{"ID", key}, {"BODY", body}, {"TAG", words[rng() % 8]}, {"NUM", std::to_string(rng() % 5)}}),
                    did),
                0)
                << dm.m_errmsg;
            model[key] = did;
            bodies[key] = body;
        } else {
            auto it = model.begin();
            std::advance(it, rng() % model.size());
            if (r < 8) {
                // An empty body comes from the first draw (1 in 4) or from text(0) (1 in 5 of the
                // rest), so about 40 percent of updates clear the section.
                std::string body = rng() % 4 == 0 ? "" : text(rng() % 5);
                ASSERT_EQ(
                    dm.OnlineUpdateDocument(it->second, make_doc({{"BODY", body}, {"NUM", std::to_string(rng() % 5)}})),
                    0)
                    << dm.m_errmsg;
                bodies[it->first] = body;
            } else {
                ASSERT_EQ(dm.OnlineDeleteDocument(it->second), 0) << dm.m_errmsg;
                // bodies goes first because it->first lives in the model entry that the next line
                // destroys.
                bodies.erase(it->first);
                model.erase(it);
            }
        }
    }
    EXPECT_EQ(dm_test::check_consistency(dm), "");
    auto keys = dm_test::all_keys(dm);
    // Equal sizes, plus each model key being found below, prove that the two key sets are the
    // same, so a deleted key that survived would show up.
    ASSERT_EQ(keys.size(), model.size());
    for (const auto& [key, did] : model) {
        // The count is asserted before keys[key] is used, since operator[] would quietly insert a
        // missing key.
        ASSERT_EQ(keys.count(key), 1u) << key;
        EXPECT_EQ(keys[key].DID, did);
        std::vector<section_t> doc;
        ASSERT_EQ(dm.rm->ReadDocument(nullptr, dm.m_table_handler, dm.m_table_schema, did, doc), 0);
        EXPECT_EQ(dm_test::value_of(doc, "BODY"), bodies[key]);
    }
    ASSERT_EQ(v.reopen(), 0);
    // The data manager is fetched anew instead of using the reference taken before the reopen.
    // This second check covers what a fresh open reads back from the volume.
    EXPECT_EQ(dm_test::check_consistency(v.dm()), "");
}

// The parameter is the logging flag handed to Volume; the lambda turns it into a readable suffix
// for the test name, such as VolumeStaysConsistent/Logging.
INSTANTIATE_TEST_SUITE_P(Modes, RandomizedRun, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Logging" : "Concurrent"; });

}  // namespace
