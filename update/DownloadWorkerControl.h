#pragma once
#include "update/UpdateJob.h"

// Starting and stopping a run of the download job. A run is never killed: a stop or a
// pause is a request the worker and the downloader see between blocks (a stop also ends
// a request still waiting for its answer).

// Starts `body` as the download unless a run is still going; a run asked to pause or stop
// gets up to two seconds to end. Its events go to `sink` on the UI thread. False when
// nothing was started.
bool StartDownloadWorker(UpdateJob& download, JobEventRelay::Sink sink, UpdateJob::Body body);

// Stops a running download, drops its events not yet delivered and waits up to two
// seconds for it; one that keeps running is abandoned (it ends by itself at its next block).
void UI_StopDownload(UpdateJob& download);
