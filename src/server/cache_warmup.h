// The server's cache warm-up: once every worker is ready, a short-lived
// child of the parent reads the volume's stores into the environment's
// shared buffer cache (qsm/cache_warm.h), so that the first requests after
// a start find their pages there. It serves no request, prints nothing and
// its failure is not the server's: the requests then read the pages as
// they always do.
//
// Only the parent calls these. The child opens its own environment handle
// after the fork and touches none of the handles the parent holds; it ends
// when its walk is done or at once on SIGUSR2 (which the parent's shutdown
// sends every child), SIGUSR1 or the parent's death. The parent reaps it
// through the descriptor StartCacheWarmup gives back, which reads as end
// of file once the child has ended.
#pragma once

#include <sys/types.h>

#include <vector>

struct CacheWarmup {
    pid_t pid = -1;      // the child, -1 when none runs
    int ended_fd = -1;   // the parent's end of the child's pipe
};

// Forks the warm-up child; the descriptors in `parent_only` are closed in
// the child. A failed fork leaves `pid` at -1: the server runs without it.
CacheWarmup StartCacheWarmup(const std::vector<int>& parent_only);

// The parent's side once `ended_fd` reads as end of file, and at shutdown
// after the child was reaped: closes the descriptor and, when the child is
// still there, waits for it.
void FinishCacheWarmup(CacheWarmup& warmup);

// Asks a running child to stop (at shutdown, before the children are
// reaped).
void StopCacheWarmup(const CacheWarmup& warmup);
