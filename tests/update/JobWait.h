#pragma once
#include "update/DLG_CAR_INFO.h"

namespace test {

// Waits up to `ms` for the update screen's download to end; true without a screen.
inline bool WaitForDownloadJob(int ms) { return !g_pUpdateScreen || g_pUpdateScreen->Jobs().download.WaitFor(ms); }

// Waits up to `ms` for each of the update screen's card jobs to end.
inline void WaitForCardJobs(int ms) {
    if (!g_pUpdateScreen) return;
    UpdateJobs& jobs = g_pUpdateScreen->Jobs();
    jobs.copy.WaitFor(ms);
    jobs.format.WaitFor(ms);
    jobs.cardDelete.WaitFor(ms);
}

}  // namespace test
