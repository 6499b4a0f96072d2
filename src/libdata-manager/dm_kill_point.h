// Named moments of a bulk index job at which a test ends the process as an
// operator's SIGKILL would, to try the recovery from that very moment:
// QUARVEL_TEST_KILL_AT names one ("attach", "claim:<section>",
// "store:<section>", "finish:<section>", "mark", "detach"). Private to the
// data manager's bulk job; unset, every point is a no-op.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace dm_kill_point {

inline void at(const std::string& point) {
    static const char* const chosen = std::getenv("QUARVEL_TEST_KILL_AT");
    if (chosen != nullptr && point == chosen) ::kill(::getpid(), SIGKILL);
}

}  // namespace dm_kill_point
