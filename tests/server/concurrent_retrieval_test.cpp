// Eight workers under concurrent retrievals: every client gets, for every
// query, the answer that one client alone got first (totals, estimated
// totals, and the first page's documents with their weights), whether the
// query's set is made by its worker or found stored by another.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/requests.h"

using namespace server_test;

TEST(ConcurrentRetrieval, EightWorkersAnswerAsOneClientDoes) {
    Volume v(8);
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"), 0);
    std::mt19937 rng(20261227);
    std::vector<Pairs> docs;
    const std::vector<std::string> words = {"apple", "pie", "cherry", "tart", "plum", "jam", "bread", "honey"};
    std::discrete_distribution<int> pick({8, 6, 4, 3, 2, 2, 1, 1});
    for (int i = 0; i < 400; ++i) {
        std::string body;
        for (int k = 3 + i % 9; k > 0; --k) body += (body.empty() ? "" : " ") + words[pick(rng)];
        docs.push_back({{"ID", "d" + std::to_string(i)}, {"BODY", body}});
    }
    ASSERT_EQ(AppendDocuments(v, "T", docs), 0);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();

    const std::vector<std::string> queries = {
        "BODY:apple", "BODY:honey", "BODY:apple AND BODY:pie", "BODY:plum OR BODY:jam", "BODY:apple NOT BODY:pie",
        "BODY:apple /W1 BODY:pie", "BODY:cherry /N3 BODY:tart", "BODY:ch*", "BODY:\"apple pie\""};
    struct Request {
        std::string query;
        int method;
    };
    std::vector<Request> asks;
    for (const std::string& q : queries)
        for (int method : {0, 2}) asks.push_back({q, method});
    // One client first: the expected answers (and the sets they stored).
    std::vector<RetrievalSeen> want;
    for (const Request& a : asks) {
        want.push_back(AskFirstPage(v, a.query, a.method));
        ASSERT_EQ(want.back().process.substr(0, 17), "RETRIEVE_RESPONSE") << a.query << ": " << want.back().process;
    }
    ASSERT_EQ(want[1].process, "RETRIEVE_RESPONSE/GET_DOCUMENTS_FROM_RESULT_RESPONSE");
    ASSERT_EQ(want[1].page.size(), 10u);  // "BODY:apple" under model 2
    EXPECT_GT(want[1].total, 100u);
    // Then 8 clients at once, each through every query in an order of its
    // own, twice: the first round over keys that are new (a trailing blank
    // per round and client makes the query text new where the key keeps it)
    // and the stored ones.
    std::atomic<int> wrong{0}, asked{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&, c] {
            std::mt19937 order(static_cast<unsigned>(c));
            for (int round = 0; round < 2; ++round) {
                std::vector<std::size_t> at(asks.size());
                for (std::size_t i = 0; i < at.size(); ++i) at[i] = i;
                std::shuffle(at.begin(), at.end(), order);
                for (std::size_t i : at) {
                    const std::string q = asks[i].query + (round == 0 ? std::string(std::size_t(c) + 1, ' ') : "");
                    const RetrievalSeen got = AskFirstPage(v, q, asks[i].method);
                    ++asked;
                    if (!(got == want[i])) {
                        ++wrong;
                        ADD_FAILURE() << "client " << c << " " << q << " model " << asks[i].method << ": "
                                      << got.process << " " << got.total << "/" << got.estimated << " want "
                                      << want[i].total << "/" << want[i].estimated;
                    }
                }
            }
        });
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(asked.load(), int(8 * 2 * asks.size()));
    EXPECT_EQ(wrong.load(), 0);
    s.Stop(SIGTERM);
}
