#pragma once
#include <functional>

#include <string>

#include "update/UpdateOutcome.h"

// What the update screen uses of the selection subsystem above it: the screens it leads
// to and the version files it keeps in the model folder; the executable installs them.
struct UpdateScreenLinks {
    std::function<void(const UpdateOutcome& outcome)> showFinalScreen;
    std::function<void()> showVehicleSelection;
    // The version markers ("swversion/swversion.info", "swversion/sdversion.info") below
    // a folder: removed when a download starts, written with the new software version
    // when it has finished.
    std::function<void(const std::string& folder)> deleteVersionFiles;
    std::function<void(const std::string& folder)> writeVersionFiles;
};
void SetUpdateScreenLinks(UpdateScreenLinks links);
const UpdateScreenLinks& GetUpdateScreenLinks();
