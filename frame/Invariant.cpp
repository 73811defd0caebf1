/*
 * Checks conditions and calling threads, and ends the process with a message on standard error
 * when a check fails.
 */
#include "frame/Invariant.h"

#include <cstdio>
#include <cstdlib>

#include "frame/UiThread.h"
#include "platform/WindowHost.h"

void Require(bool condition, const char* what, const char* function) {
    if (condition) return;
    std::fprintf(stderr, "%s: invariant broken: %s\n", function, what);
    std::abort();
}

void AssertThread(ThreadRole role, const char* function) {
    // The UI check is handed to AssertUiThread; only the job check is done here.
    if (role == ThreadRole::Ui) {
        AssertUiThread(function);
        return;
    }
    const platform::WindowHost* host = platform::WindowHost::Current();
    // No host, or a thread other than the UI thread, passes.
    if (!host || !host->IsUiThread()) return;
    std::fprintf(stderr, "%s called on the UI thread, which only jobs may do\n", function);
    std::abort();
}
