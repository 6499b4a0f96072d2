// Elapsed time between two time stamps (tv[0] start, tv[1] end). Stateless.
#pragma once

#include <sys/time.h>

// Milliseconds: seconds difference * 1000 + microseconds difference / 1000.
long calmiliclock(const struct timeval tv[2]);
// Whole seconds, truncated.
long calsecclock(const struct timeval tv[2]);
