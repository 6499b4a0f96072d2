// The retrieval handlers on a running server, over tables written through
// the online handlers: retrieval, retrieval within results and sorting.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/requests.h"

using namespace server_test;

// Runs a live server through table creation, appends and then retrieval requests, and checks the
// counts, set ids and error texts that come back. A plain retrieval stores its result under a set
// id; narrowing and sorting take that id and answer another one, so the first retrieval has to
// succeed before the later steps mean anything. The second test looks for similar documents,
// starting from a stored document, from given text or from a query. The expected counts follow
// from the few short bodies appended at the start of each test.
TEST(RetrievalHandlers, RetrievalFindsWhatWasAppended) {
    Volume v(1);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    ASSERT_EQ(Schema(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"
                                       "<CreateTable table-name=\"U\" with-schema=\"S\"/>")
                  .process,
              "PROCESS_DATABASE_SCHEMA_RESPONSE");
    // The first value is the table id, 1 for T and 2 for U in the order of their creation. "apple"
    // is in k1, k2 and u1, "pie" in k1 and k3, hence the counts below: 2 for apple in T, 3 with U
    // added, and 1 for both words in T.
    for (const auto& [table, key, body] : std::vector<std::tuple<short, std::string, std::string>>{
             {1, "k1", "apple pie"}, {1, "k2", "apple tart"}, {1, "k3", "cherry pie"}, {2, "u1", "apple"}}) {
        const Answer a = Documents(v, "APPEND_DOCUMENT", {Document(table, 0, {{"ID", key}, {"BODY", body}})});
        ASSERT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
    }

    Answer a = Retrieve(v, {"T"}, "BODY:apple");
    ASSERT_EQ(a.process, "RETRIEVE_RESPONSE") << a.record.errmsg;
    const uint32_t apples = a.record.set_id;
    EXPECT_NE(apples, 0u);
    EXPECT_EQ(a.record.total_df, 2u);
    EXPECT_EQ(a.record.estimated_total_df, 2u);
    EXPECT_FALSE(a.record.extended_query.empty());
    a = Retrieve(v, {"T", "U"}, "BODY:apple");
    EXPECT_EQ(a.record.total_df, 3u) << a.record.errmsg;

    // An empty name refuses the whole request even though T before it exists, and an empty query
    // is an error rather than an empty result.
    struct Case {
        std::vector<std::string> tables;
        std::string query;
        int code;
        std::string text;
    } cases[] = {
        {{"nosuch"}, "BODY:apple", -2102, "Failed finding the table name"},
        {{"T", ""}, "BODY:apple", -2100, "There is no table name"},
        {{"T"}, "", -3001, "No QUERY to parse"},
    };
    for (const Case& c : cases) {
        a = Retrieve(v, c.tables, c.query);
        EXPECT_EQ(a.process, "ERROR") << c.query;
        EXPECT_EQ(a.record.errcode, c.code) << c.query;
        EXPECT_EQ(a.record.errmsg, c.text) << c.query;
    }

    // Narrowed within the stored set: the Boolean set joins the queries by "&".
    Cparameter_t r;
    r.set_id = apples;
    r.query = "BODY:pie";
    a = Send(v, "RETRIEVE_IN_RESULT", r);
    ASSERT_EQ(a.process, "RETRIEVE_IN_RESULT_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.total_df, 1u);
    EXPECT_NE(a.record.set_id, apples);
    // The query is still "BODY:pie". The same set given twice makes two groups that each keep k1,
    // so the total is 1 + 1 = 2: the groups are not merged.
    r.set_id_lists = {apples, apples};
    a = Send(v, "MULTIPLE_RETRIEVE_IN_RESULT", r);
    ASSERT_EQ(a.process, "MULTIPLE_RETRIEVE_IN_RESULT_RESPONSE") << a.record.errmsg;
    ASSERT_EQ(a.record.document_groups.size(), 2u);
    EXPECT_EQ(a.record.document_groups[0].df_per_group + a.record.document_groups[1].df_per_group, a.record.total_df);
    EXPECT_EQ(a.record.total_df, 2u);
    r.set_id = 999999;
    EXPECT_EQ(Send(v, "RETRIEVE_IN_RESULT", r).process, "ERROR");

    // Sorting the set twice by the same key answers the same set.
    Cparameter_t sort;
    sort.set_id = apples;
    sort.section_namelist = {"ID"};
    sort.order = true;
    a = Send(v, "SORT_BY_SECTION", sort);
    ASSERT_EQ(a.process, "SORT_BY_SECTION_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(a.record.total_df, 2u);
    EXPECT_NE(a.record.set_id, apples);
    EXPECT_EQ(Send(v, "SORT_BY_SECTION", sort).record.set_id, a.record.set_id);

    // A later append is found by the same retrieval.
    ASSERT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"ID", "k4"}, {"BODY", "apple crumble"}})}).process,
              "APPEND_DOCUMENT_RESPONSE");
    // k4 raises the count from 2 to 3, so a stored answer to this same query must not be served
    // again after an append.
    EXPECT_EQ(Retrieve(v, {"T"}, "BODY:apple").record.total_df, 3u);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

