#pragma once
#include "update/UpdateJob.h"

// The update's jobs, one of each kind (the file lists' fetch too). While they exist the program's exit stops them
// (StopAllWorkers, frame/Workers.h). UI thread only.
struct UpdateJobs {
    UpdateJobs();
    ~UpdateJobs();
    UpdateJobs(const UpdateJobs&) = delete;
    UpdateJobs& operator=(const UpdateJobs&) = delete;

    // Stops the copy, the download, the format, the delete and the list fetch in that order.
    void StopAll();

    UpdateJob download;
    UpdateJob format;
    UpdateJob cardDelete;
    UpdateJob copy;
    UpdateJob lists;

    // The copy's stop may wait for a block written to a slow card.
    static constexpr int kCopyStopWaitMs = 5000;
    static constexpr int kJobEndWaitMs = 1000;
};
