// Top-10s against a running server, for profiling a worker and for old/new
// comparisons of server binaries: per query a RETRIEVE under the
// vector-boolean model and the GET_DOCUMENTS_FROM_RESULT of its 10 best
// documents' text (section B), as a client pages a result, beside the
// Boolean count of the same query.
//
// The volume (one table T, section B INDEX_BY_TOKEN, the English corpus
// appended in order; QUARVEL_BENCH_DOCS caps it) is built once. Then, round
// by round, each server binary named on the command line (default: this
// build's quarveld) serves one worker and answers the queries of the
// round's own draw (so every first ask is evaluated, never found stored),
// the binaries taking turns in each round. Printed: per binary and type the
// medians of the retrieval, the page and the count in ms.
//
// QUARVEL_PAGE_WRAP runs each server under a command (space-separated
// words, e.g. "valgrind --tool=callgrind --toggle-collect=*serve_request*
// --callgrind-out-file=/tmp/cg.%p"); QUARVEL_PAGE_CONSOLE names a file for
// the servers' console lines (default: none); QUARVEL_PAGE_ROUNDS sets the rounds
// (default 3), QUARVEL_PAGE_PER_TYPE the queries per type and round
// (default 30), QUARVEL_PAGE_PASSES how often one server run asks its
// queries (default 1; later passes find the sets stored and the pages'
// records cached, 3 s apart so that a profiler can reset its counters).
//
// QUARVEL_PAGE_KEEP names a directory where the loaded volume is kept: the
// first run loads and copies it there, later runs start from a copy of it
// instead of loading (the corpus and its cap must be the same).
// QUARVEL_PAGE_ONLY=n asks the queries of one type only (0 term, 1 AND,
// 2 OR, 3 phrase, 4 NEAR, 5 prefix), for a profile of that type.
//
// QUARVEL_PAGE_CLIENTS=n (default 1) starts each server with n workers and
// asks the round's queries from n client threads at once, each in the same
// order (equal queries meet in the workers, as in server_peer_bench's
// 8-client mix); it prints each binary's ops a second per round, an op being
// one top-10 or one count. QUARVEL_PAGE_PIDS names a file that receives the
// server's parent pid while it serves, for a profiler to attach.
// QUARVEL_PAGE_DAEMON=1 starts each server in daemon mode ("-D"), as
// server_peer_bench runs it (the parent then writes no console line for a
// connection).
// QUARVEL_PAGE_DISPLAY=n asks each page with one display entry for
// section B, highlight method n (2 or 4 tags with "<b>" and "</b>", 1 or 3
// hit positions), so a marked page can be profiled beside a plain one.
//
// QUARVEL_PAGE_CORPUS=ko measures the Korean help pages instead
// (ko-pages.txt, one document a page, section B INDEX_BY_MA as
// server_peer_bench builds it): the query words are mid-frequency index
// words that the analyser gives back unchanged, asked with term expansion 1
// (analysed); a prefix is a word's first two syllables. The dictionaries
// load from QUARVEL_ROOT (default: this build tree).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_corpus.h"
#include "bench_dictionaries.h"
#include "bench_ma_terms.h"
#include "server_bench_volume.h"
#include "support/requests.h"
#include "support/server_fixture.h"

using namespace server_test;

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

const char* const kTypes[] = {"term", "and", "or", "phrase", "near", "prefix"};
constexpr int TYPES = 6;

// `prefixBytes`: the bytes of a word a prefix query keeps.
std::string query(int type, const std::string& a, const std::string& b, std::size_t prefixBytes) {
    switch (type) {
        case 0: return "B:" + a;
        case 1: return "B:" + a + " & B:" + b;
        case 2: return "B:" + a + " | B:" + b;
        case 3: return "B:" + a + " /W1 B:" + b;
        case 4: return "B:" + a + " /N5 B:" + b;
        default: return "B:" + a.substr(0, prefixBytes) + "*";
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2] * 1e3;
}

int env_int(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : fallback;
}

