// Named moments at which a test ends the process as an operator's SIGKILL
// would, to try the recovery from that very moment. The process environment
// variable QUARVEL_TEST_KILL_AT names one; unset, every point is a no-op.
// The points: those of the data manager's bulk index job
// (libdata-manager/dm_kill_point.h), and in the storage manager's close of
// a table a bulk load wrote (qsm_m::BeginBulkLoad) "close:documents"
// (before its document file is flushed) and "close:keys" (the document file
// flushed, the key file not yet).
//
// The variable is read once per process; nothing else is shared.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace test_kill_point {

inline void at(std::string_view point) {
    static const char* const chosen = std::getenv("QUARVEL_TEST_KILL_AT");
    if (chosen != nullptr && point == chosen) ::kill(::getpid(), SIGKILL);
}

}  // namespace test_kill_point
