// The kill points of a bulk index job (share/test_kill_point.h):
// "attach", "claim:<section>", "store:<section>", "finish:<section>",
// "mark", "detach". Private to the data manager's bulk job.
#pragma once

#include <string>

#include "share/test_kill_point.h"

namespace dm_kill_point {

inline void at(const std::string& point) { test_kill_point::at(point); }

}  // namespace dm_kill_point
