// Result-set store lookups against plain Berkeley DB gets of the same size.
//
// The store holds one set of 100,000 hits under a key. Timed:
//   SetFind       Set_find of the stored key (lock file, the 16-byte query
//                 record and the CHECK_POINT counter);
//   SetPage       Set_page of 100 hits (1,200 bytes) from the set's start,
//                 middle or end;
//   SetSequence   what a first retrieval of a key does with the store:
//                 Set_start, Set_find (not found), Set_finish and Set_insert
//                 of a set of 100 hits under a key of its own;
//   SharedSequence/processes:P  P processes (own handles each, opened
//                 after the fork) run the same keys in the same order, as
//                 the server's workers do when their clients ask the same
//                 queries: per key Set_start (a busy claim is asked again
//                 after 200 us), Set_find, Set_finish, and for the one that
//                 finds no set Set_insert of 100 hits; a key's sequences/s
//                 over all processes, and the 8 processes' rate over one's;
//   PlainGet      a Berkeley DB get in the same kind of environment
//                 (Concurrent Data Store, the store's page and cache sizes)
//                 of a 16-byte B-tree record, and of
//                 1,200 bytes read partially from a 1,200,000-byte record-
//                 number record at the same offsets: what a caller reading
//                 the tables without the store's lock protocol pays.
// Counters: calls/s. The summary gives each store call's rate over the plain
// get's of the same run; the goal is at least 0.05 (the store's lock-file
// protocol costing no more than 20 plain gets).
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qsm/bdb_dbt.h"
#include "stores/set_m.h"

namespace {

constexpr unsigned kHits = 100000;
constexpr int kPage = 100;
// The plain environment is made like the store's: 64 KB pages, 16 MB cache.
constexpr u_int32_t kPageSize = 65536;
constexpr u_int32_t kCacheBytes = 64u << 20;
const std::string kKey = "RETRIEVE|T|query text of the benchmark|0|0";

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

unsigned pageStart(int where) { return where == 0 ? 0 : (where == 1 ? kHits / 2 : kHits - kPage); }

struct Fixture {
    std::string dir;
    std::unique_ptr<set_m> store;
    q_rec_t set = 0;
    DB_ENV* env = nullptr;
    DB* btree = nullptr;
    DB* recno = nullptr;
    bool ok = false;

