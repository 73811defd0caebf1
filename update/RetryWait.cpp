#include "update/RetryWait.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "frame/StopCondition.h"
#include "platform/WindowHost.h"

namespace {

constexpr int kStopCheckMs = 20;

// Window-less timer ids of these waits (nested waits each take their own).
std::atomic<int> g_nextTimerId{0x52570000};

// The thread's own stop: a job's stop on its thread, the program's closing elsewhere.
bool Stopped(const std::function<bool()>& stop) { return StopCondition::Current().StopRequested() || (stop && stop()); }

bool WaitOnUiLoop(platform::WindowHost& host, int milliseconds, const std::function<bool()>& stop) {
    const int timer = g_nextTimerId++;
    bool due = false;
    host.SetTimer(0, timer, milliseconds, [&due] { due = true; });
    // The stop condition is also looked at on a short timer, since nothing else may wake the loop.
    const int poll = g_nextTimerId++;
    host.SetTimer(0, poll, kStopCheckMs, [] {});
    const bool ran = host.RunUntil([&] { return due || Stopped(stop); });
    host.KillTimer(0, timer);
    host.KillTimer(0, poll);
    return ran && due && !Stopped(stop);
}

bool SleepInSteps(int milliseconds, const std::function<bool()>& stop) {
    // Without a stop of the caller's own, the thread's stop wakes the wait at once.
    if (!stop) return StopCondition::Current().Wait(milliseconds);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!Stopped(stop)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(kStopCheckMs)));
    }
    return false;
}

}  // namespace

bool WaitBeforeRetry(int milliseconds, const std::function<bool()>& stop) {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (host && host->IsUiThread()) return WaitOnUiLoop(*host, milliseconds, stop);
    return SleepInSteps(milliseconds, stop);
}
