// The retrieval entry's cache and claim protocol, the removal of repeated
// tables and the query-size limits.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

RureDavar operand(QOPERAND_TYPE type, std::vector<std::string> terms) {
    RureDavar n;
    n.NodeType = QNODE_OPERAND;
    n.OperandType = type;
    n.SectionName = "TI";
    n.Terms = std::move(terms);
    n.Stopword.assign(n.Terms.size(), false);
    return n;
}

class RedoRetrieval : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        add("BOOK", {{"ID", "1"}, {"TI", "apple"}});
        nodes = {operand(QOPERAND_EQUAL, {"apple"})};
    }
    int retrieve(int model, const std::vector<std::string>& tables, ZEZORerevoVuri_v& r) {
        return redo.IR(model, tables, nodes, "apple", "apple", {}, {}, 0, 0, 0, 0, false, r, true, false,
                       REDOFirstPage_t(), false);
    }
    std::string key(int model, const std::vector<std::string>& tables) {
        std::string k;
        redo.IRSetKey(model, tables, 0, 0, 0.0, "apple", 0, 0, 0, false, k, 0, " ");
        return k;
    }
    std::vector<RureDavar> nodes;
};

TEST_F(RedoRetrieval, RepeatedTablesAreRemoved) {
    struct Case {
        std::vector<std::string> request, expected;
    } cases[] = {{{"BOOK", "NOTE", "BOOK"}, {"BOOK", "NOTE"}},
                 {{"BOOK", "BOOK", "NOTE"}, {"BOOK", "NOTE"}},
                 {{"NONE", "NOTE"}, {"NOTE"}},
                 {{"_QUARVEL_ALL_TABLES_"}, {"BOOK", "PAPER", "NOTE"}}};
    for (const Case& c : cases) {
        std::vector<std::string> out{"stale"};
        EXPECT_EQ(redo.CheckingDuplicateTableList(c.request, out), 0);
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(RedoRetrieval, QuerySizeLimits) {
    const std::vector<RureDavar> q{operand(QOPERAND_CONTAIN, {"ap*", "ba*"}), operand(QOPERAND_EQUAL, {"c"})};
    EXPECT_EQ(redo.CheckingLimitedQuerySize(q), 0);  // -1 after construction: no limit
    reg->SetMaxAsteriskQuerySize(1);
    EXPECT_EQ(redo.CheckingLimitedQuerySize(q), -2403);
    reg->SetMaxAsteriskQuerySize(2);
    reg->SetMaxQuerySize(2);
    EXPECT_EQ(redo.CheckingLimitedQuerySize(q), -2402);
    reg->SetMaxQuerySize(3);
    EXPECT_EQ(redo.CheckingLimitedQuerySize(q), 0);
}

TEST_F(RedoRetrieval, StoredSetAnswersWithoutEvaluation) {
    const q_rec_t set = store(key(1, {"BOOK"}), {{tid("BOOK"), 1, 1.0f}});
    ZEZORerevoVuri_v r;
    ASSERT_EQ(retrieve(1, {"BOOK", "BOOK"}, r), 0);
    EXPECT_EQ(r.m_setNum, set);
    EXPECT_EQ(r.m_totalDF, 1u);
    EXPECT_EQ(r.m_guessingTotalDF, 7u);
    EXPECT_EQ(redo.m_savedSetNum, set);
    EXPECT_TRUE(r.m_groupList.empty());
    int state = -1;
    ASSERT_EQ(sets->Set_start(key(1, {"BOOK"}), state), 0);
    EXPECT_EQ(state, 0);  // the claim was released
}

TEST_F(RedoRetrieval, FailuresReleaseTheClaim) {
    ZEZORerevoVuri_v r;
    EXPECT_EQ(retrieve(1, {}, r), -2100);
    EXPECT_EQ(retrieve(9, {"BOOK"}, r), -2902);
    EXPECT_EQ(retrieve(9, {"BOOK"}, r), -2902);
    int state = -1;
    ASSERT_EQ(sets->Set_start(key(9, {"BOOK"}), state), 0);
    EXPECT_EQ(state, 0);
    ASSERT_EQ(sets->Set_finish(key(9, {"BOOK"}), 2), 0);
    EXPECT_EQ(retrieve(9, {"BOOK"}, r), -2406);
}

TEST_F(RedoRetrieval, WaitsForAnotherProcessEvaluatingTheKey) {
    const std::string k = key(1, {"BOOK"});
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Its own store handles, as a worker opens them after the fork.
        set_m own("db", setDir.path(), 0, false);
        int state = -1;
        bool ok = own.OpenSetDB() == 0 && own.Set_start(k, state) == 0 && state == 0;
        char c = ok ? '1' : '0';
        ssize_t w = write(pipefd[1], &c, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        q_rec_t n = 0;
        ok = ok && own.Set_insert(k, "q", 1, {{1, 1, 1.0f}}, "0;", "0;", n) == 0 && own.Set_finish(k, 0) == 0;
        own.CloseSetDB();
        _exit(ok && w == 1 ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    ZEZORerevoVuri_v r;
    EXPECT_EQ(retrieve(1, {"BOOK"}, r), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    q_rec_t found = 0;
    unsigned total = 0, estimated = 0;
    ASSERT_EQ(sets->Set_find(k, found, total, estimated), 0);
    EXPECT_NE(found, 0u);
    EXPECT_EQ(r.m_setNum, found);
    close(pipefd[0]);
    close(pipefd[1]);
}

}  // namespace
