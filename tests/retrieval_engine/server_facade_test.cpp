// The server facade: engine records turned into message records that a
// handler answers with, checked after a trip through the message codec.
#include <gtest/gtest.h>

#include <algorithm>

#include "varivuz/QRedo.h"
#include "varivuz/RedoUserQuery.h"
#include "varivuz/engine_state.h"

#include "common/captured_stdout.h"
#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

// Calls the facade's operations on a small database and compares the message records they fill
// with the stored documents, sets and schemas. Answers are mostly sent through ThroughMessage
// first, so a field that the codec drops or alters fails as well. The facade object takes no
// arguments and works on the state that the fixture sets up, which is why changing a registry
// option between two calls changes what the next one accepts.
class ServerFacade : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        reg->SetMaxDocListSize(0);  // the configuration's default, 1000
        add("BOOK", {{"ID", "k1"}, {"TI", "apple pie"}, {"V", "x"}});
        add("BOOK", {{"ID", "k2"}, {"TI", "banana"}, {"V", "y"}});
        add("BOOK", {{"ID", "k3"}, {"TI", "cherry"}, {"V", "z"}});
        add("NOTE", {{"TI", "memo"}, {"V", "n"}});
    }
    QRedo q;
};

TEST_F(ServerFacade, DocumentPageRoundTripsThroughTheMessage) {
    const short b = tid("BOOK"), n = tid("NOTE");
    // The stored order puts the lighter hit first, and the page must keep that order instead of
    // sorting by weight.
    const q_rec_t set = store("k", {{b, 3, 0.1f}, {n, 1, 2.5f}});
    Cparameter_t answer;
    answer.documents.emplace_back();  // appended to, never cleared
    ASSERT_EQ(q.Q_DocumentList(set, 0, 10, {"TI", "V"}, false, answer.documents), 0);
    ASSERT_EQ(answer.documents.size(), 3u);
    const Cparameter_t back = engine_test::ThroughMessage("GET_DOCUMENTS_FROM_RESULT_RESPONSE", answer);
    ASSERT_EQ(back.documents, answer.documents);
    // Index 1 is the first hit, because index 0 is the empty record placed there beforehand.
    const Cdocument_t& d = back.documents[1];
    EXPECT_EQ(d.document_id, 3u);
    EXPECT_EQ(d.table_id, b);
    EXPECT_EQ(d.server_id, 0);
    EXPECT_EQ(d.weight, 0.1f);  // the stored 32-bit weight, unchanged
    EXPECT_EQ(d.primary_key, "k3");
    ASSERT_EQ(d.sections.size(), 2u);
    EXPECT_EQ(d.sections[0].section_name, "TI");
    EXPECT_EQ(d.sections[0].section_value, "cherry");
    EXPECT_EQ(d.sections[1].section_value, "z");
    // The NOTE document was added without an ID, so its key is its document number, 1, filled with
    // zeros to ten digits.
    EXPECT_EQ(back.documents[2].primary_key, "0000000001");
    EXPECT_EQ(back.documents[2].weight, 2.5f);

    // More than the configured maximum is refused before anything is read.
    reg->SetMaxDocListSize(2);
    std::vector<Cdocument_t> none;
    // The requested count of 3 is held against the maximum of 2. That the set has only two hits
    // does not help.
    EXPECT_EQ(q.Q_DocumentList(set, 0, 3, {"TI"}, false, none), -2200);
    EXPECT_TRUE(none.empty());
}

TEST_F(ServerFacade, SectionsOfGivenDocuments) {
    const short b = tid("BOOK");
    std::vector<Cdocument_t> in(3);
    // This weight is not carried over: the answer for the document has 0, since it is read by
    // table and document id alone.
    in[0].table_id = b, in[0].document_id = 2, in[0].weight = 9.0f;
    in[1].table_id = b, in[1].document_id = 1;
    in[2].table_id = b, in[2].document_id = 99;  // no such document
    std::vector<Cdocument_t> out;
    EXPECT_NE(q.Q_SectionInfo(in, {"TI"}, false, out), 0);
    // The answers follow the order of the request, document 2 before document 1. The nonzero
    // return does not empty the output, so a caller that ignores it would see a list that looks
    // complete.
    ASSERT_EQ(out.size(), 2u);  // those before the failing one
    EXPECT_EQ(out[0].document_id, 2u);
    EXPECT_EQ(out[0].primary_key, "k2");
    EXPECT_EQ(out[0].weight, 0.0f);
    ASSERT_EQ(out[0].sections.size(), 1u);
    EXPECT_EQ(out[0].sections[0].section_value, "banana");
    EXPECT_EQ(out[1].primary_key, "k1");

    reg->SetMaxDocListSize(2);
    out.clear();
    // The same three inputs now fail on their number alone. The output stays empty, where the
    // earlier call had already delivered two documents.
    EXPECT_EQ(q.Q_SectionInfo(in, {"TI"}, false, out), -2200);
    EXPECT_TRUE(out.empty());
}

