#pragma once
#include <functional>

// The program's exit stops the update's jobs through one hook: the update installs what
// stops them while it has jobs (update/UpdateJobs.h), so the frame knows none of them.
// UI thread only.

// Installs `stop` for `owner`, replacing any installed before.
void SetUpdateJobsStop(const void* owner, std::function<void()> stop);
// Removes the hook if `owner` installed the one now in place.
void ClearUpdateJobsStop(const void* owner);

// Stops the update's jobs; each gets a bounded time to end and is abandoned otherwise.
// Always 1.
int StopAllWorkers();
