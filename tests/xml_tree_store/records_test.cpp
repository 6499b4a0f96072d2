// Records and arithmetic that need no stored table: the system-section
// snapshot, the root list record, order arithmetic, id conversion, the batch
// check and error texts.
#include <gtest/gtest.h>

#include <cstring>

#include "reru/reru.h"
#include "reru/root_list.h"

// Compares exact strings, bytes and return codes of small operations on values built in memory.
// Nodes appear as lists of named sections: id conversion shifts their links by one common
// distance, and the batch check tests a whole list of such nodes against each other. Where input
// is refused, the decoding and conversion tests also require that the output list stays empty.
TEST(SysSection, ValueByNameAndUnknownName) {
    sys_section_t s;
    EXPECT_TRUE(s.set_identity("7"));
    EXPECT_TRUE(s.set_vocation("L", "12"));
    // Five different values make a mix-up visible: the third must read back as SYS.NEXT and the
    // fifth as SYS.ORDER.
    EXPECT_TRUE(s.set_affinity("1", "2", "3", "4", "5"));
    EXPECT_EQ(s.value("SYS.RECID"), "7");
    EXPECT_EQ(s.value("SYS.LEVEL"), "12");
    EXPECT_EQ(s.value("SYS.NEXT"), "3");
    EXPECT_EQ(s.value("SYS.ORDER"), "5");
    // An unknown name yields this marker text, not an empty string, so a test for emptiness does
    // not detect it.
    EXPECT_EQ(s.value("SYS.CDATE"), "NO.SYS.SECTION");
}

// A false return does not mean that nothing was stored: the leading part that fits is kept. Level
// "100" reads back as "10", a plausible but different level, so callers have to look at the
// result.
TEST(SysSection, ValuesWiderThanTheirFieldsAreCutAndReported) {
    sys_section_t s;
    // A level of three digits, a type of two letters, an id of nine digits.
    EXPECT_FALSE(s.set_vocation("LT", "100"));
    EXPECT_EQ(s.value("SYS.LEVEL"), "10");
    EXPECT_EQ(s.value("SYS.TYPE"), "L");
    EXPECT_FALSE(s.set_identity("123456789"));
    EXPECT_EQ(s.value("SYS.RECID"), "12345678");
    // The limit is inclusive: 1024 characters fit, and one more is cut back to 1024.
    EXPECT_TRUE(s.set_merge(std::string(1024, 'm')));
    EXPECT_FALSE(s.set_merge(std::string(1025, 'm')));
    EXPECT_EQ(s.value("SYS.MERGE").size(), 1024u);
}

// The record is a 32-bit count followed by that many 32-bit ids, low byte first. The list {7}
// takes eight bytes, and an empty list is still a record of four zero bytes.
TEST(RootListRecord, BytesOfTheStoredValue) {
    const std::string one = reru::encode_root_list({7});
    const unsigned char want[] = {1, 0, 0, 0, 7, 0, 0, 0};
    ASSERT_EQ(one.size(), sizeof want);
    EXPECT_EQ(std::memcmp(one.data(), want, sizeof want), 0);
    EXPECT_EQ(reru::encode_root_list({}), std::string(4, '\0'));

    std::vector<q_rec_t> ids{99};
    const std::string three = reru::encode_root_list({3, 5, 9});
    // Decoding appends: the 99 already in the list stays in front of the three decoded ids.
    ASSERT_TRUE(reru::decode_root_list(three.data(), three.size(), ids));
    EXPECT_EQ(ids, (std::vector<q_rec_t>{99, 3, 5, 9}));
}

// The length must match the count exactly. Three ids need 4 + 3 * 4 = 16 bytes, so 12 and 15 are
// refused, and 2 bytes cannot even hold the count.
TEST(RootListRecord, DamagedRecordIsRefused) {
    std::string bad = reru::encode_root_list({3, 5, 9});
    std::vector<q_rec_t> ids;
    EXPECT_FALSE(reru::decode_root_list(bad.data(), bad.size() - 4, ids));  // count 3, two ids
    EXPECT_FALSE(reru::decode_root_list(bad.data(), bad.size() + 0 - 1, ids));
    EXPECT_FALSE(reru::decode_root_list(bad.data(), 2, ids));
    // The count now reads 255, which would need 1024 bytes where the record has 16.
    bad[0] = '\xff';  // a count that would size a huge list
    EXPECT_FALSE(reru::decode_root_list(bad.data(), bad.size(), ids));
    EXPECT_TRUE(ids.empty());
}