TEST_F(ServerFacade, MetaInformationNamesTheTermsIndexTypes) {
    std::string key;
    // The model and the table names that the longer Q_MetaInfo returns below are given only here,
    // in the key, and not to Set_insert as values of their own.
    q.IRSetKey(1, {"BOOK"}, 0, 0, 0.0, "apple", 0, 0, 0, false, key, 0, " ");
    std::string terms;
    q.Serializer(std::vector<high_section_t>{{"TI", "apple", 113, true}, {"TI", "pie", 119, false}}, terms);
    q_rec_t set = 0;
    // One hit is stored with an estimate of 4, so that the total and the estimated count cannot be
    // mixed up unnoticed when they are read back.
    ASSERT_EQ(sets->Set_insert(key, "user", 4, {{tid("BOOK"), 1, 1.0f}}, "1;TI;the;", terms, set), 0);
    Cparameter_t answer;
    std::string query, extended;
    int space = -1;
    ASSERT_EQ(q.Q_MetaInfo(set, query, extended, answer.stopwords, answer.terms, space), 0);
    EXPECT_EQ(query, "user");
    EXPECT_EQ(extended, "apple");
    const Cparameter_t back = engine_test::ThroughMessage("GET_META_INFO_QUERY_RESPONSE", answer);
    ASSERT_EQ(back.stopwords.size(), 1u);
    EXPECT_EQ(back.stopwords[0].section_value, "the");
    // Stopwords carry no index type, while the terms below do.
    EXPECT_EQ(back.stopwords[0].index_type, "");
    ASSERT_EQ(back.terms.size(), 2u);
    EXPECT_EQ(back.terms[0].section_name, "TI");
    EXPECT_EQ(back.terms[0].section_value, "apple");
    // The number 113 of the serialized term is answered as a name. The 119 of the second term has
    // no name and yields the BAD text, without making the call fail.
    EXPECT_EQ(back.terms[0].index_type, "INDEX_BY_MIX_MA");
    EXPECT_TRUE(back.terms[0].hanja);
    EXPECT_EQ(back.terms[1].index_type, "BAD_QUARVEL_INDEX_TYPE");

    int model = -1, expansion = -1, single = -1;
    bool recent = true;
    std::uint32_t total = 0, estimated = 0;
    std::vector<std::string> tables;
    std::vector<Csection_t> stops, high;
    // The longer form also gives the model, tables and counts of the same set.
    ASSERT_EQ(q.Q_MetaInfo(set, model, tables, query, extended, stops, high, space, expansion, single, recent, total,
                           estimated),
              0);
    EXPECT_EQ(model, 1);
    EXPECT_EQ(tables, std::vector<std::string>{"BOOK"});
    EXPECT_EQ(total, 1u);
    EXPECT_EQ(estimated, 4u);
    EXPECT_EQ(high.size(), 2u);
    // No set has this number, so the call must report a failure instead of an empty answer.
    EXPECT_NE(q.Q_MetaInfo(set + 1, query, extended, stops, high, space), 0);
}

