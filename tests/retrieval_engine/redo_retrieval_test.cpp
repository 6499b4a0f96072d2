// The retrieval entry's cache and claim protocol, the removal of repeated
// tables, the order of stored Boolean sets and the query-size limits.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "../../src/varivuz/src/redo_test_seam.h"
#include "support/query_nodes.h"
#include "support/redo_fixture.h"

using engine_test::RedoTest;

namespace {

// Wraps engine_test::terms for the TI section and then overwrites the operand type, so one helper
// yields both the EQUAL and the CONTAIN nodes used below.
RureDavar operand(QOPERAND_TYPE type, const std::vector<std::string>& terms) {
    RureDavar n = engine_test::terms("TI", terms);
    n.OperandType = type;
    return n;
}

// Starts every test with one BOOK record holding "apple" and a single query node that matches it.
// Tests that need more hits add their own records.
class RedoRetrieval : public RedoTest {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        add("BOOK", {{"ID", "1"}, {"TI", "apple"}});
        nodes = {operand(QOPERAND_EQUAL, {"apple"})};
    }
    // Passes "apple" as both query and extended text, with zeros and a false newest-first flag,
    // just as key() does. The two helpers must stay in step: if one changes alone, tests that
    // store or claim under key() no longer meet the entry that IR looks up.
    int retrieve(int model, const std::vector<std::string>& tables, ZEZORerevoVuri_v& r) {
        return redo.IR(model, tables, nodes, "apple", "apple", {}, {}, 0, 0, 0, 0, false, r, true, false,
                       REDOFirstPage_t(), false);
    }
    // Builds the set key that retrieve() arrives at for the same model and tables. IR removes
    // repeated tables first, so pass the list here without duplicates.
    std::string key(int model, const std::vector<std::string>& tables) {
        std::string k;
        redo.IRSetKey(model, tables, 0, 0, 0.0, "apple", 0, 0, 0, false, k, 0, " ");
        return k;
    }
    std::vector<RureDavar> nodes;
};

// The first occurrence of a table keeps its place, an unknown table such as NONE is dropped
// without an error, and the all-tables name expands to the three tables of the fixture.
TEST_F(RedoRetrieval, RepeatedTablesAreRemoved) {
    struct Case {
        std::vector<std::string> request, expected;
    } cases[] = {{{"BOOK", "NOTE", "BOOK"}, {"BOOK", "NOTE"}},
                 {{"BOOK", "BOOK", "NOTE"}, {"BOOK", "NOTE"}},
                 {{"NONE", "NOTE"}, {"NOTE"}},
                 {{"_QUARVEL_ALL_TABLES_"}, {"BOOK", "PAPER", "NOTE"}}};
    for (const Case& c : cases) {
        // The old entry must be gone afterwards: the call replaces the output list and does not
        // append to it.
        std::vector<std::string> out{"stale"};
        EXPECT_EQ(redo.CheckingDuplicateTableList(c.request, out), 0);
        EXPECT_EQ(out, c.expected);
    }
}

