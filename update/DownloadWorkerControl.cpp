#include "update/DownloadWorkerControl.h"

#include "frame/Log.h"
#include "frame/StopCondition.h"
#include "frame/Workers.h"
#include "service/DownloadState.h"
#include "update/DownloadEventRelay.h"
#include "update/UpdateFlags.h"

namespace {
// The running worker's stop: a stop also ends a request still waiting for its answer
// (a pause does not; it is seen between blocks). UI thread only.
StopSource g_workerStop;
}  // namespace

bool StartDownloadWorker(std::function<void()> body) {
    const int state = g_downloadState;
    if (state == kDownloadRunning || state == kDownloadStopRequested) return false;
    // A worker that left after a pause may still be closing its downloader.
    if (g_hDownladThread.Valid() && !g_hDownladThread.WaitFor(kStopWaitMs)) {
        TraceLog("StartDownloadWorker() previous worker still running");
        return false;
    }
    g_downloadState = kDownloadIdle;
    g_workerStop = StopSource();
    return g_hDownladThread.Start([stop = g_workerStop.Condition(), body = std::move(body)] {
        ScopedThreadStop scoped(stop);
        body();
    });
}

void UI_StopDownload() {
    int running = kDownloadRunning;
    g_downloadState.compare_exchange_strong(running, kDownloadStopRequested);
    g_workerStop.RequestStop();
    DownloadEventRelay::Uninstall();
    if (g_hDownladThread.Valid() && !g_hDownladThread.WaitFor(kStopWaitMs)) {
        // Left running, the worker still sees the stop request at its next block.
        g_hDownladThread.Abandon();
        LOG_BOTH("UI_StopDownload() WaitForSingleObject = %d", 258);
        return;
    }
    g_downloadState = kDownloadIdle;
}

void RequestDownloadPause() {
    g_downloadState = kDownloadPauseRequested;
    g_downloadStopFlag = true;
}
