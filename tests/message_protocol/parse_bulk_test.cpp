// The bulk-answer scanners read what the full parser reads of the fields
// those answers carry, texts of a page's size included.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/Message.h"
#include "protocol/ParseBulk.h"
#include "support/message_util.h"

namespace {

// The id goes into the key, the title and the weight, so fields mixed up between documents show as
// a difference. Weights are multiples of one half (id 3 gives 1.5), which a float holds exactly.
Cdocument_t Document(uint32_t id, const std::string& text) {
    Cdocument_t d;
    d.document_id = id;
    d.table_id = 2;
    d.server_id = 1;
    d.weight = 0.5f * static_cast<float>(id);
    d.primary_key = "KEY-" + std::to_string(id);
    Csection_t title, body;
    title.section_name = "TITLE";
    title.section_value = "제목 " + std::to_string(id);
    body.section_name = "BODY";
    body.section_value = text;
    d.sections = {title, body};
    return d;
}

// A fully parsed document with its sections cut to what a bulk scanner
// fills: their names and values.
Cdocument_t Scanned(Cdocument_t d) {
    // Each section is replaced by a fresh one instead of having its other fields reset one by one,
    // so a field added to the class later is back at its default here too.
    for (Csection_t& s : d.sections) {
        Csection_t kept;
        kept.section_name = std::move(s.section_name);
        kept.section_value = std::move(s.section_value);
        s = std::move(kept);
    }
    // The document's own fields are left as parsed, so the comparisons still hold the scanner to
    // those.
    return d;
}

// An ASSERT cannot be used in a function that returns a value, so a failed parse is reported and
// the record returned as it stands. Callers therefore check the counts before they index into it.
Cparameter_t FullyParsed(const std::string& text) {
    Message m;
    Cparameter_t p;
    EXPECT_EQ(m.ParseMessage(text.c_str(), "XML_BUFFER"), 0);
    EXPECT_EQ(m.GetParameter(p), 0);
    return p;
}

TEST(BulkScanners, DocumentsAsTheParserReadsThem) {
    Cparameter_t sent;
    sent.documents = {Document(1, std::string(60000, 'a') + " 본문"), Document(2, "짧은 본문"), Document(3, "x")};
    const std::string text = AssembleText("GET_BULK_DOCUMENTS_FROM_RESULT_RESPONSE", sent);
    const Cparameter_t parsed = FullyParsed(text);
    ASSERT_EQ(parsed.documents.size(), 3u);
    Cparameter_t scanned;
    EXPECT_EQ(ParseBulkResultDocuments(text.c_str(), scanned), 0);
    EXPECT_EQ(scanned.errcode, 0);
    ASSERT_EQ(scanned.documents.size(), 3u);
    // Whole documents are compared, so a scanner that filled a section field beyond name and value
    // would fail as well.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(scanned.documents[i], Scanned(parsed.documents[i])) << i;
    // This compares with what was sent, since a mistake common to both readers would pass the loop
    // above. at() throws if the section is missing.
    EXPECT_EQ(scanned.documents[0].sections.at(1).section_value, sent.documents[0].sections[1].section_value);
}

// Counts that could be taken for one another differ (40 and 41, 2 and 3), so a scanner that swaps
// them is caught.
TEST(BulkScanners, GroupsAsTheParserReadsThem) {
    Cparameter_t sent;
    sent.set_id = 9;
    sent.total_df = 40;
    sent.estimated_total_df = 41;
    // An ampersand cannot stand bare in XML text, so the scanner must give back the plain query,
    // not the form it travelled in.
    sent.extended_query = "경제 & seoul";
    Cdocument_group_t g;
    g.df_per_group = 2;
    g.group_by_key = "서울";
    g.estimated_df_per_group = 3;
    g.documents = {Document(4, std::string(5000, 'g')), Document(5, "둘째")};
    // Both groups hold the same documents and only the key differs, so documents that spill from
    // one group into the next show in the counts.
    sent.document_groups = {g, g};
    sent.document_groups[1].group_by_key = "부산";
    const std::string text = AssembleText("RETRIEVE_BULK_GROUPBY_RESPONSE", sent);
    const Cparameter_t parsed = FullyParsed(text);
    Cparameter_t scanned;
    EXPECT_EQ(ParseBulkGroupBy(text.c_str(), scanned), 0);
    EXPECT_EQ(scanned.errcode, 0);
    EXPECT_EQ(scanned.set_id, parsed.set_id);
    EXPECT_EQ(scanned.total_df, parsed.total_df);
    EXPECT_EQ(scanned.estimated_total_df, parsed.estimated_total_df);
    EXPECT_EQ(scanned.extended_query, "경제 & seoul");
    ASSERT_EQ(parsed.document_groups.size(), 2u);
    ASSERT_EQ(scanned.document_groups.size(), 2u);
    for (size_t i = 0; i < scanned.document_groups.size(); ++i) {
        SCOPED_TRACE(i);
        const Cdocument_group_t& s = scanned.document_groups[i];
        const Cdocument_group_t& p = parsed.document_groups[i];
        EXPECT_EQ(s.df_per_group, p.df_per_group);
        EXPECT_EQ(s.group_by_key, p.group_by_key);
        EXPECT_EQ(s.estimated_df_per_group, p.estimated_df_per_group);
        // The count is asserted first because the loop indexes both lists by the scanned size.
        ASSERT_EQ(s.documents.size(), p.documents.size());
        for (size_t j = 0; j < s.documents.size(); ++j) EXPECT_EQ(s.documents[j], Scanned(p.documents[j])) << j;
    }
}

}  // namespace