// Boolean hits are stored in the order the model walks the tables: the
// request's order (NOTE before BOOK, whose id is lower), reversed with the
// newest-first flag, each table then newest first; a limit cuts in that
// order, and the stored set pages in it.
TEST_F(RedoRetrieval, BooleanSetsKeepTheWalkOrder) {
    add("BOOK", {{"ID", "2"}, {"TI", "apple"}});
    add("NOTE", {{"TI", "apple"}});
    add("NOTE", {{"TI", "apple pie"}});
    // The order cases prove something only while NOTE has the higher id. Otherwise the request
    // order NOTE, BOOK would equal the id order.
    const short b = tid("BOOK"), n = tid("NOTE");
    ASSERT_LT(b, n);
    using Order = std::vector<std::pair<short, unsigned>>;
    // With four hits and a limit of 3, the walk n1, n2, b1, b2 loses b2, while the newest-first
    // walk b2, b1, n2, n1 loses n1. The cut therefore comes after the order is chosen.
    struct Case {
        std::vector<std::string> tables;
        bool recent;
        std::uint32_t limit;
        Order paged;
    } cases[] = {{{"NOTE", "BOOK"}, false, 0, {{n, 1}, {n, 2}, {b, 1}, {b, 2}}},
                 {{"NOTE", "BOOK"}, true, 0, {{b, 2}, {b, 1}, {n, 2}, {n, 1}}},
                 {{"NOTE", "BOOK"}, false, 3, {{n, 1}, {n, 2}, {b, 1}}},
                 {{"NOTE", "BOOK"}, true, 3, {{b, 2}, {b, 1}, {n, 2}}},
                 {{"BOOK", "NOTE"}, false, 0, {{b, 1}, {b, 2}, {n, 1}, {n, 2}}},
                 {{"BOOK"}, false, 0, {{b, 1}, {b, 2}}},
                 {{"BOOK"}, true, 0, {{b, 2}, {b, 1}}}};
    for (const Case& c : cases) {
        // The limit is not part of the key: each case its own extended text.
        const std::string extended = "apple/" + std::to_string(c.limit);
        ZEZORerevoVuri_v r;
        // Calls IR directly because retrieve() fixes the limit and the newest-first flag. That
        // flag is part of the key, so the first two cases can share the text "apple/0" without
        // sharing a set.
        ASSERT_EQ(redo.IR(0, c.tables, nodes, "apple", extended, {}, {}, 0, 0, 0, c.limit, c.recent, r, true, false,
                          REDOFirstPage_t(), false),
                  0);
        // The total counts hits after the cut: 3 for a limit of 3, although four records match.
        EXPECT_EQ(r.m_totalDF, c.paged.size());
        std::vector<Document_t> docs;
        ASSERT_EQ(redo.DocumentList(r.m_setNum, 0, 10, {"TI"}, false, docs), 0);
        Order paged;
        for (const Document_t& d : docs) paged.emplace_back(d.TID, d.DID);
        EXPECT_EQ(paged, c.paged) << c.tables.size() << c.recent << c.limit;
    }
}

TEST_F(RedoRetrieval, QuerySizeLimits) {
    // Two nodes but three terms, two of them with an asterisk. The limits count terms: a query
    // limit of 2 would let two nodes through, yet it refuses this query.
    const std::vector<RureDavar> q{operand(QOPERAND_CONTAIN, {"ap*", "ba*"}), operand(QOPERAND_EQUAL, {"c"})};
    EXPECT_EQ(redo.CheckingLimitedQuerySize(q), 0);  // -1 after construction: no limit
    reg->SetMaxAsteriskQuerySize(1);
    EXPECT_EQ(redo.CheckingLimitedQuerySize(q), -2403);
    // Two asterisk terms now just fit, so the refusal that follows can come only from the total of
    // three terms against a limit of 2. A count equal to its limit passes.
    reg->SetMaxAsteriskQuerySize(2);
    reg->SetMaxQuerySize(2);
    EXPECT_EQ(redo.CheckingLimitedQuerySize(q), -2402);
    reg->SetMaxQuerySize(3);
    EXPECT_EQ(redo.CheckingLimitedQuerySize(q), 0);
}

TEST_F(RedoRetrieval, StoredSetAnswersWithoutEvaluation) {
    // The set is stored under a key naming BOOK once, while the request names it twice. It is
    // found only because duplicates are removed before the key is built.
    const q_rec_t set = store(key(1, {"BOOK"}), {{tid("BOOK"), 1, 1.0f}});
    ZEZORerevoVuri_v r;
    ASSERT_EQ(retrieve(1, {"BOOK", "BOOK"}, r), 0);
    EXPECT_EQ(r.m_setNum, set);
    EXPECT_EQ(r.m_totalDF, 1u);
    EXPECT_EQ(r.m_guessingTotalDF, 7u);
    EXPECT_EQ(redo.m_savedSetNum, set);
    // An evaluation would leave its groups here, so an empty list shows that the stored set gave
    // the answer.
    EXPECT_TRUE(r.m_groupList.empty());
    int state = -1;
    // State 0 means that this call obtained the claim, which is possible only if the retrieval no
    // longer holds it. Starting from -1 shows that the state was really written.
    ASSERT_EQ(sets->Set_start(key(1, {"BOOK"}), state), 0);
    EXPECT_EQ(state, 0);  // the claim was released
}

