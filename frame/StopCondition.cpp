/*
 * Implements stop conditions over a shared atomic flag and the global g_isQuitting.
 * StopSource::RequestStop and RequestProgramStop each set their flag and then notify one shared
 * condition variable. Wait sleeps on that variable in slices of at most 20 ms, checking
 * StopRequested again after each wake. The thread-local current condition is swapped in by
 * ScopedThreadStop and put back by its destructor.
 */
#include "frame/StopCondition.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "frame/ProcessFlags.h"

namespace {

// Waits sleep on one condition variable that every stop request notifies. A flag set
// without a notification (g_isQuitting written directly) is still seen within one slice.
std::mutex g_waitMutex;
std::condition_variable g_waitWake;
constexpr int kWaitSliceMs = 20;

// Default constructed, so a thread without a ScopedThreadStop stops only when the program closes.
thread_local StopCondition t_currentStop;

void WakeWaits() {
    // Notifying under the mutex means a waiter that has checked StopRequested but not yet slept
    // cannot miss the wake, because it holds the mutex until wait_for releases it.
    std::lock_guard<std::mutex> lock(g_waitMutex);
    g_waitWake.notify_all();
}

}  // namespace

bool StopCondition::StopRequested() const {
    // A null flag is ignored; Never has no flag and ignores the program stop, so it never holds.
    return (programStops_ && g_isQuitting.load()) || (flag_ && flag_->load());
}

bool StopCondition::Wait(int ms) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(g_waitMutex);
    while (!StopRequested()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        // Each sleep is the rest of the time or one slice, whichever is shorter; e.g. Wait(50)
        // sleeps about 20, 20 and 10 ms when nothing wakes it.
        g_waitWake.wait_for(lock, std::min<std::chrono::steady_clock::duration>(end - now,
                                                                                  std::chrono::milliseconds(kWaitSliceMs)));
    }
    return false;
}

StopCondition StopCondition::Current() { return t_currentStop; }

StopSource::StopSource() : flag_(std::make_shared<std::atomic<bool>>(false)) {}

void StopSource::RequestStop() {
    *flag_ = true;
    WakeWaits();
}

// The outer condition is kept and restored by the destructor, so nested scopes unwind in order.
ScopedThreadStop::ScopedThreadStop(StopCondition stop) : previous_(std::move(t_currentStop)) {
    t_currentStop = std::move(stop);
}

ScopedThreadStop::~ScopedThreadStop() { t_currentStop = std::move(previous_); }

void RequestProgramStop() {
    g_isQuitting = true;
    WakeWaits();
}