TEST(RetrievalHandlers, SimilarDocumentsOfADocumentItsTextOrAQuery) {
    Volume v(1);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    ASSERT_EQ(Schema(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>").process,
              "PROCESS_DATABASE_SCHEMA_RESPONSE");
    // 0 means that no id was taken yet. The id of k1 is kept because the requests below use it as
    // their model document.
    uint32_t first = 0;
    for (const auto& [key, body] : std::vector<std::pair<std::string, std::string>>{{"k1", "apple pie cinnamon"},
                                                                                    {"k2", "apple pie crust"},
                                                                                    {"k3", "cherry tart"},
                                                                                    {"k4", "lemon cake"},
                                                                                    {"k5", "walnut bread"}}) {
        const Answer a = Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"ID", key}, {"BODY", body}})});
        ASSERT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
        if (first == 0) first = a.record.documents.at(0).document_id;
    }

    Cparameter_t r;
    r.table_namelist = {"T"};
    r.section_namelist = {"BODY"};
    r.method = 0;
    r.documents = {Document(1, first, {})};
    Answer a = Send(v, "RETRIEVE_SIMILAR_DOCUMENTS", r);
    ASSERT_EQ(a.process, "RETRIEVE_SIMILAR_DOCUMENTS_RESPONSE") << a.record.errmsg;
    EXPECT_NE(a.record.set_id, 0u);
    EXPECT_EQ(a.record.total_df, 1u) << "the model document is left out; only k2 shares its words";

    // A document with table id 0 gives its sections as the example text.
    r.documents = {Document(0, 0, {{"BODY", "cherry tart lemon cake"}})};
    a = Send(v, "RETRIEVE_SIMILAR_DOCUMENTS", r);
    ASSERT_EQ(a.process, "RETRIEVE_SIMILAR_DOCUMENTS_RESPONSE") << a.record.errmsg;
    // k3 shares "cherry tart" and k4 shares "lemon cake". Nothing is left out here, as the text
    // belongs to no stored document.
    EXPECT_EQ(a.record.total_df, 2u);

    // Method 1 reads the query as an OR of its words.
    r.method = 1;
    r.documents.clear();
    r.query = "BODY:walnut cherry";
    a = Send(v, "RETRIEVE_SIMILAR_DOCUMENTS", r);
    ASSERT_EQ(a.process, "RETRIEVE_SIMILAR_DOCUMENTS_RESPONSE") << a.record.errmsg;
    // k5 has "walnut" and k3 has "cherry"; no document has both, so an AND would find nothing.
    EXPECT_EQ(a.record.total_df, 2u);

    // The query of method 1 is still set in r, so the first case shows that method 0 does not fall
    // back on it when the document is absent. 2 and -1 lie just outside the two methods used above
    // and are refused even with a valid document.
    struct Case {
        int method;
        bool with_document;
        int code;
        std::string text;
    } cases[] = {
        {0, false, -2100, "warning : empty document..."},
        {2, true, -2905, "Wrong Message Format"},
        {-1, true, -2905, "Wrong Message Format"},
    };
    for (const Case& c : cases) {
        r.method = c.method;
        r.documents.clear();
        if (c.with_document) r.documents = {Document(1, first, {})};
        a = Send(v, "RETRIEVE_SIMILAR_DOCUMENTS", r);
        EXPECT_EQ(a.process, "ERROR") << c.method;
        EXPECT_EQ(a.record.errcode, c.code) << c.method;
        EXPECT_EQ(a.record.errmsg, c.text) << c.method;
    }
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}
