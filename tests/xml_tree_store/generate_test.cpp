// Regeneration of a stored XML document as tagged-text node records
// renumbered from 1, and the refusal of damaged trees.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/xml_fixture.h"

namespace {

class GenerateTest : public XmlTableTest {
protected:
    // The records of the document rooted at `root`, in document order.
    int generate(q_rec_t root, std::vector<_QuarvelRecord>& records) {
        unsigned counter = 1, first = 0;
        const int rc = db.GenerateQuarvelDocument(nullptr, tbl, schema, records, root, counter, 1, 0, first);
        std::sort(records.begin(), records.end(), compareQuarvelRecord);
        return rc;
    }
    std::string date(q_rec_t node) { return sec(node, "SYS.DATE"); }
    // The record text of a node, with the fixture's other
    // sections (TITLE, NUM, PRICE, BYTES) empty.
    std::string record(unsigned id, const std::string& type, unsigned level, unsigned parent, unsigned prev,
                       unsigned next, unsigned fc, unsigned order, const std::string& date, const std::string& content,
                       const std::string& header = "", const std::string& tail = "") {
        return "@DOCUMENT\n#SYS.RECID=" + std::to_string(id) + "\n#SYS.MERGE=\n#SYS.HEADER=" + header +
               "\n#SYS.TAIL=" + tail + "\n#SYS.TYPE=" + type + "\n#SYS.LEVEL=" + std::to_string(level) +
               "\n#SYS.PARENT=" + std::to_string(parent) + "\n#SYS.PREVIOUS=" + std::to_string(prev) +
               "\n#SYS.NEXT=" + std::to_string(next) + "\n#SYS.FIRSTCHILD=" + std::to_string(fc) +
               "\n#SYS.ORDER=" + std::to_string(order) + "\n#SYS.DATE=" + date +
               "\n#TITLE=\n#NUM=\n#PRICE=\n#BYTES=\n#DOCUMENT=" + content + "\n";
    }
};

TEST_F(GenerateTest, OneNodeIsOneLeafRecord) {
    q_rec_t r = 0;
    ASSERT_EQ(insert(0, pNONE, r, "<a>x</a>", "<a>", "</a>"), 0);
    std::vector<_QuarvelRecord> recs;
    ASSERT_EQ(generate(r, recs), 0);
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].id, 1);
    EXPECT_EQ(recs[0].text, record(1, "T", 1, 0, 0, 0, 0, 1, date(r), "<a>x</a>", "<a>", "</a>"));
}

TEST_F(GenerateTest, TreeIsNumberedInDocumentOrderFromOne) {
    // Node ids are row numbers: documents stored before this one make its
    // ids large; the numbers still start at 1.
    q_rec_t root = 0, x = 0, y = 0, z = 0;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(insert(0, pNONE, root, "other"), 0);
    ASSERT_EQ(insert(0, pNONE, root, "R"), 0);
    ASSERT_EQ(insert(root, pDOWN, x, "X"), 0);
    ASSERT_EQ(insert(x, pRIGHT, y, "Y"), 0);
    ASSERT_EQ(insert(x, pDOWN, z, "Z"), 0);
    ASSERT_EQ(root, 6u);
    // A stored order of another value (a move leaves such) is replaced.
    ASSERT_EQ(db.UpdateDocument(nullptr, tbl, schema, {section_t("SYS.ORDER", "25")}, y), 0);
    ASSERT_EQ(db.UpdateDocument(nullptr, tbl, schema, {section_t("TITLE", "tx")}, x), 0);

    std::vector<_QuarvelRecord> recs;
    ASSERT_EQ(generate(root, recs), 0);
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(recs[0].text, record(1, "L", 1, 0, 0, 0, 2, 1, date(root), "R"));
    std::string xr = record(2, "L", 2, 1, 0, 4, 3, 1, date(x), "X");
    xr.replace(xr.find("#TITLE=\n"), 8, "#TITLE=tx\n");
    EXPECT_EQ(recs[1].text, xr);
    EXPECT_EQ(recs[2].text, record(3, "T", 3, 2, 0, 0, 0, 1, date(z), "Z"));
    EXPECT_EQ(recs[3].text, record(4, "T", 2, 1, 2, 0, 0, 2, date(y), "Y"));
    for (const auto& r : recs) {
        // DOCUMENT once, as the last line; no stored type, order or dates.
        const std::string& t = r.text;
        EXPECT_EQ(t.find("#DOCUMENT="), t.rfind("#DOCUMENT="));
        EXPECT_EQ(t.substr(t.rfind('\n', t.size() - 2) + 1, 10), "#DOCUMENT=");
        EXPECT_EQ(t.find("SYS.CDATE"), std::string::npos);
        EXPECT_EQ(t.find("SYS.UDATE"), std::string::npos);
    }
}

TEST_F(GenerateTest, DamagedLinksFailTheDocument) {
    q_rec_t root = 0, x = 0, y = 0;
    ASSERT_EQ(insert(0, pNONE, root, "R"), 0);
    ASSERT_EQ(insert(root, pDOWN, x, "X"), 0);
    ASSERT_EQ(insert(x, pRIGHT, y, "Y"), 0);
    std::vector<_QuarvelRecord> recs;

    // A next link pointing back: a cycle, never a hang.
    ASSERT_EQ(db.UpdateDocument(nullptr, tbl, schema, {section_t("SYS.NEXT", std::to_string(x))}, y), 0);
    EXPECT_EQ(generate(root, recs), -4804);
    ASSERT_EQ(db.UpdateDocument(nullptr, tbl, schema, {section_t("SYS.NEXT", "0")}, y), 0);
    recs.clear();
    ASSERT_EQ(generate(root, recs), 0);

    // A child id naming no node fails the whole document, not only its
    // subtree.
    ASSERT_EQ(db.UpdateDocument(nullptr, tbl, schema, {section_t("SYS.FIRSTCHILD", "999")}, y), 0);
    recs.clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(generate(root, recs), -4804);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error\n");
}

}  // namespace
