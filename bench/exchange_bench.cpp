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

double rate(int port, int clients, double seconds, unsigned& failed) {
    std::atomic<unsigned> served{0}, bad{0};
    const auto began = Clock::now();
    const auto end = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int k = 0; k < clients; ++k)
        threads.emplace_back([&] {
            while (Clock::now() < end) (check(port) ? served : bad)++;
        });
    for (std::thread& t : threads) t.join();
    failed = bad;
    return served / since(began);
}

}  // namespace

int main() {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const char* hold = std::getenv("QUARVEL_BENCH_HOLD");
    Volume v(8);
    Server s(v);
    if (!s.WaitReady()) {
        std::fprintf(stderr, "server did not start:\n%s\n", s.Drain().c_str());
        return 1;
    }
    const std::vector<pid_t> workers = s.Children();
    std::printf("parent %d, workers", static_cast<int>(s.pid()));
    for (pid_t p : workers) std::printf(" %d", static_cast<int>(p));
    std::printf("\n");
    for (int i = 0; i < 300; ++i) check(v.port);  // warm
    unsigned failed = 0;
    if (hold) {
        std::printf("holding %s s of 8 clients\n", hold);
        rate(v.port, 8, std::atof(hold), failed);
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<double> rtt;
        for (int i = 0; i < 3000; ++i) {
            const auto t0 = Clock::now();
            if (check(v.port)) rtt.push_back(since(t0));
        }
        const double parent0 = cpu_seconds(s.pid()), workers0 = cpu_seconds(workers);
        const double seconds = 3;
        const double eight = rate(v.port, 8, seconds, failed);
        const double exchanges = eight * seconds;
        const double parentUs = (cpu_seconds(s.pid()) - parent0) / exchanges * 1e6;
        const double workersUs = (cpu_seconds(workers) - workers0) / exchanges * 1e6;
        std::printf("CHECK_STATUS: 1 client median %.3f ms p95 %.3f ms; 8 clients %.0f exchanges/s (%u failed), "
                    "CPU per exchange: parent %.1f us, workers %.1f us\n",
                    percentile(rtt, 0.5) * 1e3, percentile(rtt, 0.95) * 1e3, eight, failed, parentUs, workersUs);
    }
    const Output o = s.Stop(SIGUSR1);
    std::printf("server ended %d, %zu bytes of console\n", o.status, o.out.size());
    return 0;
}
