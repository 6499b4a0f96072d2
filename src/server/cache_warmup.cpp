// The warm-up child (cache_warmup.h). It runs at a lowered priority so that
// the requests it races with keep the processor, and it opens the volume as
// a reader: its open is not counted in the environment status file, so its
// end, however it comes, leaves nothing for the next start to recover.
#include "cache_warmup.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include "qsm/cache_warm.h"
#include "qsm/qsm.h"
#include "qsm/reading_process.h"
#include "server_state.h"
#include "share/diagnostics.h"

namespace {

volatile sig_atomic_t warmup_stop = 0;

void ask_stop(int) { warmup_stop = 1; }

void drop_text(DiagStream, std::string_view) {}

[[noreturn]] void warmup_main(pid_t parent) {
    struct sigaction sa {};
    sa.sa_handler = ask_stop;
    sigemptyset(&sa.sa_mask);
    for (int signo : {SIGUSR1, SIGUSR2, SIGTERM}) sigaction(signo, &sa, nullptr);
    for (int signo : {SIGINT, SIGQUIT, SIGPIPE, SIGHUP}) signal(signo, SIG_IGN);
    // A parent killed outright leaves no shutdown to stop this child.
    prctl(PR_SET_PDEATHSIG, SIGUSR2);
    if (getppid() != parent) _exit(0);
    errno = 0;
    if (nice(10) == -1 && errno != 0) {
        // The walk runs at the server's priority then.
    }
    SetDiagnosticsSink(drop_text);
    qsm_opens_only_to_read(true);
    qsm_m volume;
    if (!warmup_stop && volume.OpenDatabase(config->m_db_name, config->m_db_dir, true) == 0) {
        qsm_warm_cache(volume, [] { return warmup_stop != 0; });
        volume.CloseDatabase(config->m_db_dir);
    }
    _exit(0);
}

}  // namespace

CacheWarmup StartCacheWarmup(const std::vector<int>& parent_only) {
    CacheWarmup w;
    int ended[2];
    if (pipe2(ended, O_CLOEXEC) != 0) return w;
    const pid_t parent = getpid();
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) {
        close(ended[0]);
        close(ended[1]);
        return w;
    }
    if (pid == 0) {
        close(ended[0]);
        for (int fd : parent_only)
            if (fd >= 0) close(fd);
        warmup_main(parent);
    }
    close(ended[1]);
    w.pid = pid;
    w.ended_fd = ended[0];
    return w;
}

void StopCacheWarmup(const CacheWarmup& warmup) {
    if (warmup.pid > 0) kill(warmup.pid, SIGUSR2);
}

void FinishCacheWarmup(CacheWarmup& warmup) {
    if (warmup.ended_fd >= 0) close(warmup.ended_fd);
    warmup.ended_fd = -1;
    if (warmup.pid > 0) {
        while (waitpid(warmup.pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    warmup.pid = -1;
}
