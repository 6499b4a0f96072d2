// A helper thread that no signal reaches: it is born with every signal
// blocked, so that the interrupt and the other signals of a tool still reach
// the thread that started it, whose handlers expect to run there.
//
// The started thread is the caller's (join it); nothing is shared here.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <utility>

// Starts `fn` in `thread`: false, `thread` left empty, when no thread can be
// had.
template <class Fn>
bool StartSignalFreeThread(std::thread& thread, Fn&& fn) {
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    bool started = true;
    try {
        thread = std::thread(std::forward<Fn>(fn));
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return started;
}