TEST_F(RedoRetrieval, FailuresReleaseTheClaim) {
    ZEZORerevoVuri_v r;
    EXPECT_EQ(retrieve(1, {}, r), -2100);
    EXPECT_EQ(retrieve(9, {"BOOK"}, r), -2902);
    // The same failure twice: had the first call kept its claim, the second would have met a held
    // key instead of reaching the model check again.
    EXPECT_EQ(retrieve(9, {"BOOK"}, r), -2902);
    int state = -1;
    ASSERT_EQ(sets->Set_start(key(9, {"BOOK"}), state), 0);
    EXPECT_EQ(state, 0);
    // Finishing the claim with 2 records a failed evaluation. The next retrieval reports this as
    // -2406 and does not try the model again.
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
        // The byte is sent only after the child has tried to claim the key, so the parent cannot
        // start its retrieval too early and win the claim itself.
        char c = ok ? '1' : '0';
        ssize_t w = write(pipefd[1], &c, 1);
        // Holds the claim long enough for the parent to run into it and wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        q_rec_t n = 0;
        // The set is inserted before the claim is finished, so a waiter that sees the claim end
        // can already find the set.
        ok = ok && own.Set_insert(k, "q", 1, {{1, 1, 1.0f}}, "0;", "0;", n) == 0 && own.Set_finish(k, 0) == 0;
        own.CloseSetDB();
        // Leaves without running the exit handlers and test reporting inherited from the parent.
        // The status carries the child's result, since its own failures would not be reported
        // here.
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

// A holder that lives and never finishes keeps its claim through the whole
// wait of 260 pauses, also when the start step of some later tries cannot
// lock: the retrieval ends with -2405 and evaluates and stores nothing.
TEST_F(RedoRetrieval, ALiveHolderThatNeverFinishesEndsTheWait) {
    const std::string k = key(1, {"BOOK"});
    int state = -1;
    ASSERT_EQ(sets->Set_start(k, state), 0);  // held by this process, which lives on
    ASSERT_EQ(state, 0);
    const std::string lock = setDir.file("set/_SET_LOCK_FILE"), away = lock + ".away";
    int pauses = 0;
    // Runs at each pause between two tries, which lets the test count the pauses and disturb the
    // lock file at a known point.
    redo_test_seam::claim_pause = [&] {
        ++pauses;
        if (pauses == 1) {
            EXPECT_EQ(std::rename(lock.c_str(), away.c_str()), 0);  // tries 2 and 3 fail to lock
        }
        // Pause 3 follows the third try, so the fourth can lock again. The failed tries neither
        // end the wait early nor lengthen it.
        if (pauses == 3) {
            EXPECT_EQ(std::rename(away.c_str(), lock.c_str()), 0);
        }
    };
    ZEZORerevoVuri_v r;
    const int rc = retrieve(1, {"BOOK"}, r);
    // The hook captures local variables by reference and must be removed before they go out of
    // scope.
    redo_test_seam::claim_pause = nullptr;
    EXPECT_EQ(rc, -2405);
    EXPECT_EQ(pauses, 260);
    EXPECT_EQ(r.m_setNum, 0u);
    EXPECT_EQ(r.m_totalDF, 0u);
    EXPECT_TRUE(r.m_groupList.empty());
    // Nonzero starting values show that Set_find wrote the zeros. A key without a set is not an
    // error but the set number 0.
    q_rec_t found = 1;
    unsigned total = 1, estimated = 1;
    ASSERT_EQ(sets->Set_find(k, found, total, estimated), 0);
    EXPECT_EQ(found, 0u);
    ASSERT_EQ(sets->Set_start(k, state), 0);
    EXPECT_EQ(state, 1);  // still the holder's
    EXPECT_EQ(sets->Set_finish(k, 0), 0);
}

// A query through the parser, the retrieval and a page of its documents.
class RedoEndToEnd : public RedoTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        RedoTest::SetUp();
        add("BOOK", {{"ID", "b1"}, {"TI", "apple pie"}});
        add("BOOK", {{"ID", "b2"}, {"TI", "banana"}});
        add("BOOK", {{"ID", "b3"}, {"TI", "apple tart"}});
    }
    // MakeQuery has to come first: it fills the nodes, extended text, highlight terms and stop
    // words that IR takes. A parse error is returned before any retrieval.
    int retrieve(ZEZORerevoVuri_v& r, bool useStore = true) {
        std::vector<RureDavar> nodes;
        std::string extended;
        std::vector<high_section_t> highTerms;
        std::vector<section_t> stops;
        int rc = redo.MakeQuery(GetParam(), {"BOOK"}, 0, 0, 0, "TI:apple", nodes, extended, highTerms, stops);
        if (rc != 0) return rc;
        return redo.IR(GetParam(), {"BOOK"}, nodes, "TI:apple", extended, highTerms, stops, 0, 0, 0, 0, false, r,
                       useStore, false, REDOFirstPage_t(), false);
    }
    std::vector<std::string> page(q_rec_t set) {
        std::vector<Document_t> docs;
        EXPECT_EQ(redo.DocumentList(set, 0, 10, {"TI"}, false, docs), 0);
        std::vector<std::string> keys;
        for (const Document_t& d : docs) keys.push_back(d.PK + ":" + d.sections.at(0).secVal);
        // Sorted so that one expected list serves all four models, whatever order they give the
        // hits.
        std::sort(keys.begin(), keys.end());
        return keys;
    }
};

