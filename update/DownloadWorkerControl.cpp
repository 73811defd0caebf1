/*
 * Thin wrappers over UpdateJob: a start runs the body for the current window host and logs when a
 * run is still going; a stop logs when Stop reports false.
 */
#include "update/DownloadWorkerControl.h"

#include "frame/Log.h"
#include "platform/WindowHost.h"

bool StartDownloadWorker(UpdateJob& download, JobEventRelay::Sink sink, UpdateJob::Body body) {
    if (download.Start(platform::WindowHost::Current(), std::move(sink), std::move(body))) return true;
    TraceLog("StartDownloadWorker() previous worker still running");
    return false;
}

void UI_StopDownload(UpdateJob& download) {
    if (!download.Stop()) LOG_BOTH("UI_StopDownload() WaitForSingleObject = %d", 258);
}
