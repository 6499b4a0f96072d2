// Workers keep their section indexes open across requests: what one worker
// retrieves after another worker's writes is what a fresh open would read,
// tables made by another worker's schema command reach a worker only at
// its own refresh, and the indexes kept never take the descriptors that
// the worker's other opens need.
//
// The parent hands a connection to the first idle worker. A request made
// once the parent shows both workers idle goes to worker 0; one made while
// a held request keeps worker 0 inside it goes to worker 1.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/requests.h"

using namespace server_test;

namespace {

// The matches of the query, on whichever worker takes it.
uint32_t Hits(const Volume& v, const std::vector<std::string>& tables, const std::string& query) {
    const Answer a = Retrieve(v, tables, query);
    EXPECT_EQ(a.process, "RETRIEVE_RESPONSE") << query << ": " << a.record.errmsg;
    return a.record.total_df;
}

// Runs `request` on the second worker: the first is kept inside a request
// of its own until `request` is done.
void OnSecondWorker(Server& s, const Volume& v, const std::function<void()>& request) {
    ASSERT_TRUE(s.WaitWorkers(0)) << s.Drain();
    HeldRequest held(v.port);
    ASSERT_TRUE(held.connected());
    ASSERT_TRUE(s.WaitWorkers(1)) << s.Drain();
    request();
    // Worker 0 was inside the held request all along.
    EXPECT_NE(held.Release().find("CHECK_STATUS_RESPONSE"), std::string::npos);
}

// The matches of the query on the first worker.
uint32_t Hits(Server& s, const Volume& v, const std::vector<std::string>& tables, const std::string& query) {
    EXPECT_TRUE(s.WaitWorkers(0)) << s.Drain();
    return Hits(v, tables, query);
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
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:alpha"), 0u);
    uint32_t first = 0;
    OnSecondWorker(s, v, [&] { first = Append(v, "k1", "alpha beta"); });
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:alpha"), 1u);

    uint32_t second = 0;
    OnSecondWorker(s, v, [&] { second = Append(v, "k2", "alpha gamma"); });
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:alpha"), 2u);
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:gamma"), 1u);

    OnSecondWorker(s, v, [&] {
        const Answer a = Documents(v, "UPDATE_DOCUMENT", {Document(1, first, {{"ID", "k1"}, {"BODY", "delta"}})});
        EXPECT_EQ(a.process, "UPDATE_DOCUMENT_RESPONSE") << a.record.errmsg;
    });
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:alpha"), 1u);
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:delta"), 1u);

    OnSecondWorker(s, v, [&] {
        const Answer a = Documents(v, "DELETE_DOCUMENT", {Document(1, second, {})});
        EXPECT_EQ(a.process, "DELETE_DOCUMENT_RESPONSE") << a.record.errmsg;
    });
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:alpha"), 0u);
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:delta"), 1u);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

TEST(KeptIndexes, NewTablesReachAWorkerAtItsOwnRefresh) {
    Volume v(2);
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"), 0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    ASSERT_NE(Append(v, "k1", "alpha"), 0u);
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:alpha"), 1u);

    // The worker that made U answers from it at once.
    OnSecondWorker(s, v, [&] {
        Answer a = Schema(v, "<CreateTable table-name=\"U\" with-schema=\"S\"/>");
        ASSERT_EQ(a.process, "PROCESS_DATABASE_SCHEMA_RESPONSE") << a.record.errmsg;
        a = Documents(v, "APPEND_DOCUMENT", {Document(2, 0, {{"ID", "u1"}, {"BODY", "alpha"}})});
        ASSERT_EQ(a.process, "APPEND_DOCUMENT_RESPONSE") << a.record.errmsg;
        EXPECT_EQ(Hits(v, {"U"}, "BODY:alpha"), 1u);
        EXPECT_EQ(Hits(v, {"T", "U"}, "BODY:alpha"), 2u);
    });

    // The other worker still knows T only, and reads it as before.
    ASSERT_TRUE(s.WaitWorkers(0)) << s.Drain();
    const Answer unknown = Retrieve(v, {"U"}, "BODY:alpha");
    EXPECT_EQ(unknown.process, "ERROR");
    EXPECT_EQ(unknown.record.errcode, -2102) << unknown.record.errmsg;
    EXPECT_EQ(Hits(s, v, {"T"}, "BODY:alpha"), 1u);

    // Its own schema command refreshes it.
    ASSERT_TRUE(s.WaitWorkers(0)) << s.Drain();
    const Answer a = Schema(v, "<CreateTable table-name=\"W\" with-schema=\"S\"/>");
    ASSERT_EQ(a.process, "PROCESS_DATABASE_SCHEMA_RESPONSE") << a.record.errmsg;
    EXPECT_EQ(Hits(s, v, {"U"}, "BODY:alpha"), 1u);
    EXPECT_EQ(Hits(s, v, {"T", "U"}, "BODY:alpha"), 2u);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

namespace {

// 300 tables of three indexed sections, one document each: a worker holds
// two descriptors per table, and keeping every section index open as well
// would need 1,800 more.
constexpr int kTables = 300;
constexpr long kDescriptorLimit = 1024;

const std::string kThreeSections =
    "<CreateTableSchema name=\"M\" use-aux-db=\"no\"><PrimaryKey sections=\"ID\"/>"
    "<BasicSection name=\"ID\" data-type=\"QCHAR[16]\" index-type=\"INDEX_AS_IS\"/>"
    "<BasicSection name=\"TITLE\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/>"
    "<BasicSection name=\"BODY\" data-type=\"QSTRING\" index-type=\"INDEX_BY_TOKEN\"/></CreateTableSchema>";

std::string Numbered(const char* prefix, int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s%03d", prefix, i);
    return buf;
}

// The tables with their documents, written while no server runs: 0, or -1
// when a batch failed.
int BuildManyTables(Volume& v) {
    // A batch to a process, so that no handle of the build stays in the
    // test process. Commits are not flushed to disk while the volume is
    // built.
    constexpr int kBatch = 75;
    const std::string config = ReadFileBytes(v.db + "/DB_CONFIG");
    WriteFileBytes(v.db + "/DB_CONFIG", config + "set_flags DB_TXN_NOSYNC\n");
    int built = 0;
    for (int from = 0; from < kTables && built == 0; from += kBatch) {
        std::string tables = from == 0 ? kThreeSections : std::string();
        std::vector<std::pair<std::string, std::vector<Pairs>>> docs;
        for (int i = from; i < from + kBatch && i < kTables; ++i) {
            tables += "<CreateTable table-name=\"" + Numbered("T", i) + "\" with-schema=\"M\"/>";
            docs.push_back({Numbered("T", i),
                            {{{"ID", Numbered("k", i)},
                              {"TITLE", "title " + Numbered("t", i)},
                              {"BODY", "common " + Numbered("b", i)}}}});
        }
        const pid_t pid = fork();
        if (pid == 0) {
            int rc = CreateTables(v, tables);
            if (rc != 0) std::fprintf(stderr, "creating tables from T%03d: %d\n", from, rc);
            if (rc == 0 && (rc = AppendDocuments(v, docs)) != 0)
                std::fprintf(stderr, "appending to tables from T%03d: %d\n", from, rc);
            _exit(rc == 0 ? 0 : 1);
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) built = -1;
    }
    WriteFileBytes(v.db + "/DB_CONFIG", config);
    return built;
}

}  // namespace

// Under the old unbounded set the worker answered ERROR 24 (EMFILE) with an
// empty text from the 66th table on, and the append -5309.
TEST(KeptIndexes, ThreeHundredTablesUnderA1024DescriptorLimitAnswerEveryRetrievalAndAnAppend) {
    Volume v(1);
    ASSERT_EQ(BuildManyTables(v), 0);
    {
        Server s(v, {}, kDescriptorLimit);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();

        // Every section of every table, each first read by its own retrieval.
        int answered = 0;
        for (int i = 0; i < kTables; ++i) {
            for (const std::string& query :
                 {"ID:" + Numbered("k", i), "TITLE:" + Numbered("t", i), std::string("BODY:common")}) {
                const Answer a = Retrieve(v, {Numbered("T", i)}, query);
                EXPECT_EQ(a.process, "RETRIEVE_RESPONSE")
                    << Numbered("T", i) << " " << query << ": " << a.record.errcode << " " << a.record.errmsg;
                if (a.process == "RETRIEVE_RESPONSE" && a.record.total_df == 1) ++answered;
            }
        }
        EXPECT_EQ(answered, 3 * kTables);

        // One retrieval over every table reads 300 indexes.
        std::vector<std::string> all;
        for (int i = 0; i < kTables; ++i) all.push_back(Numbered("T", i));
        EXPECT_EQ(Hits(v, all, "BODY:common"), static_cast<uint32_t>(kTables));

        // The online write opens every section index of its table.
        const Answer appended =
            Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"ID", "new"}, {"TITLE", "fresh"}, {"BODY", "common"}})});
        EXPECT_EQ(appended.process, "APPEND_DOCUMENT_RESPONSE")
            << appended.record.errcode << " " << appended.record.errmsg;
        EXPECT_EQ(Hits(v, {"T000"}, "BODY:common"), 2u);
        EXPECT_EQ(Hits(v, all, "TITLE:fresh"), 1u);

        EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
    }

    // The experiment tool over the same volume, under the same limit, reads
    // every table (it took 12 s for each table whose open failed).
    const Output o = RunTool({QUARVEL_BUILD_DIR "/src/TOOLS/RedoLynx/quarvel_firelynx", QUARVEL_BUILD_DIR, "db", v.db,
                              "-s", "-a", "-v", "BODY:common", "ID"},
                             false, kDescriptorLimit);
    RemoveSegments();
    EXPECT_EQ(o.status, 0) << o.out.substr(o.out.size() > 4000 ? o.out.size() - 4000 : 0);
    EXPECT_NE(o.out.find("DF:" + std::to_string(kTables + 1) + " time:"), std::string::npos);
}