TEST_P(RedoEndToEnd, RetrievesStoresAndPages) {
    ZEZORerevoVuri_v r;
    ASSERT_EQ(retrieve(r), 0);
    ASSERT_NE(r.m_setNum, 0u);
    EXPECT_EQ(r.m_totalDF, 2u);
    EXPECT_EQ(page(r.m_setNum), (std::vector<std::string>{"b1:apple pie", "b3:apple tart"}));
    const q_rec_t set = r.m_setNum;

    ZEZORerevoVuri_v again;
    ASSERT_EQ(retrieve(again), 0);
    EXPECT_EQ(again.m_setNum, set);
    EXPECT_TRUE(again.m_groupList.empty());  // answered from the store

    // A write makes the set dirty: evaluated again under the same number.
    add("BOOK", {{"ID", "b4"}, {"TI", "apple crumble"}});
    ASSERT_EQ(sets->RefreshSetDB(), 0);
    ZEZORerevoVuri_v fresh;
    ASSERT_EQ(retrieve(fresh), 0);
    EXPECT_EQ(fresh.m_setNum, set);
    // The hits are now b1, b3 and b4; b2 holds no "apple".
    EXPECT_EQ(fresh.m_totalDF, 3u);
    EXPECT_FALSE(fresh.m_groupList.empty());
    EXPECT_EQ(page(set).size(), 3u);

    // Without the store: one more group with every hit.
    ZEZORerevoVuri_v plain;
    ASSERT_EQ(retrieve(plain, false), 0);
    EXPECT_EQ(plain.m_setNum, 0u);
    ASSERT_FALSE(plain.m_groupList.empty());
    EXPECT_EQ(plain.m_groupList.back().m_didList.size(), 3u);
    EXPECT_EQ(plain.m_groupList.back().m_totalDF, plain.m_totalDF);
}

INSTANTIATE_TEST_SUITE_P(Models, RedoEndToEnd, ::testing::Values(0, 1, 2, 3));

}  // namespace

namespace {

TEST_F(RedoRetrieval, TermExtractionLeavesVerbsAndAdverbsOut) {
    std::vector<std::string> terms;
    ASSERT_EQ(redo.UsingIDX("apple 먹다 매우 pie", IDX_INDEX_BY_TOKEN, false, false, false, terms), 0);
    EXPECT_EQ(terms, (std::vector<std::string>{"apple", "pie"}));
    terms.clear();
    // Text whose words are all left out succeeds with no terms, unlike empty text, which is
    // refused with -2500.
    EXPECT_EQ(redo.UsingIDX("먹다 매우", IDX_INDEX_BY_TOKEN, false, false, false, terms), 0);
    EXPECT_TRUE(terms.empty());
    EXPECT_EQ(redo.UsingIDX("", IDX_INDEX_BY_TOKEN, false, false, false, terms), -2500);
}

TEST_F(RedoRetrieval, QueryBuildingOptions) {
    std::vector<RureDavar> nodes;
    std::string extended;
    std::vector<high_section_t> highTerms;
    std::vector<section_t> stops;
    // The nodes are cleared before each parse because lastOperator() reads the last node and must
    // not see one from an earlier query.
    auto parse = [&](int space, const std::string& q) {
        nodes.clear();
        return redo.MakeQuery(0, {"BOOK"}, space, 0, 0, q, nodes, extended, highTerms, stops);
    };
    auto lastOperator = [&]() {
        return nodes.empty() || nodes.back().NodeType != QNODE_OPERATOR ? QOPERATOR_TYPE() : nodes.back().OperatorType;
    };
    ASSERT_EQ(parse(1, "TI:apple pie"), 0);
    const QOPERATOR_TYPE orOp = lastOperator();
    ASSERT_EQ(parse(0, "TI:apple pie"), 0);
    const QOPERATOR_TYPE andOp = lastOperator();
    EXPECT_NE(orOp, andOp);
    // An unknown space option such as 9 joins the words as 0 does.
    ASSERT_EQ(parse(9, "TI:apple pie"), 0);
    EXPECT_EQ(lastOperator(), andOp);
    EXPECT_EQ(redo.MakeQuery(1, {"NONE"}, 0, 0, 0, "apple", nodes, extended, highTerms, stops), -2102);
}

}  // namespace
