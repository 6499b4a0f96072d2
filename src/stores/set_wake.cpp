// The shared page of claim wake-ups (set_wake.h): Linux futexes on words of
// an anonymous shared mapping.
#include "set_wake.h"

#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <thread>

namespace stores {

namespace {

constexpr std::uint32_t kSlots = 256;
constexpr std::size_t kPageBytes = 4096;
static_assert(kSlots * 2 * sizeof(std::uint32_t) <= kPageBytes);
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));

std::uint32_t* word(std::atomic<std::uint32_t>& a) { return reinterpret_cast<std::uint32_t*>(&a); }

}  // namespace

ClaimWake::ClaimWake() {
    void* page = mmap(nullptr, kPageBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    // A new anonymous mapping is zeroed: every generation and count starts at 0.
    if (page != MAP_FAILED) slots_ = static_cast<Slot*>(page);
}

ClaimWake::~ClaimWake() {
    if (slots_ != nullptr) munmap(slots_, kPageBytes);
}

std::uint32_t ClaimWake::slot(const std::string& setKey) {
    return static_cast<std::uint32_t>(std::hash<std::string>()(setKey) % kSlots);
}

std::uint32_t ClaimWake::generation(std::uint32_t slot) const {
    return slots_ == nullptr ? 0 : slots_[slot].generation.load();
}

void ClaimWake::wake(std::uint32_t slot) {
    if (slots_ == nullptr) return;
    Slot& s = slots_[slot];
    s.generation.fetch_add(1);
    // A waiter counts itself before it checks the generation, so one that
    // this load misses sees the new generation and does not sleep. One
    // sleeper is woken: the waiters of one key take its claim one after the
    // other anyway, and each one's release with its set found wakes the
    // next, where waking them all would have all but one find the claim
    // taken again, each under the store's exclusive lock.
    if (s.waiters.load() != 0) syscall(SYS_futex, word(s.generation), FUTEX_WAKE, 1, nullptr, nullptr, 0);
}

void ClaimWake::wait(std::uint32_t slot, std::uint32_t seen, std::chrono::nanoseconds most) {
    if (most <= std::chrono::nanoseconds::zero()) return;
    if (slots_ == nullptr) {
        std::this_thread::sleep_for(most);
        return;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + most;
    Slot& s = slots_[slot];
    s.waiters.fetch_add(1);
    while (s.generation.load() == seen) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now());
        if (left <= std::chrono::nanoseconds::zero()) break;
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(left.count() / 1000000000);
        ts.tv_nsec = static_cast<long>(left.count() % 1000000000);
        // Returns at a wake, a changed generation (EAGAIN), a signal or the
        // end of the time; the loop tells them apart.
        syscall(SYS_futex, word(s.generation), FUTEX_WAIT, seen, &ts, nullptr, 0);
    }
    s.waiters.fetch_sub(1);
}

}  // namespace stores