    Fixture() {
        char tmpl[] = "/tmp/set_store_bench_XXXXXX";
        if (::mkdtemp(tmpl) == nullptr) return;
        dir = tmpl;
        store = std::make_unique<set_m>("bench", dir, 0, false);
        if (store->CreateSetDB() != 0 || store->OpenSetDB() != 0) return;
        std::vector<set_post_t> hits;
        for (unsigned i = 1; i <= kHits; ++i) hits.emplace_back(1, i, 1.0f / i);
        if (store->Set_insert(kKey, "query", kHits, hits, "", "", set) != 0) return;

        const std::string plain = dir + "/plain";
        if (::mkdir(plain.c_str(), 0755) != 0 || db_env_create(&env, 0) != 0 ||
            env->set_cachesize(env, 0, kCacheBytes, 1) != 0 ||
            env->open(env, plain.c_str(), DB_CREATE | DB_INIT_CDB | DB_INIT_MPOOL, 0) != 0)
            return;
        if (db_create(&btree, env, 0) != 0 || btree->set_pagesize(btree, kPageSize) != 0 ||
            btree->open(btree, nullptr, "plain.db", "BTREE", DB_BTREE, DB_CREATE, 0) != 0)
            return;
        if (db_create(&recno, env, 0) != 0 || recno->set_pagesize(recno, kPageSize) != 0 ||
            recno->open(recno, nullptr, "plain.db", "RECNO", DB_RECNO, DB_CREATE, 0) != 0)
            return;
        std::string rec16(16, 'q'), big(std::size_t(kHits) * 12, 'h');
        DBT k = bdb::dbt(kKey), d = bdb::dbt(rec16);
        if (btree->put(btree, nullptr, &k, &d, 0) != 0) return;
        db_recno_t r = 1;
        k = bdb::dbt(&r, sizeof r);
        d = bdb::dbt(big);
        ok = recno->put(recno, nullptr, &k, &d, 0) == 0;
    }
    ~Fixture() {
        if (recno) recno->close(recno, 0);
        if (btree) btree->close(btree, 0);
        if (env) env->close(env, 0);
        if (store) store->CloseSetDB();
        if (!dir.empty()) ::nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

std::unique_ptr<Fixture> g_fixture;
Fixture& fixture() {
    if (!g_fixture) g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

std::map<std::string, double> g_rate;  // calls/s by run name, filled by the reporter

void record(benchmark::State& state) {
    state.counters["calls/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SetFind(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("cannot build the store");
    for (auto _ : state) {
        q_rec_t s = 0;
        unsigned df = 0, est = 0;
        if (f.store->Set_find(kKey, s, df, est) != 0 || s != f.set) return state.SkipWithError("Set_find failed");
        benchmark::DoNotOptimize(df);
    }
    record(state);
}

void BM_SetSequence(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("cannot build the store");
    std::vector<set_post_t> hits;
    for (unsigned i = 1; i <= 100; ++i) hits.emplace_back(1, i, 1.0f / i);
    static unsigned serial = 0;
    for (auto _ : state) {
        const std::string key = kKey + "|" + std::to_string(++serial);
        int claimed = -1;
        q_rec_t s = 0;
        unsigned df = 0, est = 0;
        if (f.store->Set_start(key, claimed) != 0 || claimed != SET_STATE_FREE ||
            f.store->Set_find(key, s, df, est) != 0 || s != 0 || f.store->Set_finish(key, SET_STATE_FREE) != 0 ||
            f.store->Set_insert(key, "query", 100, hits, "", "", s) != 0 || s == 0)
            return state.SkipWithError("store sequence failed");
    }
    record(state);
}

// One process's part of SharedSequence: opens the store, tells `ready`,
// waits until `go` closes, then runs the keys; 0 when every key ended found
// or stored.
int sharedKeys(const std::string& dir, unsigned round, int keys, int ready, int go) {
    set_m own("bench", dir, 0, false);
    if (own.OpenSetDB() != 0) return 1;
    std::vector<set_post_t> hits;
    for (unsigned i = 1; i <= 100; ++i) hits.emplace_back(1, i, 1.0f / i);
    char c = 'r';
    if (::write(ready, &c, 1) != 1 || ::read(go, &c, 1) != 0) return 3;
    int rc = 0;
    for (int k = 0; k < keys && rc == 0; ++k) {
        const std::string key = kKey + "|shared|" + std::to_string(round) + "|" + std::to_string(k);
        int claimed = SET_STATE_EVALUATING;
        while (rc == 0 && claimed == SET_STATE_EVALUATING) {
            rc = own.Set_start(key, claimed);
            if (rc == 0 && claimed == SET_STATE_EVALUATING) usleep(200);
        }
        q_rec_t s = 0;
        unsigned df = 0, est = 0;
        if (rc == 0) rc = own.Set_find(key, s, df, est);
        if (rc == 0) rc = own.Set_finish(key, SET_STATE_FREE);
        if (rc == 0 && s == 0) rc = own.Set_insert(key, "query", 100, hits, "", "", s);
    }
    own.CloseSetDB();
    return rc == 0 ? 0 : 2;
}

// Timed from the moment every process has its store open to the last one's
// end: opening an environment is not what is measured.
void BM_SharedSequence(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("cannot build the store");
    const int processes = static_cast<int>(state.range(0));
    constexpr int kKeys = 400;
    static unsigned round = 0;
    for (auto _ : state) {
        ++round;
        int ready[2], go[2];
        if (::pipe(ready) != 0) return state.SkipWithError("pipe");
        if (::pipe(go) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return state.SkipWithError("pipe");
        }
        std::vector<pid_t> children;
        for (int p = 0; p < processes; ++p) {
            const pid_t pid = fork();
            if (pid == 0) {
                ::close(ready[0]);
                ::close(go[1]);
                _exit(sharedKeys(f.dir, round, kKeys, ready[1], go[0]));
            }
            if (pid > 0) children.push_back(pid);
        }
        ::close(ready[1]);
        ::close(go[0]);
        char c = 0;
        int opened = 0;
        while (opened < processes && ::read(ready[0], &c, 1) == 1) ++opened;
        const auto t0 = std::chrono::steady_clock::now();
        ::close(go[1]);
        bool failed = children.size() != static_cast<std::size_t>(processes) || opened != processes;
        for (pid_t pid : children) {
            int status = 0;
            failed = ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || failed;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        ::close(ready[0]);
        if (failed) return state.SkipWithError("a process's sequence failed");
    }
    state.counters["calls/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * processes * kKeys,
                                                   benchmark::Counter::kIsRate);
}

void BM_PlainGet16(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("cannot build the store");
    unsigned char buf[16];
    for (auto _ : state) {
        DBT k = bdb::dbt(kKey), d = bdb::dbt_user(buf, sizeof buf);
        if (f.btree->get(f.btree, nullptr, &k, &d, 0) != 0) return state.SkipWithError("get failed");
        benchmark::DoNotOptimize(buf);
    }
    record(state);
}

void BM_SetPage(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("cannot build the store");
    const unsigned start = pageStart(static_cast<int>(state.range(0)));
    std::vector<set_post_t> hits;
    hits.reserve(kPage);
    for (auto _ : state) {
        hits.clear();
        if (f.store->Set_page(f.set, start, kPage, hits) != 0 || hits.size() != kPage)
            return state.SkipWithError("Set_page failed");
        benchmark::DoNotOptimize(hits.data());
    }
    record(state);
}

void BM_PlainGet1200(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.ok) return state.SkipWithError("cannot build the store");
    const unsigned start = pageStart(static_cast<int>(state.range(0)));
    std::vector<char> buf(kPage * 12);
    for (auto _ : state) {
        db_recno_t r = 1;
        DBT k = bdb::dbt(&r, sizeof r),
            d = bdb::dbt_partial_user(buf.data(), start * 12, static_cast<std::uint32_t>(buf.size()));
        if (f.recno->get(f.recno, nullptr, &k, &d, 0) != 0 || d.size != buf.size())
            return state.SkipWithError("get failed");
        benchmark::DoNotOptimize(buf.data());
    }
    record(state);
}

BENCHMARK(BM_PlainGet16);
BENCHMARK(BM_SetFind);
BENCHMARK(BM_SetSequence);
BENCHMARK(BM_SharedSequence)->ArgName("processes")->Arg(1)->Arg(8)->UseManualTime();
BENCHMARK(BM_PlainGet1200)->ArgName("at")->DenseRange(0, 2);
BENCHMARK(BM_SetPage)->ArgName("at")->DenseRange(0, 2);

// Keeps each run's calls/s for the summary.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            auto it = r.counters.find("calls/s");
            if (it == r.counters.end()) continue;
            std::string name = r.benchmark_name();
            name = name.substr(3);  // "BM_"
            for (const char* arg : {"/at:", "/processes:"}) {
                const auto slash = name.find(arg);
                if (slash != std::string::npos)
                    name = name.substr(0, slash) + "/" + name.substr(slash + std::strlen(arg));
            }
            const auto real = name.find("/manual_time");
            if (real != std::string::npos) name = name.substr(0, real);
            g_rate[name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void printSummary() {
    const char* where[3] = {"start", "middle", "end"};
    auto line = [](const std::string& what, double store, double plain) {
        if (store <= 0 || plain <= 0) return;
        const double ratio = store / plain;
        std::printf("%-28s %10.0f calls/s, plain get %10.0f calls/s: %.3f (goal >= 0.05: %s)\n", what.c_str(), store,
                    plain, ratio, ratio >= 0.05 ? "met" : "NOT met");
    };
    std::printf("\n");
    line("Set_find", g_rate["SetFind"], g_rate["PlainGet16"]);
    for (int i = 0; i < 3; ++i)
        line(std::string("Set_page of 100 at ") + where[i], g_rate["SetPage/" + std::to_string(i)],
             g_rate["PlainGet1200/" + std::to_string(i)]);
    const double one = g_rate["SharedSequence/1"], eight = g_rate["SharedSequence/8"];
    if (one > 0 && eight > 0)
        std::printf("shared keys, 8 processes    %10.0f sequences/s, one process %10.0f: %.2fx\n", eight, one,
                    eight / one);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printSummary();
    g_fixture.reset();
    return 0;
}
