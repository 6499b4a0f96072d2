// Request pairs against a running server: RETRIEVE of a one- or two-word
// query, then GET_DOCUMENTS_FROM_RESULT of its first 10 documents with the
// hits marked, from client threads on loopback, 8 workers serving.
//
// Corpus: the large English corpus (bench_corpus.h); without it the
// benchmark skips. QUARVEL_BENCH_CLIENTS sets the client threads (default
// 8), QUARVEL_BENCH_SECONDS the measured time (default 10).
//
// Not timed: the volume (one table, section B INDEX_BY_TOKEN, the documents
// appended in order) and the server's start. Printed: pairs per second,
// p50 and p99 latency of a pair, busy and failed answers, and beside them
// the in-process time of the same queries (parse and evaluation by the
// engine on the same volume after the server stopped), so the server's own
// share shows. Goal: p50 at most 1 ms and at least 5,000 pairs a second.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_corpus.h"
#include "bench_stats.h"
#include "server_bench_volume.h"
#include "dm/data_manager.h"
#include "query/QueryParser.h"
#include "reru/reru.h"
#include "support/requests.h"
#include "support/server_fixture.h"
#include "varivuz/Redo.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

using namespace server_test;

namespace {

using Clock = std::chrono::steady_clock;

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

struct ClientFigures {
    std::vector<double> pairs;  // seconds per answered pair
    unsigned busy = 0, failed = 0;
};

void client(const Volume& v, const std::vector<std::string>& queries, unsigned seed, Clock::time_point end,
            ClientFigures& out) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> pick(0, queries.size() - 1);
    Cdisplay_t mark;
    mark.section_name = "B";
    mark.highlight_method = 2;
    mark.start_tag = "<b>";
    mark.end_tag = "</b>";
    while (Clock::now() < end) {
        const auto t0 = Clock::now();
        Cparameter_t r;
        r.table_namelist = {"T"};
        r.query = queries[pick(rng)];
        Cparameter_t a;
        std::string process = Ask(v.port, "RETRIEVE", r, a);
        if (process == "RETRIEVE_RESPONSE") {
            Cparameter_t page;
            page.set_id = a.set_id;
            page.counter = 10;
            page.section_namelist = {"B"};
            page.displays = {mark};
            a = Cparameter_t();
            process = Ask(v.port, "GET_DOCUMENTS_FROM_RESULT", page, a);
        }
        if (process == "GET_DOCUMENTS_FROM_RESULT_RESPONSE")
            out.pairs.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        else if (a.errcode == -1105)
            ++out.busy;
        else
            ++out.failed;
    }
}

// Parse and evaluation of each query in process, as the server's retrieval
// does them; seconds per query.
std::vector<double> in_process(const Volume& v, const std::vector<std::string>& queries) {
    std::vector<double> times;
    DataManager dm(v.db, false);
    if (dm.OpenDatabase("db") != 0) return times;
    {
        // The registry opens the tables and closes them before the database.
        VadeZuvido reg(*dm.rm);
        tablesInfo = &reg;
        rm = dm.rm;
        Q_TABLE_SCHEMA schema;
        if (reg.CheckingTableList({"T"}, schema) == 0) {
            for (const std::string& q : queries) {
                const auto t0 = Clock::now();
                QueryParser parser;
                parser.InitParser(rm, schema);
                parser.SetQueryModeByBoolean();
                if (parser.ParseQuery(q, true) != 0) continue;
                Redo engine;
                ZEZORerevoVuri_v result;
                engine.IR(0, {"T"}, parser.queryNotation, 2000, 0, result, false);
                times.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            }
        }
        tablesInfo = nullptr;
        rm = nullptr;
    }
    dm.CloseDatabase();
    return times;
}

}  // namespace

int main() {
    std::vector<std::string> docs;
    if (!LoadEnglishCorpus(docs)) {
        std::printf(
            "server_request_bench: no corpus (set QUARVEL_BENCH_CORPUS, see scripts/bench-corpus-en.sh); "
            "skipped\n");
        return 0;
    }
    const int clients = std::max(1, env_int("QUARVEL_BENCH_CLIENTS", 8));
    const int seconds = std::max(1, env_int("QUARVEL_BENCH_SECONDS", 10));
    Volume v(8);
    const auto t0 = Clock::now();
    if (int rc = LoadServerBenchVolume(v, docs)) {
        std::fprintf(stderr, "volume load failed: %d\n", rc);
        return 1;
    }
    std::printf("%zu documents loaded in %.1f s\n", docs.size(),
                std::chrono::duration<double>(Clock::now() - t0).count());

    const std::vector<std::string> mid = MidFrequencyWords(docs);
    if (mid.empty()) {
        std::fprintf(stderr, "no query words in the corpus\n");
        return 1;
    }
    std::mt19937 rng(20261219);
    std::uniform_int_distribution<std::size_t> pick(0, mid.size() - 1);
    std::vector<std::string> queries;
    for (int i = 0; i < 100; ++i)
        queries.push_back(i % 2 ? "B:" + mid[pick(rng)] : "B:" + mid[pick(rng)] + " " + mid[pick(rng)]);

    std::vector<ClientFigures> figures(static_cast<std::size_t>(clients));
    {
        Server s(v);
        if (!s.WaitReady()) {
            std::fprintf(stderr, "server did not start:\n%s\n", s.Drain().c_str());
            return 1;
        }
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back(client, std::cref(v), std::cref(queries), 7919u * static_cast<unsigned>(c + 1), end,
                                 std::ref(figures[static_cast<std::size_t>(c)]));
        for (std::thread& t : threads) t.join();
        s.Stop(SIGUSR1);
    }
    std::vector<double> pairs;
    unsigned busy = 0, failed = 0;
    for (const ClientFigures& f : figures) {
        pairs.insert(pairs.end(), f.pairs.begin(), f.pairs.end());
        busy += f.busy;
        failed += f.failed;
    }
    const double rate = static_cast<double>(pairs.size()) / seconds;
    const double p50 = percentile(pairs, 0.5) * 1e3, p99 = percentile(pairs, 0.99) * 1e3;
    const std::vector<double> local = in_process(v, queries);
    std::printf(
        "%d clients, 8 workers, %d s: %zu pairs (%.0f a second), p50 %.3f ms, p99 %.3f ms; "
        "%u busy, %u failed\n",
        clients, seconds, pairs.size(), rate, p50, p99, busy, failed);
    std::printf("in process, the same queries: parse and evaluation p50 %.3f ms, p99 %.3f ms\n",
                percentile(local, 0.5) * 1e3, percentile(local, 0.99) * 1e3);
    std::printf("goal: p50 <= 1 ms and >= 5,000 pairs a second: %s\n", p50 <= 1.0 && rate >= 5000 ? "met" : "NOT met");
    RemoveSegments();
    return 0;
}
