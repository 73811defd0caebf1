#pragma once
#include <string>

#include "platform/HeadlessWindowHost.h"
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

// A list fetch that asks no server: both lists, without files, at once.
inline DLG_CAR_INFO::ListFetcher ListsWithoutServer() {
    return [](const std::string&, std::string token) {
        FetchedLists lists;
        lists.result = FetchedLists::Result::Got;
        lists.token = std::move(token);
        return lists;
    };
}

// Waits up to `ms` for the update screen's list fetch to end (a real server under the
// thread checker can take seconds), then runs what it handed
// to the UI thread (the screen goes on to the download or back to ready).
inline void FinishListFetch(platform::HeadlessWindowHost& host, int ms = 30000) {
    if (g_pUpdateScreen && g_pUpdateScreen->Jobs().lists.WaitFor(ms)) host.RunPending();
}

}  // namespace test