// Compared as texts, "10" would come before "9" because '1' sorts before '9'.
TEST(OrderArithmetic, NumbersNotTexts) {
    Reru r;
    EXPECT_FALSE(r._is_lt_nextOrder("10", "9"));
    EXPECT_TRUE(r._is_lt_nextOrder("9", "10"));
}

// Every successor and predecessor is written exactly: whole numbers as
// integers at any size (past the 24 bits of a float and the 53 of a double),
// fractions with the digits that keep them apart.
TEST(OrderArithmetic, StepsAreExactAtEverySize) {
    Reru r;
    struct Case {
        const char* order;
        const char* next;
        const char* prev;
    } cases[] = {
        {"9", "10", "8"},
        {"0", "1", "-1"},
        {"-1", "0", "-2"},
        {"-10", "-9", "-11"},
        {"007", "8", "6"},
        {"999999", "1000000", "999998"},
        {"16777215", "16777216", "16777214"},
        {"16777216", "16777217", "16777215"},
        {"16777217", "16777218", "16777216"},
        {"9007199254740991", "9007199254740992", "9007199254740990"},
        {"9007199254740992", "9007199254740993", "9007199254740991"},
        {"9007199254740993", "9007199254740994", "9007199254740992"},
        {"99999999999999999999", "100000000000000000000", "99999999999999999998"},
        {"2.5", "3.5", "1.5"},
        {"16777216.5", "16777217.5", "16777215.5"},
        {"0.1", "1.1", "-0.9"},
    };
    // Each step is also fed back into the comparison, which must see it as strictly greater or
    // smaller. With float arithmetic, 16777216 plus one would round back to 16777216 and the two
    // orders would tie.
    for (const Case& c : cases) {
        EXPECT_EQ(r.getNextSequence(c.order), c.next) << c.order;
        EXPECT_EQ(r.getPrevSequence(c.order), c.prev) << c.order;
        EXPECT_TRUE(r._is_lt_nextOrder(c.order, r.getNextSequence(c.order))) << c.order;
        EXPECT_TRUE(r._is_lt_nextOrder(r.getPrevSequence(c.order), c.order)) << c.order;
        EXPECT_FALSE(r._is_lt_nextOrder(c.order, c.order)) << c.order;
    }
    // As doubles these two would be equal, since -9007199254740993 rounds to its neighbour. The
    // next line does the same for a whole number against a fraction that a float cannot hold.
    EXPECT_TRUE(r._is_lt_nextOrder("-9007199254740993", "-9007199254740992"));
    EXPECT_TRUE(r._is_lt_nextOrder("16777216", "16777216.5"));
}

// The distance is new id minus old id, here 7 - 100 = -93, and is added to each link: parent 98
// becomes 5 and first child 101 becomes 8. A link of 0 means no node and stays 0, and sections
// that are not links pass through unchanged. The section length has to follow the new text, from
// two characters to one.
TEST(XmlIdConversion, LinksKeepTheirDistance) {
    Reru r;
    const std::vector<section_t> node{section_t("SYS.RECID", "100"), section_t("SYS.PARENT", "98"),
                                      section_t("SYS.FIRSTCHILD", "101"), section_t("SYS.NEXT", "0"),
                                      section_t("TITLE", "t")};
    std::vector<section_t> out;
    ASSERT_EQ(r.XmlIDConversion(node, 7, 1, out), 0);
    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].secVal, "7");
    EXPECT_EQ(out[1].secVal, "5");
    EXPECT_EQ(out[2].secVal, "8");
    EXPECT_EQ(out[3].secVal, "0");
    EXPECT_EQ(out[4].secVal, "t");
    EXPECT_EQ(out[1].secLen, 1);
}

