// Wake-ups for the processes that wait on a busy claim of the result-set
// store. Private to the store's sources.
//
// A page of shared memory, made with the store object and inherited by every
// process forked after it (the server's workers), holds per slot (a hash of
// the set key) a generation and the number of processes waiting on it. A
// process raises a slot's generation when a key of the slot may now be
// claimed with an answer waiting: its set was stored, or its claim ended
// with a set found or a failure recorded. A process whose claim was refused
// reads the generation under the store's exclusive lock and waits until it
// changes or its pause ends, and then tries the claim again as before; a
// claim whose holder ends without such news (an evaluation that failed, a
// holder that died) is tried again when the pause ends. Processes that do
// not share the page wait their whole pause. The page changes no stored
// record, lock or order of the store's operations: it only ends a pause
// early.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace stores {

class ClaimWake {
public:
    ClaimWake();  // maps the page; without it, every wait lasts its pause
    ~ClaimWake();
    ClaimWake(const ClaimWake&) = delete;
    ClaimWake& operator=(const ClaimWake&) = delete;

    static std::uint32_t slot(const std::string& setKey);
    std::uint32_t generation(std::uint32_t slot) const;
    // Raises the slot's generation and wakes its waiters.
    void wake(std::uint32_t slot);
    // Until the slot's generation differs from `seen`, or `most` passed.
    void wait(std::uint32_t slot, std::uint32_t seen, std::chrono::nanoseconds most);

private:
    struct Slot {
        std::atomic<std::uint32_t> generation;
        std::atomic<std::uint32_t> waiters;
    };
    Slot* slots_ = nullptr;
};

}  // namespace stores
