#pragma once
#include <functional>

// Starting and stopping the download worker (`g_hDownladThread`). Workers are never
// killed: a stop or pause is a request the worker and the downloader see between blocks.

// Starts `body` as the download worker unless one is running or stopping
// (`g_downloadState` 1 or 2). A previous worker still ending gets up to two seconds.
// False when nothing was started.
bool StartDownloadWorker(std::function<void()> body);

// Asks a running download to stop (a request waiting for its answer ends at once) and
// waits up to two seconds for the worker; one that keeps running is abandoned (it ends
// by itself at its next block). The event route is
// cut and the download state returns to idle.
void UI_StopDownload();

// Asks the running download to pause: the worker and the downloader end at the next
// file or block. Does not wait; the worker's own exit re-enables the screen's buttons.
void RequestDownloadPause();

inline constexpr int kStopWaitMs = 2000;