// BOOK's W is memory-resident, with the too-long mark "@" for document 2.
TEST_F(ServerFacade, FirstPageReadsOnlyMemoryResidentValues) {
    engine_test::BookMemorySections memory;
    // The values have to be in memory before Q_FirstPage is called, because it answers from there
    // and does not read documents.
    memory.load();
    const short b = tid("BOOK");
    RUVEVezideViriv_e g;
    // Deliberately not the three hits listed below: both counts in the answer must come from this
    // field and not from the length of the list.
    g.m_totalDF = 40;
    g.m_group_by_key = "BOOK";
    g.m_didList = {{b, 1, 0.5f}, {b, 2, 0.25f}, {b, 3, 0.125f}};
    struct Case {
        const char* what;
        std::uint32_t limit;
        std::vector<std::string> display;
        std::size_t docs;
    } const cases[] = {
        {"stops at the document without a value", 3, {"W"}, 1},
        {"all within the limit", 2, {"V", "W"}, 2},
        {"the limit beyond the hits", 9, {"V"}, 3},
        {"limit 0", 0, {"V"}, 0},
        {"no display section", 3, {}, 0},
    };
    // Only the first display section decides whether a document can be shown. With W, document 2
    // has the mark, so the page ends after document 1, and document 3 is not tried. With V then W,
    // document 2 is kept, because its V has a value.
    for (const Case& c : cases) {
        RUVEVezideViriv_e group = g;
        group.m_limitedTableSize = c.limit;
        Cparameter_t answer;
        // The group is passed twice to show that each one given yields one answer, even if it has
        // no documents.
        ASSERT_EQ(q.Q_FirstPage({group, group}, c.display, answer.document_groups), 0) << c.what;
        ASSERT_EQ(answer.document_groups.size(), 2u) << c.what;
        const Cparameter_t back = engine_test::ThroughMessage("RETRIEVE_RESPONSE", answer);
        ASSERT_EQ(back.document_groups, answer.document_groups) << c.what;
        const Cdocument_group_t& out = back.document_groups[0];
        EXPECT_EQ(out.set_id, 0u);
        EXPECT_EQ(out.df_per_group, 40u);
        EXPECT_EQ(out.estimated_df_per_group, 40u);
        EXPECT_EQ(out.group_by_key, "BOOK");
        ASSERT_EQ(out.documents.size(), c.docs) << c.what;
        // Without documents there is no first element to look at.
        if (c.docs == 0) continue;
        const Cdocument_t& d = out.documents[0];
        EXPECT_EQ(d.document_id, 1u);
        EXPECT_EQ(d.weight, 0.5f);
        EXPECT_EQ(d.primary_key, "");
        ASSERT_EQ(d.sections.size(), 1u);  // the first display section only
        EXPECT_EQ(d.sections[0].section_name, c.display[0]);
        // The memory values are made of m, the section name and the document number, such as mV1,
        // which tells them apart from the stored text x of that document.
        EXPECT_EQ(d.sections[0].section_value, "m" + c.display[0] + "1");
    }

    // A hit of a table the registry does not know ends the operation.
    RUVEVezideViriv_e lost = g;
    lost.m_limitedTableSize = 3;
    // No table has the id 99, so the lookup for this hit fails.
    lost.m_didList = {{99, 1, 1.0f}};
    std::vector<Cdocument_group_t> out;
    EXPECT_EQ(q.Q_FirstPage({g, lost}, {"V"}, out), -2102);
    // The group finished before the failure stays in the output, as with the documents above.
    EXPECT_EQ(out.size(), 1u);
}

// Tells system sections by the text "SYS." anywhere in the name, not only at its start.
bool has_system_section(const Cschema_info_t& s) {
    return std::any_of(s.basic_sections.begin(), s.basic_sections.end(),
                       [](const Cbasic_section_t& b) { return b.section_name.find("SYS.") != std::string::npos; });
}

