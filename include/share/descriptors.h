// The process's file descriptors: its limit, how many it holds, and the
// start-up step that lifts the soft limit to the hard one. Plain functions
// over the process's own state; the count is a snapshot that other threads
// of the process may change at once.
#pragma once

namespace descriptors {

// Raises the soft RLIMIT_NOFILE to the hard one. 0, or the errno of the
// failed getrlimit or setrlimit (the limit then stays as it was).
int raise_soft_limit();

// The soft RLIMIT_NOFILE (an unlimited or unreadable limit gives the
// largest long).
long soft_limit();

// The number of descriptors the process holds now (read from
// /proc/self/fd), or -1 when that cannot be read.
long in_use();

}  // namespace descriptors
