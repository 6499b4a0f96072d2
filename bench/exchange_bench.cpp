// The fixed cost of one exchange with the server: CHECK_STATUS round trips
// from one client, and the exchanges a second from 8 clients against 8
// workers, on an empty volume (the parent's accept and hand-over, the
// worker's read, answer, close and idle byte, the client's connect). Quick
// beside the peer benchmark, whose CHECK_STATUS figures measure the same.
//
// The server runs in console mode, as in the peer benchmark. Beside the
// rates, the CPU time of the parent and of the workers per exchange of
// the 8 clients (from /proc), which a loaded machine disturbs less.
// QUARVEL_BENCH_HOLD=<seconds> keeps the 8 clients going that long before
// the figures, for a profiler attached to the pids printed.
// QUARVEL_BENCH_DAEMON=1 runs the server in daemon mode instead, as the
// peer benchmark does: its console lines go to /dev/null, not through a
// pipe that this process reads.
// QUARVEL_BENCH_PAIR=<quarveld A>:<quarveld B> compares two server
// binaries in one run instead (before and after a change).
// Where the floor program is built (bench/floor_server.c: an accepting
// parent handing each descriptor to one of 8 preforked children, 64 bytes
// each way), its exchanges alternate with the CHECK_STATUS round trips and
// its 8-client slices with theirs, and each figure is printed as a ratio
// to the floor's.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_stats.h"
#ifdef QUARVEL_FLOOR_SERVER
#include "peer_servers.h"
#endif
#include "protocol/Message.h"
#include "support/requests.h"
#include "support/server_fixture.h"

using namespace server_test;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The source port is left to the connect (see server_peer_bench).
bool check(int port) {
    Cparameter_t r, a;
    return Ask(port, "CHECK_STATUS", r, a, "") == "CHECK_STATUS_RESPONSE";
}

// User plus system CPU seconds of a process so far.
double cpu_seconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int k = 3; rest >> field; ++k) {
        if (k == 14) utime = std::atof(field.c_str());
        if (k == 15) {
            stime = std::atof(field.c_str());
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpu_seconds(const std::vector<pid_t>& pids) {
    double sum = 0;
    for (pid_t p : pids) sum += cpu_seconds(p);
    return sum;
}

// The children of a process (a daemon's workers and busy checker, whose
// console lines are not collected).
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> pids;
    for (long p; f >> p;) pids.push_back(static_cast<pid_t>(p));
    return pids;
}

// Exchanges a second of `clients` threads each running `exchange` on the
// port (CHECK_STATUS by default) until the time is up.
double rate(int port, int clients, double seconds, unsigned& failed, bool (*exchange)(int) = check) {
    std::atomic<unsigned> served{0}, bad{0};
    const auto began = Clock::now();
    const auto end = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int k = 0; k < clients; ++k)
        threads.emplace_back([&] {
            while (Clock::now() < end) (exchange(port) ? served : bad)++;
        });
    for (std::thread& t : threads) t.join();
    failed = bad;
    return served / since(began);
}

// The floor program, when it is built: its port, or 0.
struct Floor {
#ifdef QUARVEL_FLOOR_SERVER
    TempDir logs;
    peers::FloorServer server;
    bool Start() { return server.Start(QUARVEL_FLOOR_SERVER, logs.file("floor.log")); }
    int port() const { return server.port(); }
    static bool Exchange(int port) { return peers::FloorExchange(port); }
#else
    bool Start() { return false; }
    int port() const { return 0; }
    static bool Exchange(int) { return false; }
#endif
};

double floor_rate(int port, int clients, double seconds) {
    unsigned failed = 0;
    return rate(port, clients, seconds, failed, Floor::Exchange);
}

}  // namespace

