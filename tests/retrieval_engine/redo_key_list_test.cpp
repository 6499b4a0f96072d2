// Documents of primary-key pages and the greatest values of a section over
// a stored set.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

// The books are added out of key order, so a page in key order differs from one in document order:
// k1 is document 2 and k3 is document 1. Document numbers follow the order of the add calls, which
// the stored sets below rely on.
class RedoKeyList : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        // Keys k1 < k2 < k3 < k4; V holds 5, 9, 1, 7.
        add("BOOK", {{"ID", "k3"}, {"TI", "c"}, {"V", "5"}});
        add("BOOK", {{"ID", "k1"}, {"TI", "a"}, {"V", "9"}});
        add("BOOK", {{"ID", "k4"}, {"TI", "d"}, {"V", "1"}});
        add("BOOK", {{"ID", "k2"}, {"TI", "b"}, {"V", "7"}});
        b = tid("BOOK");
    }
    std::vector<std::string> keys(const std::vector<Document_t>& docs) {
        std::vector<std::string> out;
        for (const Document_t& d : docs) out.push_back(d.PK);
        return out;
    }
    short b = 0;
};

TEST_F(RedoKeyList, PrimaryKeyPagesAnswerDocuments) {
    std::vector<Document_t> docs;
    ASSERT_EQ(redo.PrimaryKeyList(0, "", 3, "BOOK", {"TI"}, docs), 0);
    EXPECT_EQ(keys(docs), (std::vector<std::string>{"k1", "k2", "k3"}));
    ASSERT_EQ(docs[0].sections.size(), 1u);
    EXPECT_EQ(docs[0].sections[0].secVal, "a");
    EXPECT_EQ(docs[0].DID, 2u);
    EXPECT_EQ(docs[0].TID, b);
    EXPECT_EQ(docs[0].Weight, 0.0);

    // Type 0 pages from the first key, 1 gives the last page, 2 the keys before the given one, 3
    // those after it, and 4 the key itself. Types 2 and 3 leave the given key out, and pages come
    // in ascending order even when read from the end. Running past the last key is a success with
    // no documents.
    struct Case {
        int type;
        std::string key;
        int rc;
        std::vector<std::string> keys;
    } cases[] = {{1, "", 0, {"k3", "k4"}},   {3, "k1", 0, {"k2", "k3"}}, {3, "k4", 0, {}},
                 {2, "k3", 0, {"k1", "k2"}}, {4, "k2", 0, {"k2"}},       {9, "", -2904, {}}};
    for (const Case& c : cases) {
        // Cleared so that documents of the case before cannot pass for this one's.
        docs.clear();
        EXPECT_EQ(redo.PrimaryKeyList(c.type, c.key, 2, "BOOK", {"TI"}, docs), c.rc) << c.type << c.key;
        EXPECT_EQ(keys(docs), c.keys) << c.type << c.key;
    }
    docs.clear();
    EXPECT_NE(redo.PrimaryKeyList(4, "k9", 2, "BOOK", {"TI"}, docs), 0);  // the store's not-found
    EXPECT_TRUE(docs.empty());
    EXPECT_EQ(redo.PrimaryKeyList(0, "", 2, "", {"TI"}, docs), -2100);
    EXPECT_EQ(redo.PrimaryKeyList(0, "", 2, "NONE", {"TI"}, docs), -2102);
}

TEST_F(RedoKeyList, GreatestValuesOfAStoredSet) {
    const q_rec_t set = store("0;BOOK ;0;0;0;q;0;0;0;0;0; ;", {{b, 1, 1}, {b, 2, 1}, {b, 3, 1}, {b, 4, 1}});
    // The values are compared as a multiset, so their order in the answer is left open. A count of
    // 0 means the whole set, as does one at or above its size.
    struct Case {
        std::uint32_t count;
        std::multiset<std::string> values;
    } cases[] = {{3, {"9", "7", "5"}},
                 {1, {"9"}},
                 {0, {"5", "9", "1", "7"}},
                 {4, {"5", "9", "1", "7"}},
                 {10, {"5", "9", "1", "7"}}};
    for (const Case& c : cases) {
        std::vector<Document_t> docs;
        ASSERT_EQ(redo.MaxSectionValueList(set, "V", c.count, {"TI"}, docs), 0) << c.count;
        std::multiset<std::string> got;
        for (const Document_t& d : docs) {
            // The answer holds the compared section alone, although TI was asked for as well.
            ASSERT_EQ(d.sections.size(), 1u);
            EXPECT_EQ(d.sections[0].secName, "V");
            EXPECT_EQ(d.sections[0].secLen, static_cast<int>(d.sections[0].secVal.size()));
            EXPECT_TRUE(d.PK.empty());
            got.insert(d.sections[0].secVal);
        }
        EXPECT_EQ(got, c.values) << c.count;
    }
    std::vector<Document_t> docs;
    EXPECT_NE(redo.MaxSectionValueList(set + 100, "V", 1, {}, docs), 0);
}

TEST_F(RedoKeyList, ValuesAreWrittenInTheShortFloatForm) {
    add("BOOK", {{"ID", "k5"}, {"V", "1000000"}});
    add("BOOK", {{"ID", "k6"}, {"V", "12.50"}});
    add("BOOK", {{"ID", "k7"}, {"V", "many"}});
    // The books of this test follow the four of SetUp, so they are documents 5 to 7.
    const q_rec_t set = store("0;BOOK ;0;0;0;r;0;0;0;0;0; ;", {{b, 5, 1}, {b, 6, 1}, {b, 7, 1}, {b, 99, 1}});
    std::vector<Document_t> docs;
    // Values pass through a floating-point number on their way out, which is why 12.50 loses its
    // last zero and 1000000 takes the exponent form.
    ASSERT_EQ(redo.MaxSectionValueList(set, "V", 0, {}, docs), 0);
    std::multiset<std::string> got;
    for (const Document_t& d : docs) got.insert(d.sections.at(0).secVal);
    // Not a number counts 0; document 99 cannot be read and is skipped.
    EXPECT_EQ(got, (std::multiset<std::string>{"1e+06", "12.5", "0"}));
}

}  // namespace
