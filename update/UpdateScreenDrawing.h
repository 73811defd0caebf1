#pragma once
#include <cstdint>

#include "update/UpdateState.h"

class XDC;
struct DownloadProgress;

// What the update screen's progress area shows: the state, the download counters and,
// while copying, the copy counters.
struct UpdateProgressView {
    UpdateState state = CURRENT_STATE_READY;
    bool cardPresent = false;
    int lastWorkerEvent = 0;
    const DownloadProgress* download = nullptr;
    std::uint64_t copyTotalBytes = 0, copyCurBytes = 0, copyCurSize = 0;
    int copiedCount = 0;
    int verifyPercent = -1;  // the card's read-back after the copy; -1 before it begins
};

// The two bars with their texts: status, bytes and files of the whole list, and the
// file in progress.
void DrawUpdateProgress(XDC* dc, const UpdateProgressView& view);

// The total percent of the download (0 to 100 and beyond, as counted).
int DownloadPercent(const DownloadProgress& progress);