// A server binary on the volume, one worker; its pid (the parent), or -1.
pid_t start(const Volume& v, const std::string& binary) {
    std::vector<std::string> argv;
    if (const char* w = std::getenv("QUARVEL_PAGE_WRAP")) {
        std::istringstream in(w);
        for (std::string word; in >> word;) argv.push_back(word);
    }
    argv.push_back(binary);
    const bool daemon = env_int("QUARVEL_PAGE_DAEMON", 0) != 0;
    if (daemon) argv.push_back("-D");
    argv.push_back(v.config());
    pid_t pid = fork();
    if (pid == 0) {
        // The console lines go nowhere, as a daemon's do.
        const char* console = std::getenv("QUARVEL_PAGE_CONSOLE");
        const int null = open(console ? console : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        // A wrapper is named as on a command line ("valgrind", "perf"):
        // looked up on the PATH.
        execvp(args[0], args.data());
        _exit(127);
    }
    if (daemon) {
        // The started process ends once the daemon is forked; the daemon
        // writes its pid to the pid file after that.
        waitpid(pid, nullptr, 0);
        const std::string pidFile = v.db + "/quarveld" + std::to_string(v.port) + ".pid";
        pid = -1;
        for (int i = 0; i < 3000 && pid <= 0; ++i) {
            std::ifstream in(pidFile);
            if (!(in >> pid)) pid = -1;
            if (pid <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid <= 0) return -1;
    }
    // A server under a profiler takes long to start; one that ended (a
    // wrapper or binary that cannot run) is not waited for.
    for (int i = 0; i < 6000; ++i) {
        if (!daemon && waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        Cparameter_t r, a;
        if (Ask(v.port, "CHECK_STATUS", r, a, "") == "CHECK_STATUS_RESPONSE") return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

void stop(pid_t pid) {
    kill(pid, SIGUSR1);
    if (waitpid(pid, nullptr, 0) == pid) return;
    // A daemon is not this process's child: its end is waited for.
    while (kill(pid, 0) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

struct Figures {
    std::vector<double> retrieve[TYPES], page[TYPES], count[TYPES], bytes[TYPES];
    std::vector<double> rates;  // ops a second of each round's clients
};

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* corpus = std::getenv("QUARVEL_PAGE_CORPUS");
    const bool korean = corpus && std::string(corpus) == "ko";
    std::vector<std::string> docs;
    if (korean ? !LoadCorpusLines("ko-pages.txt", 250000, 1, docs) : !LoadEnglishCorpus(docs)) {
        std::printf("page_driver: no corpus (QUARVEL_BENCH_CORPUS); skipped\n");
        return 0;
    }
    std::vector<std::string> binaries;
    for (int i = 1; i < argc; ++i) binaries.push_back(argv[i]);
    if (binaries.empty()) binaries.push_back(kQuarveld);
    std::vector<std::string> mid;
    const int clients = std::max(1, env_int("QUARVEL_PAGE_CLIENTS", 1));
    Volume v(clients);
    if (korean) {
        // The appends and the query words analyse in this process; the
        // server's worker loads the same dictionaries under the same keys.
        const std::string root = BenchInstallRoot();
        if (IDX_InitIDX(root.c_str()) != 0) {
            std::fprintf(stderr, "the dictionaries of %s/lib/q_dic cannot be loaded\n", root.c_str());
            return 1;
        }
        std::vector<MaTerms> terms;
        for (const std::string& d : docs) terms.push_back(MaIndexTerms(d));
        mid = KoreanMidWords(terms);
    } else {
        mid = MidFrequencyWords(docs);
    }
    const int expansion = korean ? 1 : 0;
    const std::size_t prefixBytes = korean ? 6 : 4;
    const char* keep = std::getenv("QUARVEL_PAGE_KEEP");
    if (keep && access((std::string(keep) + "/vol").c_str(), F_OK) == 0) {
        // Each run serves a fresh copy: no set of an earlier run is found.
        std::filesystem::remove_all(v.db);
        std::filesystem::copy(std::string(keep) + "/vol", v.db, std::filesystem::copy_options::recursive);
    } else {
        if (int rc = LoadServerBenchVolume(v, docs, korean ? "INDEX_BY_MA" : "INDEX_BY_TOKEN")) {
            std::fprintf(stderr, "volume load failed: %d\n", rc);
            return 1;
        }
        if (keep) {
            std::filesystem::create_directories(keep);
            std::filesystem::copy(v.db, std::string(keep) + "/vol", std::filesystem::copy_options::recursive);
        }
    }
    const int rounds = env_int("QUARVEL_PAGE_ROUNDS", 3), perType = env_int("QUARVEL_PAGE_PER_TYPE", 30);
    const int passes = env_int("QUARVEL_PAGE_PASSES", 1);
    const int display = env_int("QUARVEL_PAGE_DISPLAY", 0);
    std::vector<Figures> figs(binaries.size());
    unsigned draw = 1;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < binaries.size(); ++k) {
            // Turns alternate: the first binary of a round is not always the same.
            const std::size_t b = (k + std::size_t(round)) % binaries.size();
            std::mt19937 rng(draw++);
            std::uniform_int_distribution<std::size_t> any(0, mid.size() - 1);
            const pid_t pid = start(v, binaries[b]);
            if (pid < 0) {
                std::fprintf(stderr, "%s did not start\n", binaries[b].c_str());
                return 1;
            }
            if (const char* pids = std::getenv("QUARVEL_PAGE_PIDS")) std::ofstream(pids) << pid << "\n";
            std::vector<std::string> qs;
            for (int i = 0; i < perType; ++i)
                for (int t = 0; t < TYPES; ++t) qs.push_back(query(t, mid[any(rng)], mid[any(rng)], prefixBytes));
            for (int pass = 0; pass < passes; ++pass) {
                if (pass > 0) {
                    // A pause in which a profiler's counters can be reset.
                    std::printf("pass %d of %d in 3 s\n", pass + 1, passes);
                    std::this_thread::sleep_for(std::chrono::seconds(3));
                }
                // One client's run of the queries; `f` receives its
                // timings (the first client's only, when there are more).
                auto ask = [&](Figures* f, std::atomic<unsigned>& ops) {
                    Figures scratch;
                    Figures& g = f ? *f : scratch;
                    for (std::size_t i = 0; i < qs.size(); ++i) {
                        const int t = int(i % TYPES);
                        if (const char* only = std::getenv("QUARVEL_PAGE_ONLY"); only && std::atoi(only) != t) continue;
                        const std::string& q = qs[i];
                        Cparameter_t r, a;
                        r.table_namelist = {"T"};
                        r.query = q;
                        r.method = 2;
                        r.term_expansion = expansion;
                        auto t0 = Clock::now();
                        if (Ask(v.port, "RETRIEVE", r, a, "") != "RETRIEVE_RESPONSE") continue;
                        ++ops;
                        g.retrieve[t].push_back(since(t0));
                        if (a.total_df > 0) {
                            Cparameter_t page, got;
                            page.set_id = a.set_id;
                            page.counter = 10;
                            page.section_namelist = {"B"};
                            if (display > 0) {
                                Cdisplay_t d;
                                d.section_name = "B";
                                d.highlight_method = display;
                                d.start_tag = "<b>";
                                d.end_tag = "</b>";
                                page.displays.push_back(d);
                            }
                            t0 = Clock::now();
                            if (Ask(v.port, "GET_DOCUMENTS_FROM_RESULT", page, got, "") ==
                                "GET_DOCUMENTS_FROM_RESULT_RESPONSE") {
                                g.page[t].push_back(since(t0));
                                double bytes = 0;
                                for (const Cdocument_t& d : got.documents)
                                    for (const Csection_t& x : d.sections) bytes += double(x.section_value.size());
                                g.bytes[t].push_back(bytes / 1e3);
                            }
                        }
                        r.method = 0;
                        r.query = q + " ";
                        t0 = Clock::now();
                        if (Ask(v.port, "RETRIEVE", r, a, "") == "RETRIEVE_RESPONSE") {
                            g.count[t].push_back(since(t0));
                            ++ops;
                        }
                    }
                };
                std::atomic<unsigned> ops{0};
                const auto began = Clock::now();
                std::vector<std::thread> threads;
                for (int c = 1; c < clients; ++c) threads.emplace_back([&] { ask(nullptr, ops); });
                ask(&figs[b], ops);
                for (std::thread& th : threads) th.join();
                figs[b].rates.push_back(ops / since(began));
            }
            stop(pid);
        }
    }
    if (korean) {
        IDX_CloseIDX();
        RemoveSegments();
    }
    std::printf("%zu documents, %d rounds of %d queries a type; medians ms: retrieve (model 2) / page / count\n",
                docs.size(), rounds, perType);
    for (std::size_t b = 0; b < binaries.size(); ++b) {
        std::printf("%s\n", binaries[b].c_str());
        for (int t = 0; t < TYPES; ++t)
            std::printf("  %-7s %7.3f %7.3f %7.3f  top-10 %7.3f  page text %.0f bytes\n", kTypes[t],
                        median(figs[b].retrieve[t]), median(figs[b].page[t]), median(figs[b].count[t]),
                        median(figs[b].retrieve[t]) + median(figs[b].page[t]), median(figs[b].bytes[t]));
        if (!figs[b].rates.empty()) {
            std::printf("  ops/s by round, %d client%s:", clients, clients == 1 ? "" : "s");
            for (double r : figs[b].rates) std::printf(" %.0f", r);
            std::printf("\n");
        }
    }
    return 0;
}
