#include "frame/Workers.h"

namespace {
const void* g_jobsOwner = nullptr;
std::function<void()> g_stopJobs;
}  // namespace

void SetUpdateJobsStop(const void* owner, std::function<void()> stop) {
    g_jobsOwner = owner;
    g_stopJobs = std::move(stop);
}

void ClearUpdateJobsStop(const void* owner) {
    if (owner != g_jobsOwner) return;
    g_jobsOwner = nullptr;
    g_stopJobs = nullptr;
}

int StopAllWorkers() {
    // A copy keeps the hook alive should stopping clear it.
    if (const std::function<void()> stop = g_stopJobs) stop();
    return 1;
}