// The shift here is 7 - 10 = -3. A previous link of 3 would land on 0 and silently turn into "no
// sibling", so it is refused just like a negative result. Without a usable old id there is no
// shift to compute.
TEST(XmlIdConversion, RefusedInputsAppendNothing) {
    Reru r;
    struct Case {
        const char* what;
        std::vector<section_t> node;
    } cases[] = {
        {"no SYS.RECID", {section_t("SYS.PARENT", "3")}},
        {"old id 0", {section_t("SYS.RECID", "0")}},
        // Parent 2 of node 10 moved to base 7 would be -1: no node.
        {"negative link", {section_t("SYS.RECID", "10"), section_t("SYS.PARENT", "2")}},
        {"link on the shift", {section_t("SYS.RECID", "10"), section_t("SYS.PREVIOUS", "3")}},
    };
    for (const auto& c : cases) {
        std::vector<section_t> out;
        EXPECT_EQ(r.XmlIDConversion(c.node, 7, 1, out), -4833) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

namespace {

// The links are given in the order parent, previous, next, first child, which is the key to
// reading the rows below.
std::vector<section_t> batch_node(const char* id, const char* parent, const char* prev, const char* next,
                                  const char* fc, const char* level) {
    return {section_t("SYS.RECID", id),  section_t("SYS.PARENT", parent), section_t("SYS.PREVIOUS", prev),
            section_t("SYS.NEXT", next), section_t("SYS.FIRSTCHILD", fc), section_t("SYS.LEVEL", level)};
}

}  // namespace

// Ids are relative to the batch and run from 1 in list order, with 0 for no link. The top node may
// have a level other than 1, as the single node of level 7 shows, but below it each level is the
// parent's plus one.
TEST(XmlBatchCheck, SoundAndFaultyBatches) {
    Reru r;
    // Top node 1 with children 2 and 3; 3 has child 4.
    const std::vector<std::vector<section_t>> good{
        batch_node("1", "0", "0", "0", "2", "2"), batch_node("2", "1", "0", "3", "0", "3"),
        batch_node("3", "1", "2", "0", "4", "3"), batch_node("4", "3", "0", "0", "0", "4")};
    EXPECT_EQ(r.CheckXmlBatch(good), 0);
    EXPECT_EQ(r.CheckXmlBatch({batch_node("1", "0", "0", "0", "0", "7")}), 0);

    struct Case {
        const char* what;
        // Zero-based position in the batch, so 1 replaces the node with relative id 2.
        int node;
        std::vector<section_t> replacement;
    } cases[] = {
        {"relative id out of order", 1, batch_node("3", "1", "0", "3", "0", "3")},
        {"link past the batch", 1, batch_node("2", "1", "0", "9", "0", "3")},
        {"link to itself", 2, batch_node("3", "1", "3", "0", "4", "3")},
        {"negative link", 3, batch_node("4", "-1", "0", "0", "0", "4")},
        {"level not parent's plus one", 3, batch_node("4", "3", "0", "0", "0", "5")},
        {"level over 99", 0, batch_node("1", "0", "0", "0", "2", "100")},
        {"sibling links disagree", 1, batch_node("2", "1", "0", "0", "0", "3")},
        {"node outside the top node", 3, batch_node("4", "0", "0", "0", "0", "1")},
    };
    for (const auto& c : cases) {
        // Every case starts from a new copy of the sound batch, so a fault cannot carry over into
        // the next case.
        auto nodes = good;
        nodes[c.node] = c.replacement;
        EXPECT_EQ(r.CheckXmlBatch(nodes), -4833) << c.what;
    }
}

TEST(ErrorText, TreeStoreCodes) {
    Reru r;
    // The texts are matched letter for letter, and the one for success includes the code itself.
    EXPECT_EQ(r.xerr_msg(-4832), "DORIR: Cannot update link infomation");
    EXPECT_EQ(r.xerr_msg(0), "Successful return: 0");
}
