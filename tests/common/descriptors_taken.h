// Leaves the test process short of file descriptors: every descriptor but
// `free` taken under a lowered soft limit, given back (with the limit) when
// the object goes. Only for a single-threaded stretch of a test: whatever
// else opens meanwhile finds none either. Header-only: it uses the
// foundation library, which the tests link before this folder's own.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "share/descriptors.h"

class DescriptorsTaken {
public:
    explicit DescriptorsTaken(int free) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        // A few past what is held, so that filling the rest costs little.
        rlimit low = saved_;
        low.rlim_cur = static_cast<rlim_t>(descriptors::in_use() + 16);
        setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
        for (int k = 0; k < free && !held_.empty(); ++k) {
            ::close(held_.back());
            held_.pop_back();
        }
    }
    ~DescriptorsTaken() {
        for (int fd : held_) ::close(fd);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
    rlimit saved_;
    std::vector<int> held_;
};
