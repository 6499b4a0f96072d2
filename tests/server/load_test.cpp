// The whole server under load: 64 clients against 8 workers for a bounded
// time, retrievals mixed with appends, then a kill -9 of every server
// process during appends and a restart in logging mode.
//
// The client threads only move bytes (request texts are built before, the
// answers parsed after), as the XML parser is set up process-wide.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Message.h"
#include "protocol/Transport.h"
#include "support/requests.h"

using namespace server_test;

namespace {

// One exchange on a fresh connection; empty when none came in 60 s. The
// thousands of client sockets of a run leave no TIME_WAIT behind (they
// close with a reset), which would keep their ports from the other tests'
// servers for a minute.
std::string Raw(int port, const std::string& text) {
    const int s = Connect(port, "");
    if (s < 0) return "";
    timeval tv{60, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    const linger reset{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    std::unique_ptr<char, decltype(&free)> in(Exchange_Message(text.c_str(), s, false), &free);
    close(s);
    return in ? std::string(in.get()) : std::string();
}

bool Has(const std::string& answer, const std::string& part) { return answer.find(part) != std::string::npos; }

struct Tally {
    std::mutex m;
    std::map<std::string, std::string> acked;  // key -> answer text of its append
    int retrievals = 0, busy = 0;
    std::vector<std::string> bad;  // answers that are neither a response nor busy
};

// Clients appending (every `append_every`-th request) and retrieving until
// the deadline or the stop flag.
void Clients(int port, int clients, int append_every, const std::string& tag, std::chrono::steady_clock::time_point end,
             const std::atomic<bool>& stop, Tally& tally) {
    Cparameter_t retrieve;
    retrieve.table_namelist = {"T"};
    retrieve.query = "BODY:apple";
    const std::string retrieve_text = MessageText("RETRIEVE", retrieve);
    std::vector<std::vector<std::pair<std::string, std::string>>> appends(clients);
    for (int c = 0; c < clients; ++c)
        for (int n = 0; n < 40; ++n) {
            const std::string key = tag + std::to_string(c) + "-" + std::to_string(n);
            Cparameter_t r;
            r.documents = {Document(1, 0, {{"ID", key}, {"BODY", "apple load " + key}})};
            appends[c].emplace_back(key, MessageText("APPEND_DOCUMENT", r));
        }
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            size_t next = 0;
            for (int i = 0; std::chrono::steady_clock::now() < end && !stop; ++i) {
                const bool append = i % append_every == append_every - 1 && next < appends[c].size();
                const std::string answer = Raw(port, append ? appends[c][next].second : retrieve_text);
                std::lock_guard<std::mutex> lock(tally.m);
                if (Has(answer, "<Errcode>-1105</Errcode>")) {
                    ++tally.busy;
                } else if (append && Has(answer, "<Process>APPEND_DOCUMENT_RESPONSE</Process>")) {
                    tally.acked[appends[c][next].first] = answer;
                    ++next;
                } else if (!append && Has(answer, "<Process>RETRIEVE_RESPONSE</Process>")) {
                    ++tally.retrievals;
                } else if (!stop) {
                    tally.bad.push_back(answer);
                }
            }
        });
    for (std::thread& t : threads) t.join();
}

std::vector<pid_t> ServerProcesses(Server& s) {
    std::vector<pid_t> pids = s.Children();
    const std::string out = s.Drain();
    for (size_t p = 0; (p = out.find("[MESSAGE] Busy_checker[", p)) != std::string::npos; ++p)
        pids.push_back(static_cast<pid_t>(std::atoi(out.c_str() + p + 23)));
    pids.push_back(s.pid());
    return pids;
}

// Every acknowledged append is found by its key under the id it was given.
void ExpectAllReadable(const Volume& v, const std::map<std::string, std::string>& acked) {
    for (const auto& [key, text] : acked) {
        Message m;
        Cparameter_t given;
        ASSERT_EQ(m.ParseMessage(text.c_str(), "XML_BUFFER"), 0);
        m.GetParameter(given);
        ASSERT_EQ(given.documents.size(), 1u);
        const Answer a = Documents(v, "GET_DOCUMENT_ID_WITH_DOCUMENT", {Document(1, 0, {{"ID", key}})}, {"T"});
        ASSERT_EQ(a.process, "GET_DOCUMENT_ID_WITH_DOCUMENT_RESPONSE") << key << ": " << a.record.errmsg;
        EXPECT_EQ(a.record.documents.at(0).document_id, given.documents[0].document_id) << key;
    }
    const Answer all = Retrieve(v, {"T"}, "BODY:load");
    EXPECT_GE(all.record.total_df, acked.size()) << all.record.errmsg;
}

}  // namespace

TEST(ServerLoad, SixtyFourClientsEightWorkersAndAKilledServer) {
    Volume v(8);
    ASSERT_EQ(CreateTables(v, kKeyedSchema + "<CreateTable table-name=\"T\" with-schema=\"S\"/>"), 0);
    Tally tally;
    {
        Server s(v);
        ASSERT_TRUE(s.WaitReady(120)) << s.Drain();
        ASSERT_EQ(Documents(v, "APPEND_DOCUMENT", {Document(1, 0, {{"ID", "seed"}, {"BODY", "apple seed"}})}).process,
                  "APPEND_DOCUMENT_RESPONSE");
        const size_t workers = s.Children().size();
        ASSERT_EQ(workers, 8u);

        std::atomic<bool> stop{false};
        Clients(v.port, 64, 4, "a", std::chrono::steady_clock::now() + std::chrono::seconds(8), stop, tally);
        EXPECT_TRUE(tally.bad.empty()) << tally.bad.size() << " bad answers, the first: " << tally.bad.front();
        EXPECT_GT(tally.retrievals, 0);
        EXPECT_FALSE(tally.acked.empty());
        // No worker was lost: the same children, the server still serving.
        const std::string out = s.Drain();
        EXPECT_EQ(out.find("terminated Unexpectedly"), std::string::npos);
        EXPECT_EQ(s.Children().size(), workers);
        ExpectAllReadable(v, tally.acked);

        // Appends in flight when every server process is killed.
        std::thread writers([&] {
            Clients(v.port, 8, 1, "b", std::chrono::steady_clock::now() + std::chrono::seconds(30), stop, tally);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        for (pid_t p : ServerProcesses(s)) kill(p, SIGKILL);
        stop = true;
        writers.join();
        s.Wait();
    }
    // The restart recovers the volume; nothing acknowledged is lost.
    Server again(v);
    ASSERT_TRUE(again.WaitReady(120)) << again.Drain();
    ExpectAllReadable(v, tally.acked);
    EXPECT_EQ(again.Stop(SIGUSR1).status, 0);
}