// Two server binaries side by side in one run, so that a loaded machine
// disturbs both alike: each is put in place of the build's quarveld for
// its start (the build's own is put back after), then their round trips
// alternate request by request and their 8-client slices second by second.
int pair_main(const std::string& a, const std::string& b) {
    const std::string bin = kQuarveld;
    const auto copy = [](const std::string& from, const std::string& to) {
        return std::system(("cp " + from + " " + to + ".tmp && mv " + to + ".tmp " + to).c_str()) == 0;
    };
    if (!copy(bin, bin + ".saved") || !copy(a, bin)) return 1;
    Volume va(8);
    Server sa(va);
    const bool startedA = sa.WaitReady();
    const bool startedB = copy(b, bin);
    Volume vb(8);
    Server sb(vb);
    const bool ready = startedA && startedB && sb.WaitReady();
    copy(bin + ".saved", bin);
    std::remove((bin + ".saved").c_str());
    if (!ready) {
        std::fprintf(stderr, "a server did not start\n");
        return 1;
    }
    std::printf("A %s, B %s\n", a.c_str(), b.c_str());
    const std::vector<pid_t> wa = sa.Children(), wb = sb.Children();
    for (int i = 0; i < 300; ++i) check(va.port) && check(vb.port);
    Floor fl;
    const int fport = fl.Start() ? fl.port() : 0;
    std::vector<double> ra, rb, rf;
    for (int i = 0; i < 8000; ++i) {
        auto t0 = Clock::now();
        if (check(va.port)) ra.push_back(since(t0));
        t0 = Clock::now();
        if (check(vb.port)) rb.push_back(since(t0));
        if (fport == 0) continue;
        t0 = Clock::now();
        if (Floor::Exchange(fport)) rf.push_back(since(t0));
    }
    std::printf("CHECK_STATUS, 1 client, alternating: A median %.3f ms p95 %.3f ms; B median %.3f ms p95 %.3f ms\n",
                percentile(ra, 0.5) * 1e3, percentile(ra, 0.95) * 1e3, percentile(rb, 0.5) * 1e3,
                percentile(rb, 0.95) * 1e3);
    if (!rf.empty())
        std::printf("floor program median %.3f ms: A %.2fx, B %.2fx the floor\n", percentile(rf, 0.5) * 1e3,
                    percentile(ra, 0.5) / percentile(rf, 0.5), percentile(rb, 0.5) / percentile(rf, 0.5));
    const int slices = 6;
    double served[2] = {}, parent[2] = {}, workers[2] = {}, floorServed = 0;
    unsigned failed = 0;
    for (int r = 0; r < slices; ++r) {
        if (fport != 0) floorServed += floor_rate(fport, 8, 1);
        for (int w = 0; w < 2; ++w) {
            const Server& s = w ? sb : sa;
            const std::vector<pid_t>& ws = w ? wb : wa;
            const double p0 = cpu_seconds(s.pid()), k0 = cpu_seconds(ws);
            served[w] += rate(w ? vb.port : va.port, 8, 1, failed);
            parent[w] += cpu_seconds(s.pid()) - p0;
            workers[w] += cpu_seconds(ws) - k0;
        }
    }
    for (int w = 0; w < 2; ++w)
        std::printf(
            "CHECK_STATUS, 8 clients, alternating 1 s slices: %c %.0f exchanges/s, CPU per exchange: parent "
            "%.1f us, workers %.1f us\n",
            w ? 'B' : 'A', served[w] / slices, parent[w] / served[w] * 1e6, workers[w] / served[w] * 1e6);
    if (floorServed > 0)
        std::printf("floor program, 8 clients, 1 s slices among them: %.0f exchanges/s: A %.2fx, B %.2fx the floor\n",
                    floorServed / slices, served[0] / floorServed, served[1] / floorServed);
    sa.Stop(SIGUSR1);
    sb.Stop(SIGUSR1);
    return 0;
}

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (const char* pair = std::getenv("QUARVEL_BENCH_PAIR")) {
        const std::string both = pair;
        const std::size_t colon = both.find(':');
        if (colon == std::string::npos) {
            std::fprintf(stderr, "QUARVEL_BENCH_PAIR=<quarveld A>:<quarveld B>\n");
            return 1;
        }
        return pair_main(both.substr(0, colon), both.substr(colon + 1));
    }
    const char* hold = std::getenv("QUARVEL_BENCH_HOLD");
    Volume v(8);
    const bool daemon = std::getenv("QUARVEL_BENCH_DAEMON") != nullptr;
    Server s(v, daemon ? std::vector<std::string>{"-D"} : std::vector<std::string>{});
    if (!s.WaitReady()) {
        std::fprintf(stderr, "server did not start:\n%s\n", s.Drain().c_str());
        return 1;
    }
    const std::vector<pid_t> workers = daemon ? ChildrenOf(s.pid()) : s.Children();
    std::printf("parent %d, workers", static_cast<int>(s.pid()));
    for (pid_t p : workers) std::printf(" %d", static_cast<int>(p));
    std::printf("\n");
    for (int i = 0; i < 300; ++i) check(v.port);  // warm
    unsigned failed = 0;
    if (hold) {
        std::printf("holding %s s of 8 clients\n", hold);
        rate(v.port, 8, std::atof(hold), failed);
    }
    Floor fl;
    const int fport = fl.Start() ? fl.port() : 0;
    for (int round = 0; round < 3; ++round) {
        std::vector<double> rtt, frtt;
        for (int i = 0; i < 3000; ++i) {
            auto t0 = Clock::now();
            if (check(v.port)) rtt.push_back(since(t0));
            if (fport == 0) continue;
            t0 = Clock::now();
            if (Floor::Exchange(fport)) frtt.push_back(since(t0));
        }
        const double parent0 = cpu_seconds(s.pid()), workers0 = cpu_seconds(workers);
        const double seconds = 3;
        const double eight = rate(v.port, 8, seconds, failed);
        const double exchanges = eight * seconds;
        const double parentUs = (cpu_seconds(s.pid()) - parent0) / exchanges * 1e6;
        const double workersUs = (cpu_seconds(workers) - workers0) / exchanges * 1e6;
        std::printf(
            "CHECK_STATUS: 1 client median %.3f ms p95 %.3f ms; 8 clients %.0f exchanges/s (%u failed), "
            "CPU per exchange: parent %.1f us, workers %.1f us\n",
            percentile(rtt, 0.5) * 1e3, percentile(rtt, 0.95) * 1e3, eight, failed, parentUs, workersUs);
        if (fport == 0) continue;
        const double floorEight = floor_rate(fport, 8, seconds);
        std::printf(
            "floor program: 1 client median %.3f ms (CHECK_STATUS %.2fx, goal <= 1.1: %s); 8 clients %.0f "
            "exchanges/s (CHECK_STATUS %.2fx, goal >= 0.8: %s)\n",
            percentile(frtt, 0.5) * 1e3, percentile(rtt, 0.5) / percentile(frtt, 0.5),
            percentile(rtt, 0.5) <= 1.1 * percentile(frtt, 0.5) ? "met" : "NOT met", floorEight, eight / floorEight,
            eight >= 0.8 * floorEight ? "met" : "NOT met");
    }
    const Output o = s.Stop(SIGUSR1);
    std::printf("server ended %d, %zu bytes of console\n", o.status, o.out.size());
    return 0;
}
