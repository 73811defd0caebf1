#pragma once
#include <functional>

// The screens the update screen leads to that live in the selection subsystem above it;
// the executable installs them.
struct UpdateScreenLinks {
    std::function<void(int failedFiles)> showFinalScreen;
    std::function<void()> showVehicleSelection;
};
void SetUpdateScreenLinks(UpdateScreenLinks links);
const UpdateScreenLinks& GetUpdateScreenLinks();
