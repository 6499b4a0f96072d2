// The server facade over the engine's knowledge operations: what the
// handler answers is the engine's result as message records.
#include <gtest/gtest.h>
#include <unistd.h>

#include "varivuz/QRedo.h"

#include "common/captured_stdout.h"
#include "common/shipped_dictionaries.h"
#include "support/redo_fixture.h"

using engine_test::RedoTest;
using engine_test::ShippedDictionaryRedoTest;

namespace {

// The facade q and the engine's redo answer over the same tables, so a test can put one request to
// both and compare. The three papers get the document numbers 1 to 3, which the stored sets below
// refer to.
class KnowledgeFacade : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        reg->SetMaxDocListSize(0);
        MakePapersTable();
        // "ir" appears twice in the first paper and the second one's topics end in empty parts, so
        // the topic lists contain both a repeat and blanks to split.
        add("PAPERS", {{"BODY", "alpha beta"}, {"AU", "lee;kim"}, {"JOB", "x;y"}, {"TOPIC", "ir;db;ml;ir"}});
        add("PAPERS", {{"BODY", "alpha gamma"}, {"AU", "kim"}, {"JOB", "y"}, {"TOPIC", "ir;db;nlp;;"}});
        add("PAPERS", {{"BODY", "delta beta"}, {"TOPIC", "a;b;c"}});
        t = tid("PAPERS");
    }
    short t = 0;
    QRedo q;
};

TEST_F(KnowledgeFacade, CategoriesAsKnowledgeDocuments) {
    Cparameter_t answer;
    q_rec_t set = 0;
    std::uint32_t count = 0;
    int rc = -1;
    // The result code is kept outside the lambda and checked after it, because a fatal assertion
    // inside would leave only the lambda. Starting at -1, it can be 0 only if the call really ran.
    CapturedStdout([&] {
        rc = q.Q_Classify({"PAPERS"}, "BODY", "alpha", 1, 1000, "TOPIC", ";", 10, set, count,
                          answer.knowledge_documents);
    });
    ASSERT_EQ(rc, 0);
    std::vector<QDocument_t> engine;
    q_rec_t engineSet = 0;
    std::uint32_t engineCount = 0;
    ASSERT_EQ(redo.Classify({"PAPERS"}, "BODY", "alpha", 1, 1000, "TOPIC", ";", 10, engineSet, engineCount, engine), 0);
    EXPECT_EQ(set, engineSet);
    EXPECT_EQ(count, engineCount);
    // With an empty engine result the loop below would compare nothing and still pass.
    ASSERT_FALSE(engine.empty());
    // The answer is compared after passing through the named response message, so a field lost on
    // the way would show up too. The size is asserted before the records are indexed.
    const Cparameter_t back = engine_test::ThroughMessage("GET_CATEGORY_RESPONSE", answer);
    ASSERT_EQ(back.knowledge_documents.size(), engine.size());
    for (std::size_t i = 0; i < engine.size(); ++i) {
        EXPECT_EQ(back.knowledge_documents[i].knowledge_data, engine[i].m_knowledgeData);
        // The message record holds a float, so the engine's weight is narrowed the same way before
        // the exact comparison.
        EXPECT_EQ(back.knowledge_documents[i].weight, static_cast<float>(engine[i].m_weight));
    }
}

TEST_F(KnowledgeFacade, TopicsAsKnowledgeDocuments) {
    // The set holds only document 3, so just its topics a, b and c can be expected.
    const q_rec_t third = store("third", {{t, 3, 1.0f}});
    Cparameter_t answer;
    ASSERT_EQ(q.Q_GetTopicInfo(1, {"PAPERS"}, "BODY", "delta", {"TOPIC"}, third, answer.knowledge_documents), 0);
    const Cparameter_t back = engine_test::ThroughMessage("GET_TOPIC_INFO_RESPONSE", answer);
    // Collecting into a map makes the check independent of record order. The expected weights are
    // exact in binary, so comparing floats for equality is sound.
    std::map<std::string, float> got;
    for (const Cknowledge_document_t& k : back.knowledge_documents) got[k.knowledge_data] = k.weight;
    EXPECT_EQ(got, (std::map<std::string, float>{{"a", 1.5f}, {"b", 0.5f}, {"c", 3.0f}}));
}

