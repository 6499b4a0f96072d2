// Elapsed time between two time stamps.
#include "share/user_time.h"

// Both functions subtract tv[0] from tv[1], giving milliseconds here and whole seconds in
// calsecclock.
long calmiliclock(const struct timeval tv[2]) {
    return (tv[1].tv_sec - tv[0].tv_sec) * 1000 + (tv[1].tv_usec - tv[0].tv_usec) / 1000;
}

long calsecclock(const struct timeval tv[2]) {
    long sec = tv[1].tv_sec - tv[0].tv_sec;
    long usec = tv[1].tv_usec - tv[0].tv_usec;
    // Borrows a second: 1.9 s to 3.1 s gives 2 and -800000, then 1 and 200000, so 1.
    if (tv[1].tv_usec < tv[0].tv_usec) {
        sec -= 1;
        usec += 1000000;
    }
    return static_cast<long>(static_cast<double>(sec) + static_cast<double>(usec) / 1000000.0);
}
