/*
 * Routes work from worker threads to the UI thread through the current window host. The caller's
 * StopCondition is checked when the work is handed over and again when it runs there. Without a
 * host, or on the UI thread itself, the work runs inline.
 */
#include "frame/UiThread.h"

#include <cstdio>
#include <cstdlib>

#include "frame/StopCondition.h"
#include "platform/WindowHost.h"

void PostToUi(std::function<void()> task) {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host || host->IsUiThread()) {
        task();
        return;
    }
    // Captured here on the worker, so the queued task checks that worker's stop when it finally
    // runs.
    StopCondition stop = StopCondition::Current();
    if (stop.StopRequested()) return;
    host->Post([stop = std::move(stop), task = std::move(task)] {
        if (!stop.StopRequested()) task();
    });
}

bool CallOnUi(const std::function<void()>& task) {
    platform::WindowHost* host = platform::WindowHost::Current();
    if (!host || host->IsUiThread()) {
        task();
        return true;
    }
    const StopCondition stop = StopCondition::Current();
    bool ran = false;
    // The worker waits inside Call, so `task` and `ran` outlive the call even when the
    // worker is abandoned meanwhile; a stopped worker's task is skipped.
    const bool called = !stop.StopRequested() && host->Call([&] {
        if (stop.StopRequested()) return;
        task();
        ran = true;
    });
    // False if the host refused the call or the stop came before the task ran.
    return called && ran;
}

bool OnUiThread() {
    platform::WindowHost* host = platform::WindowHost::Current();
    return !host || host->IsUiThread();
}

void AssertUiThread(const char* function) {
    if (OnUiThread()) return;
    std::fprintf(stderr, "%s called off the UI thread\n", function);
    std::abort();
}
