#include "update/DownloadWorkerControl.h"

#include "frame/Log.h"
#include "frame/Workers.h"
#include "service/DownloadState.h"
#include "update/DownloadEventRelay.h"
#include "update/UpdateFlags.h"

bool StartDownloadWorker(std::function<void()> body) {
    const int state = g_downloadState;
    if (state == kDownloadRunning || state == kDownloadStopRequested) return false;
    // A worker that left after a pause may still be closing its downloader.
    if (g_hDownladThread.Valid() && !g_hDownladThread.WaitFor(kStopWaitMs)) {
        TraceLog("StartDownloadWorker() previous worker still running");
        return false;
    }
    g_downloadState = kDownloadIdle;
    return g_hDownladThread.Start(std::move(body));
}

void UI_StopDownload() {
    int running = kDownloadRunning;
    g_downloadState.compare_exchange_strong(running, kDownloadStopRequested);
    DownloadEventRelay::Uninstall();
    if (g_hDownladThread.Valid() && !g_hDownladThread.WaitFor(kStopWaitMs)) {
        // Left running, the worker still sees the stop request at its next block.
        g_hDownladThread.Abandon();
        TraceLog("UI_StopDownload() WaitForSingleObject = %d", 258);
        DebugLog("UI_StopDownload() WaitForSingleObject = %d[%d]", 258, __LINE__);
        return;
    }
    g_downloadState = kDownloadIdle;
}

void RequestDownloadPause() {
    g_downloadState = kDownloadPauseRequested;
    g_downloadStopFlag = true;
}