// kim is an author of both papers in the set, hence the value "2", while lee has one paper and
// gets no record. Of the topics after the @, ir and db occur in both papers and ml only in the
// first.
TEST_F(KnowledgeFacade, PersonNetworkAsDocuments) {
    const q_rec_t set = store("people", {{t, 1, 1.0f}, {t, 2, 1.0f}});
    Cparameter_t answer;
    ASSERT_EQ(q.Q_GetHumanNetInfo(set, "AU", "JOB", answer.documents), 0);
    const Cparameter_t back = engine_test::ThroughMessage("GET_HUMAN_NET_INFO_RESPONSE", answer);
    ASSERT_EQ(back.documents.size(), 1u);
    EXPECT_EQ(back.documents[0].primary_key, "kim@ir,db,ml");
    ASSERT_EQ(back.documents[0].sections.size(), 2u);
    EXPECT_EQ(back.documents[0].sections[0].section_name, "kim");
    EXPECT_EQ(back.documents[0].sections[0].section_value, "2");
}

class SimilarFacade : public ShippedDictionaryRedoTest<0x58000000> {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        // The schema comes before the table in the text because CreateTable refers to it by name.
        ASSERT_EQ(vol.apply("<CreateTableSchema name=\"sim\" use-aux-db=\"no\">"
                            "<BasicSection name=\"TI\" data-type=\"QSTRING\" index-type=\"INDEX_BY_MA\"/>"
                            "</CreateTableSchema>"
                            "<CreateTable table-name=\"SIM\" with-schema=\"sim\"/>"),
                  0);
        // The first two titles share "retrieval engine" and the third shares no word with them, so
        // it must stay out of every result.
        add("SIM", {{"TI", "retrieval engine database"}});
        add("SIM", {{"TI", "retrieval engine"}});
        add("SIM", {{"TI", "gardening"}});
        t = tid("SIM");
    }
    short t = 0;
    QRedo q;
};

// The facade's set holds what the engine's own call stores for the same
// request (a model's terms enter the set key with their weights, so the
// two calls store sets of their own).
TEST_F(SimilarFacade, SimilarDocumentsOfADocumentAndOfSections) {
    // Weights are dropped and the stored order is kept, so two sets compare equal only if they
    // list the same documents in the same order. The read is checked with EXPECT because a fatal
    // assertion cannot be used in a lambda that returns a value.
    auto hits = [&](q_rec_t set) {
        unsigned estimated = 0;
        std::vector<set_post_t> read;
        EXPECT_EQ(sets->Set_read(set, estimated, read), 0);
        std::vector<std::pair<short, q_rec_t>> out;
        for (const set_post_t& h : read) out.emplace_back(h.TID, h.DID);
        return out;
    };
    q_rec_t set = 0, engineSet = 0;
    std::uint32_t total = 0, estimated = 0, engineTotal = 0, engineEstimated = 0;
    ASSERT_EQ(q.Q_SIR(t, 1, {"SIM"}, {"TI"}, 0.0, set, total, estimated, 0), 0);
    ASSERT_EQ(redo.SIR(t, 1, {"SIM"}, {"TI"}, 0.0, engineSet, engineTotal, engineEstimated, 0), 0);
    EXPECT_EQ(total, engineTotal);
    EXPECT_EQ(estimated, engineEstimated);
    EXPECT_EQ(hits(set), hits(engineSet));
    EXPECT_EQ(hits(set), (std::vector<std::pair<short, q_rec_t>>{{t, 2}}));  // the model left out

    // The client's sections become the engine's: name and value.
    Csection_t body;
    body.section_name = "TI";
    body.section_value = "retrieval engine";
    // Here the model is a piece of text, not a stored document, so nothing is left out: documents
    // 1 and 2 both match, against one hit in the call above.
    ASSERT_EQ(q.Q_SIR({body}, {"SIM"}, 0.0, set, total, estimated, 0), 0);
    ASSERT_EQ(redo.SIR(std::vector<section_t>{section_t("TI", 0, "retrieval engine")}, {"SIM"}, 0.0, engineSet,
                       engineTotal, engineEstimated, 0),
              0);
    EXPECT_EQ(total, engineTotal);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(hits(set), hits(engineSet));
}

}  // namespace