TEST_F(ServerFacade, DatabaseInformationRoundTripsThroughTheMessage) {
    // A table name the registry cannot find is still listed.
    reg->schTableInfo["lib"].m_tableList.push_back("GONE");
    Cparameter_t answer;
    int rc = -1;
    // The unknown table is reported on standard output, not through the return value, so the
    // output is captured and compared to the letter while rc stays 0.
    EXPECT_EQ(CapturedStdout([&] { rc = q.Q_DBInfo(answer.schemas, false); }), "error table GONE : -2102\n");
    ASSERT_EQ(rc, 0);
    const Cparameter_t back = engine_test::ThroughMessage("GET_DB_INFO_RESPONSE", answer);
    ASSERT_EQ(back.schemas, answer.schemas);
    ASSERT_EQ(back.schemas.size(), 2u);
    EXPECT_EQ(back.schemas[0].schema_name, "lib");  // ascending names
    EXPECT_EQ(back.schemas[1].schema_name, "misc");

    const Cschema_info_t& lib = back.schemas[0];
    EXPECT_EQ(lib.volume_dir, "");
    EXPECT_FALSE(lib.schema_type);
    EXPECT_FALSE(has_system_section(lib));
    ASSERT_EQ(lib.tables.size(), 3u);
    EXPECT_EQ(lib.tables[0].table_name, "BOOK");
    EXPECT_EQ(lib.tables[0].table_id, tid("BOOK"));
    EXPECT_EQ(lib.tables[0].document_no, 3u);
    EXPECT_EQ(lib.tables[1].table_name, "PAPER");
    EXPECT_EQ(lib.tables[1].document_no, 0u);
    EXPECT_EQ(lib.tables[2].table_name, "GONE");
    // A table that cannot be found is listed with the id 0, which no lookup accepts, and adds
    // nothing to the total: 3 for BOOK, 0 for PAPER, 0 for GONE.
    EXPECT_EQ(lib.tables[2].table_id, 0);
    EXPECT_EQ(lib.total_document_no, 3u);
    // Just the sections that the schema declares, as the flag was false.
    ASSERT_EQ(lib.basic_sections.size(), 6u);
    const Cbasic_section_t& id = lib.basic_sections[0];
    EXPECT_EQ(id.section_name, "ID");
    EXPECT_EQ(id.data_type, "QCHAR[16]");
    EXPECT_EQ(id.index_type, "INDEX_AS_IS");
    ASSERT_EQ(lib.virtual_sections.size(), 1u);
    EXPECT_EQ(lib.virtual_sections[0].virtual_section_name, "VT");
    EXPECT_EQ(lib.virtual_sections[0].original_section_namelist, std::vector<std::string>{"TI"});
    ASSERT_EQ(lib.union_sections.size(), 1u);
    EXPECT_EQ(lib.union_sections[0].section_namelist, (std::vector<std::string>{"TI", "V"}));
    ASSERT_EQ(lib.primary_sections.size(), 1u);
    EXPECT_EQ(lib.primary_sections[0].primary_section_name, "ID");
    EXPECT_EQ(back.schemas[1].total_document_no, 1u);

    // With the flag the system sections come too; virtual ones are the same.
    std::vector<Cschema_info_t> all;
    // The output is captured only to keep the line about the unknown table out of the test log.
    CapturedStdout([&] { rc = q.Q_DBInfo(all, true); });
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(has_system_section(all[0]));
    EXPECT_GT(all[0].basic_sections.size(), lib.basic_sections.size());
    EXPECT_EQ(all[0].virtual_sections, lib.virtual_sections);
}

TEST_F(ServerFacade, KeywordListsFollowTheBrowserSwitch) {
    RedoUserQuery recorder;
    // Records q0 once, q1 twice and so on up to q11 twelve times. All the counts differ, so the
    // first place is certain, and twelve distinct queries are more than the ten that can be
    // returned.
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k <= i; ++k) recorder.SetUserQuery("q" + std::to_string(i));
    userQuery = &recorder;
    // Used as a scope guard: its deleter does not free the recorder, which lives on the stack, but
    // resets the global pointer. This also happens when an ASSERT leaves the test early; otherwise
    // later tests would find a pointer to a dead object.
    const std::unique_ptr<RedoUserQuery, void (*)(RedoUserQuery*)> reset(&recorder,
                                                                         [](RedoUserQuery*) { userQuery = nullptr; });
    std::vector<std::string> top, recent;
    reg->SetUserQueryBrowser(false);
    // With the switch off both lists succeed but stay empty, although a recorder with data is in
    // place.
    EXPECT_EQ(q.Q_Top10KeyWord(3, top), 0);
    EXPECT_EQ(q.Q_RealTimeKeyWord(3, recent), 0);
    EXPECT_TRUE(top.empty());
    EXPECT_TRUE(recent.empty());

    reg->SetUserQueryBrowser(true);
    EXPECT_EQ(q.Q_Top10KeyWord(3, top), 0);  // ten, whatever the count
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top[0], "q11");
    EXPECT_EQ(q.Q_RealTimeKeyWord(3, recent), 0);
    // Unlike the top list, this one follows the requested count.
    EXPECT_EQ(recent.size(), 3u);
}

