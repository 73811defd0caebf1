/*
 * Runs RunSdDelete after filling in the card's current free and total space.
 */
#include "update/CardDeleteJob.h"

#include <optional>

#include "platform/Volumes.h"

int RunCardDeleteJob(SdDeleteParams params) {
    // When the volume or its space cannot be read, freeBytes keeps its incoming value; RunSdDelete
    // treats an empty one as unreadable.
    if (const std::optional<platform::Volume> volume = platform::VolumeOfPath(params.root))
        if (const std::optional<platform::VolumeSpace> space = platform::QueryVolumeSpace(*volume)) {
            params.freeBytes = space->freeBytes;
            params.totalBytes = space->totalBytes;
        }
    return RunSdDelete(params);
}
