// Workers keep their section indexes open across requests: what one worker
// retrieves after another worker's writes is what a fresh open would read,
// and tables made by another worker's schema command reach a worker only at
// its own refresh.
//
// The parent hands a connection to the first idle worker, so a request made
// while a held connection keeps worker 0 waiting goes to worker 1. A worker
// reports itself idle a moment after its answer: each request here waits
// that moment first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/requests.h"

using namespace server_test;

namespace {

// Runs `request` on the second worker: the first waits on a connection
// that sends nothing until the request is answered.
void OnSecondWorker(const Volume& v, const std::function<void()>& request) {
    usleep(100000);
    const int held = Connect(v.port);
    ASSERT_GE(held, 0);
    usleep(100000);
    request();
    close(held);
    usleep(100000);
}

uint32_t Hits(const Volume& v, const std::vector<std::string>& tables, const std::string& query) {
    usleep(100000);
    const Answer a = Retrieve(v, tables, query);
    EXPECT_EQ(a.process, "RETRIEVE_RESPONSE") << query << ": " << a.record.errmsg;
    return a.record.total_df;
}

// Appends one document to table 1; its id.
uint32_t Append(const Volume& v, const std::string& key, const std::string& body) {
    const Answer a = Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"ID", key}, {"BODY", body}})});
    EXPECT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
    return a.record.documents.empty() ? 0 : a.record.documents[0].document_id;
}

}  // namespace

TEST(KeptIndexes, AnotherWorkersWritesAreSeenAtTheNextRetrieval) {
    Volume v(2);
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"), 0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();

    // No index files yet: nothing found, and nothing kept as empty.
    EXPECT_EQ(Hits(v, {"T"}, "BODY:alpha"), 0u);
    uint32_t first = 0;
    OnSecondWorker(v, [&] { first = Append(v, "k1", "alpha beta"); });
    EXPECT_EQ(Hits(v, {"T"}, "BODY:alpha"), 1u);

    uint32_t second = 0;
    OnSecondWorker(v, [&] { second = Append(v, "k2", "alpha gamma"); });
    EXPECT_EQ(Hits(v, {"T"}, "BODY:alpha"), 2u);
    EXPECT_EQ(Hits(v, {"T"}, "BODY:gamma"), 1u);

    OnSecondWorker(v, [&] {
        const Answer a = Documents(v, "UPDATE_DOCUMENT", {Document(1, first, {{"ID", "k1"}, {"BODY", "delta"}})});
        EXPECT_EQ(a.process, "UPDATE_DOCUMENT_RESPONSE") << a.record.errmsg;
    });
    EXPECT_EQ(Hits(v, {"T"}, "BODY:alpha"), 1u);
    EXPECT_EQ(Hits(v, {"T"}, "BODY:delta"), 1u);

    OnSecondWorker(v, [&] {
        const Answer a = Documents(v, "DELETE_DOCUMENT", {Document(1, second, {})});
        EXPECT_EQ(a.process, "DELETE_DOCUMENT_RESPONSE") << a.record.errmsg;
    });
    EXPECT_EQ(Hits(v, {"T"}, "BODY:alpha"), 0u);
    EXPECT_EQ(Hits(v, {"T"}, "BODY:delta"), 1u);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

TEST(KeptIndexes, NewTablesReachAWorkerAtItsOwnRefresh) {
    Volume v(2);
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"), 0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    ASSERT_NE(Append(v, "k1", "alpha"), 0u);
    EXPECT_EQ(Hits(v, {"T"}, "BODY:alpha"), 1u);

    // The worker that made U answers from it at once.
    OnSecondWorker(v, [&] {
        Answer a = Schema(v, "<CreateTable table-name=\"U\" with-schema=\"S\"/>");
        ASSERT_EQ(a.process, "PROCESS_DATABASE_SCHEMA_RESPONSE") << a.record.errmsg;
        a = Documents(v, "APPEND_DOCUMENT", {Document(2, 0, {{"ID", "u1"}, {"BODY", "alpha"}})});
        ASSERT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
        EXPECT_EQ(Hits(v, {"U"}, "BODY:alpha"), 1u);
        EXPECT_EQ(Hits(v, {"T", "U"}, "BODY:alpha"), 2u);
    });

    // The other worker still knows T only, and reads it as before.
    const Answer unknown = Retrieve(v, {"U"}, "BODY:alpha");
    EXPECT_EQ(unknown.process, "ERROR");
    EXPECT_EQ(unknown.record.errcode, -2102) << unknown.record.errmsg;
    EXPECT_EQ(Hits(v, {"T"}, "BODY:alpha"), 1u);

    // Its own schema command refreshes it.
    usleep(100000);
    const Answer a = Schema(v, "<CreateTable table-name=\"W\" with-schema=\"S\"/>");
    ASSERT_EQ(a.process, "PROCESS_DATABASE_SCHEMA_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(Hits(v, {"U"}, "BODY:alpha"), 1u);
    EXPECT_EQ(Hits(v, {"T", "U"}, "BODY:alpha"), 2u);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}
