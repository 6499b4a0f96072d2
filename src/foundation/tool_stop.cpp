// The stop flag of the tools (include/share/tool_stop.h).
#include "share/tool_stop.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace tool_stop {
namespace {

volatile sig_atomic_t g_signal = 0;
int g_status = 0;
bool g_installed = false;

extern "C" void on_stop(int sig) {
    if (g_signal == 0) g_signal = sig;
}

const int kSignals[] = {SIGINT, SIGTERM, SIGPIPE};

// Runs at the end of the process: a stopped run never ends with 0.
extern "C" void stopped_exit() {
    if (g_signal == 0) return;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(g_status != 0 ? g_status : 128 + g_signal);
}

}  // namespace

void Install(bool restart, int status) {
    g_status = status;
    struct sigaction sa = {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = restart ? SA_RESTART : 0;
    for (int s : kSignals) sigaction(s, &sa, nullptr);
    if (!g_installed) {
        g_installed = true;
        std::atexit(stopped_exit);
    }
}

bool Requested() { return g_signal != 0; }

int Signal() { return g_signal; }

void AddTo(sigset_t& set) {
    for (int s : kSignals) sigaddset(&set, s);
}

}  // namespace tool_stop