TEST_F(ServerFacade, PrimaryKeyAndLargestValueLists) {
    std::vector<Cdocument_t> docs;
    EXPECT_EQ(q.Q_PrimaryKeyList(0, "k1", 3, {}, {"TI"}, docs), -2100);
    // Only the first table named is read.
    ASSERT_EQ(q.Q_PrimaryKeyList(3, "k1", 5, {"BOOK", "NOTE"}, {"TI"}, docs), 0);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].primary_key, "k2");
    EXPECT_EQ(docs[0].table_id, tid("BOOK"));
    EXPECT_EQ(docs[0].weight, 0.0f);
    ASSERT_EQ(docs[0].sections.size(), 1u);
    EXPECT_EQ(docs[0].sections[0].section_value, "banana");
    EXPECT_EQ(docs[1].primary_key, "k3");

    const short b = tid("BOOK");
    add("BOOK", {{"ID", "k4"}, {"TI", "date"}, {"N", "50"}});
    add("BOOK", {{"ID", "k5"}, {"TI", "elder"}, {"N", "7"}});
    // Document 5 has the larger weight but the smaller N. Getting document 4 proves that N
    // decides, and that it is compared as a number: as text, "7" would come after "50".
    const q_rec_t set = store("k", {{b, 4, 0.5f}, {b, 5, 1.0f}});
    docs.clear();
    EXPECT_EQ(q.Q_MaxSectionValueList(set, "", 3, {"TI"}, docs), -2207);
    ASSERT_EQ(q.Q_MaxSectionValueList(set, "N", 1, {"TI"}, docs), 0);
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].document_id, 4u);
    reg->SetMaxDocListSize(2);
    EXPECT_EQ(q.Q_MaxSectionValueList(set, "N", 3, {"TI"}, docs), -2200);
    // The refused call leaves the result of the call before it in place.
    EXPECT_EQ(docs.size(), 1u);
}

TEST_F(ServerFacade, SequencesSetThenReadMergedByTable) {
    std::vector<Csequence_group_t> in(2), out;
    in[0].table_name = "BOOK";
    in[0].sequences = {{"S", 41}, {"A", 7}};
    in[1].table_name = "PAPER";
    in[1].sequences = {{"P", 2}};
    // Type 1 stores the given values and answers nothing; type 0 below reads them.
    ASSERT_EQ(q.Q_Sequence(1, in, false, out), 0);
    EXPECT_TRUE(out.empty());

    // Type 2 does nothing.
    EXPECT_EQ(q.Q_Sequence(2, in, true, out), 0);
    EXPECT_TRUE(out.empty());

    // PAPER with no sequence named reads all of its own; BOOK, named
    // twice, comes once with both; the increment answers the old value.
    std::vector<Csequence_group_t> ask(3);
    ask[0].table_name = "PAPER";
    ask[1].table_name = "BOOK";
    ask[1].sequences = {{"S", 0}};
    ask[2].table_name = "BOOK";
    ask[2].sequences = {{"A", 0}};
    Cparameter_t answer;
    // PAPER names no sequence here. The refusal also leaves P unchanged, as the next call still
    // answers 2 for it.
    ASSERT_EQ(q.Q_Sequence(0, ask, true, answer.sequence_groups), -2510);  // all of a table: no increment
    answer.sequence_groups.clear();
    ask[0].sequences = {{"P", 0}};
    ASSERT_EQ(q.Q_Sequence(0, ask, true, answer.sequence_groups), 0);
    const Cparameter_t back = engine_test::ThroughMessage("DO_SEQUENCE_RESPONSE", answer);
    ASSERT_EQ(back.sequence_groups.size(), 2u);
    // PAPER was asked for first but comes second, so a caller has to match groups by table name
    // and not by position in the request.
    EXPECT_EQ(back.sequence_groups[0].table_name, "BOOK");
    EXPECT_EQ(back.sequence_groups[0].sequences, (std::vector<Csequence_t>{{"S", 41}, {"A", 7}}));
    EXPECT_EQ(back.sequence_groups[1].table_name, "PAPER");
    EXPECT_EQ(back.sequence_groups[1].sequences, (std::vector<Csequence_t>{{"P", 2}}));
    ask[0].sequences.clear();
    std::vector<Csequence_group_t> again;
    ASSERT_EQ(q.Q_Sequence(0, {ask[0]}, false, again), 0);
    ASSERT_EQ(again.size(), 1u);
    // Read without an increment, P shows the effect of the one before: 2 was answered, 3 was
    // stored.
    EXPECT_EQ(again[0].sequences, (std::vector<Csequence_t>{{"P", 3}}));

    std::vector<Csequence_group_t> bad(1);
    bad[0].table_name = "NONE";
    bad[0].sequences = {{"S", 1}};
    // Sequences can only be set for a table that exists.
    EXPECT_EQ(q.Q_Sequence(1, bad, false, out), -2102);
}

}  // namespace
